#pragma once

#include "platform/imagekit/Image.h"
#include "platform/imagekit/PhotoReader.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

// Still-image operations shared by grading, stamping, export, the cut-out and
// the photo index. Stateless: any thread may call them, several at once. None
// reports an error; each returns the best image it can, the input when it
// cannot do better.
class ImageHelpers {
public:
    // Decodes image file bytes straight at a reduced size: the longer side at
    // most max(64, maxPixelSize) (never enlarged), the file's EXIF orientation
    // applied, returned upright at scale 1. Nothing when the bytes are no image.
    static std::optional<imagekit::Image> decodeDownsampledImage(const QByteArray& data, int maxPixelSize);

    // The L10n key ("%@" for the file's name) that tells why picked bytes give no photo; empty
    // for Problem::None.
    static QString refusalKey(imagekit::PhotoReader::Problem problem);

    // The image with its longer side at most max(64, maxPixelSize) pixels, each
    // side at least 32, upright at scale 1. An image already small enough and
    // upright comes back as it is (at scale 1); one of 1 pixel or less on a side
    // comes back unchanged.
    static imagekit::Image downscaleImageOffMain(const imagekit::Image& image, int maxPixelSize);

    // The same pixels turned upright, at scale 1.
    static imagekit::Image normalizeOrientation(const imagekit::Image& image);

    // The application's sample photo of that name (":/assets/samples/", JPEG or PNG); null when
    // there is none. Decodes: keep it off the UI thread.
    static QImage applicationSample(const QString& assetName);
    // The same photo decoded straight at a reduced size, as decodeDownsampledImage does.
    static QImage applicationSample(const QString& assetName, int maxPixelSize);

    // The 95th-percentile Rec. 709 luminance (0...1) of the bitmap, measured on a
    // 96 x 96 copy (aspect not kept; transparent areas count as black). The
    // subject mask is accepted for the callers' sake and not used. A null image
    // has no estimate and gives the neutral 0.72.
    static double estimateP95Luminance(const imagekit::Image& image, const imagekit::Image& subjectMask = {});

    // Heals small round blemishes: for each point (fractions of width and height
    // from the top-left, clamped to the image) in order, the disc around it is
    // blended toward the average colour of a surrounding ring. Works on the
    // stored bitmap without applying its orientation. Images of 8 pixels or less
    // on a side come back unchanged.
    static imagekit::Image applySpotCleanHealer(const imagekit::Image& image, const QList<QPointF>& points);

    // Spot radius r and ring radius R used for a bitmap of width x height.
    static int spotRadius(int width, int height);
    static int ringRadius(int width, int height);
};
