/*
 * Holds badge pictures in one map shared by the whole process: publish() stores a picture under
 * the next number, requestImage() looks it up by that token and withdraw() removes it. Numbers
 * only count up, so a withdrawn token is not handed out again.
 */
#include "screens/textart/TextArtBadgeImageProvider.h"

#include <QHash>
#include <QMutex>
#include <QQmlEngine>

namespace {

struct Registry
{
    QMutex lock;
    QHash<QString, QImage> images;
    quint64 nextToken = 1;
};

Registry &registry()
{
    // Built on first use; C++ makes this initialisation thread-safe.
    static Registry instance;
    return instance;
}

} // namespace

TextArtBadgeImageProvider::TextArtBadgeImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage TextArtBadgeImageProvider::requestImage(const QString &id, QSize *size, const QSize &)
{
    Registry &r = registry();
    QImage image;
    {
        QMutexLocker lock(&r.lock);
        // The lock covers only this cheap, implicitly shared copy. An unknown or withdrawn token
        // gives a null image.
        image = r.images.value(id);
    }
    if (size)
        *size = image.size();
    return image;
}

void TextArtBadgeImageProvider::installOn(QQmlEngine *engine)
{
    // The engine takes ownership of the provider.
    if (engine && !engine->imageProvider(QLatin1String(kProviderId)))
        engine->addImageProvider(QLatin1String(kProviderId), new TextArtBadgeImageProvider);
}

QString TextArtBadgeImageProvider::publish(const QImage &image)
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    const QString token = QString::number(r.nextToken++);
    r.images.insert(token, image);
    return token;
}

void TextArtBadgeImageProvider::withdraw(const QString &token)
{
    if (token.isEmpty())
        return;
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    r.images.remove(token);
}

int TextArtBadgeImageProvider::publishedCount()
{
    Registry &r = registry();
    QMutexLocker lock(&r.lock);
    return int(r.images.size());
}
