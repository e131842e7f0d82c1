#include "services/GroupTransformEngine.h"

#include "services/TextArtRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GroupTransformEngine {
namespace {

double clampScale(double s) { return std::max(std::min(s, TextArtLayer::kMaxScale), TextArtLayer::kMinScale); }

double wrapDegrees(double degrees)
{
    double v = std::fmod(degrees + 180, 360);
    if (v < 0)
        v += 360;
    v -= 180;
    return v == -180 ? 180 : v;
}

struct Extent
{
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -std::numeric_limits<double>::infinity(), maxY = maxX;
    void add(QPointF p)
    {
        minX = std::min(minX, p.x()); maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y()); maxY = std::max(maxY, p.y());
    }
};

} // namespace

QList<QPointF> rotatedCorners(QPointF c, QSizeF size, double scale, double rotationDegrees)
{
    const double a = size.width() * scale / 2, b = size.height() * scale / 2;
    const double t = rotationDegrees * M_PI / 180, cs = std::cos(t), sn = std::sin(t);
    QList<QPointF> corners;
    for (const QPointF local : {QPointF(-a, -b), QPointF(a, -b), QPointF(a, b), QPointF(-a, b)})
        corners.append(QPointF(c.x() + local.x() * cs - local.y() * sn, c.y() + local.x() * sn + local.y() * cs));
    return corners;
}

std::optional<Snapshot> makeSnapshot(const QUuid &groupId, const QList<TextArtLayer> &layers,
                                     const QSizeF &canvasSize, DloLanguage language)
{
    if (!(canvasSize.width() > 1) || !(canvasSize.height() > 1))
        return std::nullopt;
    const double unit = std::max(std::min(canvasSize.width(), canvasSize.height()), 1.0) / 360;
    const QSizeF logical(canvasSize.width() / unit, canvasSize.height() / unit);
    Snapshot snap;
    snap.groupId = groupId;
    snap.canvasSize = canvasSize;
    double kMax = std::numeric_limits<double>::max(), kMin = 0;
    Extent extent;
    for (const TextArtLayer &layer : layers) {
        if (!layer.groupId || *layer.groupId != groupId)
            continue;
        const CanonicalLayerMetrics metrics = TextArtRenderer::measure(layer, logical, language);
        MemberSnapshot member;
        member.id = layer.id;
        member.centerPt = QPointF(layer.normalizedX * canvasSize.width(), layer.normalizedY * canvasSize.height());
        member.scale = clampScale(layer.scale);
        member.rotationDegrees = layer.rotationDegrees;
        member.baseBoxSizePt = metrics.boxSize * unit;
        kMax = std::min(kMax, TextArtLayer::kMaxScale / member.scale);
        kMin = std::max(kMin, TextArtLayer::kMinScale / member.scale);
        for (const QPointF &p : rotatedCorners(member.centerPt, member.baseBoxSizePt, member.scale, member.rotationDegrees))
            extent.add(p);
        snap.members.append(member);
    }
    if (snap.members.isEmpty())
        return std::nullopt;
    snap.pivotPt = QPointF((extent.minX + extent.maxX) / 2, (extent.minY + extent.maxY) / 2);
    snap.kMin = std::min(kMin, kMax);
    snap.kMax = std::max(kMin, kMax);
    return snap;
}

void applyTransform(const Snapshot &snapshot, QPointF translation, double scaleFactor, double deltaRotationDegrees,
                    QList<TextArtLayer> &layers)
{
    const double W = snapshot.canvasSize.width(), H = snapshot.canvasSize.height();
    if (!(W > 1) || !(H > 1))
        return;
    const double t = deltaRotationDegrees * M_PI / 180, cs = std::cos(t), sn = std::sin(t);
    QList<QPointF> turned;
    Extent extent;
    for (const MemberSnapshot &m : snapshot.members) {
        const QPointF d = m.centerPt - snapshot.pivotPt;
        const QPointF r(d.x() * cs - d.y() * sn, d.x() * sn + d.y() * cs);
        turned.append(r);
        extent.add(r);
    }
    double fit = std::numeric_limits<double>::infinity();
    if (extent.maxX - extent.minX > 0.001)
        fit = std::min(fit, std::max(0.96 * W - 0.04 * W, 1.0) / (extent.maxX - extent.minX));
    if (extent.maxY - extent.minY > 0.001)
        fit = std::min(fit, std::max(0.96 * H - 0.04 * H, 1.0) / (extent.maxY - extent.minY));
    const double k = std::max(snapshot.kMin, std::min(scaleFactor, std::max(snapshot.kMin, std::min(fit, snapshot.kMax))));

    auto placePivot = [k](double pivot, double delta, double size, double lo, double hi) {
        const double from = 0.04 * size - k * lo, to = 0.96 * size - k * hi;
        return from <= to ? std::clamp(pivot + delta, from, to) : size / 2;
    };
    const double px = placePivot(snapshot.pivotPt.x(), translation.x(), W, extent.minX, extent.maxX);
    const double py = placePivot(snapshot.pivotPt.y(), translation.y(), H, extent.minY, extent.maxY);

    for (TextArtLayer &layer : layers) {
        for (qsizetype i = 0; i < snapshot.members.size(); ++i) {
            const MemberSnapshot &m = snapshot.members[i];
            if (m.id != layer.id)
                continue;
            layer.normalizedX = (px + k * turned[i].x()) / W;
            layer.normalizedY = (py + k * turned[i].y()) / H;
            layer.scale = clampScale(k * m.scale);
            layer.rotationDegrees = wrapDegrees(m.rotationDegrees + deltaRotationDegrees);
            break;
        }
    }
}

GroupBounds computeBounds(const QList<TextArtLayer> &layers, const QSizeF &canvasSize, DloLanguage language)
{
    if (layers.isEmpty() || !(canvasSize.width() > 1) || !(canvasSize.height() > 1))
        return {};
    const double unit = std::max(std::min(canvasSize.width(), canvasSize.height()), 1.0) / 360;
    const QSizeF logical(canvasSize.width() / unit, canvasSize.height() / unit);
    Extent extent;
    for (const TextArtLayer &layer : layers) {
        const QSizeF box = TextArtRenderer::measure(layer, logical, language).boxSize * unit;
        const QPointF centre(layer.normalizedX * canvasSize.width(), layer.normalizedY * canvasSize.height());
        for (const QPointF &p : rotatedCorners(centre, box, layer.scale, layer.rotationDegrees))
            extent.add(p);
    }
    const QRectF rect(extent.minX, extent.minY, std::max(extent.maxX - extent.minX, 1.0),
                      std::max(extent.maxY - extent.minY, 1.0));
    return {rect, rect.center()};
}

} // namespace GroupTransformEngine
