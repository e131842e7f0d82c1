/*
 * Holds the edited photo in a block shared by its copies, so the engine conversion is made once
 * for them all.
 */
#include "screens/editor/EditorSourcePhoto.h"

EditorSourcePhoto::EditorSourcePhoto(QImage bitmap) : m_shared(std::make_shared<Shared>())
{
    m_shared->original = std::move(bitmap);
}

// The engine's image keeps the pixel size at scale 1, upright.
QSizeF EditorSourcePhoto::pointSize() const
{
    return isNull() ? QSizeF() : QSizeF(m_shared->original.size());
}

imagekit::Image EditorSourcePhoto::image() const
{
    if (isNull())
        return {};
    // Callers that arrive during the conversion wait here, so the image returned below is
    // complete.
    std::call_once(m_shared->converted, [s = m_shared.get()] { s->image = imagekit::Image(s->original); });
    return m_shared->image;
}
