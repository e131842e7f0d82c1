/*
 * Turns drags, pinches and taps on the card into the subject's offset, scale and selection. While
 * a gesture runs, only the live offset and scale move and paintLive draws from them; endDrag and
 * endPinch write them to the store, and endGesture then decides whether the live drawing stays up
 * until a render is back. Offsets are fractions of the card, so they hold at any card size, and
 * the scale multiplies the fitted size. A tap runs the same placement geometry backwards to find
 * the photo point, then leaves the selection change to a worker.
 */
#include "screens/editor/EditorCutoutPlacement.h"

#include "platform/BackgroundTask.h"
#include "screens/editor/PhotoEditorController.h"
#include "services/ProductCutoutCompositor.h"
#include "ui/DloClippedFillImage.h"
#include "ui/DloHaptics.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

// Fits the cut-out into a box of 0.68 W by 0.66 H with its shape kept, then scales and shifts it.
// A 100 x 200 cut-out on a 400 x 500 card, at scale 1 and no offset, becomes 165 x 330; on a
// backdrop it spans y 62.5 to 392.5.
QRectF EditorCutoutPlacement::placement(QSizeF card, QSizeF cutout, QPointF offset, double scale, bool transparent)
{
    const double W = card.width(), H = card.height();
    const double boxW = 0.68 * W, boxH = 0.66 * H;
    // A height under 1 is not divided by, and the floor of 0.1 gives even an empty cut-out a
    // usable ratio for the division below.
    double a = cutout.height() >= 1 ? cutout.width() / cutout.height() : cutout.width();
    a = std::max(a, 0.1);
    QSizeF size = a < boxW / boxH ? QSizeF(boxH * a, boxH) : QSizeF(boxW, boxW / a);
    // The same limits as in pinch and drag, so a stored value outside them is drawn at the nearest
    // one.
    const double s = std::clamp(scale, 0.6, 1.45);
    size *= s;
    const double dx = std::clamp(offset.x(), -0.35, 0.35) * W;
    const double dy = std::clamp(offset.y(), -0.35, 0.35) * H;
    const double cx = W / 2 + dx;
    // On a backdrop the bottom edge stays at 0.785 H whatever the scale, so the subject grows
    // upwards from its standing line. A transparent result has no floor and is centred.
    const double cy = transparent ? H / 2 + dy : 0.785 * H + dy - size.height() / 2;
    return {cx - size.width() / 2, cy - size.height() / 2, size.width(), size.height()};
}

