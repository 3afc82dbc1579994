// The remembered login of the real program outlives a start that never logs in: the executable in
// a program folder of its own, driven through its windows with xdotool under a window manager.
#include "common/textcodec.h"
#include "simservice/simservice.h"
#include "tests/support/localservice.h"
#include "tests/support/childprogram.h"
#include "tests/support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace {

class RememberedLogin : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SimService::Options options;
        options.httpPort = 0;
        options.faultDelayMs = 15000;
        service = std::make_unique<SimService>(inTradingHours(options));
        ASSERT_TRUE(service->start());
    }

    [[nodiscard]] QByteArray settings() const {
        QFile f(app.path(QStringLiteral("set.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    std::unique_ptr<SimService> service;
};

} // namespace

// The member ticked "记住账号密码" once. A start that ends before any login (the service out of
// reach and "否" to the question, or the login window closed while the configuration is still on
// its way) leaves the account stored, and the next start logs in by itself.
TEST_F(RememberedLogin, SurvivesAStartThatNeverLogsIn) {
    const QString password = EncodeText(QStringLiteral("vip888"));
    ASSERT_TRUE(app.writeSettings({{QStringLiteral("autologin"), QStringLiteral("1")},
                                   {QStringLiteral("username"), QStringLiteral("vip")},
                                   {QStringLiteral("userpass"), password}}));
    const QString unreachable = QStringLiteral("127.0.0.1:%1").arg(closedPort());
    const QString slow = QStringLiteral("127.0.0.1:%1").arg(service->httpPort());
    struct Case {
        const char* how;
        QString host;
        QString window; // the window the user answers
        QString keys;
    };
    const Case cases[] = {
        {"否 to the start-up question", unreachable, QStringLiteral("^Quillor$"), QStringLiteral("alt+n")},
        {"the login window closed during the download", slow, QStringLiteral("^Quillor$"), QStringLiteral("alt+F4")},
    };
    service->setFault(QStringLiteral("*"), SimService::Endpoint::Config, SimService::Fault::Delay);
    for (const Case& c : cases) {
        QProcess& program = app.start({c.host, c.host, c.host});
        const QString window = desktop::waitForWindow(program, c.window);
        ASSERT_FALSE(window.isEmpty()) << c.how << ": the window did not come up";
        desktop::press(window, c.keys);
        // Generous: under the sanitizers, on a loaded machine, the web engine alone takes seconds to go.
        EXPECT_TRUE(endsWithin(program, 30000)) << c.how;
        const QByteArray saved = settings();
        EXPECT_TRUE(saved.contains("\r\nautologin=1\r\n")) << c.how << "\n" << saved.constData();
        EXPECT_TRUE(saved.contains("\r\nusername=vip\r\n")) << c.how;
        EXPECT_TRUE(saved.contains("\r\nuserpass=" + password.toLatin1() + "\r\n")) << c.how;
        app.stop();
    }

    service->clearFaults();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service->httpPort());
    QProcess& next = app.start({host, host, host});
    const QString main = desktop::waitForWindow(next, QStringLiteral("^Quillor V"));
    ASSERT_FALSE(main.isEmpty()) << "the next start did not log in by itself";
    EXPECT_EQ(service->requestLog().filter(QStringLiteral("/soft/doing.asp")).size(), 1);
    EXPECT_TRUE(settings().contains("\r\nusername=vip\r\n"));
    // The log-in's notices come right after the main window and take the keys first.
    QTest::qWait(1500);
    for (const QString& box : desktop::shownWindows(next.processId(), QStringLiteral("播报")))
        desktop::press(box, QStringLiteral("Return"));
    desktop::press(main, QStringLiteral("alt+F4"));
    EXPECT_TRUE(endsWithin(next, 5000));
}

namespace {

// The files of the program folder that hold the account (its name or a stored password) and
// that a user other than the owner could read.
QStringList accountFilesOthersCanRead(const QString& folder) {
    const QRegularExpression account(QStringLiteral("username=vip|userpass=[^\r\n]"));
    QStringList found;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        if (account.match(QString::fromLatin1(bytes)).hasMatch() && (info.permissions() & others))
            found << info.fileName();
    }
    return found;
}

bool ownerOnly(const QString& path) {
    return QFileInfo::exists(path) &&
           !(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

} // namespace

// The member logs in on a first start with "记住账号密码" ticked: set.ini is the user's own from
// the moment it holds the account and through the save at the end. A set.ini (and what an
// interrupted save left) found readable by others is the user's own again as soon as the program
// starts, before it has saved anything, with its bytes unchanged.
TEST_F(RememberedLogin, FilesHoldingTheAccountAreTheUsersOwn) {
    const QString ini = app.path(QStringLiteral("set.ini"));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service->httpPort());
    {
        QProcess& program = app.start({host, host, host});
        const QString login = desktop::waitForWindow(program, QStringLiteral("^Quillor V"));
        ASSERT_FALSE(login.isEmpty()) << "no login window came up";
        const auto typeInto = [&](QPoint at, const QString& text) {
            desktop::clickIn(login, at);
            desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
        };
        typeInto(QPoint(184, 111), QStringLiteral("vip"));
        typeInto(QPoint(184, 143), QStringLiteral("vip888"));
        desktop::clickIn(login, QPoint(150, 175)); // 记住账号密码
        desktop::clickIn(login, QPoint(142, 212)); // 登录
        const QString main = desktop::waitForWindow(program, QStringLiteral("^Quillor V"), login);
        ASSERT_FALSE(main.isEmpty()) << "the login did not open the main window";
        const QRegularExpression stored(QStringLiteral("\r\nuserpass=([^\r]*)\r\n"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return DecodeText(stored.match(QString::fromLatin1(settings())).captured(1)) == u"vip888";
            },
            5000))
            << settings().constData();
        EXPECT_TRUE(ownerOnly(ini)) << "after the first log-in";
        EXPECT_EQ(accountFilesOthersCanRead(app.path({})), QStringList{}) << "after the first log-in";
        QTest::qWait(1500);
        for (const QString& box : desktop::shownWindows(program.processId(), QStringLiteral("播报")))
            desktop::press(box, QStringLiteral("Return"));
        desktop::press(main, QStringLiteral("alt+F4"));
        ASSERT_TRUE(endsWithin(program, 5000));
        EXPECT_TRUE(settings().contains("\r\ntab=")) << "the main window's settings were not saved at the end";
        EXPECT_TRUE(ownerOnly(ini)) << "after the save at the end";
        EXPECT_EQ(accountFilesOthersCanRead(app.path({})), QStringList{}) << "after the save at the end";
    }

    // Readable by others, as an earlier version left it; the next start stays at its login window
    // while the configuration is on its way, so nothing is saved before the check.
    const QString leftover = app.path(QStringLiteral("set.ini.Zq09Ab"));
    QFile::copy(ini, leftover);
    const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(ini, readable) && QFile::setPermissions(leftover, readable));
    const QByteArray before = settings();
    service->setFault(QStringLiteral("*"), SimService::Endpoint::Config, SimService::Fault::Delay);
    QProcess& program = app.start({host, host, host});
    const QString login = desktop::waitForWindow(program, QStringLiteral("^Quillor$"));
    ASSERT_FALSE(login.isEmpty()) << "no login window came up";
    EXPECT_TRUE(ownerOnly(ini)) << "a readable set.ini stayed so after the start";
    EXPECT_TRUE(!QFileInfo::exists(leftover) || ownerOnly(leftover));
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(accountFilesOthersCanRead(app.path({})), QStringList{});
    desktop::press(login, QStringLiteral("alt+F4"));
    EXPECT_TRUE(endsWithin(program, 3000));
    service->clearFaults();
}
