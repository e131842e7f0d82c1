/*
 * Opens addresses through the desktop unless another opener is installed; an invalid address
 * returns false without reaching the desktop.
 */
#include "platform/UrlOpener.h"

#include <QDesktopServices>

#include <atomic>

namespace {
std::atomic<UrlOpener *> g_current{nullptr};
}

UrlOpener &UrlOpener::current()
{
    static DesktopUrlOpener desktop;
    UrlOpener *installed = g_current.load();
    return installed ? *installed : desktop;
}

void UrlOpener::setCurrent(UrlOpener *opener)
{
    g_current.store(opener);
}

bool DesktopUrlOpener::openUrl(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}
