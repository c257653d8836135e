/*
 * Allows one instance per name. Acquire takes a lock file in the runtime folder and only then
 * opens a local server beside it. A later start calls SignalRunningInstance to send "activate"
 * over that server's socket. The running instance calls the OnActivation handler for each peer
 * whose data starts with "activate", then drops the connection.
 */
#include "platform/qt/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vantrel {

namespace {
constexpr char kActivate[] = "activate\n";
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::RuntimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // With no runtime location the temp folder is used, and both starts resolve the folder the
    // same way, so they find the same lock and socket.
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

bool SingleInstance::Acquire() {
    QString base = RuntimeFolder() + "/" + name_;
    lock_ = std::make_unique<QLockFile>(base + ".lock");
    lock_->setStaleLockTime(0);  // a lock whose process is gone is taken over
    if (!lock_->tryLock(100)) {
        lock_.reset();
        return false;
    }
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QString socketPath = base + ".sock";
    QLocalServer::removeServer(socketPath);  // left by a crashed instance; we hold the lock
    server_->listen(socketPath);
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("activate") && onActivation_) onActivation_();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return true;
}

bool SingleInstance::SignalRunningInstance(int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(RuntimeFolder() + "/" + name_ + ".sock");
    if (!socket.waitForConnected(timeoutMs)) return false;
    socket.write(kActivate);
    bool ok = socket.waitForBytesWritten(timeoutMs);
    // This waits for the server to drop the connection, which it does after reading. The outcome
    // of this wait does not change the returned result.
    socket.waitForDisconnected(timeoutMs);
    return ok;
}

}  // namespace vantrel
