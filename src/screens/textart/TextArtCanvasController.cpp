/*
 * Turns taps, drags, pinches and handle moves into changes of the layer list and the selection,
 * and derives the marks and the group box from both. Gesture methods receive values measured from
 * the start of the gesture, so the first call stores the starting state, later calls compute from
 * it, and the matching end method must clear it before the next gesture. Layers in a group of two
 * or more change together through a snapshot and GroupTransformEngine, others change alone. Edits
 * are made in m_layers and passed on by commitLayers(), which updates the model and the marks
 * before it tells the host.
 */
#include "screens/textart/TextArtCanvasController.h"

#include "ui/DloHaptics.h"
#include "ui/DloWheel.h"
#include "screens/textart/TextArtBadgeImageProvider.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
// Smallest starting distance from the centre that a scale handle counts with. Without it a press 2
// px from the centre, moved to 36 px, would scale by 18; with it the factor is 36 / 18 = 2.
constexpr double kHandleMinRadius = 18;
constexpr double kGroupHandleMinRadius = 24;
// One handle gesture shrinks to a quarter of the starting scale at most, so passing over the
// centre cannot bring the factor to zero.
constexpr double kMinHandleFactor = 0.25;

double clampScale(double value)
{
    return value >= TextArtLayer::kMaxScale ? TextArtLayer::kMaxScale : std::max(value, TextArtLayer::kMinScale);
}

double clampDragCentre(double value)
{
    // A dragged centre stays between 4% and 96% of the canvas, so part of the layer remains in
    // reach.
    return std::max(std::min(value, 0.96), 0.04);
}

// The shortest signed turn from `from` to `to`, in -π…π.
double shortestTurn(double from, double to)
{
    // Sine and cosine remove whole turns. From 170° to -170° the plain difference is -340°, the
    // result +20°.
    return std::atan2(std::sin(to - from), std::cos(to - from));
}

} // namespace

TextArtCanvasController::TextArtCanvasController(QObject *parent) : QObject(parent) {}

void TextArtCanvasController::classBegin()
{
    // Done here and not in the constructor, because qmlEngine() needs the object to have its QML
    // context already.
    TextArtBadgeImageProvider::installOn(qmlEngine(this));
}

// ---- Inputs from the host ----------------------------------------------------------------------

void TextArtCanvasController::setLayers(const QList<TextArtLayer> &layers)
{
    // Input from the host: the model and marks follow, but layersEdited stays silent, so the host
    // does not hear its own change as an edit. The selection is left alone and may name a layer
    // that is gone; lookups then give -1.
    m_layers = layers;
    m_model.setLayers(m_layers);
    refreshMarksAndBox();
}

void TextArtCanvasController::editLayers(const QList<TextArtLayer> &layers)
{
    // Unlike setLayers(), this counts as an edit and is announced by layersEdited.
    m_layers = layers;
    commitLayers();
}

void TextArtCanvasController::setSelectedLayerID(const std::optional<QUuid> &id)
{
    // Sets only the primary selection; the set used in multi-select mode keeps its content.
    m_selectedID = id;
    selectionWasEdited();
}

void TextArtCanvasController::setSelectedLayerIDs(const QSet<QUuid> &ids)
{
    m_selectedIDs = ids;
    selectionWasEdited();
}

void TextArtCanvasController::setMultiSelectMode(bool on)
{
    m_multiSelect = on;
    selectionWasEdited();
}

void TextArtCanvasController::setCanvasSize(const QSizeF &size)
{
    if (size == m_canvasSize)
        return;
    m_canvasSize = size;
    m_model.setCanvas(m_canvasSize, m_language);
    // The group box is measured in canvas pixels, so a new size needs a new box.
    refreshMarksAndBox();
    emit canvasSizeChanged();
}

void TextArtCanvasController::setInteractive(bool interactive)
{
    if (interactive == m_interactive)
        return;
    m_interactive = interactive;
    // A single tap still waiting for a possible second one is dropped, or it could select a layer
    // if interaction came back within the wait.
    if (!interactive)
        m_pendingTap.cancel();
    refreshMarksAndBox();
    emit interactiveChanged();
}

void TextArtCanvasController::setLanguage(DloLanguage language)
{
    if (language == m_language)
        return;
    m_language = language;
    m_model.setCanvas(m_canvasSize, m_language);
    refreshMarksAndBox();
    emit languageChanged();
}

