#pragma once

#include "models/TextArtLayer.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <optional>

// Rigid moves, scales and rotations of the layers sharing one groupId, in canvas points.
// A gesture takes a snapshot when it begins; every update starts again from it, so rounding
// never accumulates. Pure functions, run with the canvas gestures.
namespace GroupTransformEngine {

struct MemberSnapshot
{
    QUuid id;
    QPointF centerPt;      // at gesture start
    double scale = 1;      // clamped to the layer scale range
    double rotationDegrees = 0;
    QSizeF baseBoxSizePt;  // measured box at scale 1, in points
};

struct Snapshot
{
    QUuid groupId;
    QSizeF canvasSize;
    QPointF pivotPt;       // centre of the members' rotated boxes
    QList<MemberSnapshot> members;
    double kMin = 1;       // group factor keeping every member at or above the minimum scale
    double kMax = 1;       // ... at or below the maximum scale
};

struct GroupBounds
{
    QRectF rect;
    QPointF center;
};

// Absent when no layer carries the group or the canvas is 1 point or less on a side.
std::optional<Snapshot> makeSnapshot(const QUuid &groupId, const QList<TextArtLayer> &layers,
                                     const QSizeF &canvasSize, DloLanguage language);

// Applies the gesture's totals since it began to the members in `layers`. Member centres stay
// within 4 %…96 % of the canvas, scales within the layer range, rotations within (-180, 180].
void applyTransform(const Snapshot &snapshot, QPointF deltaTranslationPt, double scaleFactor,
                    double deltaRotationDegrees, QList<TextArtLayer> &layers);

// The corners of a box of baseBoxSizePt × scale centred on centerPt and turned clockwise (y down),
// in the order top-left, top-right, bottom-right, bottom-left of the unturned box.
QList<QPointF> rotatedCorners(QPointF centerPt, QSizeF baseBoxSizePt, double scale, double rotationDegrees);

// The box around the given layers' rotated boxes; all zero for no layers or a degenerate canvas.
GroupBounds computeBounds(const QList<TextArtLayer> &layers, const QSizeF &canvasSize, DloLanguage language);

} // namespace GroupTransformEngine
