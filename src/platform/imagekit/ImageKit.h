#pragma once

// The engine's CPU image kit in one include.
#include "platform/imagekit/BlendFilters.h"
#include "platform/imagekit/ColorCube.h"
#include "platform/imagekit/ColorFilters.h"
#include "platform/imagekit/FloatImage.h"
#include "platform/imagekit/GeometryFilters.h"
#include "platform/imagekit/Image.h"
#include "platform/imagekit/NoiseGenerator.h"
#include "platform/imagekit/Orientation.h"
#include "platform/imagekit/PixelView.h"
#include "platform/imagekit/RowBands.h"
#include "platform/imagekit/SpatialFilters.h"
#include "platform/imagekit/Srgb.h"
