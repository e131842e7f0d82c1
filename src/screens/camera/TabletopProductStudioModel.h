#pragma once

#include "state/AppStateStore.h"
#include "models/DloEnums.h"
#include "models/DloFilterPreset.h"
#include "platform/Clock.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"
#include "screens/camera/CameraCaptureFlow.h"
#include "screens/camera/CameraQuickActions.h"
#include "ui/DloListModel.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The hands-free tabletop screen: a fixed 3-2-1 timer shoot with its own ring and flash, four
// toggle tiles (torch, aspect, timer, silent), the shop-crisp preset strip and two tuning
// sliders. The photo goes out through the camera screen's very request, built only after the
// countdown, so changes made while it runs apply to the photo. Main thread.
class TabletopProductStudioModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY servicesChanged)
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY servicesChanged)
    Q_PROPERTY(MotionLevelService *motion READ motion WRITE setMotion NOTIFY servicesChanged)
    // True while the screen is shown; leaving ends a running shoot without a photo.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

    Q_PROPERTY(int countdownRemaining READ countdownRemaining NOTIFY countdownChanged)
    Q_PROPERTY(bool isCountingDown READ isCountingDown NOTIFY countdownChanged)
    // The ring's arc: the remaining share of the countdown while it runs, else full.
    Q_PROPERTY(double ringProgress READ ringProgress NOTIFY countdownChanged)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY countdownChanged)
    Q_PROPERTY(bool shutterFlash READ shutterFlash NOTIFY shutterFlashChanged)
    // The tiles, left to right, and the preset chips.
    Q_PROPERTY(DloListModel *tiles READ tiles CONSTANT)
    Q_PROPERTY(DloListModel *presetChips READ presetChips CONSTANT)
    Q_PROPERTY(double backdropBright READ backdropBright NOTIFY recipeChanged)
    Q_PROPERTY(double crispDetail READ crispDetail NOTIFY recipeChanged)

public:
    static constexpr int kCountdownSeconds = 3;
    static constexpr int kTickMs = 1000;
    static constexpr int kFlashMs = 120;
    static constexpr int kPresetChipCount = 8;

    explicit TabletopProductStudioModel(QObject *parent = nullptr);
    ~TabletopProductStudioModel() override;

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);
    MotionLevelService *motion() const { return m_motion; }
    void setMotion(MotionLevelService *motion);
    bool active() const { return m_active; }
    void setActive(bool active);

    // The first eight shop-crisp presets in catalogue order.
    static QList<DloFilterPreset> stripPresets();
    // The halves side by side: on a window as wide as the camera's wide layout that is also
    // wider than tall, where halves one above the other would show only a strip of the product.
    static bool sideBySide(QSizeF window);
    Q_INVOKABLE bool sideBySideFor(qreal width, qreal height) const { return sideBySide({width, height}); }

    int countdownRemaining() const { return m_countdownRemaining; }
    bool isCountingDown() const { return m_isCountingDown; }
    double ringProgress() const;
    QString countdownText() const;
    bool shutterFlash() const { return m_shutterFlash; }
    DloListModel *tiles() const { return m_tiles; }
    DloListModel *presetChips() const { return m_presetChips; }
    double backdropBright() const;
    double crispDetail() const;

    // The start button: restarts from 3 when a shoot runs.
    Q_INVOKABLE void startTabletopTimerShoot();
    Q_INVOKABLE void exitTabletop();
    // "torch", "aspect", "timer" or "silent".
    Q_INVOKABLE void tapTile(const QString &name);
    Q_INVOKABLE void selectPreset(const QString &presetId);
    Q_INVOKABLE void setBackdropBright(double value);
    Q_INVOKABLE void setCrispDetail(double value);

    // The capture request's sender, shared with the camera screen.
    CameraCaptureFlow &captureFlow() { return m_flow; }

signals:
    void servicesChanged();
    void activeChanged();
    void countdownChanged();
    void shutterFlashChanged();
    void recipeChanged();

private:
    QVariantList tileRows() const;
    QVariantList presetChipRows() const;
    void tick(int remaining);
    void shoot();
    void cancelShoot();
    void setCountdown(int remaining, bool counting);
    void setShutterFlash(bool on);

    QPointer<AppStateStore> m_store;
    QPointer<CameraService> m_camera;
    QPointer<MotionLevelService> m_motion;
    QList<QMetaObject::Connection> m_storeLinks;
    CameraCaptureFlow m_flow;
    CameraQuickActions m_actions;
    bool m_active = false;
    int m_countdownRemaining = kCountdownSeconds;
    bool m_isCountingDown = false;
    bool m_shutterFlash = false;
    ScheduledTask m_timerTask;
    DloListModel *const m_tiles = new DloListModel({"name", "icon", "title", "active"}, this);
    DloListModel *const m_presetChips = new DloListModel({"presetId", "name", "selected"}, this);
};
