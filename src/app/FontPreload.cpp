/*
 * Lists the font families on a thread that the destructor joins.
 */
#include "app/FontPreload.h"

#include <QFontDatabase>
#include <QStringList>

FontPreload::FontPreload()
    : m_thread([] { QFontDatabase::families(); })
{
}

FontPreload::~FontPreload()
{
    m_thread.join();
}
