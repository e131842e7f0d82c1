/*
 * Answers each image request with one object that is both the job run on the provider's pool and
 * the response the QML engine waits on. The job stores the decoded image before finished(), after
 * which the engine asks for the texture.
 */
#include "screens/shell/PickerThumbnailProvider.h"

#include "platform/PhotoLibrary.h"

#include <QImage>
#include <QRunnable>
#include <QUrl>

namespace {

class ThumbnailResponse final : public QQuickImageResponse, public QRunnable
{
public:
    // The engine deletes the response, so the pool must not delete it too.
    ThumbnailResponse(QString id, QSize size) : m_id(std::move(id)), m_size(size) { setAutoDelete(false); }

    void run() override
    {
        // Tiles ask for at least their own size; a missing size still avoids a full decode.
        const QSize target = m_size.isEmpty() ? QSize(256, 256) : m_size;
        m_image = PhotoLibrary::current().requestImage(m_id, target);
        emit finished();
    }
    QQuickTextureFactory *textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }

private:
    QString m_id;
    QSize m_size;
    QImage m_image;
};

} // namespace

PickerThumbnailProvider::PickerThumbnailProvider()
{
    m_pool.setMaxThreadCount(2);
}

PickerThumbnailProvider::~PickerThumbnailProvider()
{
    // Queued jobs are dropped first, so the wait covers only decodes already running, two at most.
    m_pool.clear();
    m_pool.waitForDone();
}

QQuickImageResponse *PickerThumbnailProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto *response = new ThumbnailResponse(QUrl::fromPercentEncoding(id.toUtf8()), requestedSize);
    m_pool.start(response);
    return response;
}
