#include "platform/AppLifecycle.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>

namespace {
std::atomic<AppLifecycle *> g_current{nullptr};
}

AppLifecycle &AppLifecycle::current()
{
    // Built on first use, which comes after the application object exists.
    static QtAppLifecycle qtLifecycle;
    AppLifecycle *installed = g_current.load();
    return installed ? *installed : qtLifecycle;
}

void AppLifecycle::setCurrent(AppLifecycle *lifecycle)
{
    g_current.store(lifecycle);
}

QtAppLifecycle::QtAppLifecycle(QObject *parent) : AppLifecycle(parent)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                [this, last = Qt::ApplicationActive](Qt::ApplicationState state) mutable {
                    if (last == Qt::ApplicationActive && state != Qt::ApplicationActive)
                        emit willResignActive();
                    last = state;
                });
    }
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::willTerminate);
}
