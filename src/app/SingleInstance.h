#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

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

    // "rudiru.sock" in privateRuntimeFolder(); empty when there is no such folder, and then this
    // process cannot be the one instance.
    static QString defaultServerName();
    // $XDG_RUNTIME_DIR when it is private (a folder of ours, closed to others), else our own
    // "rudiru-<uid>" folder of mode 0700 in the temporary folder; empty when neither is private.
    static QString privateRuntimeFolder();

    // A channel that cannot be set up leaves this process running on its own (primary).
    Start claimOrForward(const QStringList &messages);
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    std::optional<Start> forward(const QStringList &messages);
    void acceptConnections();

    QString m_name;
    QLocalServer m_server;
    Handler m_handler;
};
