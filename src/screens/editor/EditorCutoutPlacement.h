#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class PhotoEditorController;
class QPainter;

// Where the cut-out sits on the composite while the user drags, pinches, taps or snaps it. The
// live offset and scale follow the fingers; the store gets them when the gesture ends.
class EditorCutoutPlacement : public QObject
{
public:
    explicit EditorCutoutPlacement(PhotoEditorController &editor) : m_editor(editor) {}

    // Where the live cut-out of `cutoutSize` is drawn in a W x H card.
    static QRectF placement(QSizeF card, QSizeF cutoutSize, QPointF offset, double scale, bool transparent);

    bool interacting() const { return m_interacting; }
    bool snappedX() const { return m_snappedX; }
    bool snappedY() const { return m_snappedY; }
    // The live cut-out onto a card of `card` points: the preview's studio at the live placement,
    // clipped to the rounded card. Nothing without a studio.
    void paintLive(QPainter &painter, QSizeF card) const;

    void drag(qreal translationX, qreal translationY);
    void endDrag();
    void pinch(qreal magnification);
    void endPinch();
    // A tap on one of several found objects toggles it in the subject selection.
    void tap(qreal x, qreal y);
    void toggleSnap();
    void reset();

    // Takes the stored placement (appear).
    void adoptStored();
    // A new photo starts centred at its natural size.
    void forgetPhoto();
    // A render handed back: the live drawing gives way to the rendered one.
    void endInteraction() { m_interacting = false; }

private:
    static constexpr qreal kCardRadius = 18;

    void endGesture();

    PhotoEditorController &m_editor;
    QPointF m_dragStartOffset;
    double m_pinchStartScale = 1;
    bool m_interacting = false;
    QPointF m_liveOffset;
    double m_liveScale = 1;
    bool m_snappedX = false;
    bool m_snappedY = false;
    int m_toggleGeneration = 0;
};