QString TextArtCanvasController::selectedLayerIdText() const
{
    return m_selectedID ? m_selectedID->toString(QUuid::WithoutBraces) : QString();
}

void TextArtCanvasController::setSelectedLayerIdText(const QString &id)
{
    setSelectedLayerID(parseId(id));
}

QStringList TextArtCanvasController::selectedLayerIdTexts() const
{
    QStringList ids;
    // Walks the layers and not the set, because a QSet has no stable order. Ids without a layer
    // drop out.
    for (const TextArtLayer &layer : m_layers)
        if (m_selectedIDs.contains(layer.id))
            ids.append(layer.id.toString(QUuid::WithoutBraces));
    return ids;
}

// ---- Derived state -----------------------------------------------------------------------------

std::optional<QUuid> TextArtCanvasController::parseId(const QString &text)
{
    // fromString() gives the null id for malformed text, so both bad text and a null id mean "no
    // layer".
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? std::nullopt : std::optional<QUuid>(id);
}

int TextArtCanvasController::indexOf(const QUuid &id) const
{
    for (int i = 0; i < m_layers.size(); ++i)
        if (m_layers.at(i).id == id)
            return i;
    return -1;
}

int TextArtCanvasController::groupMemberCountOf(const std::optional<QUuid> &groupId) const
{
    // Without this check ungrouped layers would be counted as one group, since two empty optionals
    // compare equal.
    if (!groupId)
        return 0;
    return int(std::count_if(m_layers.cbegin(), m_layers.cend(),
                             [&](const TextArtLayer &layer) { return layer.groupId == groupId; }));
}

// Common entry check of the layer gestures: -1 when gestures are not allowed, the text is no id or
// the layer is gone. uuid is filled as soon as the text parses, so it has a meaning only with an
// index of 0 or more.
int TextArtCanvasController::gestureTarget(const QString &id, QUuid &uuid) const
{
    if (!gesturesAllowed())
        return -1;
    const std::optional<QUuid> parsed = parseId(id);
    if (!parsed)
        return -1;
    uuid = *parsed;
    return indexOf(uuid);
}

bool TextArtCanvasController::isMultiMemberGroup(const TextArtLayer &layer) const
{
    // A group with a single member left behaves like an ungrouped layer.
    return layer.groupId && groupMemberCountOf(layer.groupId) > 1;
}

std::optional<QUuid> TextArtCanvasController::activeGroupID() const
{
    // The active group follows from the primary selection and is not stored. In multi-select mode
    // there is none, even if the selected layer belongs to a group.
    if (!m_interactive || m_multiSelect || !m_selectedID)
        return std::nullopt;
    const int index = indexOf(*m_selectedID);
    if (index < 0)
        return std::nullopt;
    const TextArtLayer &layer = m_layers.at(index);
    return isMultiMemberGroup(layer) ? layer.groupId : std::nullopt;
}

QPointF TextArtCanvasController::screenCenter(const TextArtLayer &layer) const
{
    // The centre is clamped by the list model's own rule, and the handles measure their angles and
    // distances from this point.
    return {m_canvasSize.width() * TextArtLayerListModel::clampCenter(layer.normalizedX),
            m_canvasSize.height() * TextArtLayerListModel::clampCenter(layer.normalizedY)};
}

void TextArtCanvasController::refreshMarksAndBox()
{
    const std::optional<QUuid> group = activeGroupID();
    QList<TextArtLayerListModel::Marks> marks;
    marks.reserve(m_layers.size());
    QList<TextArtLayer> members;
    for (const TextArtLayer &layer : m_layers) {
        TextArtLayerListModel::Marks mark;
        // The test for an active group must come first: with none, every ungrouped layer would
        // match, as both ids are empty.
        const bool inActiveGroup = group && layer.groupId == group;
        if (m_interactive) {
            // The three marks exclude each other. The selected layer has the plain mark when it
            // stands alone and the member frame inside the active group; in multi-select mode only
            // the set counts. On a passive canvas the marks keep their defaults.
            mark.isSelected = !(inActiveGroup || m_multiSelect) && m_selectedID == layer.id;
            mark.isMultiSelected = m_multiSelect && m_selectedIDs.contains(layer.id);
            mark.showsMemberFrame = inActiveGroup && m_selectedID == layer.id;
        }
        marks.append(mark);
        if (inActiveGroup)
            members.append(layer);
    }
    // One mark per layer, in layer order, so the model must already hold the same layers when this
    // is called.
    m_model.setMarks(marks);

    QRectF box;
    if (group) {
        const GroupTransformEngine::GroupBounds bounds =
            GroupTransformEngine::computeBounds(members, m_canvasSize, m_language);
        // Leaves 10 px on each side and keeps a minimum size for small groups. Bounds of 12 x 100
        // give a box of 44 x 120, still centred on the bounds.
        const qreal width = std::max(bounds.rect.width() + 20, 44.0);
        const qreal height = std::max(bounds.rect.height() + 20, 36.0);
        box = QRectF(bounds.center.x() - width / 2, bounds.center.y() - height / 2, width, height);
    }
    const int count = int(members.size());
    // Without an active group the box is null and the count 0, so losing the group is announced
    // once as well.
    if (box != m_groupBox || count != m_groupMemberCount) {
        m_groupBox = box;
        m_groupMemberCount = count;
        emit groupBoxChanged();
    }
}

