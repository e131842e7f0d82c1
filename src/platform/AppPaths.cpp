#include "platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

#include <atomic>

namespace {
std::atomic<const AppPaths *> g_current{nullptr};

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}
} // namespace

const AppPaths &AppPaths::current()
{
    static const LinuxAppPaths linuxPaths;
    const AppPaths *installed = g_current.load();
    return installed ? *installed : linuxPaths;
}

void AppPaths::setCurrent(const AppPaths *paths)
{
    g_current.store(paths);
}

QString LinuxAppPaths::dataDirectory() const
{
    const QString overridden = qEnvironmentVariable("RUDIRU_DATA_DIR");
    if (!overridden.isEmpty())
        return ensured(overridden);
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                   + QStringLiteral("/Rudiru"));
}

QString LinuxAppPaths::temporaryDirectory() const
{
    return QDir::tempPath();
}

FakeAppPaths::FakeAppPaths(QString root) : m_root(std::move(root)) {}

QString FakeAppPaths::dataDirectory() const
{
    return ensured(m_root + QStringLiteral("/data"));
}

QString FakeAppPaths::temporaryDirectory() const
{
    return ensured(m_root + QStringLiteral("/tmp"));
}
