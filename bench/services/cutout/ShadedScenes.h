#pragma once

#include "EvaluationScenes.h"

#include <QString>

// A second, independent set of product photos with exact subject masks, made unlike
// EvaluationScenes: solid products (bottles, jars, cartons, shoes, bags, cups, cosmetics, fruit)
// ray-marched in 3-D with perspective, soft shadows, gloss, glass refraction and depth of field,
// on real textures (scikit-image's brick, grass and gravel when installed) and woven, printed and
// stone surfaces, with props behind, products cut by the frame, close-ups and small products off
// centre; 12 MP, finished with sensor noise and JPEG. Two splits from disjoint seeds: `tuning`
// for choosing constants, `held` only for reporting.
namespace ShadedScenes {

enum class Split { tuning, held };

int count(Split split);
QString name(Split split, int index);
// Deterministic for a split and index; `longSide` scales the whole picture (the default is the
// 4032 x 3024 of a phone camera).
EvaluationScenes::Scene render(Split split, int index, int longSide = 4032);

} // namespace ShadedScenes
