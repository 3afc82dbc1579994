// The program ends when it should: the real executable in a program folder of its own, driven
// through its windows with xdotool under a window manager, as a user meets it.
#include "platform/gbk.h"
#include "simservice/simservice.h"
#include "tests/support/compressed.h"
#include "tests/support/fakehttpserver.h"
#include "tests/support/localservice.h"
#include "tests/support/childprogram.h"
#include "tests/support/qtprint.h"
#include "tests/support/strangerlistener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Every start of a test is a run of the same program folder, as a user starts it again.
class ProgramRun : public ProgramTest {};

const QString kLoginTitle = QStringLiteral("^Quillor");

// The start-up question: an untitled box, so titled with the program's title like the login
// window beside it, but a dialog; the first other than `except`.
QString waitForQuestion(const QProcess& program, const QString& except) {
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            for (const QString& w : desktop::shownWindows(program.processId(), QStringLiteral("^Quillor$")))
                if (w != except && desktop::tool(QStringLiteral("xprop"), {QStringLiteral("-id"), w,
                                                                           QStringLiteral("_NET_WM_WINDOW_TYPE")})
                                       .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")))
                    found = w;
            return !found.isEmpty() || program.state() == QProcess::NotRunning;
        },
        15000);
    return found;
}

} // namespace

// No configuration host answers: the start-up question comes up, titled with the program's
// title; every way of closing it but "是" is "否", and "否" ends the program at once.
TEST_F(ProgramRun, RefusingTheStartUpQuestionEndsTheProgram) {
    struct Case {
        const char* how;
        QStringList answers; // keys for each question in turn
    };
    const Case cases[] = {
        {"否 by its key", {QStringLiteral("alt+n")}},
        {"Escape", {QStringLiteral("Escape")}},
        {"the window manager's close", {QStringLiteral("alt+F4")}},
        {"是, then Escape", {QStringLiteral("alt+y"), QStringLiteral("Escape")}},
    };
    const QString host = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    for (const Case& c : cases) {
        QFile::remove(app.path(QStringLiteral("log.txt")));
        QProcess& program = app.start({host, host, host});
        QString box;
        for (const QString& keys : c.answers) {
            box = waitForQuestion(program, box);
            ASSERT_FALSE(box.isEmpty()) << c.how << ": no question box came up";
            EXPECT_EQ(desktop::windowName(box), QStringLiteral("Quillor")) << c.how;
            ASSERT_EQ(program.state(), QProcess::Running) << c.how;
            desktop::press(box, keys);
        }
        EXPECT_TRUE(endsWithin(program, 2000)) << c.how << ": the program runs on after 否";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.how;
        EXPECT_EQ(program.exitCode(), 0) << c.how;
        // One failed round of the three hosts per question asked.
        EXPECT_EQ(app.logLines().filter(QStringLiteral("0: Loadserver.")).size(), c.answers.size()) << c.how;
        // A copy left running would take the next case's start for a second copy.
        app.stop();
    }
}

