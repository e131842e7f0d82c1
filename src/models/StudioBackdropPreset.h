#pragma once

#include <QString>

// One built-in studio backdrop.
struct StudioBackdropPreset
{
    QString id;
    QString nameKey;
    QString primaryHex;
    QString secondaryHex;
    QString styleKind;
    double warmthKelvinOffset = 0;

    friend bool operator==(const StudioBackdropPreset &, const StudioBackdropPreset &) = default;
};