void TextArtCanvasController::commitLayers()
{
    // The layers go in before the marks, which are matched to them by position. The signal comes
    // last, so the host finds model and box up to date.
    m_model.setLayers(m_layers);
    refreshMarksAndBox();
    emit layersEdited();
}

void TextArtCanvasController::selectionWasEdited()
{
    refreshMarksAndBox();
    emit selectionChanged();
}

void TextArtCanvasController::setAngleText(const QString &text)
{
    if (text == m_angleText)
        return;
    m_angleText = text;
    emit angleTextChanged();
}

void TextArtCanvasController::setSnapped(bool x, bool y)
{
    if (x == m_snappedX && y == m_snappedY)
        return;
    m_snappedX = x;
    m_snappedY = y;
    emit snapChanged();
}

// ---- Angle rules -------------------------------------------------------------------------------

double TextArtCanvasController::wrapDegrees(double degrees)
{
    // Brings an angle into the range above -180 up to and including 180. 270 gives 450 mod 360 =
    // 90, then -90. -190 gives -10, which fmod leaves negative, so 360 is added: 350, then 170.
    // 180 first becomes -180 and is turned back into 180.
    double r = std::fmod(degrees + 180, 360);
    if (r < 0)
        r += 360;
    r -= 180;
    return r <= -180 ? 180 : r;
}

QString TextArtCanvasController::angleReadout(double degrees)
{
    // Rounding to an integer first means that -0.4 reads as 0 and not as -0.
    return QString::number(qint64(std::llround(degrees))) + QChar(0x00B0);
}

double TextArtCanvasController::snapToCardinalAngle(double degrees)
{
    for (double cardinal : kCardinalAngles) {
        if (std::abs(degrees - cardinal) > kSnapDegrees)
            continue;
        // The haptic fires once on reaching a cardinal angle, not on each event while the angle
        // rests there.
        if (m_lastSnappedCardinal != int(cardinal)) {
            m_lastSnappedCardinal = int(cardinal);
            DloHaptics::selectionGen().fire();
        }
        return cardinal;
    }
    // Leaving the snap range forgets the angle, so coming back to it is felt again.
    m_lastSnappedCardinal.reset();
    return degrees;
}

// ---- Taps --------------------------------------------------------------------------------------

void TextArtCanvasController::tapCanvas()
{
    if (!m_interactive)
        return;
    m_pendingTap.cancel();
    // A tap on the empty canvas clears the selection and also leaves multi-select mode.
    m_selectedID.reset();
    m_selectedIDs.clear();
    m_multiSelect = false;
    selectionWasEdited();
}

void TextArtCanvasController::tapLayer(const QString &id, int tapCount)
{
    const std::optional<QUuid> uuid = parseId(id);
    if (!m_interactive || !uuid)
        return;
    if (m_multiSelect) {
        // Double taps mean nothing here, so no tap waits for one.
        m_pendingTap.cancel();
        handleTap(*uuid);
        return;
    }
    if (tapCount == 2) {
        // The first tap of the pair is still waiting at this point; doubleTapLayer() cancels it.
        doubleTapLayer(id);
        return;
    }
    if (tapCount != 1)
        return;
    m_pendingTap.cancel();
    // A single tap acts only after the double-tap wait. It keeps the id and not the index, because
    // the layers may change meanwhile; handleTap() looks the layer up again.
    m_pendingTap = Clock::current().schedule(kDoubleTapWaitMs, this, [this, layer = *uuid] { handleTap(layer); });
}

