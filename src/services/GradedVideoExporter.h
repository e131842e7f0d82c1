#pragma once

#include "models/DloRecipe.h"
#include "platform/imagekit/Image.h"

#include <QString>

#include <functional>

class PhotoLibrary;

// Re-encodes a movie with every picture graded by a recipe at video quality and adds the result
// to the photo library as a new video; the source file is left untouched. The graded movie is
// written to a temporary file "rudiru_graded_<UUID>.mov" that is removed on every path.
//
// Synchronous (decoding, grading on a few lanes, encoding, the library's copy): call it from
// background work. Any thread.
class GradedVideoExporter
{
public:
    static constexpr double kP95Luminance = 0.72; // fixed: no per-frame brightness estimate
    static constexpr float kSeedPerSecond = 30;   // the grain seed follows the frame's time
    static constexpr int kGradingLanes = 3;
    static constexpr const char *kTemporaryPrefix = "rudiru_graded_";

    struct Outcome
    {
        bool saved = false;            // the library took the new video
        bool permissionDenied = false; // add access was not granted
    };

    // Grades one upright frame with its seed; the default is the shared engine at video quality.
    using Grader = std::function<imagekit::Image(const imagekit::Image &frame, const DloRecipe &recipe, float seed)>;

    static Outcome exportGradedVideo(const QString &movieFile, const DloRecipe &recipe, PhotoLibrary &library,
                                     const Grader &grader = {});
    static float frameSeed(double seconds) { return float(seconds * kSeedPerSecond); }
};