void EditorCutoutPlacement::paintLive(QPainter &painter, QSizeF card) const
{
    const std::optional<StudioSubject> &studio = m_editor.m_pipeline.studio();
    if (!studio || !m_editor.m_store || card.isEmpty())
        return;
    // A copy: the live values replace the stored ones for this drawing only.
    BackdropCompositeConfig config = m_editor.m_store->backdropConfig();
    config.subjectOffsetX = m_liveOffset.x();
    config.subjectOffsetY = m_liveOffset.y();
    config.subjectScale = m_liveScale;
    const QSizeF canvas(std::max(studio->canvas.width(), 64), std::max(studio->canvas.height(), 64));
    const QRectF frame(QPointF(0, 0), card);
    QPainterPath clip;
    clip.addRoundedRect(frame, kCardRadius, kCardRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the scaling below, so the corner radius is measured in card points and not in
    // canvas units.
    painter.setClipPath(clip);
    // The canvas fills the card as the rendered preview does (aspect kept, overflow cut).
    const QRectF shown = DloClippedFillImage::fillSourceRect(canvas, card);
    // The painter applies the later call first: a canvas point is shifted by the shown part's
    // corner, then scaled up to the card.
    painter.scale(card.width() / shown.width(), card.height() / shown.height());
    painter.translate(-shown.topLeft());
    ProductCutoutCompositor::paintStudio(painter, *studio, config);
    painter.restore();
}

// Needs a store, which it reads unchecked. The gesture start values are set too, so they agree
// with the live ones.
void EditorCutoutPlacement::adoptStored()
{
    const BackdropCompositeConfig &b = m_editor.m_store->backdropConfig();
    m_liveOffset = {b.subjectOffsetX, b.subjectOffsetY};
    m_liveScale = b.subjectScale;
    m_dragStartOffset = m_liveOffset;
    m_pinchStartScale = m_liveScale;
}

// Clears the gesture state only; the stored placement is left as it is.
void EditorCutoutPlacement::forgetPhoto()
{
    m_interacting = false;
    m_liveOffset = {};
    m_liveScale = 1;
    m_dragStartOffset = {};
    m_pinchStartScale = 1;
}

// The translation counts from the start of the drag, not from the last event, since it is added to
// a fixed start offset each time.
void EditorCutoutPlacement::drag(qreal tx, qreal ty)
{
    AppStateStore *store = m_editor.m_store;
    if (!store)
        return;
    const BackdropCompositeConfig &b = store->backdropConfig();
    // A drag that follows another before its render is back skips this and goes on from the offset
    // endDrag left.
    if (!m_interacting) {
        m_dragStartOffset = {b.subjectOffsetX, b.subjectOffsetY};
        m_liveScale = b.subjectScale;
        m_interacting = true;
    }
    const QSizeF card = m_editor.m_canvasSize;
    const double w = std::max(card.width(), 1.0), h = std::max(card.height(), 1.0);
    // On a card 400 wide with a start offset of 0.1, a move of 60 gives 0.25; a move of 200 gives
    // 0.6, held at 0.35.
    double x = std::clamp(tx / w + m_dragStartOffset.x(), -0.35, 0.35);
    double y = std::clamp(ty / h + m_dragStartOffset.y(), -0.35, 0.35);
    // Each axis snaps by itself. On a card 400 wide, less than 12 points from the centre counts as
    // centred.
    if (b.snapToCenter) {
        m_snappedX = std::abs(x) < 0.03;
        if (m_snappedX)
            x = 0;
        m_snappedY = std::abs(y) < 0.03;
        if (m_snappedY)
            y = 0;
    }
    m_liveOffset = {x, y};
    emit m_editor.viewChanged();
}

void EditorCutoutPlacement::endDrag()
{
    AppStateStore *store = m_editor.m_store;
    if (!store)
        return;
    m_dragStartOffset = m_liveOffset;
    BackdropCompositeConfig b = store->backdropConfig();
    b.subjectOffsetX = m_liveOffset.x();
    store->setBackdropConfig(b);
    // Read again, so that anything the first write changed in the store is not overwritten by the
    // second.
    b = store->backdropConfig();
    b.subjectOffsetY = m_liveOffset.y();
    store->setBackdropConfig(b);
    endGesture();
}

void EditorCutoutPlacement::endGesture()
{
    // Comes before the test below, which asks whether this very change left a render pending.
    m_editor.changed();
    // The live drawing waits for the render the new placement starts; a placement that came back
    // to where it was (a snapped nudge) starts none, and the rendered composite is current.
    if (m_interacting && (m_editor.m_pipeline.harmonizedCutout().isNull() || !m_editor.m_pipeline.renderPending())) {
        m_interacting = false;
        emit m_editor.viewChanged();
    }
}

void EditorCutoutPlacement::pinch(qreal m)
{
    AppStateStore *store = m_editor.m_store;
    if (!store)
        return;
    const BackdropCompositeConfig &b = store->backdropConfig();
    if (!m_interacting) {
        m_liveOffset = {b.subjectOffsetX, b.subjectOffsetY};
        m_pinchStartScale = b.subjectScale;
        m_interacting = true;
    }
    // The magnification is relative to the start of the pinch: 1.2 from a scale of 0.9 gives 1.08,
    // and 2 from 1 is held at 1.45.
    m_liveScale = std::clamp(m * m_pinchStartScale, 0.6, 1.45);
    emit m_editor.viewChanged();
}

void EditorCutoutPlacement::endPinch()
{
    AppStateStore *store = m_editor.m_store;
    if (!store)
        return;
    // A further pinch made while the render is still awaited starts from here.
    m_pinchStartScale = m_liveScale;
    BackdropCompositeConfig b = store->backdropConfig();
    b.subjectScale = m_liveScale;
    store->setBackdropConfig(b);
    endGesture();
}

void EditorCutoutPlacement::tap(qreal x, qreal y)
{
    const std::optional<CutoutMaskSession> &current = m_editor.m_pipeline.session();
    AppStateStore *store = m_editor.m_store;
    if (!current || current->detectedInstances.size() < 2 || !store)
        return;
    const QSizeF card = m_editor.m_canvasSize;
    // The tap is on the composite: undo the subject's placement to find the point in the photo. An
    // object left out of the cut-out keeps its place beside it at the subject's scale, so a tap
    // there, outside the drawn subject, adds it.
    const QRectF bounds = current->opaqueBoundsNormalized;
    QPointF point(std::clamp(x / std::max(card.width(), 1.0), 0.0, 1.0),
                  std::clamp(y / std::max(card.height(), 1.0), 0.0, 1.0));
    if (m_editor.m_compositeEnabled && bounds.width() > 0 && bounds.height() > 0) {
        const QSizeF srcSize = current->sourceSize;
        // The bounds are fractions of the photo; times its size they give the cut-out's true
        // shape, which placement needs.
        const QSizeF cutSize(bounds.width() * srcSize.width(), bounds.height() * srcSize.height());
        const BackdropCompositeConfig &b = store->backdropConfig();
        const QRectF placed = placement(card, cutSize, {b.subjectOffsetX, b.subjectOffsetY}, b.subjectScale,
                                        m_editor.transparentResult());
        if (placed.width() <= 0 || placed.height() <= 0)
            return;
        const double fx = (x - placed.x()) / placed.width();
        const double fy = (y - placed.y()) / placed.height();
        // With bounds from 0.2 and 0.5 wide, drawn at x 100 and 200 wide, a tap at x 320 gives fx
        // 1.1 and photo x 0.75: beside the subject, yet still in the photo.
        point = {bounds.x() + fx * bounds.width(), bounds.y() + fy * bounds.height()};
        if (!QRectF(0, 0, 1, 1).contains(point))
            return; // beyond the photo's edge: nothing there

    } else {
        point = PhotoEditorController::cardPointToPhoto(point, m_editor.sourceImage().pointSize(),
                                                        store->aspectRatio());
    }
    // The worker gets its own copy, since the pipeline's session may be replaced meanwhile.
    const CutoutMaskSession session = *current;
    const EditorSourcePhoto source = m_editor.sourceImage();
    const QString imageID = store->currentEditingImageID();
    // Only the latest tap's result is taken. A second tap made before the first is back starts
    // from the same session and replaces it.
    const int generation = ++m_toggleGeneration;
    auto engine = m_editor.m_engine;
    QPointer<EditorCutoutPlacement> self(this);
    m_editor.m_runner->start([engine, session, source, point, imageID, generation, self] {
        auto result = engine->toggleInstance(point, session, source.image());
        if (!result || !self)
            return;
        BackgroundTask::handBack(self, [self, result, imageID, generation] {
            if (generation != self->m_toggleGeneration)
                return;
            PhotoEditorController &editor = self->m_editor;
            if (!editor.m_store || editor.m_store->currentEditingImageID() != imageID)
                return;
            DloHaptics::selectionGen().fire();
            editor.m_pipeline.setSession(result);
            editor.changed();
        });
    });
}

void EditorCutoutPlacement::toggleSnap()
{
    AppStateStore *store = m_editor.m_store;
    if (!store)
        return;
    DloHaptics::selectionGen().fire();
    BackdropCompositeConfig b = store->backdropConfig();
    // Nothing moves yet: the next drag is the first to follow the new setting.
    b.snapToCenter = !b.snapToCenter;
    store->setBackdropConfig(b);
    emit m_editor.viewChanged();
}

void EditorCutoutPlacement::reset()
{
    AppStateStore *store = m_editor.m_store;
    if (!store)
        return;
    DloHaptics::lightGen().fire();
    BackdropCompositeConfig b = store->backdropConfig();
    b.subjectOffsetX = 0;
    store->setBackdropConfig(b);
    b = store->backdropConfig();
    b.subjectOffsetY = 0;
    store->setBackdropConfig(b);
    b = store->backdropConfig();
    b.subjectScale = 1;
    store->setBackdropConfig(b);
    // Brings the live values to the zero offset and scale 1 just stored, and ends any live
    // drawing.
    forgetPhoto();
    // A zero offset is centred on both axes.
    m_snappedX = true;
    m_snappedY = true;
    m_editor.changed();
}
