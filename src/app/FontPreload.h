#pragma once

#include <thread>

// Reads the installed fonts on a thread of its own while the application starts up: it takes
// some fifteen milliseconds (fontconfig's set-up and Qt's font list), which the first text would
// otherwise wait for on the UI thread. The font database may be used from any thread; the UI
// thread waits at its lock for whatever is still under way. Made once the application object is.
class FontPreload
{
public:
    FontPreload();
    ~FontPreload();
    FontPreload(const FontPreload &) = delete;
    FontPreload &operator=(const FontPreload &) = delete;

private:
    std::thread m_thread;
};
