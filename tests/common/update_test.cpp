/*
 * Checks the self-update path and the URL opener, with the platform replaced by recording fakes.
 * The fixture points the dl key of ServerConfig's BRELTO section at a local fake server. It counts
 * program ends and main-window closes, and records process starts and update notices, all through
 * replaceable hooks that TearDown clears again. Each update test calls UpdateMe or RunUpdater and
 * then inspects the program folder. A kept package shows up as newfile and the updater copy as
 * otemp, while a failed download must leave only the files the test wrote itself. The OpenUrl test
 * swaps the shell opener and the process starter to see which targets reach them.
 */
#include "common/update.h"

#include "common/config.h"
#include "common/shellhelpers.h"
#include "platform/process.h"
#include "platform/shell.h"
#include "state/configstate.h"
#include "tests/support/compressed.h"
#include "tests/support/fakehttpserver.h"
#include "tests/support/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// One recorded call to the process starter. The arguments are dropped because no check reads them.
struct Started {
    QString program;
    QString workDir;
};

class Update : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // brelto plays the installed program, so each test can check that its bytes come through
        // the update unchanged.
        write(QStringLiteral("brelto"), "the running program");
        // Every download goes to the fake server; whatever body it serves is what the tests expect
        // to find as newfile.
        ServerConfig = QStringLiteral("[BRELTO]\r\ndl=") + server.url(QStringLiteral("/dl/brelto.bin")) +
                       QStringLiteral("\r\n[/BRELTO]\r\n");
        // Ending is only counted, so the test process survives the update's call to end the
        // program.
        platform::setProgramEnder([this](int) { ++ended; });
        // Returning true reports a successful start. The list lets tests assert exactly one start,
        // its program and its working directory.
        platform::setProcessStarter([this](const QString& program, const QStringList&, const QString& dir) {
            started << Started{program, dir};
            return true;
        });
        // Notices are stored as "title|text" so one string check covers both parts. The second
        // callback counts close requests and reports whether a main window existed; the first two
        // tests show that this decides between closing the window and ending at once.
        setUpdateUi({[this](const QString& text, const QString& title, const QString&) {
                         notices << title + u'|' + text;
                     },
                     [this] {
                         ++mainClosed;
                         return hasMainWindow;
                     }});
        // Both globals persist between tests. Clearing them starts each case with no update
        // pending and the configuration not yet applied.
        UpdateReady = false;
        ConfigLoaded = false;
    }
    // The hooks are cleared before the base TearDown so that no lambda capturing this can be
    // called after the fixture is gone.
    void TearDown() override {
        platform::setProgramEnder(nullptr);
        platform::setProcessStarter(nullptr);
        setUpdateUi({});
        ServerConfig.clear();
        UpdateReady = false;
        ProgramFolderTest::TearDown();
    }

    FakeServer server;
    int ended = 0;
    int mainClosed = 0;
    // False models start-up, when no main window exists yet, so a close request is followed by the
    // program ending.
    bool hasMainWindow = false;
    QList<Started> started;
    QStringList notices;
};

} // namespace

