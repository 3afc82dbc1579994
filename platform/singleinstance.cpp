#include "platform/singleinstance.h"

#include "platform/boundary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr int kMaxCommandBytes = 256;
// Qt shuts a local server for good when an accept fails (the process out of descriptors, for one),
// without a signal; this is how often a shut channel is looked for.
constexpr int kWatchMs = 2000;
// The longest socket path Qt binds or connects to: the address's room less its end and the lead
// byte Qt keeps for abstract names.
constexpr qsizetype kMaxSocketPathBytes = sizeof(sockaddr_un::sun_path) - 2;

bool fitsSocketPath(const QString& path) { return QFile::encodeName(path).size() <= kMaxSocketPathBytes; }
} // namespace

QString privateFolderFault(const QString& folder) {
    struct stat st {};
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        return QStringLiteral("no absolute folder");
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return QStringLiteral("%1 cannot be read: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 is a link").arg(folder);
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(folder);
    if (st.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to user %2").arg(folder).arg(st.st_uid);
    if ((st.st_mode & 07777) != 0700)
        return QStringLiteral("%1 has mode %2, not 700").arg(folder).arg(st.st_mode & 07777, 0, 8);
    return {};
}

namespace {

// Why no other user can make an entry in `home`; "" when none can: an absolute folder of this
// user's that only this user may write to.
QString homeFault(const QString& home) {
    struct stat st {};
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return QStringLiteral("no home folder");
    if (::stat(QFile::encodeName(home).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is no folder").arg(home);
    if (st.st_uid != ::getuid())
        return QStringLiteral("%1 belongs to user %2").arg(home).arg(st.st_uid);
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("%1 has mode %2: others may write there").arg(home).arg(st.st_mode & 07777, 0, 8);
    return {};
}

// The user's own folder for the channel in `home`, made 0700 on first use and checked as the
// runtime folder is; "" with the reason in `fault` when it cannot be had.
QString folderInHome(const QString& home, QString& fault) {
    fault = homeFault(home);
    if (!fault.isEmpty())
        return {};
    const QString own = QDir(home).filePath(QStringLiteral(".quillor"));
    if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST) {
        fault = QStringLiteral("%1 cannot be made: %2").arg(own, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    fault = privateFolderFault(own);
    return fault.isEmpty() ? own : QString();
}

} // namespace

QString instanceFolder(QString* fault) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && privateFolderFault(runtime).isEmpty())
        return runtime;
    // Not the temporary folder: there another user could make the folder first and so switch the
    // guard off, and a TMPDIR that names nothing would put it in the current folder.
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
            home = QFile::decodeName(entry->pw_dir);
    QString why;
    const QString own = folderInHome(home, why);
    if (own.isEmpty() && fault != nullptr)
        *fault = why;
    return own;
}

qint64 peerUserId(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return -1;
    return credentials.uid;
}

qint64 currentUserId() { return ::getuid(); }

InstanceChannel::InstanceChannel(const QString& application, const QString& topic, QObject* parent)
    : QObject(parent) {
    QString fault;
    const QString folder = instanceFolder(&fault);
    const QString file = QStringLiteral("%1-%2").arg(application, topic);
    if (folder.isEmpty()) {
        m_fault = fault;
    } else if (const QString path = QDir(folder).filePath(file); fitsSocketPath(path)) {
        m_name = path;
    } else {
        // A socket's path has about a hundred bytes of room, which a long home fills. The folder is
        // then reached through a descriptor of this process's own, opened on it and checked as the
        // folder itself was: the same private folder under a short name, which every copy of the
        // user makes for itself.
        m_folder = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        const QString shortPath = QStringLiteral("/proc/self/fd/%1/%2").arg(m_folder).arg(file);
        if (m_folder < 0 || ::fstat(m_folder, &st) != 0 || st.st_uid != ::getuid() || (st.st_mode & 07777) != 0700) {
            m_fault = QStringLiteral("%1 cannot be opened as the user's own folder").arg(folder);
        } else if (!fitsSocketPath(shortPath) || !QFileInfo(shortPath).absoluteDir().exists()) {
            m_fault = QStringLiteral("the channel's path in %1 is longer than a socket's %2 bytes, and the folder "
                                     "cannot be reached by a shorter one")
                          .arg(folder)
                          .arg(kMaxSocketPathBytes);
        } else {
            m_name = shortPath;
        }
        if (m_name.isEmpty() && m_folder >= 0) {
            ::close(m_folder);
            m_folder = -1;
        }
    }
}

InstanceChannel::~InstanceChannel() {
    // The server removes its socket as it goes, through the folder's descriptor when it uses one.
    m_server.reset();
    if (m_folder >= 0)
        ::close(m_folder);
}

QString InstanceChannel::channelName() const { return m_name; }

void InstanceChannel::report(const QString& line) const {
    // Once each: a start asks the channel more than once.
    if (m_reporter && !m_reported.contains(line)) {
        m_reported << line;
        m_reporter(line);
    }
}

bool InstanceChannel::connectToOwnCopy(QLocalSocket& socket, int timeoutMs) const {
    if (m_name.isEmpty()) {
        report(QStringLiteral("单实例通道不可用(%1),程序照常启动.").arg(m_fault));
        return false;
    }
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const qint64 uid = peerUserId(socket.socketDescriptor());
    if (uid != currentUserId()) {
        report(QStringLiteral("单实例通道 %1 由另一用户(%2)监听,已忽略,程序照常启动.").arg(m_name).arg(uid));
        socket.abort();
        return false;
    }
    return true;
}

bool InstanceChannel::previousInstanceRunning() const {
    QLocalSocket probe;
    const bool running = connectToOwnCopy(probe, 500);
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
    if (m_name.isEmpty())
        return false;
    QLocalServer::removeServer(m_name);
    m_server = std::make_unique<QLocalServer>();
    // The folder keeps other users out; the socket itself is the user's alone as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        report(QStringLiteral("单实例通道 %1 无法监听(%2),程序照常启动.").arg(m_name, m_server->errorString()));
        return false;
    }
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
        if (peerUserId(peer->socketDescriptor()) != currentUserId()) {
            // Only the user's own copies may steer this one.
            peer->abort();
            peer->deleteLater();
            continue;
        }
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
    if (!connectToOwnCopy(socket, timeoutMs))
        return false;
    socket.write(command.toUtf8() + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

void InstanceChannel::setHandler(std::function<void(const QString&)> handler) {
    m_handler = std::move(handler);
}

void InstanceChannel::setReporter(std::function<void(const QString&)> reporter) {
    m_reporter = std::move(reporter);
}

} // namespace platform
