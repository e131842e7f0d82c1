#include "platform/KeyValueStore.h"

#include "platform/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>

#include <atomic>

namespace {
std::atomic<KeyValueStore *> g_current{nullptr};

QString defaultDirectory()
{
    const QString overridden = qEnvironmentVariable("RUDIRU_CONFIG_DIR");
    const QString base = overridden.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
              + QStringLiteral("/Rudiru")
        : overridden;
    return base + QStringLiteral("/defaults");
}
} // namespace

KeyValueStore &KeyValueStore::current()
{
    static FileKeyValueStore fileStore;
    KeyValueStore *installed = g_current.load();
    return installed ? *installed : fileStore;
}

void KeyValueStore::setCurrent(KeyValueStore *store)
{
    g_current.store(store);
}

FileKeyValueStore::FileKeyValueStore() : FileKeyValueStore(defaultDirectory()) {}

FileKeyValueStore::FileKeyValueStore(QString directory) : m_directory(std::move(directory))
{
    // Temporary files of writes a crash cut short.
    AtomicFileWriter::removeLeftoversIn(m_directory);
}

QString FileKeyValueStore::pathFor(const QString &key) const
{
    // Percent-encoding keeps any key a single plain file name inside the folder.
    const QByteArray safe = QUrl::toPercentEncoding(key, QByteArray(), QByteArrayLiteral("/\\"));
    QString name = QString::fromLatin1(safe);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("%2E") + name.mid(1);
    return m_directory + QLatin1Char('/') + name;
}

std::optional<QByteArray> FileKeyValueStore::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    QFile file(pathFor(key));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool FileKeyValueStore::setValue(const QString &key, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    if (!QDir().mkpath(m_directory))
        return false;
    return AtomicFileWriter::write(pathFor(key), bytes).ok;
}

bool FileKeyValueStore::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    const QString path = pathFor(key);
    return !QFile::exists(path) || QFile::remove(path);
}

std::optional<QByteArray> FakeKeyValueStore::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool FakeKeyValueStore::setValue(const QString &key, const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    m_writers.append(QThread::currentThread());
    if (m_failWrites)
        return false;
    m_values.insert(key, bytes);
    return true;
}

bool FakeKeyValueStore::remove(const QString &key)
{
    QMutexLocker lock(&m_mutex);
    m_values.remove(key);
    return true;
}

int FakeKeyValueStore::writeCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_writers.size());
}

QStringList FakeKeyValueStore::keys() const
{
    QMutexLocker lock(&m_mutex);
    return m_values.keys();
}

QList<QThread *> FakeKeyValueStore::writerThreads() const
{
    QMutexLocker lock(&m_mutex);
    return m_writers;
}

void FakeKeyValueStore::setFailWrites(bool fail)
{
    QMutexLocker lock(&m_mutex);
    m_failWrites = fail;
}
