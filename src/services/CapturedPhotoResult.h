#pragma once

#include "models/AssignedProductCode.h"
#include "models/TextArtLayer.h"
#include "platform/imagekit/Image.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One finished still as the capture service hands it to the screen that asked for it.
struct CapturedPhotoResult
{
    // The picture the photo editor starts from: the clean ungraded copy, or the graded one
    // (before stamping, at most 2400 px) when no clean copy could be made.
    imagekit::Image editorBaseImage;
    // The finished photo at most 320 px on its long side, and its JPEG at quality 78.
    imagekit::Image thumbnailImage;
    std::optional<QByteArray> thumbnailJPEGData;
    std::optional<AssignedProductCode> assignedCode;
    // The photo-index record, when the still carried a code or text.
    std::optional<QString> annotationRecordID;
    QList<TextArtLayer> textLayers;
    // The finished photo is on its way to the photo library (false for the sample photo).
    bool savingToLibrary = false;
};
