#include "platform/singleinstance.h"

#include "platform/boundary.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

namespace platform {

namespace {
constexpr int kMaxCommandBytes = 256;
// Qt shuts a local server for good when an accept fails (the process out of descriptors, for one),
// without a signal; this is how often a shut channel is looked for.
constexpr int kWatchMs = 2000;
} // namespace

InstanceChannel::InstanceChannel(const QString& application, const QString& topic, QObject* parent)
    : QObject(parent),
      // Per user: two users of one machine each run their own copy.
      m_name(QStringLiteral("%1-%2-%3").arg(application, topic).arg(::getuid())) {}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::previousInstanceRunning() const {
    QLocalSocket probe;
    probe.connectToServer(m_name);
    const bool running = probe.waitForConnected(500);
    probe.abort();
    return running;
}

bool InstanceChannel::listen() {
    // Listening with access options replaces a socket file that is in the way, so a live owner is
    // looked for first; a file nobody answers on is what a crashed copy left behind.
    if (previousInstanceRunning())
        return false;
    if (!openServer())
        return false;
    if (m_watch == nullptr) {
        m_watch = new QTimer(this);
        m_watch->setInterval(kWatchMs);
        connect(m_watch, &QTimer::timeout, this, platform::guard("singleinstance watch", [this] { keepListening(); }));
    }
    m_watch->start();
    return true;
}

bool InstanceChannel::openServer() {
    m_server.reset();
    QLocalServer::removeServer(m_name);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return false;
    connect(m_server.get(), &QLocalServer::newConnection, this,
            platform::guard("singleinstance m_server newConnection", [this] { acceptPeers(); }));
    return true;
}

void InstanceChannel::keepListening() {
    if (m_server && m_server->isListening())
        return;
    // A copy that started while the channel was shut owns it now; it is left alone.
    if (previousInstanceRunning()) {
        m_watch->stop();
        m_server.reset();
        return;
    }
    (void)openServer();
}

void InstanceChannel::acceptPeers() {
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        // Peers that hold on without a word would use up the process's descriptors.
        if (m_peers.size() >= kMaxPeers)
            finishPeer(m_peers.front());
        peer->setParent(this);
        m_peers.append(peer);
        connect(peer, &QLocalSocket::disconnected, this,
                platform::guard("singleinstance peer gone", [this, peer] { finishPeer(peer); }));
        connect(peer, &QLocalSocket::readyRead, this, platform::guard("singleinstance command", [this, peer] {
                    if (peer->canReadLine() || peer->bytesAvailable() >= kMaxCommandBytes)
                        finishPeer(peer);
                }));
        QTimer::singleShot(kQuietPeerMs, peer, platform::guard("singleinstance quiet peer", [this, peer] {
                               finishPeer(peer);
                           }));
    }
}

void InstanceChannel::finishPeer(QLocalSocket* peer) {
    if (!m_peers.contains(peer))
        return;
    const QByteArray line = peer->readLine(kMaxCommandBytes).trimmed();
    dropPeer(peer);
    if (!line.isEmpty() && m_handler)
        m_handler(QString::fromUtf8(line));
}

void InstanceChannel::dropPeer(QLocalSocket* peer) {
    m_peers.removeOne(peer);
    peer->disconnect(this);
    peer->abort();
    peer->deleteLater();
}

void InstanceChannel::close() {
    if (m_watch != nullptr)
        m_watch->stop();
    m_server.reset();
    for (QLocalSocket* peer : QList<QLocalSocket*>(m_peers))
        dropPeer(peer);
}

bool InstanceChannel::send(const QString& command, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(command.toUtf8() + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

void InstanceChannel::setHandler(std::function<void(const QString&)> handler) {
    m_handler = std::move(handler);
}

} // namespace platform
