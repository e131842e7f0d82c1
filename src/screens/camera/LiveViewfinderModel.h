#pragma once

#include "state/AppStateStore.h"
#include "models/DloEnums.h"
#include "models/DloRecipe.h"
#include "models/ProductCodeConfig.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"
#include "screens/textart/TextArtCanvasController.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The logic of the viewfinder the camera and tabletop screens share: what the feed shows, the
// live render state it hands the capture service, the sample render of the fallback, tap to
// focus, the exposure slider, the before/after split and the texts and sizes of its overlays.
//
// Threads: everything here runs on the main thread except the sample render and the quick
// cut-out's decode. A sample render runs on a pool of two workers; each new one cancels the one
// before it, a cancelled render that has not begun skips its work, and only the newest may
// publish. Results hop back by queued call and are dropped once the model is gone.
class LiveViewfinderModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY servicesChanged)
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY servicesChanged)
    Q_PROPERTY(MotionLevelService *motion READ motion WRITE setMotion NOTIFY servicesChanged)
    // True while the viewfinder is on screen.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

    Q_PROPERTY(QString renderFingerprint READ renderFingerprint NOTIFY renderFingerprintChanged)
    Q_PROPERTY(bool feedIsSample READ feedIsSample NOTIFY feedChanged)
    // The graded sample, or the ungraded catalogue image until the first render lands; nothing
    // while the feed is the camera's.
    Q_PROPERTY(QImage sampleImage READ sampleImage NOTIFY feedChanged)
    Q_PROPERTY(bool showEVControl READ showEVControl NOTIFY showEVControlChanged)
    // From a tap until the camera clears its focus indicator.
    Q_PROPERTY(bool focusIndicatorShown READ focusIndicatorShown NOTIFY focusIndicatorChanged)
    Q_PROPERTY(QString exposureText READ exposureText NOTIFY exposureChanged)

    Q_PROPERTY(bool levelFlag READ levelFlag NOTIFY overlayChanged)
    Q_PROPERTY(QString levelPillText READ levelPillText NOTIFY overlayChanged)
    Q_PROPERTY(bool autoCrispOn READ autoCrispOn NOTIFY overlayChanged)
    Q_PROPERTY(QString autoCrispPillText READ autoCrispPillText NOTIFY overlayChanged)
    Q_PROPERTY(QString recordingText READ recordingText NOTIFY overlayChanged)
    Q_PROPERTY(QString codeChipText READ codeChipText NOTIFY overlayChanged)
    Q_PROPERTY(bool chipSpaceBefore READ chipSpaceBefore NOTIFY overlayChanged)
    Q_PROPERTY(bool chipSpaceAfter READ chipSpaceAfter NOTIFY overlayChanged)
    Q_PROPERTY(bool templatePreviewShown READ templatePreviewShown NOTIFY templatePreviewChanged)
    Q_PROPERTY(TextArtCanvasController *templatePreview READ templatePreview CONSTANT)

