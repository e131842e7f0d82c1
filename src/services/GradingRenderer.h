#pragma once

#include "platform/imagekit/ColorCube.h"
#include "platform/imagekit/Image.h"
#include "services/GradingPlan.h"

class BandScheduler;

// Renders a GradingPlan on the processor. The image is worked in horizontal
// bands: each band recomputes the few rows of halo its neighbourhood steps
// (noise reduction, clarity blur) need, so memory grows with the band, not the
// image; without noise reduction a band streams, only the clarity blur's reach of
// rows in flight. Pointwise steps are fused into the band loop. What needs the whole
// image is reduced first and kept small: the illumination reference (short side
// 64), the background mask (short side 128) and the halation glow (blurred at a
// fraction of the size, its spread corrected to match the full-size blur).
//
// Band layout depends only on the image size, never on the thread count, and
// grain comes from the seeded noise field, so the same input gives the same
// bytes on any number of threads.
class GradingRenderer {
public:
    struct Inputs {
        const imagekit::Image *source = nullptr;
        const GradingPlan *plan = nullptr;
        imagekit::ColorCube cube;              // the look; an invalid cube leaves the base image
        const imagekit::Image *subjectMask = nullptr; // white on the product, any size
    };

    // The graded image with the source's size, scale and orientation. Throws
    // (std::bad_alloc, cv::Exception) when working memory cannot be had.
    static imagekit::Image render(const Inputs &in, BandScheduler &scheduler);

    // How the bands are cut for an image; exposed for the memory benchmark.
    struct Layout {
        int bandRows = 0;     // output rows per band
        int haloRows = 0;     // extra rows above and below for neighbourhood steps
        int glowFactor = 1;   // halation glow is blurred at 1/glowFactor of the size
        double glowSigma = 0; // blur sigma at that size
    };
    static Layout layoutFor(const GradingPlan &plan, int width, int height);
};
