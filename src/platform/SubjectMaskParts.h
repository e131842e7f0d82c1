#pragma once

#include "platform/SubjectSegmenter.h"
#include "platform/imagekit/FloatImage.h"

#include <opencv2/core.hpp>

#include <optional>

// Pieces the subject finders share.
namespace SubjectMaskParts {

// The 8-connected parts of a hard mask (8-bit, non-zero = subject) as instances, largest first
// (at most 255); parts under 0.2 % of the grid or 2 % of the largest are dropped. Nothing when
// no part is left.
std::optional<SubjectInstanceMap> instancesOf(const cv::Mat &mask);

// A small 0...1 mask brought to the photo's size along the photo's own edges and tightened to
// about the width of an anti-aliased edge, as 8-bit grey.
QImage upsampledAlongEdges(const imagekit::FloatImage &small, const imagekit::Image &photo);

} // namespace SubjectMaskParts
