#include "platform/singleinstance.h"

#include "platform/eventwait.h"
#include "tests/support/strangerlistener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(SingleInstance, SecondCopyHandsOverItsCommand) {
    const QString topic = QStringLiteral("TEST") + QUuid::createUuid().toString(QUuid::Id128);
    platform::InstanceChannel first(QStringLiteral("Quillor"), topic);
    EXPECT_FALSE(first.previousInstanceRunning());
    ASSERT_TRUE(first.listen());
    QStringList received;

    platform::InstanceChannel second(QStringLiteral("Quillor"), topic);
    EXPECT_TRUE(second.previousInstanceRunning());
    EXPECT_FALSE(second.listen()) << "only one copy may own the channel";

    // Before the main window exists the command is received and dropped.
    EXPECT_TRUE(second.send(QStringLiteral("HI")));
    platform::pauseMs(100);
    EXPECT_TRUE(received.isEmpty());

    first.setHandler([&](const QString& c) { received << c; });
    EXPECT_TRUE(second.send(QStringLiteral("HI")));
    for (int i = 0; i < 50 && received.isEmpty(); ++i)
        platform::pauseMs(20);
    EXPECT_EQ(received, QStringList{QStringLiteral("HI")});
}

TEST(SingleInstance, NobodyListeningMeansNoDelivery) {
    platform::InstanceChannel lone(QStringLiteral("Quillor"), QUuid::createUuid().toString(QUuid::Id128));
    EXPECT_FALSE(lone.previousInstanceRunning());
    EXPECT_FALSE(lone.send(QStringLiteral("HI"), 200));
}

TEST(SingleInstance, AClosedChannelLetsTheNextCopyBeTheFirst) {
    const QString topic = QStringLiteral("TEST") + QUuid::createUuid().toString(QUuid::Id128);
    platform::InstanceChannel first(QStringLiteral("Quillor"), topic);
    ASSERT_TRUE(first.listen());
    first.close();
    platform::InstanceChannel next(QStringLiteral("Quillor"), topic);
    EXPECT_FALSE(next.previousInstanceRunning());
    EXPECT_FALSE(next.send(QStringLiteral("HI"), 200)) << "a closed channel still took a command";
    EXPECT_TRUE(next.listen());
}

namespace {

QString uniqueTopic() { return QStringLiteral("TEST") + QUuid::createUuid().toString(QUuid::Id128); }

// Another process of the same user that connects to the channel `count` times and holds every
// connection without a word until it is ended. Raw system calls only, as the child of a fork.
class IdleFlood {
public:
    IdleFlood(const QString& socketPath, int count) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath);
        std::memcpy(address.sun_path, path.constData(),
                    std::min<size_t>(static_cast<size_t>(path.size()), sizeof address.sun_path - 1));
        int done[2];
        if (::pipe(done) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(done[0]);
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            // A full backlog makes a connect wait; it gives up after a second and the next is tried.
            const timeval patience{1, 0};
            for (int i = 0; i < count; ++i) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (fd < 0)
                    break;
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
                if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
                    ::close(fd);
            }
            (void)!::write(done[1], "x", 1);
            for (;;)
                ::pause();
        }
        ::close(done[1]);
        m_done = done[0];
    }
    ~IdleFlood() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_done >= 0)
            ::close(m_done);
    }
    IdleFlood(const IdleFlood&) = delete;
    IdleFlood& operator=(const IdleFlood&) = delete;

    [[nodiscard]] bool started() const { return m_pid > 0 && m_done >= 0; }
    // Whether every connection has been tried; the event loop serves while it waits.
    bool waitUntilDone(int ms) const {
        for (int waited = 0; waited < ms; waited += 20) {
            pollfd p{m_done, POLLIN, 0};
            if (::poll(&p, 1, 0) == 1)
                return true;
            platform::pauseMs(20);
        }
        return false;
    }

private:
    pid_t m_pid = -1;
    int m_done = -1;
};