void TextArtCanvasController::handleTap(const QUuid &id)
{
    const int index = indexOf(id);
    if (!m_interactive || index < 0)
        return;
    DloHaptics::lightGen().fire();
    if (m_multiSelect) {
        // remove() tells whether the layer was in the set, which makes the tap a toggle: a member
        // leaves, any other layer joins and becomes the primary selection.
        if (m_selectedIDs.remove(id)) {
            if (m_selectedID == id) {
                // The first remaining member in layer order, so the choice never depends on hashing.
                m_selectedID.reset();
                for (const TextArtLayer &layer : m_layers) {
                    if (m_selectedIDs.contains(layer.id)) {
                        m_selectedID = layer.id;
                        break;
                    }
                }
            }
        } else {
            m_selectedIDs.insert(id);
            m_selectedID = id;
        }
    } else {
        const TextArtLayer &layer = m_layers.at(index);
        m_selectedID = id;
        // Outside multi-select mode the tap replaces the old set. The other members of the layer's
        // group join it, while the tapped layer stays the primary selection.
        m_selectedIDs = {id};
        if (layer.groupId)
            for (const TextArtLayer &other : m_layers)
                if (other.groupId == layer.groupId)
                    m_selectedIDs.insert(other.id);
    }
    selectionWasEdited();
}

void TextArtCanvasController::doubleTapLayer(const QString &id)
{
    // Cancelled before any check, so the first tap cannot act later even if this double tap is
    // refused.
    m_pendingTap.cancel();
    const std::optional<QUuid> uuid = parseId(id);
    const int index = uuid ? indexOf(*uuid) : -1;
    if (!m_interactive || m_multiSelect || index < 0)
        return;
    m_selectedID = uuid;
    selectionWasEdited();
    // Layers of other kinds are only selected; the text editor is requested just for text.
    if (m_layers.at(index).kind == CanvasLayerKind::text) {
        DloHaptics::selectionGen().fire();
        emit editLayerTextRequested(id);
    }
}

void TextArtCanvasController::longPressLayer(const QString &id)
{
    const std::optional<QUuid> uuid = parseId(id);
    if (!m_interactive || !uuid || indexOf(*uuid) < 0)
        return;
    m_pendingTap.cancel();
    DloHaptics::selectionGen().fire();
    m_multiSelect = true;
    // The layer selected so far joins the set, so entering multi-select mode extends the selection
    // instead of starting over.
    if (m_selectedID)
        m_selectedIDs.insert(*m_selectedID);
    m_selectedIDs.insert(*uuid);
    m_selectedID = uuid;
    selectionWasEdited();
}

void TextArtCanvasController::holdLayer(const QString &id)
{
    const std::optional<QUuid> uuid = parseId(id);
    if (!m_interactive || !uuid || indexOf(*uuid) < 0)
        return;
    m_pendingTap.cancel();
    // Only remembered here; the long press takes effect on release. A drag in between clears it,
    // so holding and then moving a layer does not start multi-select mode.
    m_heldLayer = uuid;
}

void TextArtCanvasController::releaseLayer(const QString &id)
{
    // Any release ends the hold, but only the release of the held layer itself counts as a long
    // press.
    const std::optional<QUuid> held = std::exchange(m_heldLayer, std::nullopt);
    if (held && held == parseId(id))
        longPressLayer(id);
}

// ---- Layer gestures ----------------------------------------------------------------------------

