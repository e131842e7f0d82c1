#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

// Keeps the application to one running instance per user. A second start hands its command line
// (the links it was opened with) to the running one over a local socket and then exits.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Beyond this a connection is dropped unread: links are short, and anyone of the same user
    // can connect.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr int kTimeoutMs = 1000;

    explicit SingleInstance(QString serverName = defaultServerName(), QObject *parent = nullptr);

    // "rudiru.sock" in privateRuntimeFolder(); empty when there is no such folder, and then this
    // process cannot be the one instance.
    static QString defaultServerName();
    // $XDG_RUNTIME_DIR when it is private (a folder of ours, closed to others), else our own
    // "rudiru-<uid>" folder of mode 0700 in the temporary folder; empty when neither is private.
    static QString privateRuntimeFolder();

    // True when this process is now the one instance (it then hears later starts); false when a
    // running instance took `messages`. A channel that cannot be set up leaves this process
    // running on its own.
    bool claimOrForward(const QStringList &messages);

signals:
    void messagesReceived(const QStringList &messages);

private:
    bool forward(const QStringList &messages);
    void acceptConnections();

    QString m_name;
    QLocalServer m_server;
};
