#pragma once

#include <QQuickAsyncImageProvider>
#include <QThreadPool>

// "image://pickerthumb/<asset id>": a photo-library picture decoded at the tile's size on a pool
// of its own, never on the UI thread.
class PickerThumbnailProvider final : public QQuickAsyncImageProvider
{
public:
    static constexpr auto kName = "pickerthumb";

    PickerThumbnailProvider();
    ~PickerThumbnailProvider() override;
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    QThreadPool m_pool;
};