// This process may open only `spare` more descriptors while it lives; the old limit comes back.
class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare) {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        QList<int> open;
        for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
            open << name.toInt();
        // The lowest limit under which exactly `spare` numbers are free.
        rlim_t limit = 0;
        for (int free = 0; free < spare; ++limit)
            if (!open.contains(static_cast<int>(limit)))
                ++free;
        rlimit lowered = m_old;
        lowered.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    [[nodiscard]] bool set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace

// Another process holds idle connections by the hundred while the running copy has few
// descriptors to spare: with more to spare than it holds peers, and with fewer (the channel then
// shuts for a moment). Either way the channel is there again for the next copy, whose command
// arrives, and nothing a peer never said is taken for a command.
TEST(SingleInstance, IdleConnectionsByTheHundredDoNotShutTheChannel) {
    struct Case {
        const char* name;
        int spare;
    };
    const Case cases[] = {
        {"more to spare than peers held", platform::InstanceChannel::kMaxPeers + 24},
        {"fewer to spare than peers held", 6},
    };
    for (const Case& c : cases) {
        const QString topic = uniqueTopic();
        platform::InstanceChannel first(QStringLiteral("Quillor"), topic);
        ASSERT_TRUE(first.listen()) << c.name;
        QStringList received;
        first.setHandler([&](const QString& command) { received << command; });
        {
            DescriptorLimit limit(c.spare);
            ASSERT_TRUE(limit.set()) << c.name;
            IdleFlood flood(QDir(QDir::tempPath()).filePath(first.channelName()), 400);
            ASSERT_TRUE(flood.started()) << c.name;
            ASSERT_TRUE(flood.waitUntilDone(60000)) << c.name;
            platform::InstanceChannel next(QStringLiteral("Quillor"), topic);
            // The quiet peers are let go within seconds; by then the channel takes commands again.
            bool delivered = false;
            for (int i = 0; i < 100 && !delivered; ++i) {
                delivered = next.send(QStringLiteral("HI"), 200);
                if (!delivered)
                    platform::pauseMs(200);
            }
            EXPECT_TRUE(delivered) << c.name << ": the channel stayed shut";
            for (int i = 0; i < 100 && received.isEmpty(); ++i)
                platform::pauseMs(20);
        }
        EXPECT_EQ(received, QStringList{QStringLiteral("HI")}) << c.name;
        platform::InstanceChannel later(QStringLiteral("Quillor"), topic);
        EXPECT_TRUE(later.previousInstanceRunning()) << c.name << ": the next start would run as a second copy";
    }
}

// A peer that connects and says nothing is let go; one that sends its command in pieces, or
// without an end of line before it hangs up, is still heard.
TEST(SingleInstance, QuietPeersAreDroppedAndCommandsInPiecesHeard) {
    const QString topic = uniqueTopic();
    platform::InstanceChannel first(QStringLiteral("Quillor"), topic);
    ASSERT_TRUE(first.listen());
    QStringList received;
    first.setHandler([&](const QString& command) { received << command; });

    QLocalSocket quiet;
    bool dropped = false;
    QObject::connect(&quiet, &QLocalSocket::disconnected, [&] { dropped = true; });
    quiet.connectToServer(first.channelName());
    ASSERT_TRUE(quiet.waitForConnected(1000));
    for (int i = 0; i < 500 && !dropped; ++i)
        platform::pauseMs(20);
    EXPECT_TRUE(dropped) << "a peer that never spoke is still held";

    QLocalSocket slow;
    slow.connectToServer(first.channelName());
    ASSERT_TRUE(slow.waitForConnected(1000));
    slow.write("H");
    slow.flush();
    platform::pauseMs(300);
    slow.write("I\n");
    slow.flush();
    QLocalSocket unended;
    unended.connectToServer(first.channelName());
    ASSERT_TRUE(unended.waitForConnected(1000));
    unended.write("SHOW");
    unended.flush();
    platform::pauseMs(100);
    unended.disconnectFromServer();
    for (int i = 0; i < 100 && received.size() < 2; ++i)
        platform::pauseMs(20);
    EXPECT_EQ(received, (QStringList{QStringLiteral("HI"), QStringLiteral("SHOW")}));
}

namespace {

// The environment variable for the scope, put back after it.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~EnvironmentVariable() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

// The channel's folder is trusted only when it is a real folder of the user's own that nobody
// else may enter; otherwise the runtime folder is passed over for one of the user's own in the
// home, and that one, made by someone else first, is not used at all.
TEST(InstanceFolder, OnlyAFolderOfTheUsersOwnIsTrusted) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const QString root = top.path();
    const auto made = [&](const QString& name, QFile::Permissions mode) {
        const QString path = QDir(root).filePath(name);
        QDir().mkpath(path);
        QFile::setPermissions(path, mode);
        return path;
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString own = made(QStringLiteral("own"), owner);
    const QString open = made(QStringLiteral("open"), owner | QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                          QFile::ExeGroup);
    const QString link = QDir(root).filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(own, link));
    const QString plain = QDir(root).filePath(QStringLiteral("plain"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString strangers = made(QStringLiteral("strangers"), owner);
    const bool root_ = ::geteuid() == 0 && ::chown(QFile::encodeName(strangers).constData(), 65534, 65534) == 0;

    struct Case {
        const char* what;
        QString folder;
        bool trusted;
    };
    QList<Case> cases = {
        {"the user's own, mode 700", own, true},
        {"open to others", open, false},
        {"a link to the user's own", link, false},
        {"a file", plain, false},
        {"missing", QDir(root).filePath(QStringLiteral("missing")), false},
        {"relative", QStringLiteral("own"), false},
    };
    if (root_)
        cases.append({"another user's, mode 700", strangers, false});
    for (const Case& c : cases)
        EXPECT_EQ(platform::privateFolderFault(c.folder).isEmpty(), c.trusted) << c.what;

    // The runtime folder when it can be trusted, else the user's own in the home, whatever the
    // temporary folder is (unset, empty, naming nothing, or shared with another user who made the
    // folder the channel once used there first).
    const QString home = made(QStringLiteral("home"), owner);
    const EnvironmentVariable homeVariable("HOME", QFile::encodeName(home));
    const QString fallback = QDir(home).filePath(QStringLiteral(".quillor"));
    const QString shared = made(QStringLiteral("tmp"), owner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    if (root_) {
        const QString taken = made(QStringLiteral("tmp/quillor-%1").arg(::getuid()), owner);
        ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), 65534, 65534), 0);
    }
    {
        const EnvironmentVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(own));
        EXPECT_EQ(platform::instanceFolder(), own);
    }
    for (const QString& tmpdir : {QString(), QStringLiteral(""), QDir(root).filePath(QStringLiteral("nowhere")), shared}) {
        const EnvironmentVariable tmp("TMPDIR", QFile::encodeName(tmpdir));
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        for (const QString& untrusted : {open, link, QString()}) {
            const EnvironmentVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(untrusted));
            EXPECT_EQ(platform::instanceFolder(), fallback) << untrusted.toStdString() << ", TMPDIR " << tmpdir.toStdString();
            EXPECT_TRUE(platform::privateFolderFault(fallback).isEmpty());
        }
    }
    const EnvironmentVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    {
        // A home others may write to is no place another user cannot take first.
        const QString openHome = made(QStringLiteral("openhome"), owner | QFile::WriteOther | QFile::ExeOther);
        const EnvironmentVariable openHomeVariable("HOME", QFile::encodeName(openHome));
        QString fault;
        EXPECT_EQ(platform::instanceFolder(&fault), QString());
        EXPECT_TRUE(fault.contains(QStringLiteral("others may write"))) << fault.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QDir(openHome).filePath(QStringLiteral(".quillor"))));
    }
    if (root_) {
        // Someone else made the folder in the home (only root could): it is not used.
        QDir(fallback).removeRecursively();
        const QString squatted = made(QStringLiteral("home/.quillor"), owner | QFile::WriteOther | QFile::ExeOther);
        ASSERT_EQ(::chown(QFile::encodeName(squatted).constData(), 65534, 65534), 0);
        QString fault;
        EXPECT_EQ(platform::instanceFolder(&fault), QString());
        EXPECT_TRUE(fault.contains(QStringLiteral("65534"))) << fault.toStdString();
        platform::InstanceChannel channel(QStringLiteral("Quillor"), uniqueTopic());
        QStringList log;
        channel.setReporter([&](const QString& line) { log << line; });
        EXPECT_FALSE(channel.previousInstanceRunning()) << "a start in a squatted folder must go on as the first";
        EXPECT_FALSE(channel.listen());
        EXPECT_EQ(log.size(), 1);
    }
}

