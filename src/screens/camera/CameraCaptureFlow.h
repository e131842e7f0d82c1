#pragma once

#include "state/AppStateStore.h"
#include "models/AssignedProductCode.h"
#include "models/TextTemplatePreset.h"
#include "platform/Clock.h"
#include "services/CameraService.h"
#include "services/MotionLevelService.h"
#include "services/PhotoExporter.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// Joins the two reports of one still, whichever comes first: the library's (on a worker) and
// the finished result's (on the main thread, which records the catalogue item). The lock is held
// only while a field is read or written, never across a call.
class CaptureLinkBox
{
public:
    // What the library reported before the item was recorded.
    struct LibraryReport
    {
        std::optional<QString> savedAssetID;
        std::optional<PhotoSaveOutcome> failure;
    };

    // Each returns the catalogue item's id when the result was recorded already.
    std::optional<QString> noteAssetSaved(const QString &assetID);
    std::optional<QString> noteSaveFailed(const PhotoSaveOutcome &outcome);
    LibraryReport noteItemRecorded(const QString &itemID);

private:
    QMutex m_lock;
    std::optional<QString> m_tempItemID;
    std::optional<QString> m_savedPHAssetID;
    std::optional<PhotoSaveOutcome> m_saveFailure;
};

// The way from a shutter tap to the recorded photo and its toast: what a tap means (stop or start
// a recording, the self-timer, a still), the self-timer's countdown, the shutter flash, the
// template and product code of the still, the request, and the handling of its two reports. The
// camera screen uses all of it; the tabletop screen runs its own countdown and flash and sends the
// very same request through `sendCaptureRequest()`.
//
// Threads: the main thread, except the library's reports, which touch only the link box before
// hopping to the main thread. The reports are handled against the store, so a still whose screen
// went away meanwhile is still recorded.
class CameraCaptureFlow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppStateStore *store READ store WRITE setStore NOTIFY servicesChanged)
    Q_PROPERTY(CameraService *camera READ camera WRITE setCamera NOTIFY servicesChanged)
    Q_PROPERTY(MotionLevelService *motion READ motion WRITE setMotion NOTIFY servicesChanged)
    // Seconds left of the running self-timer; -1 while none is shown.
    Q_PROPERTY(int activeCountdown READ activeCountdown NOTIFY activeCountdownChanged)
    Q_PROPERTY(bool shutterFlash READ shutterFlash NOTIFY shutterFlashChanged)

public:
    static constexpr int kTickMs = 1000;
    static constexpr int kFlashMs = 130;

    explicit CameraCaptureFlow(QObject *parent = nullptr);
    ~CameraCaptureFlow() override;

    AppStateStore *store() const { return m_store; }
    void setStore(AppStateStore *store);
    CameraService *camera() const { return m_camera; }
    void setCamera(CameraService *camera);
    MotionLevelService *motion() const { return m_motion; }
    void setMotion(MotionLevelService *motion);

    int activeCountdown() const { return m_activeCountdown; }
    bool shutterFlash() const { return m_shutterFlash; }

    // The shutter's action: stop a recording, start one in video mode, run the self-timer, or
    // take a still at once.
    Q_INVOKABLE void handleShutterTap();
    // Restarts the self-timer from `seconds`; below 1 takes the still at once.
    Q_INVOKABLE void startCountdownCapture(int seconds);
    // The flash, then the request.
    Q_INVOKABLE void executePhotoCapture();
    // The screen left the display: the running countdown ends without a photo.
    Q_INVOKABLE void cancelCountdown();

    // Resolves template, code and layers from the store and sends one still request.
    void sendCaptureRequest();

    // The templates the camera offers (the template store's list) in the store's language,
    // currency and badge look.
    static QList<TextTemplatePreset> cameraTemplates(const AppStateStore &store);
    // The template laid onto stills, from cameraTemplates(); none when the id matches nothing.
    static std::optional<TextTemplatePreset> selectedTemplate(const AppStateStore &store);
    // Records the finished recording and tells where the movie went; main thread.
    static void recordFinishedVideo(AppStateStore &store, const QImage &firstFrame, const std::optional<QUrl> &movie,
                                    const PhotoSaveOutcome &library);

signals:
    void servicesChanged();
    void activeCountdownChanged();
    void shutterFlashChanged();

private:
    void tick(int remaining);
    void setActiveCountdown(int seconds);
    void setShutterFlash(bool on);
    void toggleRecording();

    QPointer<AppStateStore> m_store;
    QPointer<CameraService> m_camera;
    QPointer<MotionLevelService> m_motion;
    int m_activeCountdown = -1;
    bool m_shutterFlash = false;
    ScheduledTask m_countdownTask;
};
