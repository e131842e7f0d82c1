#pragma once

#include "models/TextArtLayer.h"
#include "platform/Clock.h"
#include "services/GroupTransformEngine.h"
#include "screens/textart/TextArtLayerListModel.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QQmlParserStatus>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Everything the layer canvas decides: selection (single, multi-select, whole groups), moves with
// centre snapping, pinches, turns with 45° snapping and the angle read-out, the corner handles,
// delete and duplicate, and the group box with its rigid group transforms. The QML overlay only
// forwards its handlers here. The host screen owns the content: it sets the layers, the selection
// and the switches, and hears back through layersEdited / selectionChanged and
// editLayerTextRequested. Every gesture change is computed from what the gesture started with.
class TextArtCanvasController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(TextArtLayerListModel *layerModel READ layerModel CONSTANT)
    Q_PROPERTY(QString selectedLayerId READ selectedLayerIdText WRITE setSelectedLayerIdText NOTIFY selectionChanged)
    Q_PROPERTY(QStringList selectedLayerIds READ selectedLayerIdTexts NOTIFY selectionChanged)
    Q_PROPERTY(bool multiSelectMode READ isMultiSelectMode WRITE setMultiSelectMode NOTIFY selectionChanged)
    Q_PROPERTY(QSizeF canvasSize READ canvasSize WRITE setCanvasSize NOTIFY canvasSizeChanged)
    Q_PROPERTY(bool interactive READ isInteractive WRITE setInteractive NOTIFY interactiveChanged)
    Q_PROPERTY(Dlo::DloLanguage language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool groupBoxShown READ groupBoxShown NOTIFY groupBoxChanged)
    Q_PROPERTY(QRectF groupBox READ groupBox NOTIFY groupBoxChanged)
    Q_PROPERTY(int groupMemberCount READ groupMemberCount NOTIFY groupBoxChanged)
    Q_PROPERTY(QString angleText READ angleText NOTIFY angleTextChanged)
    Q_PROPERTY(bool snappedX READ isSnappedX NOTIFY snapChanged)
    Q_PROPERTY(bool snappedY READ isSnappedY NOTIFY snapChanged)

public:
    // A single tap waits this long for a second one, so a double tap never also runs the single.
    static constexpr int kDoubleTapWaitMs = 260;
    static constexpr double kSnapDegrees = 2.8;
    static constexpr double kCentreSnap = 0.022;
    static inline const QList<double> kCardinalAngles = {-180, -135, -90, -45, 0, 45, 90, 135, 180};

    explicit TextArtCanvasController(QObject *parent = nullptr);

    void classBegin() override;
    void componentComplete() override {}

    TextArtLayerListModel *layerModel() { return &m_model; }
    const QList<TextArtLayer> &layers() const { return m_layers; }
    void setLayers(const QList<TextArtLayer> &layers);
    // A change made beside the canvas (the editor's panel): set, then reported as layersEdited.
    void editLayers(const QList<TextArtLayer> &layers);

    std::optional<QUuid> selectedLayerID() const { return m_selectedID; }
    void setSelectedLayerID(const std::optional<QUuid> &id);
    const QSet<QUuid> &selectedLayerIDs() const { return m_selectedIDs; }
    void setSelectedLayerIDs(const QSet<QUuid> &ids);
    bool isMultiSelectMode() const { return m_multiSelect; }
    void setMultiSelectMode(bool on);
    QSizeF canvasSize() const { return m_canvasSize; }
    void setCanvasSize(const QSizeF &size);
    bool isInteractive() const { return m_interactive; }
    void setInteractive(bool interactive);
    DloLanguage language() const { return m_language; }
    void setLanguage(DloLanguage language);

    QString selectedLayerIdText() const;
    void setSelectedLayerIdText(const QString &id);
    QStringList selectedLayerIdTexts() const; // in layer order

    // The group whose box is shown: a selected layer's group with more than one member.
    std::optional<QUuid> activeGroupID() const;
    bool groupBoxShown() const { return activeGroupID().has_value(); }
    QRectF groupBox() const { return m_groupBox; }
    int groupMemberCount() const { return m_groupMemberCount; }
    QString angleText() const { return m_angleText; }
    bool isSnappedX() const { return m_snappedX; }
    bool isSnappedY() const { return m_snappedY; }

    // ---- Gestures, forwarded by the overlay (ids as text, points in canvas coordinates) ----
    Q_INVOKABLE void tapCanvas();
    // One tap of a run of quick taps on a layer, `tapCount` counting them from 1. In multi-select
    // every tap toggles at once. Otherwise a first tap runs after kDoubleTapWaitMs unless the
    // second (a double tap) comes first; later taps of the run do nothing.
    Q_INVOKABLE void tapLayer(const QString &id, int tapCount = 1);
    Q_INVOKABLE void doubleTapLayer(const QString &id);
    Q_INVOKABLE void longPressLayer(const QString &id);
    // A mouse held still on a layer past the long-press time: the long press, but only once the
    // button is let go without a drag (releaseLayer); a press that then moves is a drag.
    Q_INVOKABLE void holdLayer(const QString &id);
    Q_INVOKABLE void releaseLayer(const QString &id);
    // Translation since the drag began.
    Q_INVOKABLE void dragLayer(const QString &id, qreal dx, qreal dy);
    Q_INVOKABLE void endDrag(const QString &id);
    // Magnification since the pinch began.
    Q_INVOKABLE void pinchLayer(const QString &id, qreal magnification);
    Q_INVOKABLE void endPinch(const QString &id);
    // The mouse wheel over a layer: a whole pinch of the wheel's magnification, with the pinch's
    // limits (a group scales as one).
    Q_INVOKABLE void wheelLayer(const QString &id, int angleDeltaY);
    // Two-finger turn since it began, in degrees, clockwise positive.
    Q_INVOKABLE void rotateLayer(const QString &id, qreal degrees);
    Q_INVOKABLE void endRotate(const QString &id);
    Q_INVOKABLE void rotateHandle(const QString &id, qreal px, qreal py);
    Q_INVOKABLE void endRotateHandle(const QString &id);
    Q_INVOKABLE void scaleHandle(const QString &id, qreal px, qreal py);
    Q_INVOKABLE void endScaleHandle(const QString &id);
    Q_INVOKABLE void deleteLayer(const QString &id);
    Q_INVOKABLE void duplicateLayer(const QString &id);

    Q_INVOKABLE void deleteGroup();
    // The Delete key: what the delete button on screen does, the group box's for a selected group,
    // else the selected layer's; nothing while multi-selecting or when the canvas is read-only.
    Q_INVOKABLE void deleteSelection();
    Q_INVOKABLE void duplicateGroup();
    Q_INVOKABLE void groupRotateHandle(qreal px, qreal py);
    Q_INVOKABLE void endGroupRotateHandle();
    Q_INVOKABLE void groupScaleHandle(qreal px, qreal py);
    Q_INVOKABLE void endGroupScaleHandle();

    // The single-tap rule itself, without the double-tap wait.
    void handleTap(const QUuid &id);

    // ---- Rules, public for tests ----
    // Into (-180, 180].
    static double wrapDegrees(double degrees);
    // Rounded half away from zero, with the degree sign: "45°", "-90°".
    static QString angleReadout(double degrees);
    // The first cardinal angle within 2.8°, with one selection tick on entering its zone.
    double snapToCardinalAngle(double degrees);
    std::optional<int> lastSnappedCardinal() const { return m_lastSnappedCardinal; }
    // A layer's centre on screen, in canvas points.
    QPointF screenCenter(const TextArtLayer &layer) const;

