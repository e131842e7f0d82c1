#pragma once

#include "EvaluationScenes.h"

// Real photos from Debian packages (opencv-doc, python3-skimage) with product outlines drawn by
// hand over them (polygons and ellipses in the photo's pixels), snapped to the photo's edges
// within a few pixels by GrabCut. `tuning` photos are the ones looked at while choosing
// constants; the others are only reported.
namespace RealPhotos {

int count();
QString name(int index);
bool tuning(int index);
// Photo and true mask; an empty photo when the package is not installed.
EvaluationScenes::Scene load(int index);

} // namespace RealPhotos