void TextArtCanvasController::dragLayer(const QString &id, qreal dx, qreal dy)
{
    // Comes before the checks, so a hold ends even when the drag itself is refused.
    m_heldLayer.reset();
    QUuid uuid;
    const int index = gestureTarget(id, uuid);
    if (index < 0)
        return;
    const TextArtLayer &layer = m_layers.at(index);
    if (isMultiMemberGroup(layer)) {
        const QUuid group = *layer.groupId;
        // Only the first event of a group drag gets here. It takes the snapshot and selects the
        // whole group; later events reuse both.
        if (!m_groupSnapshot) {
            ensureGroupSnapshot(group);
            QList<QUuid> members;
            for (const TextArtLayer &other : m_layers)
                if (other.groupId == group)
                    members.append(other.id);
            if (!members.isEmpty()) {
                // A member that is already the primary selection stays so; otherwise the first one
                // in layer order takes over. The active group, and with it the box, depends on
                // this id.
                if (!m_selectedID || !members.contains(*m_selectedID))
                    m_selectedID = members.first();
                m_selectedIDs = QSet<QUuid>(members.cbegin(), members.cend());
                selectionWasEdited();
            }
        }
        if (!m_groupSnapshot)
            return;
        const QPointF pivot = m_groupSnapshot->pivotPt;
        const qreal width = m_canvasSize.width();
        const qreal height = m_canvasSize.height();
        // The pivot, moved by the whole drag, is compared with the middle of the canvas on each
        // axis. With a width of 400 and the pivot at 150, a dx of 48 ends 2 px short; if that is
        // within the limit, dx becomes 50 and the group sits exactly in the middle.
        const bool snapX = std::abs(pivot.x() + dx - width * 0.5) < width * kCentreSnap;
        const bool snapY = std::abs(pivot.y() + dy - height * 0.5) < height * kCentreSnap;
        if (snapX)
            dx = width * 0.5 - pivot.x();
        if (snapY)
            dy = height * 0.5 - pivot.y();
        setSnapped(snapX, snapY);
        // The whole distance since the start is applied to the snapshot, so a snapped event does
        // not shift the ones after it.
        applyGroup(QPointF(dx, dy), 1, 0);
        return;
    }
    // Dragging an unselected layer selects it; later events of the same drag skip this.
    if (m_selectedID != uuid) {
        m_selectedID = uuid;
        m_selectedIDs = {uuid};
        selectionWasEdited();
    }
    // The centre is stored on the first event, and every event adds the whole distance to it.
    // Adding to the current position would count earlier movement twice and could hold the layer
    // at a snap line.
    auto start = m_dragStartCenter.constFind(uuid);
    if (start == m_dragStartCenter.cend())
        start = m_dragStartCenter.insert(uuid, QPointF(layer.normalizedX, layer.normalizedY));
    // Pixels become fractions of the canvas: a start of 0.3 and a dx of 80 on a width of 400 give
    // 0.5. The lower limit of 1 avoids a division by zero before the canvas has a size.
    const double x = clampDragCentre(start->x() + dx / std::max(m_canvasSize.width(), 1.0));
    const double y = clampDragCentre(start->y() + dy / std::max(m_canvasSize.height(), 1.0));
    const bool snapX = std::abs(x - 0.5) < kCentreSnap;
    const bool snapY = std::abs(y - 0.5) < kCentreSnap;
    // Non-const access may detach the list, so the earlier reference to the layer is not used from
    // here on.
    TextArtLayer &moved = m_layers[index];
    moved.normalizedX = snapX ? 0.5 : x;
    moved.normalizedY = snapY ? 0.5 : y;
    setSnapped(snapX, snapY);
    commitLayers();
}

void TextArtCanvasController::endDrag(const QString &id)
{
    if (const std::optional<QUuid> uuid = parseId(id))
        m_dragStartCenter.remove(*uuid);
    // A kept snapshot would make the next group gesture start from the old layout.
    m_groupSnapshot.reset();
    setSnapped(false, false);
}

void TextArtCanvasController::pinchLayer(const QString &id, qreal magnification)
{
    QUuid uuid;
    const int index = gestureTarget(id, uuid);
    if (index < 0)
        return;
    const TextArtLayer &layer = m_layers.at(index);
    if (isMultiMemberGroup(layer)) {
        // Pinch and rotation of a group share one snapshot. Whichever comes first takes it and
        // sets the other's part to neutral; after that each event applies both current values, so
        // a pinch of 1.5 is kept while the fingers also turn.
        if (!m_groupSnapshot) {
            ensureGroupSnapshot(*layer.groupId);
            m_groupTwoFingerAngleDeg = 0;
        }
        m_groupTwoFingerScale = magnification;
        if (m_groupSnapshot)
            applyGroup(QPointF(), m_groupTwoFingerScale, m_groupTwoFingerAngleDeg);
        return;
    }
    auto start = m_gestureStartScale.constFind(uuid);
    if (start == m_gestureStartScale.cend())
        start = m_gestureStartScale.insert(uuid, layer.scale);
    // The magnification counts from the start of the pinch: a starting scale of 2 and 1.5 give 3,
    // before the limits apply.
    m_layers[index].scale = std::max(std::min(magnification * *start, TextArtLayer::kMaxScale), TextArtLayer::kMinScale);
    commitLayers();
}

