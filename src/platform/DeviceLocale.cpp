#include "platform/DeviceLocale.h"

#include <QLocale>

#include <atomic>

namespace {
std::atomic<const DeviceLocale *> g_current{nullptr};
}

const DeviceLocale &DeviceLocale::current()
{
    static const SystemDeviceLocale systemLocale;
    const DeviceLocale *installed = g_current.load();
    return installed ? *installed : systemLocale;
}

void DeviceLocale::setCurrent(const DeviceLocale *locale)
{
    g_current.store(locale);
}

QStringList SystemDeviceLocale::preferredLanguages() const
{
    QStringList tags;
    for (const QString &lang : QLocale::system().uiLanguages())
        tags << QString(lang).replace(QLatin1Char('_'), QLatin1Char('-'));
    return tags;
}

QString SystemDeviceLocale::regionCurrencyCode() const
{
    return QLocale::system().currencySymbol(QLocale::CurrencyIsoCode);
}
