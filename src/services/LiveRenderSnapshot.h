#pragma once

#include "models/DloRecipe.h"

#include <optional>

// The look that live frames and recorded frames are graded with, as the viewfinder last pushed it.
struct LiveRenderSnapshot
{
    DloRecipe recipe = DloRecipe::defaultProductRecipe();
    // The before/after split line as a fraction of the frame width; none when the split is off.
    std::optional<double> splitBeforeAfterRatio;

    friend bool operator==(const LiveRenderSnapshot &, const LiveRenderSnapshot &) = default;
};