// Another user listens on the channel's name first (as root the test can be that user): the
// start hands it nothing, takes it for no copy of its own, says so once, and listens itself.
TEST(SingleInstance, AStrangersListenerIsIgnored) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    ASSERT_TRUE(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const EnvironmentVariable variable("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString topic = uniqueTopic();
    platform::InstanceChannel start(QStringLiteral("Quillor"), topic);
    ASSERT_TRUE(start.channelName().startsWith(runtime.path()));
    QStringList log;
    start.setReporter([&](const QString& line) { log << line; });
    const StrangerListener stranger(start.channelName());
    ASSERT_TRUE(stranger.listening());

    EXPECT_FALSE(start.previousInstanceRunning());
    EXPECT_FALSE(start.send(QStringLiteral("HI"), 500));
    platform::pauseMs(100);
    EXPECT_EQ(stranger.heard(), QByteArray()) << "the stranger was handed the command";
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("另一用户"))) << log[0].toStdString();

    // The start goes on as the first copy; its own later copies find it.
    ASSERT_TRUE(start.listen());
    QStringList received;
    start.setHandler([&](const QString& command) { received << command; });
    platform::InstanceChannel next(QStringLiteral("Quillor"), topic);
    EXPECT_TRUE(next.previousInstanceRunning());
    EXPECT_TRUE(next.send(QStringLiteral("HI")));
    for (int i = 0; i < 50 && received.isEmpty(); ++i)
        platform::pauseMs(20);
    EXPECT_EQ(received, QStringList{QStringLiteral("HI")});
}