void TextArtCanvasController::wheelLayer(const QString &id, int angleDeltaY)
{
    if (angleDeltaY == 0)
        return;
    // Each wheel step is a complete pinch. Ending it at once makes the next step start from the
    // scale just reached, so steps multiply.
    pinchLayer(id, DloWheel::scaleFactor(angleDeltaY));
    endPinch(id);
}

void TextArtCanvasController::endPinch(const QString &id)
{
    if (const std::optional<QUuid> uuid = parseId(id))
        m_gestureStartScale.remove(*uuid);
    m_groupSnapshot.reset();
    m_groupTwoFingerScale = 1;
}

void TextArtCanvasController::rotateLayer(const QString &id, qreal degrees)
{
    QUuid uuid;
    const int index = gestureTarget(id, uuid);
    if (index < 0)
        return;
    const TextArtLayer &layer = m_layers.at(index);
    if (isMultiMemberGroup(layer)) {
        if (!m_groupSnapshot) {
            ensureGroupSnapshot(*layer.groupId);
            m_groupTwoFingerScale = 1;
        }
        // The group's turn since the gesture began: snapped, but not wrapped.
        m_groupTwoFingerAngleDeg = snapToCardinalAngle(degrees);
        setAngleText(angleReadout(m_groupTwoFingerAngleDeg));
        if (m_groupSnapshot)
            applyGroup(QPointF(), m_groupTwoFingerScale, m_groupTwoFingerAngleDeg);
        return;
    }
    auto start = m_gestureStartRotation.constFind(uuid);
    if (start == m_gestureStartRotation.cend())
        start = m_gestureStartRotation.insert(uuid, layer.rotationDegrees);
    // Wrapped before snapping, because the cardinal angles are compared directly with the value:
    // 170 plus 25 is 195 and becomes -165.
    const double r = snapToCardinalAngle(wrapDegrees(*start + degrees));
    m_layers[index].rotationDegrees = r;
    setAngleText(angleReadout(r));
    commitLayers();
}

void TextArtCanvasController::endRotate(const QString &id)
{
    if (const std::optional<QUuid> uuid = parseId(id))
        m_gestureStartRotation.remove(*uuid);
    m_groupSnapshot.reset();
    m_groupTwoFingerAngleDeg = 0;
    setAngleText({});
    // The next gesture gives its own haptic, even at the same cardinal angle.
    m_lastSnappedCardinal.reset();
}

void TextArtCanvasController::rotateHandle(const QString &id, qreal px, qreal py)
{
    QUuid uuid;
    const int index = gestureTarget(id, uuid);
    if (index < 0)
        return;
    const TextArtLayer &layer = m_layers.at(index);
    const QPointF centre = screenCenter(layer);
    // The angle of the pointer as seen from the layer's centre. Since y grows downwards, it
    // increases clockwise.
    const double angle = std::atan2(py - centre.y(), px - centre.x());
    if (auto prev = m_polarRotatePrevAngle.constFind(uuid); prev != m_polarRotatePrevAngle.cend()) {
        // Adds up the short turns between events. A single difference from the starting angle
        // would jump by a full turn where atan2 passes from 180° to -180°.
        m_polarRotateAccumRad[uuid] = m_polarRotateAccumRad.value(uuid, 0) + shortestTurn(*prev, angle);
        m_polarRotatePrevAngle[uuid] = angle;
    } else {
        // The first event only records where the pointer is, so the layer does not turn towards
        // the handle on touch.
        m_polarRotatePrevAngle.insert(uuid, angle);
        m_polarRotateAccumRad.insert(uuid, 0);
        m_polarRotateStartValue.insert(uuid, layer.rotationDegrees);
    }
    const double value = m_polarRotateStartValue.value(uuid, layer.rotationDegrees)
        + m_polarRotateAccumRad.value(uuid, 0) * kDegreesPerRadian;
    const double r = snapToCardinalAngle(wrapDegrees(value));
    m_layers[index].rotationDegrees = r;
    setAngleText(angleReadout(r));
    commitLayers();
}

void TextArtCanvasController::endRotateHandle(const QString &id)
{
    // All three entries belong to one gesture and must go together; the previous angle alone
    // decides whether the next event counts as the first.
    if (const std::optional<QUuid> uuid = parseId(id)) {
        m_polarRotatePrevAngle.remove(*uuid);
        m_polarRotateAccumRad.remove(*uuid);
        m_polarRotateStartValue.remove(*uuid);
    }
    setAngleText({});
    m_lastSnappedCardinal.reset();
}

