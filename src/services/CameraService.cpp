#include "services/CameraService.h"

#include "platform/CameraDevice.h"

#include <QCoreApplication>
#include <QPointer>

CameraService::CameraService(QObject *parent)
    : QObject(parent), m_device(CameraDevice::current())
{
    m_sessionThread.setObjectName(QStringLiteral("rudiru.camera.session"));
    m_sessionContext = new QObject;
    m_sessionContext->moveToThread(&m_sessionThread);
    m_sessionThread.start();
}

CameraService::~CameraService()
{
    // The session is torn down on its own thread, after whatever was posted before.
    QMetaObject::invokeMethod(m_sessionContext, [this] { m_session.reset(); },
                              Qt::BlockingQueuedConnection);
    m_sessionThread.quit();
    m_sessionThread.wait();
    delete m_sessionContext;
}

void CameraService::setPermissionDenied(bool denied)
{
    if (m_permissionDenied == denied)
        return;
    m_permissionDenied = denied;
    emit permissionDeniedChanged();
}

void CameraService::setIsSimulatorFallback(bool fallback)
{
    if (m_isSimulatorFallback == fallback)
        return;
    m_isSimulatorFallback = fallback;
    emit isSimulatorFallbackChanged();
}

void CameraService::configureAndStart(bool keepMusicPlaying)
{
    // Sound still plays through a session that failed to configure, so a failure is ignored.
    m_device.configureAudioSession(keepMusicPlaying);

    switch (m_device.authorizationStatus()) {
    case CameraAuthorization::Authorized:
        setPermissionDenied(false);
        startSession();
        break;
    case CameraAuthorization::NotDetermined: {
        QPointer<CameraService> self(this);
        m_device.requestAccess([self](bool granted) {
            QMetaObject::invokeMethod(qApp, [self, granted] {
                if (!self)
                    return;
                self->setPermissionDenied(!granted);
                if (granted)
                    self->startSession();
                else
                    self->setIsSimulatorFallback(true);
            }, Qt::QueuedConnection);
        });
        break;
    }
    case CameraAuthorization::Denied:
    case CameraAuthorization::Restricted:
        setPermissionDenied(true);
        setIsSimulatorFallback(true);
        break;
    }
}

void CameraService::startSession()
{
    postToSession([this] {
        if (!m_session)
            m_session = m_device.createSession();
        if (!m_session->hasInputs()) {
            if (!m_session->configure()) {
                // No camera to use: the screens work from the sample photo.
                QMetaObject::invokeMethod(this, [this] { setIsSimulatorFallback(true); },
                                          Qt::QueuedConnection);
                return;
            }
            m_sessionConfigured = true;
        }
        if (!m_session->isRunning())
            m_session->startRunning();
    });
}

void CameraService::setPreviewSuspended(bool suspended)
{
    {
        QMutexLocker lock(&m_renderLock);
        if (m_previewSuspended == suspended)
            return;
        m_previewSuspended = suspended;
    }
    if (m_isSimulatorFallback || !m_sessionConfigured)
        return;
    postToSession([this, suspended] {
        if (!m_session)
            return;
        if (suspended) {
            if (!m_isWritingVideo && m_pendingStillCaptures == 0 && m_session->isRunning())
                m_session->stopRunning();
        } else if (!m_session->isRunning()) {
            m_session->startRunning();
        }
    });
}

bool CameraService::previewSuspended() const
{
    QMutexLocker lock(&m_renderLock);
    return m_previewSuspended;
}

void CameraService::waitForSessionQueue()
{
    QMetaObject::invokeMethod(m_sessionContext, [] {}, Qt::BlockingQueuedConnection);
}

void CameraService::postToSession(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_sessionContext, std::move(task), Qt::QueuedConnection);
}
