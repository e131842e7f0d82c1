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

    // Room left on the disk beside a copy, for what else is written there meanwhile.
    static constexpr qint64 kSpareBytes = 64LL * 1024 * 1024;

    // Copies the picked file to "rudiru_import_<UUID>.mov" in `folder`; nothing when it cannot,
    // with `refusalKey` (an L10n key whose "%@" is the name) saying why: the file cannot be read,
    // or it does not fit on the disk with kSpareBytes to spare.
    static std::optional<PickedVideoMovie> receive(const QString &pickedFile, const QString &folder,
                                                   QString *refusalKey = nullptr);
};

// Turns one pick into catalogue entries. Reads, copies and decodes files: run importPick in
// background work. Photos are checked before they join (they are untrusted bytes): no picture,
// cut short, or more than BatchCatalogLoader::kMaxSourcePixels are refused with a message; a
// movie without a picture stream, or whose first picture does not decode, is refused likewise and
// its copy removed.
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
