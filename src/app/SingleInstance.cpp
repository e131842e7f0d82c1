#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent), m_name(std::move(serverName))
{
}

SingleInstance::~SingleInstance()
{
    // The server's sockets go with it, after this object's members: they must not call back.
    m_watch.stop();
    for (QLocalSocket *socket : m_server.findChildren<QLocalSocket *>())
        socket->disconnect(this);
}

namespace {
// Ends a message; links never hold a NUL.
constexpr char kEndOfMessage = '\0';
constexpr char kApplied = '1';
constexpr char kRefused = '0';

// A folder only this user can enter: a real directory (not a link), owned by us, closed to others.
bool isPrivateFolder(const QString &path)
{
    struct stat info = {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}
} // namespace

QString SingleInstance::privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    // Our own folder in the shared temporary folder; one that someone else made first, or that
    // is open to others, is refused rather than trusted.
    const QString own = QDir::tempPath() + QStringLiteral("/rudiru-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    return isPrivateFolder(own) ? own : QString();
}

QString SingleInstance::defaultServerName()
{
    const QString folder = privateRuntimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("rudiru.sock"));
}

SingleInstance::Start SingleInstance::claimOrForward(const QStringList &messages)
{
    if (const std::optional<Start> forwarded = forward(messages))
        return *forwarded;
    // Nobody answered, so a socket left behind by a crashed instance is stale.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.setMaxPendingConnections(kMaxPendingConnections);
    if (m_server.listen(m_name)) {
        connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::takeConnections);
        m_watch.setInterval(kRelistenIntervalMs);
        connect(&m_watch, &QTimer::timeout, this, &SingleInstance::listenAgainIfClosed);
        m_watch.start();
    }
    return Start::primary;
}

void SingleInstance::listenAgainIfClosed()
{
    // A closed server has removed its socket file; a file there now is another start's.
    if (m_server.isListening() || QFile::exists(m_name))
        return;
    if (m_server.listen(m_name))
        takeConnections();
}

// Nothing when no instance is running.
std::optional<SingleInstance::Start> SingleInstance::forward(const QStringList &messages)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kTimeoutMs))
        return std::nullopt;
    socket.write(messages.join(u'\n').toUtf8() + kEndOfMessage);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kTimeoutMs)) {
    }
    // The answer may come with the running instance closing the connection.
    QByteArray answer = socket.readAll();
    while (answer.isEmpty() && socket.state() == QLocalSocket::ConnectedState
           && socket.waitForReadyRead(kAnswerTimeoutMs))
        answer += socket.readAll();
    answer += socket.readAll();
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return answer.startsWith(kApplied) ? Start::forwarded : Start::refused;
}

void SingleInstance::takeConnections()
{
    while (m_open < kMaxConnections) {
        QLocalSocket *socket = m_server.nextPendingConnection();
        if (!socket)
            break;
        ++m_open;
        connect(socket, &QObject::destroyed, this, [this] {
            --m_open;
            // A place is free: the next waiting start, and the server again if it had to close.
            listenAgainIfClosed();
            takeConnections();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kIdleTimeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket *socket)
{
    auto bytes = std::make_shared<QByteArray>();
    auto answered = std::make_shared<bool>(false);
    const auto answer = [socket, answered](bool applied) {
        *answered = true;
        socket->write(QByteArray(1, applied ? kApplied : kRefused));
        socket->flush();
        socket->disconnectFromServer();
    };
    const auto take = [this, socket, bytes, answered, answer] {
        if (*answered)
            return;
        bytes->append(socket->readAll());
        const qsizetype end = bytes->indexOf(kEndOfMessage);
        if (end < 0 && bytes->size() <= kMaxMessageBytes)
            return;
        std::optional<QStringList> links;
        if (end >= 0 && end <= kMaxMessageBytes)
            links = QString::fromUtf8(bytes->left(end)).split(u'\n', Qt::SkipEmptyParts);
        bytes->clear();
        const bool applied = !m_handler || m_handler(links);
        answer(links.has_value() && applied);
    };
    connect(socket, &QLocalSocket::readyRead, this, take);
    // A start that waited in the queue may have written its message already.
    if (socket->bytesAvailable() > 0)
        take();
}