// The login window is closed while the configuration download still waits for its answer: the
// program ends, its log stays short, and the next start is a first copy again, not a hand-over.
TEST_F(ProgramRun, ClosingTheLoginWindowDuringTheDownloadEndsTheProgram) {
    SimService::Options options;
    options.httpPort = 0;
    options.faultDelayMs = 15000; // answered, but well after the window is closed
    SimService service(inTradingHours(options));
    ASSERT_TRUE(service.start());
    service.setFault(QStringLiteral("*"), SimService::Endpoint::Config, SimService::Fault::Delay);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service.httpPort());

    QProcess& first = app.start({host, host, host});
    const QString login = desktop::waitForWindow(first, kLoginTitle);
    ASSERT_FALSE(login.isEmpty()) << "no login window came up";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.requestLog().filter(QStringLiteral("config.txt")).isEmpty(); },
                                5000));
    EXPECT_EQ(desktop::windowName(login), QStringLiteral("Quillor")) << "the download has not finished yet";
    desktop::press(login, QStringLiteral("alt+F4"));
    EXPECT_TRUE(endsWithin(first, 2000)) << "the program runs on without a window";
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // A program that ran on would log its failing rounds hundreds of times a second.
    QTest::qWait(500);
    const QStringList lines = app.logLines();
    EXPECT_LE(lines.size(), 8) << lines.join(u'\n').toStdString();

    // The next start owns the channel: it shows its login window and waits for the user.
    service.clearFaults();
    QProcess& second = app.start({host, host, host});
    const QString secondLogin = desktop::waitForWindow(second, QStringLiteral("^Quillor V"));
    ASSERT_FALSE(secondLogin.isEmpty()) << "the second start handed over to a copy that should be gone";
    QTest::qWait(300);
    EXPECT_EQ(second.state(), QProcess::Running);
    // Closed before the main window has started, the login window ends the program.
    desktop::press(secondLogin, QStringLiteral("alt+F4"));
    EXPECT_TRUE(endsWithin(second, 2000));
    EXPECT_EQ(second.exitCode(), 0);
}

// The user logs in and later closes the main window: the program saves its settings and ends, and
// the next start is a first copy again.
TEST_F(ProgramRun, ClosingTheMainWindowEndsTheProgram) {
    SimService::Options options;
    options.httpPort = 0;
    SimService service(inTradingHours(options));
    ASSERT_TRUE(service.start());
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service.httpPort());

    QProcess& program = app.start({host, host, host});
    const QString login = desktop::waitForWindow(program, QStringLiteral("^Quillor V"));
    ASSERT_FALSE(login.isEmpty()) << "no login window came up";
    desktop::clickIn(login, QPoint(226, 212)); // "游客登录"
    const QString main = desktop::waitForWindow(program, QStringLiteral("^Quillor V"), login);
    ASSERT_FALSE(main.isEmpty()) << "the demo login did not open the main window";
    QTest::qWait(1000);
    ASSERT_EQ(program.state(), QProcess::Running);

    desktop::press(main, QStringLiteral("alt+F4"));
    EXPECT_TRUE(endsWithin(program, 5000)) << "the program runs on after its main window closed";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QFile settings(app.path(QStringLiteral("set.ini")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray saved = settings.readAll();
    EXPECT_TRUE(saved.startsWith("[Main Set]\r\n"));
    EXPECT_TRUE(saved.contains("\r\ntab=")) << "the main window's settings were not saved at the end";

    QProcess& next = app.start({host, host, host});
    const QString nextLogin = desktop::waitForWindow(next, QStringLiteral("^Quillor V"));
    ASSERT_FALSE(nextLogin.isEmpty()) << "the next start handed over to a copy that should be gone";
    desktop::press(nextLogin, QStringLiteral("alt+F4"));
    EXPECT_TRUE(endsWithin(next, 2000));
}

// Another process of the same user holds hundreds of idle connections to the running copy's
// single-instance channel, more than the copy has descriptors to spare. The next start still finds
// the running copy, hands over and ends at once instead of running as a second copy.
TEST_F(ProgramRun, IdleConnectionsToTheChannelDoNotMakeTheNextStartASecondCopy) {
    SimService::Options options;
    options.httpPort = 0;
    SimService service(inTradingHours(options));
    ASSERT_TRUE(service.start());
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service.httpPort());

    // The running copy may hold 200 descriptors: the flood below would take them all.
    app.childSetup = [] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 200;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    QProcess& first = app.start({host, host, host});
    app.childSetup = nullptr;
    const QString login = desktop::waitForWindow(first, QStringLiteral("^Quillor V"));
    ASSERT_FALSE(login.isEmpty()) << "no login window came up";

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray channel =
        QFile::encodeName(app.path(QStringLiteral("run/Quillor-GOLDDDE")));
    ASSERT_LT(static_cast<size_t>(channel.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, channel.constData(), static_cast<size_t>(channel.size()));
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    const rlimit before = own;
    own.rlim_cur = std::max<rlim_t>(own.rlim_cur, std::min<rlim_t>(own.rlim_max, 2048));
    ::setrlimit(RLIMIT_NOFILE, &own);
    std::vector<int> idle;
    const timeval patience{1, 0};
    int connected = 0;
    for (int i = 0; i < 400; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            break;
        idle.push_back(fd);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            ++connected;
    }
    EXPECT_GT(connected, 200) << "the channel took too few connections to test anything";
    QTest::qWait(500);

    QProcess& next = app.start({host, host, host});
    EXPECT_TRUE(endsWithin(next, 10000)) << "the next start ran as a second copy";
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    for (const int fd : idle)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &before);
}

