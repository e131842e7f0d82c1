#pragma once

#include "screens/editor/EditorImagingEngine.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>

struct StudioBackdropPreset;

// The studio backdrops' thumbnails for one editor presentation. Each comes from the shared cache
// or is painted off the UI thread, one at a time, in catalogue order. Closing the editor stops the
// walk: nothing more is painted and no result lands on the gone editor.
class BackdropThumbnailPreloader : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    // Twice the 58 x 48 tile.
    static constexpr QSize kThumbnailSize{116, 96};
    using Painter = std::function<QImage(const StudioBackdropPreset &, QSize)>;

    explicit BackdropThumbnailPreloader(QObject *parent = nullptr);
    BackdropThumbnailPreloader(std::shared_ptr<EditorTaskRunner> runner, Painter painter, QObject *parent = nullptr);
    ~BackdropThumbnailPreloader() override;

    // Fills the thumbnails once; a second call while a walk runs does nothing.
    Q_INVOKABLE void preload();
    // Stops the walk (the editor closes).
    void cancel();

    QImage thumbnail(const QString &backdropId) const { return m_thumbnails.value(backdropId); }
    bool hasThumbnail(const QString &backdropId) const { return m_thumbnails.contains(backdropId); }
    const QHash<QString, QImage> &thumbnails() const { return m_thumbnails; }
    bool running() const { return m_running; }

signals:
    // A thumbnail was stored.
    void thumbnailsChanged();
    void finished();

private:
    void visit(int index);
    void store(const QString &backdropId, const QImage &image);

    std::shared_ptr<EditorTaskRunner> m_runner;
    Painter m_painter;
    std::shared_ptr<std::atomic_bool> m_cancelled = std::make_shared<std::atomic_bool>(false);
    QHash<QString, QImage> m_thumbnails;
    bool m_running = false;
};