void TextArtCanvasController::scaleHandle(const QString &id, qreal px, qreal py)
{
    QUuid uuid;
    const int index = gestureTarget(id, uuid);
    if (index < 0)
        return;
    const TextArtLayer &layer = m_layers.at(index);
    const QPointF centre = screenCenter(layer);
    const double r = std::hypot(px - centre.x(), py - centre.y());
    // The first event fixes the distance and scale that the rest of the gesture refers to.
    // Starting 40 px from the centre at scale 1.2, a move to 60 px gives 1.2 * 1.5 = 1.8.
    if (!m_polarScaleStartRadius.contains(uuid)) {
        m_polarScaleStartRadius.insert(uuid, std::max(r, kHandleMinRadius));
        m_polarScaleStartValue.insert(uuid, layer.scale);
    }
    const double r0 = std::max(m_polarScaleStartRadius.value(uuid), kHandleMinRadius);
    const double ratio = r / r0;
    const double factor = ratio >= kMinHandleFactor ? ratio : kMinHandleFactor;
    m_layers[index].scale = clampScale(m_polarScaleStartValue.value(uuid, layer.scale) * factor);
    commitLayers();
}

void TextArtCanvasController::endScaleHandle(const QString &id)
{
    if (const std::optional<QUuid> uuid = parseId(id)) {
        m_polarScaleStartRadius.remove(*uuid);
        m_polarScaleStartValue.remove(*uuid);
    }
}

void TextArtCanvasController::deleteLayer(const QString &id)
{
    const std::optional<QUuid> uuid = parseId(id);
    if (!uuid)
        return;
    DloHaptics::lightGen().fire();
    m_layers.removeIf([&](const TextArtLayer &layer) { return layer.id == *uuid; });
    m_selectedIDs.remove(*uuid);
    // When the primary selection is deleted, the last layer in the list takes over, or none if the
    // list is empty.
    if (m_selectedID == uuid)
        m_selectedID = m_layers.isEmpty() ? std::nullopt : std::optional<QUuid>(m_layers.last().id);
    commitLayers();
    // commitLayers() has already refreshed the marks, so only the signal is left to send.
    emit selectionChanged();
}

void TextArtCanvasController::duplicateLayer(const QString &id)
{
    const std::optional<QUuid> uuid = parseId(id);
    const int index = uuid ? indexOf(*uuid) : -1;
    if (index < 0)
        return;
    DloHaptics::selectionGen().fire();
    TextArtLayer copy = m_layers.at(index);
    copy.id = QUuid::createUuid();
    // The copy leaves the group, so it can be moved without the original's members.
    copy.groupId.reset();
    // The offset keeps the copy from hiding the original. It ends at 0.9: 0.88 becomes 0.9, and a
    // layer at 0.95 gets its copy further back, at 0.9.
    copy.normalizedX = std::min(copy.normalizedX + 0.04, 0.9);
    copy.normalizedY = std::min(copy.normalizedY + 0.05, 0.9);
    m_layers.append(copy);
    m_selectedID = copy.id;
    m_selectedIDs = {copy.id};
    commitLayers();
    emit selectionChanged();
}

// ---- Groups ------------------------------------------------------------------------------------

void TextArtCanvasController::ensureGroupSnapshot(const QUuid &groupId)
{
    // An existing snapshot is kept, because it holds the layout from the start of the gesture. The
    // gesture methods check afterwards whether there is one.
    if (!m_groupSnapshot)
        m_groupSnapshot = GroupTransformEngine::makeSnapshot(groupId, m_layers, m_canvasSize, m_language);
}

void TextArtCanvasController::applyGroup(QPointF translation, double factor, double degrees)
{
    // Needs a snapshot; callers must check for it first. Translation, factor and turn count from
    // the snapshot, not from the previous event.
    GroupTransformEngine::applyTransform(*m_groupSnapshot, translation, factor, degrees, m_layers);
    commitLayers();
}

void TextArtCanvasController::deleteSelection()
{
    if (!m_interactive)
        return;
    // A shown group is deleted as a whole, ahead of its selected member. In multi-select mode
    // nothing is deleted here.
    if (groupBoxShown())
        deleteGroup();
    else if (!m_multiSelect && m_selectedID)
        deleteLayer(selectedLayerIdText());
}

