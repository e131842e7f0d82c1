#include "services/LiveQRCameraScanner.h"

#include "platform/Clock.h"
#include "services/CameraService.h"
#include "services/QRRecipeCodec.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QCoreApplication>
#include <QMetaObject>

LiveQRCameraScanner::LiveQRCameraScanner(std::function<void(const DloRecipe &)> onRecipeScanned, QObject *parent)
    : QObject(parent), m_onRecipeScanned(std::move(onRecipeScanned))
{
    m_pool.setMaxThreadCount(1);
    m_sink->scanner = this;
}

LiveQRCameraScanner::~LiveQRCameraScanner()
{
    stop();
    {
        QMutexLocker lock(&m_sink->lock);
        m_sink->scanner = nullptr;
    }
    m_pool.clear();
    m_pool.waitForDone();
}

void LiveQRCameraScanner::start(CameraService *camera)
{
    if (m_running || m_didEmit)
        return;
    m_running = true;
    m_stopped = false;
    m_camera = camera;
    if (!camera)
        return;
    m_restoreSuspended = camera->previewSuspended();
    camera->setLivePreviewFrameHandler(m_handlerId, [sink = m_sink](const QVideoFrame &frame) {
        QMutexLocker lock(&sink->lock);
        if (sink->scanner)
            sink->scanner->offerFrame(frame);
    });
    if (m_restoreSuspended)
        camera->setPreviewSuspended(false);
}

void LiveQRCameraScanner::stop()
{
    m_stopped = true;
    release();
}

void LiveQRCameraScanner::release()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_camera) {
        m_camera->setLivePreviewFrameHandler(m_handlerId, nullptr);
        if (m_restoreSuspended)
            m_camera->setPreviewSuspended(true);
    }
    m_camera = nullptr;
}

void LiveQRCameraScanner::offerFrame(const QVideoFrame &frame)
{
    if (m_didEmit || m_stopped || !frame.isValid())
        return;
    {
        QMutexLocker lock(&m_lock);
        m_frame = frame;
        m_image = QImage();
    }
    schedule();
}

void LiveQRCameraScanner::offerImage(const QImage &image)
{
    if (m_didEmit || m_stopped || image.isNull())
        return;
    {
        QMutexLocker lock(&m_lock);
        m_frame.reset();
        m_image = image;
    }
    schedule();
}

void LiveQRCameraScanner::waitForReads()
{
    m_pool.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void LiveQRCameraScanner::schedule()
{
    QMutexLocker lock(&m_lock);
    if (m_working)
        return;
    m_working = true;
    m_pool.start([this] { work(); });
}

void LiveQRCameraScanner::work()
{
    for (;;) {
        std::optional<QVideoFrame> frame;
        QImage image;
        {
            QMutexLocker lock(&m_lock);
            if ((!m_frame && m_image.isNull()) || m_didEmit || m_stopped) {
                m_working = false;
                return;
            }
            frame.swap(m_frame);
            image.swap(m_image);
        }
        if (frame)
            image = frame->toImage();
        if (image.isNull())
            continue;
        QPointer<LiveQRCameraScanner> self(this);
        const QImage preview = image.width() > kPreviewMaxSide || image.height() > kPreviewMaxSide
            ? image.scaled(kPreviewMaxSide, kPreviewMaxSide, Qt::KeepAspectRatio, Qt::FastTransformation)
            : image;
        QMetaObject::invokeMethod(this, [self, preview] {
            if (self)
                emit self->previewFrame(preview);
        }, Qt::QueuedConnection);

        // At most ten reads a second; frames in between only refresh the picture.
        const qint64 now = Clock::current().monotonicMicroseconds();
        if (m_lastDecodeUs >= 0 && now - m_lastDecodeUs < qint64(kMinDecodeIntervalMs) * 1000)
            continue;
        m_lastDecodeUs = now;
        const std::optional<DloRecipe> recipe = firstRecipe(readCodes(greyCopy(image)));
        if (!recipe || m_didEmit.exchange(true))
            continue;
        QMetaObject::invokeMethod(this, [self, recipe = *recipe] {
            if (!self || self->m_stopped)
                return;
            self->release();
            if (self->m_onRecipeScanned)
                self->m_onRecipeScanned(recipe);
        }, Qt::QueuedConnection);
    }
}

QImage LiveQRCameraScanner::greyCopy(const QImage &picture)
{
    QImage scaled = picture.width() > kDecodeMaxSide || picture.height() > kDecodeMaxSide
        ? picture.scaled(kDecodeMaxSide, kDecodeMaxSide, Qt::KeepAspectRatio, Qt::FastTransformation)
        : picture;
    return scaled.convertToFormat(QImage::Format_Grayscale8);
}

QStringList LiveQRCameraScanner::readCodes(const QImage &picture)
{
    const QImage grey = picture.format() == QImage::Format_Grayscale8
        ? picture : picture.convertToFormat(QImage::Format_Grayscale8);
    QStringList texts;
    if (grey.isNull())
        return texts;
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const auto hints = ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode).setTryHarder(true);
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            texts.append(QString::fromStdString(result.text()));
    return texts;
}

std::optional<DloRecipe> LiveQRCameraScanner::firstRecipe(const QStringList &texts)
{
    for (const QString &text : texts)
        if (auto recipe = QRRecipeCodec::decodePayload(text))
            return recipe;
    return std::nullopt;
}
