#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <memory>
#include <unistd.h>

SingleInstance::SingleInstance(QString serverName, QObject *parent)
    : QObject(parent), m_name(std::move(serverName))
{
}

QString SingleInstance::defaultServerName()
{
    // Qt makes sure the runtime folder belongs to the user and is closed to others.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(QStringLiteral("rudiru.sock"));
    return QStringLiteral("rudiru-%1").arg(::getuid());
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
