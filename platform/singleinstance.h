#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace platform {

// Why `folder` cannot hold the channel; "" when it can: a real folder (not a link), owned by this
// user, that only this user may enter (mode exactly 0700).
[[nodiscard]] QString privateFolderFault(const QString& folder);

// The folder of the user's channels: the session's runtime folder (XDG_RUNTIME_DIR) when it is the
// user's own, else ".quillor" in the user's home (HOME, else the account's), made 0700 on first
// use, where no other user can make it first. Empty, with the reason in `fault`, when neither can
// be trusted (a home others may write to, a folder there that is not the user's alone).
[[nodiscard]] QString instanceFolder(QString* fault = nullptr);

// The user id of the process at the other end of a local socket; -1 when it cannot be told.
[[nodiscard]] qint64 peerUserId(qintptr socketDescriptor);
[[nodiscard]] qint64 currentUserId();

// One running copy per user: the first copy listens on a local channel named after the program
// and the topic, in the user's own folder; a later copy finds it there, hands over a command and
// ends. Only a peer of the same user counts on either end: a listener of another user is no copy
// of this program, and a stranger's connection is dropped unheard. Any process of the user may
// connect, so the listener holds few peers and none for long: one that sends nothing within a
// few seconds is dropped, the oldest makes room for a newcomer, and a channel that shut all the
// same (its process out of descriptors) is opened again.
class InstanceChannel : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstanceChannel)
public:
    InstanceChannel(const QString& application, const QString& topic, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // True when another copy already listens on the channel.
    [[nodiscard]] bool previousInstanceRunning() const;
    // Starts listening, so later copies find this one. False when the channel cannot be had.
    bool listen();
    // Stops listening and gives the channel up, so the next copy to start is the first again.
    void close();
    // Sends one command to the running copy; true when it was delivered.
    [[nodiscard]] bool send(const QString& command, int timeoutMs = 1000) const;

    // Commands received from later copies go here; with no handler they are received and dropped.
    void setHandler(std::function<void(const QString& command)> handler);
    // What the channel had to pass over (a stranger's listener, a folder it cannot trust) goes
    // here, one line each, for the program's log.
    void setReporter(std::function<void(const QString& line)> reporter);

    // The channel's socket: the path to connect to (the folder reached through a descriptor of
    // this process when its own path is too long for a socket), empty when there is no channel.
    [[nodiscard]] QString channelName() const;

    // How long a peer may stay without sending its command, and how many are held at once.
    static constexpr int kQuietPeerMs = 3000;
    static constexpr int kMaxPeers = 16;

private:
    bool openServer();
    void acceptPeers();
    void keepListening();
    // Reads the peer's command if it has sent one, lets it go, then hands the command over.
    void finishPeer(QLocalSocket* peer);
    void dropPeer(QLocalSocket* peer);
    // A connection to the listener on the channel, when one of this user answers.
    [[nodiscard]] bool connectToOwnCopy(QLocalSocket& socket, int timeoutMs) const;
    void report(const QString& line) const;

    QString m_name;
    QString m_fault; // why there is no channel, when there is none
    int m_folder = -1; // the channel's folder, when its path is too long for a socket
    std::function<void(const QString&)> m_reporter;
    mutable QStringList m_reported;
    std::unique_ptr<QLocalServer> m_server;
    QList<QLocalSocket*> m_peers; // in the order they came
    QTimer* m_watch = nullptr;
    std::function<void(const QString&)> m_handler;
};

} // namespace platform