TEST_F(Update, DownloadedPackageIsKeptAndTheUpdaterCopyStarted) {
    server.body = QByteArray("new program bytes");
    UpdateMe();
    EXPECT_TRUE(UpdateReady);
    EXPECT_EQ(read(QStringLiteral("newfile")), QByteArray("new program bytes"));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("newfile"))).isExecutable());
    // The updater is a copy of the running program, started from the program folder.
    QFile self(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(self.open(QIODevice::ReadOnly));
    // otemp must match the running test executable byte for byte: the updater is a copy of
    // whatever program is running.
    EXPECT_EQ(read(QStringLiteral("otemp")), self.readAll());
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started[0].program, file(QStringLiteral("otemp")));
    EXPECT_EQ(started[0].workDir, m_dir.path());
    // UpdateMe itself leaves the installed program alone.
    EXPECT_EQ(read(QStringLiteral("brelto")), QByteArray("the running program"));
    EXPECT_TRUE(notices.isEmpty());
    // No main window at start-up: closing it ends the program.
    EXPECT_EQ(mainClosed, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(Update, RunningMainWindowIsClosedInsteadOfEndingAtOnce) {
    server.body = QByteArray("pkg");
    // With a main window present, the update only asks it to close; nothing ends the program, so
    // ended stays 0.
    hasMainWindow = true;
    RunUpdater();
    EXPECT_EQ(mainClosed, 1);
    EXPECT_EQ(ended, 0);
}

// A package that did not arrive whole is never kept: an error page, a body cut by a reset (no
// length, so only the close could end it), a body shorter than its length, and a compressed
// package whose stream stops short inside framing that came whole.
TEST_F(Update, FailedDownloadLeavesTheProgramUntouched) {
    // 300000 bytes is less than the 400000 that the short-body case announces, so that body ends
    // before its stated length.
    const QByteArray package(300000, 'P');
    QByteArray program; // an executable's mix of bytes, so that it packs to something of a size
    // A varied byte pattern, so the compressed stream is long enough that a two-fifths cut falls
    // inside the data.
    for (quint32 i = 0; i < 200000; ++i)
        program += static_cast<char>(((i * 7919) % 251) ^ (i >> 9));
    const QByteArray gz = compressed(program, 15 + 16);
    // Integer arithmetic: for a 1000-byte gz this keeps 400 bytes. The HTTP framing around it
    // stays complete while the compressed stream stops short.
    const QByteArray cut = gz.first(gz.size() * 2 / 5);
    // The deflate stream is cut at the gzip stream's length, not at two fifths of its own.
    const QByteArray zcut = compressed(program, 15).first(gz.size() * 2 / 5);
    struct Case {
        const char* what;
        QByteArray answer;
        bool reset;
    };
    // Each answer is a complete raw HTTP reply. reset is set only for the reply without a length,
    // so an abrupt reset is what ends it.
    const Case cases[] = {
        {"an error page", "HTTP/1.1 404 Not Found\r\nContent-Length: 20\r\n\r\n<html>missing</html>", false},
        {"a reset in a body up to the close", "HTTP/1.1 200 OK\r\n\r\n" + package, true},
        {"a short body", "HTTP/1.1 200 OK\r\nContent-Length: 400000\r\n\r\n" + package, false},
        {"gzip cut inside a length that came whole",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(cut.size()) +
             "\r\n\r\n" + cut,
         false},
        {"gzip cut inside chunks that ended",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
             QByteArray::number(cut.size(), 16) + "\r\n" + cut + "\r\n0\r\n\r\n",
         false},
        {"deflate cut before a clean close",
         "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nConnection: close\r\n\r\n" + zcut, false},
    };
    // User state that a failed update must not touch; it is also one of the two files allowed in
    // the folder afterwards.
    write(QStringLiteral("set.ini"), "[set]\r\nusername=vip\r\n");
    for (const Case& c : cases) {
        // Script mode sends each scripted answer's bytes as they are, in place of a reply built
        // from body.
        server.mode = FakeServer::Mode::Script;
        server.script = {c.answer};
        server.resetAtEnd = c.reset;
        // notices and ended are reset for each case, but started is not, so it must stay empty
        // across all six cases.
        notices.clear();
        ended = 0;
        UpdateMe();
        EXPECT_FALSE(UpdateReady) << c.what;
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("newfile")))) << c.what;
        EXPECT_FALSE(QFile::exists(file(QStringLiteral("otemp")))) << c.what;
        EXPECT_TRUE(started.isEmpty()) << c.what;
        EXPECT_EQ(read(QStringLiteral("brelto")), QByteArray("the running program")) << c.what;
        EXPECT_EQ(read(QStringLiteral("set.ini")), QByteArray("[set]\r\nusername=vip\r\n")) << c.what;
        // The listing includes hidden files, so any leftover partial or temporary download would
        // show up here.
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("brelto"), QStringLiteral("set.ini")}))
            << c.what;
        ASSERT_EQ(notices.size(), 1) << c.what;
        EXPECT_TRUE(notices[0].startsWith(QStringLiteral("升级失败|升级程序时下载更新包失败"))) << c.what;
        // ConfigLoaded is false throughout the loop, so each failure ends the program once, after
        // its notice.
        EXPECT_EQ(ended, 1) << c.what; // before the configuration is applied the program ends
    }

    // With ConfigLoaded set, the same call does not end the program, so ended stays at the 1 left
    // by the last case. The flag is a global and is cleared again afterwards.
    ConfigLoaded = true;
    UpdateMe();
    EXPECT_EQ(ended, 1);
    ConfigLoaded = false;
}

