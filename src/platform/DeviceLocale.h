#pragma once

#include <QString>
#include <QStringList>

// The device's language and region settings, read where the phone would read its locale.
class DeviceLocale
{
public:
    virtual ~DeviceLocale() = default;

    // Preferred languages, most preferred first, as BCP 47 tags ("vi-VN", "zh-Hant-TW", "en").
    virtual QStringList preferredLanguages() const = 0;
    // ISO 4217 code of the region's currency ("VND"), empty when unknown.
    virtual QString regionCurrencyCode() const = 0;

    static const DeviceLocale &current();
    // Installs an instance (not owned); nullptr restores the system one.
    static void setCurrent(const DeviceLocale *locale);
};

// From the environment through QLocale (LANGUAGE / LC_ALL / LANG).
class SystemDeviceLocale final : public DeviceLocale
{
public:
    QStringList preferredLanguages() const override;
    QString regionCurrencyCode() const override;
};

class FakeDeviceLocale final : public DeviceLocale
{
public:
    FakeDeviceLocale(QStringList languages, QString currency)
        : m_languages(std::move(languages)), m_currency(std::move(currency)) {}
    QStringList preferredLanguages() const override { return m_languages; }
    QString regionCurrencyCode() const override { return m_currency; }

    QStringList m_languages;
    QString m_currency;
};