signals:
    void selectionChanged();
    void canvasSizeChanged();
    void interactiveChanged();
    void languageChanged();
    void groupBoxChanged();
    void angleTextChanged();
    void snapChanged();
    // The canvas changed the layer list (a gesture, delete, duplicate).
    void layersEdited();
    void editLayerTextRequested(const QString &id);

private:
    int indexOf(const QUuid &id) const;
    // The layer a move, scale or turn applies to; -1 while gestures are off or for an unknown id.
    int gestureTarget(const QString &id, QUuid &uuid) const;
    int groupMemberCountOf(const std::optional<QUuid> &groupId) const;
    bool isMultiMemberGroup(const TextArtLayer &layer) const;
    bool gesturesAllowed() const { return m_interactive && !m_multiSelect; }
    void commitLayers();
    void selectionWasEdited();
    void refreshMarksAndBox();
    void setAngleText(const QString &text);
    void setSnapped(bool x, bool y);
    void ensureGroupSnapshot(const QUuid &groupId);
    void applyGroup(QPointF translation, double factor, double degrees);
    static std::optional<QUuid> parseId(const QString &text);

    TextArtLayerListModel m_model;
    QList<TextArtLayer> m_layers;
    std::optional<QUuid> m_selectedID;
    QSet<QUuid> m_selectedIDs;
    bool m_multiSelect = false;
    QSizeF m_canvasSize;
    bool m_interactive = true;
    DloLanguage m_language = DloLanguage::en;

    // Gesture bookkeeping, one entry per layer while its gesture runs.
    QHash<QUuid, QPointF> m_dragStartCenter;
    QHash<QUuid, double> m_gestureStartScale;
    QHash<QUuid, double> m_gestureStartRotation;
    QHash<QUuid, double> m_polarScaleStartRadius;
    QHash<QUuid, double> m_polarScaleStartValue;
    QHash<QUuid, double> m_polarRotatePrevAngle;
    QHash<QUuid, double> m_polarRotateAccumRad;
    QHash<QUuid, double> m_polarRotateStartValue;
    std::optional<GroupTransformEngine::Snapshot> m_groupSnapshot;
    std::optional<double> m_groupPolarScaleStartRadius;
    std::optional<double> m_groupPolarRotatePrevAngle;
    double m_groupPolarRotateAccumRad = 0;
    double m_groupTwoFingerScale = 1;
    double m_groupTwoFingerAngleDeg = 0;
    QString m_angleText;
    std::optional<int> m_lastSnappedCardinal;
    bool m_snappedX = false;
    bool m_snappedY = false;

    ScheduledTask m_pendingTap;
    std::optional<QUuid> m_heldLayer;
    QRectF m_groupBox;
    int m_groupMemberCount = 0;
};
