#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

// Keeps the application to one running instance per user. A second start hands its command line
// (the links it was opened with) to the running one over a local socket, waits for its answer and
// then exits.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Beyond this a connection is dropped unread: links are short, and anyone of the same user
    // can connect.
    static constexpr qint64 kMaxMessageBytes = 64 * 1024;
    static constexpr int kTimeoutMs = 1000;
    // The running instance applies the links on its main thread before it answers.
    static constexpr int kAnswerTimeoutMs = 5000;
    // Anyone of the same user can connect and say nothing, and each connection holds a file
    // descriptor: a connection whose message is not complete within kIdleTimeoutMs is dropped, at
    // most kMaxConnections are read at once and at most kMaxPendingConnections more are taken off
    // the socket; the rest wait in the system's queue. Should the server stop listening all the
    // same (Qt closes it when it runs out of descriptors), it listens again as soon as it can.
    static constexpr int kIdleTimeoutMs = 2000;
    static constexpr int kMaxConnections = 16;
    static constexpr int kMaxPendingConnections = 8;
    static constexpr int kRelistenIntervalMs = 500;

    enum class Start {
        primary,   // this process is now the one instance (it then hears later starts)
        forwarded, // a running instance took the links and applied every one
        refused,   // a running instance took the links but could not apply one, or did not answer
    };

    // Runs for each message of a later start, on the main thread; returns whether every link in
    // it was applied. A message too long to read arrives as nothing and is refused whatever the
    // handler returns.
    using Handler = std::function<bool(const std::optional<QStringList> &links)>;

    explicit SingleInstance(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // "rudiru.sock" in privateRuntimeFolder(); empty when there is no such folder, and then this
    // process cannot be the one instance.
    static QString defaultServerName();
    // $XDG_RUNTIME_DIR when it is private (a folder of ours, closed to others), else our own
    // "rudiru-<uid>" folder of mode 0700 in the temporary folder; empty when neither is private.
    static QString privateRuntimeFolder();

    // A channel that cannot be set up leaves this process running on its own (primary).
    Start claimOrForward(const QStringList &messages);
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Whether later starts can reach this instance now, and how many it is reading from.
    bool isListening() const { return m_server.isListening(); }
    int openConnections() const { return m_open; }

private:
    std::optional<Start> forward(const QStringList &messages);
    void takeConnections();
    void read(QLocalSocket *socket);
    void listenAgainIfClosed();

    QString m_name;
    QLocalServer m_server;
    QTimer m_watch;
    int m_open = 0;
    Handler m_handler;
};
