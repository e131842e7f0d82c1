#pragma once

#include "platform/imagekit/Image.h"

#include <QImage>
#include <QSizeF>
#include <memory>
#include <mutex>

// The photo being edited as the store holds it. Its conversion to the engine's format (a 12 MP
// photo takes tens of milliseconds) happens once, in the first background job that asks for
// it, never on the UI thread. Copies share the photo and the conversion.
class EditorSourcePhoto
{
public:
    EditorSourcePhoto() = default;
    explicit EditorSourcePhoto(QImage bitmap);

    bool isNull() const { return !m_shared || m_shared->original.isNull(); }
    // As the store holds it, for drawing.
    QImage bitmap() const { return m_shared ? m_shared->original : QImage(); }
    // The converted photo's size, known without converting it.
    QSizeF pointSize() const;
    // Converts on the first call; any thread.
    imagekit::Image image() const;

private:
    struct Shared
    {
        QImage original;
        std::once_flag converted;
        imagekit::Image image;
    };
    std::shared_ptr<Shared> m_shared;
};
