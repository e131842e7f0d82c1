#pragma once

#include "platform/SubjectSegmenter.h"
#include "platform/imagekit/FloatImage.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

// Pieces the subject finders share.
namespace SubjectMaskParts {

// The 8-connected parts of a hard mask (8-bit, non-zero = subject) as instances, largest first
// (at most 255); parts under 0.2 % of the grid or 2 % of the largest are dropped. Nothing when
// no part is left.
std::optional<SubjectInstanceMap> instancesOf(const cv::Mat &mask);

// Gives each small part that hangs off a larger one (a mug's handle the mask shows apart from its
// body) the larger one's label: it is close, sure (confidence, 8-bit, on the map's grid) and,
// bridged to the larger part, closes around an opening. The labels are numbered again from 1.
void joinAttachedParts(SubjectInstanceMap &map, const cv::Mat &confidence);

// Drops the thin strands of a hard mask that run out of the frame (the stripes of a cloth, lit
// like the rim of the product standing on it): what an opening by a disc of `share` of the
// grid's longer side takes off, where that piece reaches the frame and is long (at least eight
// times the disc across). A product the frame cuts keeps its corners there; a thin part away
// from the frame stays.
void dropStrandsToTheFrame(cv::Mat &hard, double share);

// A small 0...1 mask brought to the photo's size along the photo's own edges and tightened to
// about the width of an anti-aliased edge, as 8-bit grey.
QImage upsampledAlongEdges(const imagekit::FloatImage &small, const imagekit::Image &photo);

// One look of a finder at a photo, on the grid the looks share: its subject confidence (8-bit,
// 0 background to 255 subject) and the cells it saw (the whole grid, or where a closer look was).
struct GridLook
{
    cv::Mat confidence;
    cv::Rect seen;
};

// The looks' answers decided object by object: an object is a connected part of what any look
// takes for subject. Of the looks that saw all of it, the one whose part of it agrees best with
// the others' parts (the sum of its IoUs with them; where that ties, the most decided around it,
// its confidence farthest from one half) stands there, averaged with the looks whose part agrees
// with its part (IoU 0.8 or more). Elsewhere the mean of the looks that saw the cell stands. The
// first look sets the grid. `drawn`, when given, holds the same looks on a finer grid over the
// same photo: the objects are decided on the looks' grid and drawn from these, on the finer
// grid, which the result then has.
cv::Mat fusedLooks(const std::vector<GridLook> &looks, const std::vector<GridLook> &drawn = {});

} // namespace SubjectMaskParts
