#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Product photos with known subject masks for measuring the cut-out: products of several shapes
// and colours (a white product on a light surface and a clear glass bottle among them) on plain,
// textured and gradient surfaces with soft shadows, 2000 to 4000 pixels; then harder ones:
// products touching, busy cloth, a prop behind, products cut by the frame, clear glass, white on
// white, dark on dark and a small product off centre. Rendered on demand and deterministic.
namespace EvaluationScenes {

struct Scene
{
    QString name;
    QImage photo; // opaque
    QImage truth; // Format_Grayscale8, 255 on the product
    QByteArray file; // the encoded photo when it was made as a file (JPEG), else empty
};

int count();
QString name(int index);
Scene render(int index);

} // namespace EvaluationScenes