public:
    static constexpr double kFocusClampMin = 0.05;
    static constexpr double kFocusClampMax = 0.95;
    static constexpr double kSplitClampMin = 0.08;
    static constexpr double kSplitClampMax = 0.92;
    static constexpr double kSampleP95Luminance = 0.72;
    static constexpr int kMaxRendersAtOnce = 2;
    // The sample photos stand in for the camera's frames: they are decoded and graded with the
    // longer side at most this, about a live frame's size and more than the viewfinder shows,
    // instead of at their own 2000 pixels.
    static constexpr int kSampleMaxSide = 1000;
    static constexpr int kCutoutMaxPixels = 2400;

    // Where the code chip sits in its full-width row: a flexible space on either side or both.
    struct ChipPlacement
    {
        bool spaceBefore = false;
        bool spaceAfter = false;
        Qt::Alignment alignment;
        friend bool operator==(const ChipPlacement &, const ChipPlacement &) = default;
    };

    explicit LiveViewfinderModel(QObject *parent = nullptr);
    ~LiveViewfinderModel() override;

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);
    MotionLevelService *motion() const { return m_motion; }
    void setMotion(MotionLevelService *motion);
    bool active() const { return m_active; }
    void setActive(bool active);

    // The rules, pure so the tests read them as tables.
    static QString sampleAssetName(DloShootingMode mode);
    static QString renderFingerprint(DloShootingMode mode, const DloRecipe &recipe, bool splitEnabled,
                                     double splitRatio);
    // A tap at (x, y) of a w by h viewfinder, as the point handed to the camera.
    static QPointF focusPoint(QPointF tap, QSizeF size);
    // The focus row's centre for a published point.
    static QPointF focusRowCentre(QPointF point, QSizeF size);
    static double splitRatioForDrag(double x, double width);
    static double chipSize(const ProductCodeConfig &config, QSizeF size);
    static ChipPlacement chipPlacement(ShopWatermarkPosition position);
    static QString formatDuration(double seconds);
    static bool levelFlag(bool simulatorFallback, bool levelAligned, bool flatTopView);
    static int tiltDegrees(double rollDegrees);
    static QString levelPillText(bool level, double rollDegrees, DloLanguage language);
    static QString exposureText(float bias);

    QString renderFingerprint() const;
    bool feedIsSample() const;
    const QImage &sampleImage() const;
    // The newest graded sample; null until the first render lands.
    const QImage &renderedPreview() const { return m_renderedPreview; }
    bool showEVControl() const { return m_showEVControl; }
    bool focusIndicatorShown() const { return m_camera && m_camera->focusIndicatorPoint().has_value(); }
    QString exposureText() const;
    bool levelFlag() const;
    QString levelPillText() const;
    bool autoCrispOn() const;
    QString autoCrispPillText() const;
    QString recordingText() const;
    QString codeChipText() const;
    bool chipSpaceBefore() const;
    bool chipSpaceAfter() const;
    bool templatePreviewShown() const { return m_templatePreviewShown; }
    TextArtCanvasController *templatePreview() { return &m_templatePreview; }

    Q_INVOKABLE qreal chipSizeFor(qreal width, qreal height) const;
    Q_INVOKABLE QPointF focusRowCentreFor(qreal width, qreal height) const;

    // Gestures and taps.
    Q_INVOKABLE void tapToFocus(qreal x, qreal y, qreal width, qreal height);
    Q_INVOKABLE void setExposureBias(double ev);
    Q_INVOKABLE void dragSplit(qreal x, qreal width);
    Q_INVOKABLE void toggleAutoCrisp();
    Q_INVOKABLE void openProductCodePanel();
    Q_INVOKABLE void openFramingGuides();
    // Lets the user pick one library photo and hands it to the photo editor's cut-out tab.
    Q_INVOKABLE void pickQuickCutout();
    // The hand-over itself, from the picked photo's bytes; an unreadable photo changes nothing.
    void handOverCutoutData(const QByteArray &data);

    // Sample renders started and running, for the tests and the benchmark.
    int rendersStarted() const { return m_rendersStarted; }
    int rendersRunning() const { return m_rendersRunning->load(); }
    int maxRendersSeen() const { return m_maxRendersSeen->load(); }
    // Where catalogue images come from; the application's sample photos by default.
    void setAssetLoader(std::function<QImage(const QString &name)> loader);

signals:
    void servicesChanged();
    void activeChanged();
    void renderFingerprintChanged();
    void feedChanged();
    void showEVControlChanged();
    void focusIndicatorChanged();
    void exposureChanged();
    void overlayChanged();
    void templatePreviewChanged();
    // A sample render published its picture.
    void sampleRendered();

private:
    void pushLiveRenderState();
    void startSampleRender();
    void refreshFingerprint();
    void refreshTemplatePreview();
    std::optional<double> pushedSplit() const;
    QImage catalogueImage(const QString &name) const;

    QPointer<AppStateStore> m_store;
    QPointer<CameraService> m_camera;
    QPointer<MotionLevelService> m_motion;
    QList<QMetaObject::Connection> m_storeLinks;
    QList<QMetaObject::Connection> m_cameraLinks;
    QMetaObject::Connection m_motionLink;
    bool m_active = false;
    QString m_fingerprint;
    bool m_sampleFeed = false;

    QImage m_renderedPreview;
    mutable QString m_rawAssetName;
    mutable QImage m_rawAsset;
    bool m_showEVControl = false;
    bool m_templatePreviewShown = false;
    TextArtCanvasController m_templatePreview;

    std::function<QImage(const QString &)> m_assetLoader;
    std::shared_ptr<std::atomic<bool>> m_renderCancel;
    quint64 m_renderGeneration = 0;
    int m_rendersStarted = 0;
    std::shared_ptr<std::atomic<int>> m_rendersRunning = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> m_maxRendersSeen = std::make_shared<std::atomic<int>>(0);
};
