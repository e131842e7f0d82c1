#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThread>

#include <optional>

// The user-defaults store: one byte value per key. Callable from any thread; each write replaces
// the whole value atomically, so a reader never sees half of one.
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;

    virtual std::optional<QByteArray> value(const QString &key) const = 0;
    // False when the value could not be stored; the previous value then stays.
    virtual bool setValue(const QString &key, const QByteArray &bytes) = 0;
    virtual bool remove(const QString &key) = 0;
    // Where the value of `key` is kept, as the user would look for it.
    virtual QString locationOf(const QString &key) const = 0;

    static KeyValueStore &current();
    // Installs an instance (not owned); nullptr restores the Linux one.
    static void setCurrent(KeyValueStore *store);
};

// One file per key in a folder (default: the "Rudiru/defaults" folder of the user's config
// location, or $RUDIRU_CONFIG_DIR/defaults), written through a temporary file and a rename.
class FileKeyValueStore final : public KeyValueStore
{
public:
    FileKeyValueStore();
    explicit FileKeyValueStore(QString directory);

    std::optional<QByteArray> value(const QString &key) const override;
    bool setValue(const QString &key, const QByteArray &bytes) override;
    bool remove(const QString &key) override;
    QString locationOf(const QString &key) const override { return pathFor(key); }

    QString directory() const { return m_directory; }

private:
    QString pathFor(const QString &key) const;
    QString m_directory;
    mutable QMutex m_mutex;
};

// In memory; records how often and from which thread values were written.
class FakeKeyValueStore final : public KeyValueStore
{
public:
    std::optional<QByteArray> value(const QString &key) const override;
    bool setValue(const QString &key, const QByteArray &bytes) override;
    bool remove(const QString &key) override;
    QString locationOf(const QString &key) const override { return QStringLiteral("/fake-defaults/") + key; }

    int writeCount() const;
    QStringList keys() const;
    // Threads of every write, in order.
    QList<QThread *> writerThreads() const;
    void setFailWrites(bool fail);

private:
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_values;
    QList<QThread *> m_writers;
    bool m_failWrites = false;
};
