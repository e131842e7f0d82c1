#pragma once

#include "platform/PhotoLibrary.h"

#include <QImage>
#include <QSet>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>

// Another photo library (a fake) that fails the additions a test picks, notes every addition in
// order and can hold them until released, so a test acts while a save is under way.
class FlakyPhotoLibrary final : public PhotoLibrary
{
public:
    explicit FlakyPhotoLibrary(PhotoLibrary &inner) : m_inner(inner) {}
    ~FlakyPhotoLibrary() override { release(); }

    PhotoAuthorization authorizationStatus(PhotoAccessLevel level) const override
    {
        return m_inner.authorizationStatus(level);
    }
    QList<PhotoAsset> fetchNewestAssets(int limit) const override { return m_inner.fetchNewestAssets(limit); }
    QImage requestImage(const QString &id, const QSize &size) const override { return m_inner.requestImage(id, size); }
    QString videoFilePath(const QString &id) const override { return m_inner.videoFilePath(id); }
    QString assetFilePath(const QString &id) const override { return m_inner.assetFilePath(id); }
    PhotoLibraryAddition addPhoto(const QByteArray &encoded) override
    {
        waitWhileHeld();
        const QSize size = QImage::fromData(encoded).size();
        note(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        const int n = m_photoCalls++;
        if (failing.contains(n))
            return {{}, QStringLiteral("The disk is full")};
        return m_inner.addPhoto(encoded);
    }
    PhotoLibraryAddition addVideo(const QString &path) override
    {
        waitWhileHeld();
        note(QStringLiteral("video"));
        if (failVideos)
            return {{}, QStringLiteral("The disk is full")};
        return m_inner.addVideo(path);
    }

    // Additions wait from now until release().
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_changed.notify_all();
    }
    // Additions waiting for release() now.
    int waiting() const { return m_waiting.load(); }

    QSet<int> failing; // which photo additions fail, counted from 0
    bool failVideos = false;
    // Every addition asked for, in order: a photo by its size, a video as "video".
    QStringList additions() const
    {
        std::lock_guard lock(m_mutex);
        return m_additions;
    }

private:
    void note(const QString &addition)
    {
        std::lock_guard lock(m_mutex);
        m_additions.append(addition);
    }
    void waitWhileHeld()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.wait(lock, [this] { return !m_held; });
        --m_waiting;
    }

    PhotoLibrary &m_inner;
    std::atomic<int> m_photoCalls{0};
    std::atomic<int> m_waiting{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    QStringList m_additions;
};