void TextArtCanvasController::deleteGroup()
{
    const std::optional<QUuid> group = activeGroupID();
    if (!group)
        return;
    DloHaptics::lightGen().fire();
    m_layers.removeIf([&](const TextArtLayer &layer) { return layer.groupId == group; });
    // The selected layer was a member of the group, so the selection always has to move on, here
    // to the last layer left.
    m_selectedID = m_layers.isEmpty() ? std::nullopt : std::optional<QUuid>(m_layers.last().id);
    m_selectedIDs = m_selectedID ? QSet<QUuid>{*m_selectedID} : QSet<QUuid>{};
    commitLayers();
    emit selectionChanged();
}

void TextArtCanvasController::duplicateGroup()
{
    const std::optional<QUuid> group = activeGroupID();
    if (!group)
        return;
    DloHaptics::selectionGen().fire();
    // All copies share one new group id, so they form a group of their own, apart from the
    // original.
    const QUuid newGroup = QUuid::createUuid();
    QList<TextArtLayer> copies;
    for (const TextArtLayer &layer : std::as_const(m_layers)) {
        if (layer.groupId != group)
            continue;
        TextArtLayer copy = layer;
        copy.id = QUuid::createUuid();
        copy.normalizedX = std::min(copy.normalizedX + 0.04, 0.9);
        copy.normalizedY = std::min(copy.normalizedY + 0.05, 0.9);
        copy.groupId = newGroup;
        copies.append(copy);
    }
    // Appended after the loop, since adding to the list while walking through it would invalidate
    // the iterators.
    m_layers.append(copies);
    if (!copies.isEmpty()) {
        m_selectedID = copies.first().id;
        m_selectedIDs.clear();
        for (const TextArtLayer &copy : copies)
            m_selectedIDs.insert(copy.id);
    }
    commitLayers();
    emit selectionChanged();
}

void TextArtCanvasController::groupRotateHandle(qreal px, qreal py)
{
    const std::optional<QUuid> group = activeGroupID();
    if (!m_groupSnapshot) {
        if (group)
            ensureGroupSnapshot(*group);
        // A new snapshot starts a new gesture, so what an earlier one left behind must not count
        // as turning.
        m_groupPolarRotatePrevAngle.reset();
        m_groupPolarRotateAccumRad = 0;
    }
    if (!m_groupSnapshot)
        return;
    const QPointF pivot = m_groupSnapshot->pivotPt;
    const double angle = std::atan2(py - pivot.y(), px - pivot.x());
    if (m_groupPolarRotatePrevAngle)
        m_groupPolarRotateAccumRad += shortestTurn(*m_groupPolarRotatePrevAngle, angle);
    m_groupPolarRotatePrevAngle = angle;
    // The turn counts from the snapshot and not from any member's own angle, so the cardinal
    // angles here mean turns of the whole group.
    const double d = snapToCardinalAngle(wrapDegrees(m_groupPolarRotateAccumRad * kDegreesPerRadian));
    setAngleText(angleReadout(d));
    applyGroup(QPointF(), 1, d);
}

void TextArtCanvasController::endGroupRotateHandle()
{
    m_groupSnapshot.reset();
    m_groupPolarRotatePrevAngle.reset();
    m_groupPolarRotateAccumRad = 0;
    setAngleText({});
    m_lastSnappedCardinal.reset();
}

void TextArtCanvasController::groupScaleHandle(qreal px, qreal py)
{
    const std::optional<QUuid> group = activeGroupID();
    if (!m_groupSnapshot) {
        if (group)
            ensureGroupSnapshot(*group);
        m_groupPolarScaleStartRadius.reset();
    }
    if (!m_groupSnapshot)
        return;
    const QPointF pivot = m_groupSnapshot->pivotPt;
    const double r = std::hypot(px - pivot.x(), py - pivot.y());
    // Stored on the first event, with a larger minimum than for single layers. A press 10 px from
    // the pivot counts as 24, so moving out to 48 px doubles the group.
    if (!m_groupPolarScaleStartRadius)
        m_groupPolarScaleStartRadius = std::max(r, kGroupHandleMinRadius);
    const double factor = std::max(r / std::max(*m_groupPolarScaleStartRadius, kGroupHandleMinRadius), kMinHandleFactor);
    applyGroup(QPointF(), factor, 0);
}

void TextArtCanvasController::endGroupScaleHandle()
{
    // Dropping the snapshot makes the next gesture start from the size just reached.
    m_groupSnapshot.reset();
    m_groupPolarScaleStartRadius.reset();
}