// With no runtime folder of the user's own the channel lives in the home. A home of any length
// holds it, in the same private folder (a socket's path has about a hundred bytes of room, which
// a home of eighty characters fills): a later copy finds the first there and hands over its
// command, the log has nothing to say, and once the first closes the next start is the first.
TEST(SingleInstance, AHomeOfAnyLengthHoldsTheChannel) {
    QTemporaryDir top;
    ASSERT_TRUE(top.isValid());
    const EnvironmentVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const int length : {40, 85, 110, 300}) {
        QString home = QDir(top.path()).filePath(QStringLiteral("h%1").arg(length));
        while (home.size() < length)
            home += u'/' + QString(std::min<qsizetype>(60, std::max<qsizetype>(1, length - home.size() - 1)), u'h');
        ASSERT_TRUE(QDir().mkpath(home)) << length;
        ASSERT_TRUE(QFile::setPermissions(home, owner)) << length;
        const EnvironmentVariable homeVariable("HOME", QFile::encodeName(home));
        const QString topic = uniqueTopic();
        QStringList log;
        platform::InstanceChannel first(QStringLiteral("Quillor"), topic);
        first.setReporter([&](const QString& line) { log << line; });
        EXPECT_FALSE(first.previousInstanceRunning()) << length;
        ASSERT_TRUE(first.listen()) << length << ": " << log.join(u'\n').toStdString();
        const QString socket = QDir(home).filePath(QStringLiteral(".quillor/Quillor-") + topic);
        EXPECT_TRUE(QFileInfo(socket).exists()) << length << ": the channel is not in the home's own folder";
        EXPECT_TRUE(platform::privateFolderFault(QDir(home).filePath(QStringLiteral(".quillor"))).isEmpty()) << length;

        QStringList received;
        first.setHandler([&](const QString& command) { received << command; });
        platform::InstanceChannel second(QStringLiteral("Quillor"), topic);
        second.setReporter([&](const QString& line) { log << line; });
        EXPECT_TRUE(second.previousInstanceRunning()) << length << ": a second copy would run";
        EXPECT_TRUE(second.send(QStringLiteral("SHOW"))) << length;
        for (int i = 0; i < 250 && received.isEmpty(); ++i)
            platform::pauseMs(20);
        EXPECT_EQ(received, QStringList{QStringLiteral("SHOW")}) << length;
        EXPECT_EQ(log, QStringList()) << length;

        first.close();
        EXPECT_FALSE(QFileInfo(socket).exists()) << length << ": the closed channel left its socket";
        platform::InstanceChannel next(QStringLiteral("Quillor"), topic);
        EXPECT_FALSE(next.previousInstanceRunning()) << length;
        EXPECT_TRUE(next.listen()) << length;
    }
}
