#pragma once

#include "models/CatalogMediaItem.h"
#include "platform/PhotoPicker.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// The application's own copy of a picked movie in the temporary folder.
struct PickedVideoMovie
{
    QString url; // file path of the copy

    // Copies the picked file to "rudiru_import_<UUID>.mov" in `folder`; nothing when it cannot.
    static std::optional<PickedVideoMovie> receive(const QString &pickedFile, const QString &folder);
};

// Turns one pick into catalogue entries. Reads, copies and decodes files: run importPick in
// background work. Photos are checked before they join (they are untrusted bytes): no picture,
// cut short, or more than BatchCatalogLoader::kMaxSourcePixels are refused with a message; a
// movie without a picture stream is refused likewise and its copy removed.
class PickedMediaImporter
{
public:
    static constexpr int kPosterSide = 480;
    static constexpr int kPosterQuality = 80;
    static constexpr int kTileSide = 360; // tiles are drawn from this decode

    struct Refusal
    {
        QString key; // L10n key whose "%@" is the name
        QString name;
    };
    struct Result
    {
        QList<CatalogMediaItem> items; // in pick order
        QList<QImage> tiles;           // the tile picture of each item (null when none)
        QList<Refusal> refusals;
    };

    // Titles count every picked item from 1, failed ones included.
    static Result importPick(const QList<PickedMedia> &picks, const QString &temporaryFolder);

    // Minutes, a colon and two-digit seconds of the length rounded half away from zero; an
    // unknown or non-finite length reads "0:00".
    static QString durationText(std::optional<double> seconds);
};