// Another local user listens on the channel's name first. The start takes it for no copy of its
// own: it hands the stranger nothing, starts normally and says so in its log.
TEST_F(ProgramRun, AStrangersListenerOnTheChannelIsIgnored) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    SimService::Options options;
    options.httpPort = 0;
    SimService service(inTradingHours(options));
    ASSERT_TRUE(service.start());
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service.httpPort());
    const StrangerListener stranger(app.path(QStringLiteral("run/Quillor-GOLDDDE")));
    ASSERT_TRUE(stranger.listening());

    QProcess& program = app.start({host, host, host});
    const QString login = desktop::waitForWindow(program, QStringLiteral("^Quillor V"));
    EXPECT_FALSE(login.isEmpty()) << "the start ended without a window";
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(stranger.heard(), QByteArray());
    QFile log(app.path(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(platform::fromGbk(log.readAll()).contains(QStringLiteral("另一用户")))
        << "no line in the log about the stranger's listener";
}

// Without a runtime folder of the user's own, the channel lives in the user's home, whatever the
// temporary folder is: unset, empty, naming nothing, or shared with another user who made the
// folder the channel once used there first. Each time the first start is the one copy and the next
// start hands over to it and ends; nothing is made in the current folder.
TEST_F(ProgramRun, WithoutARuntimeFolderTheNextStartStillHandsOver) {
    SimService::Options options;
    options.httpPort = 0;
    SimService service(inTradingHours(options));
    ASSERT_TRUE(service.start());
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service.httpPort());
    const QString uid = QString::number(::getuid());
    const QString shared = app.path(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::Permissions(0x7777)));
    struct Case {
        const char* what;
        QString tmpdir; // null: unset
        bool stranger = false;
    };
    const Case cases[] = {
        {"TMPDIR unset", QString()},
        {"TMPDIR empty", QStringLiteral("")},
        {"TMPDIR naming nothing", app.path(QStringLiteral("nowhere"))},
        {"TMPDIR shared, the old folder taken by another user", shared, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        if (c.stranger && ::geteuid() != 0)
            continue; // becoming another user needs root
        const QString home = app.path(QStringLiteral("home%1").arg(row++));
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        std::unique_ptr<StrangerListener> stranger;
        if (c.stranger) {
            const QString taken = QDir(shared).filePath(QStringLiteral("quillor-") + uid);
            ASSERT_TRUE(QDir().mkpath(taken));
            ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), StrangerListener::kStranger,
                              StrangerListener::kStranger),
                      0);
            stranger = std::make_unique<StrangerListener>(QDir(taken).filePath(QStringLiteral("Quillor-GOLDDDE")));
            ASSERT_TRUE(stranger->listening());
        }
        app.environment = {{QStringLiteral("XDG_RUNTIME_DIR"), QString()},
                           {QStringLiteral("HOME"), home},
                           {QStringLiteral("TMPDIR"), c.tmpdir}};
        QProcess& first = app.start({host, host, host});
        ASSERT_FALSE(desktop::waitForWindow(first, QStringLiteral("^Quillor V")).isEmpty())
            << c.what << ": no login window came up";
        EXPECT_TRUE(QFileInfo::exists(QDir(home).filePath(QStringLiteral(".quillor/Quillor-GOLDDDE")))) << c.what;
        QProcess& next = app.start({host, host, host});
        EXPECT_TRUE(endsWithin(next, 10000)) << c.what << ": the next start ran as a second copy";
        EXPECT_EQ(next.exitCode(), 0) << c.what;
        EXPECT_EQ(first.state(), QProcess::Running) << c.what;
        if (stranger) {
            EXPECT_EQ(stranger->heard(), QByteArray()) << c.what;
        }
        EXPECT_EQ(QDir(app.path(QStringLiteral("."))).entryList({QStringLiteral("quillor-*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList())
            << c.what << ": a channel folder was made in the current folder";
        app.stop();
    }
    app.environment.clear();
}

// The configuration names a newer version whose package comes compressed, its stream cut short
// inside a length that came whole (the way a proxy or a broken server hands it on). The download
// fails: the program says so and ends, its executable and set.ini as they were, no package left;
// the next start, the service well again, comes up as before.
TEST_F(ProgramRun, AnUpdateCutShortChangesNothingAndTheProgramStartsAgain) {
    QByteArray package; // an executable's mix of bytes, so that it packs to something of a size
    for (quint32 i = 0; i < 400000; ++i)
        package += static_cast<char>(((i * 7919) % 251) ^ (i >> 9));
    const QByteArray gz = compressed(package, 15 + 16);
    const QByteArray cut = gz.first(gz.size() * 2 / 5);
    FakeServer packages;
    packages.mode = FakeServer::Mode::Script;
    packages.script = {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Encoding: gzip\r\n"
                       "Content-Length: " +
                       QByteArray::number(cut.size()) + "\r\n\r\n" + cut};
    ASSERT_TRUE(app.writeSettings({{QStringLiteral("username"), QStringLiteral("vip")}}));
    const auto bytesOf = [&](const QString& name) {
        QFile f(app.path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray program = bytesOf(QStringLiteral("brelto"));
    const QByteArray settings = bytesOf(QStringLiteral("set.ini"));

    SimService::Options options;
    options.httpPort = 0;
    options.newVersion = QStringLiteral("99.0");
    options.packageUrl = packages.url(QStringLiteral("/pkg"));
    {
        SimService service(inTradingHours(options));
        ASSERT_TRUE(service.start());
        const QString host = QStringLiteral("127.0.0.1:%1").arg(service.httpPort());
        QProcess& updating = app.start({host, host, host});
        EXPECT_TRUE(QTest::qWaitFor([&] { return packages.requests > 0; }, 30000)) << "the package was never asked for";
        const QString failed = desktop::waitForWindow(updating, QStringLiteral("^升级失败"));
        EXPECT_FALSE(failed.isEmpty()) << "no word of the failed download";
        if (!failed.isEmpty() && updating.state() == QProcess::Running)
            desktop::press(failed, QStringLiteral("Return"));
        EXPECT_TRUE(endsWithin(updating, 20000)) << "the program did not end after the failed update";
    }
    EXPECT_EQ(bytesOf(QStringLiteral("brelto")), program) << "the executable changed";
    EXPECT_EQ(bytesOf(QStringLiteral("set.ini")), settings) << "set.ini changed";
    for (const char* name : {"newfile", "otemp"})
        EXPECT_FALSE(QFileInfo::exists(app.path(QString::fromLatin1(name)))) << name << " was left behind";

    options.newVersion.clear();
    options.packageUrl.clear();
    SimService service(inTradingHours(options));
    ASSERT_TRUE(service.start());
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service.httpPort());
    QProcess& again = app.start({host, host, host});
    EXPECT_FALSE(desktop::waitForWindow(again, QStringLiteral("^Quillor V")).isEmpty())
        << "the next start did not come up";
    EXPECT_EQ(again.state(), QProcess::Running);
}
