#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

class QQmlEngine;

// Hands the canvas's ready-made layer badges to QML Images as "image://textartbadge/<token>".
// Layer models publish each badge picture under a fresh token and withdraw it when the layer's
// look changes or the layer goes, so a URL always names one unchanging picture. The registry has
// its own lock: the engine may ask from its loader thread.
class TextArtBadgeImageProvider : public QQuickImageProvider
{
public:
    static constexpr auto kProviderId = "textartbadge";

    TextArtBadgeImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // Adds the provider to the engine unless it has one already.
    static void installOn(QQmlEngine *engine);

    // The token to put after "image://textartbadge/".
    static QString publish(const QImage &image);
    static void withdraw(const QString &token);
    static int publishedCount();
};
