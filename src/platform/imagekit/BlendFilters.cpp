#include "platform/imagekit/BlendFilters.h"

#include "platform/imagekit/RowBands.h"

namespace imagekit {

FloatImage screenBlend(const FloatImage& top, FloatImage background)
{
    if (top.isNull() || top.width() != background.width() || top.height() != background.height()
        || top.channels() != background.channels())
        return background;
    const int n = top.width() * top.channels();
    forEachRowBand(top.height(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const float* t = top.row(y);
            float* b = background.row(y);
            for (int i = 0; i < n; ++i)
                b[i] = t[i] + b[i] - t[i] * b[i];
        }
    });
    return background;
}

FloatImage sourceOver(const FloatImage& top, FloatImage background, QPoint at)
{
    if (top.isNull() || background.isNull() || top.channels() != background.channels())
        return background;
    const QRect area = QRect(at, QSize(top.width(), top.height())).intersected(background.rect());
    if (area.isEmpty())
        return background;
    const int ch = top.channels();
    forEachRowBand(area.height(), [&](int begin, int end) {
        for (int row = begin; row < end; ++row) {
            const int y = area.y() + row;
            const float* t = top.pixel(area.x() - at.x(), y - at.y());
            float* b = background.pixel(area.x(), y);
            if (ch == 1) {
                for (int x = 0; x < area.width(); ++x)
                    b[x] = t[x];
                continue;
            }
            for (int x = 0; x < area.width(); ++x, t += 4, b += 4) {
                const float k = 1.0f - t[3];
                b[0] = t[0] + b[0] * k;
                b[1] = t[1] + b[1] * k;
                b[2] = t[2] + b[2] * k;
                b[3] = t[3] + b[3] * k;
            }
        }
    });
    return background;
}

} // namespace imagekit