// Each target is checked both for OpenUrl's result and for whether the shell opener saw it. Any
// browser fallback is recorded through the process starter.
TEST(OpenUrl, OnlyWebAddressesReachTheShell) {
    QStringList opened;
    QStringList browsed;
    bool shellAccepts = true;
    platform::setShellOpener([&](const QString& target) {
        opened << target;
        return shellAccepts;
    });
    platform::setProcessStarter([&](const QString& program, const QStringList& args, const QString&) {
        browsed << program + u' ' + args.join(u' ');
        return true;
    });
    QTemporaryDir dir;
    const QString existing = QDir(dir.path()).filePath(QStringLiteral("notify.wav"));
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString workDir = QDir::currentPath();
    // With the current directory changed, the bare name "notify.wav" names a file that exists, so
    // its rejection shows that a relative path is refused even when the file is there.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));

    struct Case {
        QString target;
        bool result;
        bool reachesShell;
    };
    // http and https are accepted in any letter case. Everything else returns false without
    // reaching the shell, including existing local paths, file URLs, other schemes and addresses
    // without a scheme.
    const Case cases[] = {
        {QStringLiteral("http://127.0.0.1:18631/vip.asp"), true, true},
        {QStringLiteral("HTTPS://example.test/a?b=c"), true, true},
        {QStringLiteral("https://example.test/"), true, true},
        {QStringLiteral("HTTP://EXAMPLE.TEST/"), true, true},
        // Addresses come from the service over plain HTTP: nothing on the disk, no script, no
        // inline page and no other scheme is handed to the desktop.
        {existing, false, false},
        {QStringLiteral("notify.wav"), false, false},
        {QStringLiteral("file://") + existing, false, false},
        {QDir(dir.path()).filePath(QStringLiteral("missing.wav")), false, false},
        {QStringLiteral("file:///etc/passwd"), false, false},
        {QStringLiteral("javascript:alert(1)"), false, false},
        {QStringLiteral("javascript://alert(1)"), false, false},
        {QStringLiteral("data:text/html,<b>x</b>"), false, false},
        {QStringLiteral("ftp://example.test/x"), false, false},
        {QStringLiteral("about:blank"), false, false},
        {QStringLiteral("smb://host/share"), false, false},
        {QStringLiteral("calc.exe"), false, false},
        {QStringLiteral("example.test/a"), false, false},
        {QString(), false, false},
    };
    for (const Case& c : cases) {
        opened.clear();
        EXPECT_EQ(OpenUrl(c.target), c.result) << c.target.toStdString();
        EXPECT_EQ(!opened.isEmpty(), c.reachesShell) << c.target.toStdString();
    }
    // While the shell accepts, nothing falls back to the browser.
    EXPECT_TRUE(browsed.isEmpty());

    // When the shell refuses a web address, OpenUrl starts x-www-browser with that address but
    // still returns false.
    shellAccepts = false;
    EXPECT_FALSE(OpenUrl(QStringLiteral("http://example.test/")));
    EXPECT_EQ(browsed, QStringList{QStringLiteral("/usr/bin/x-www-browser http://example.test/")});
    browsed.clear();
    // A target that is rejected outright gets no browser fallback either.
    EXPECT_FALSE(OpenUrl(QStringLiteral("file://") + existing));
    EXPECT_TRUE(browsed.isEmpty()) << "only web addresses are handed to the browser";

    // With both hooks removed, ShortPath returns an existing path unchanged. The working directory
    // is restored so the change does not outlast this test.
    platform::setShellOpener(nullptr);
    platform::setProcessStarter(nullptr);
    EXPECT_EQ(ShortPath(existing), existing);
    QDir::setCurrent(workDir);
}
