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

namespace {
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

bool SingleInstance::claimOrForward(const QStringList &messages)
{
    if (forward(messages))
        return false;
    // Nobody answered, so a socket left behind by a crashed instance is stale.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_name))
        acceptConnections();
    return true;
}

bool SingleInstance::forward(const QStringList &messages)
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kTimeoutMs))
        return false;
    socket.write(messages.join(u'\n').toUtf8());
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kTimeoutMs)) {
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kTimeoutMs);
    return true;
}

void SingleInstance::acceptConnections()
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            struct Incoming
            {
                QByteArray bytes;
                bool dropped = false;
            };
            auto incoming = std::make_shared<Incoming>();
            auto read = [socket, incoming] {
                if (incoming->dropped)
                    return;
                incoming->bytes.append(socket->readAll());
                if (incoming->bytes.size() > kMaxMessageBytes) {
                    incoming->bytes.clear();
                    incoming->dropped = true;
                    socket->abort();
                }
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, incoming, read] {
                read();
                socket->deleteLater();
                if (!incoming->dropped)
                    emit messagesReceived(
                        QString::fromUtf8(incoming->bytes).split(u'\n', Qt::SkipEmptyParts));
            });
        }
    });
}
