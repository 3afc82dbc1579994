// A second log-in in one run is the same as a fresh start (run under xvfb-run and tools/withwm.sh):
// the program in this process goes through every first user x road out x second user, with users
// {member "vip", non-member "user", guest 游客登录} and roads {注销, "logged in elsewhere", the
// keep-alive failing}, in one chain of log-ins (each second user is the next row's first). After
// each log-in it reads what the user meets: the positions on the Mini and in the position
// calculator, the live link as the user server sees it, the Mini's place, pushed or polled quotes,
// the boxes, the captions and the alerts; and compares them with a fresh start of that user, taken
// in a process of its own (this executable again) beside the chain.
// Pictures: <build dir>/gallery/session/*.png.
#include "companions/cangjsq.h"
#include "companions/mini.h"
#include "market/scheduler.h"
#include "platform/msgbox.h"
#include "platform/x11window.h"
#include "shell/login.h"
#include "tests/mainwindow/mainondisplay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace {

enum class User { Member, NonMember, Guest };
enum class Road { Logout, LoggedInElsewhere, KeepAliveFailing };
constexpr std::array kUsers{User::Member, User::NonMember, User::Guest};
constexpr std::array kRoads{Road::Logout, Road::LoggedInElsewhere, Road::KeepAliveFailing};

const char* nameOf(User u) {
    switch (u) {
    case User::Member:
        return "member";
    case User::NonMember:
        return "non-member";
    case User::Guest:
        return "guest";
    }
    return "";
}
const char* nameOf(Road r) {
    switch (r) {
    case Road::Logout:
        return "注销";
    case Road::LoggedInElsewhere:
        return "logged in elsewhere";
    case Road::KeepAliveFailing:
        return "keep-alive failing";
    }
    return "";
}

constexpr int kPatienceMs = 30000; // a guard against hanging, not a measure
// A leftover heartbeat watch relinks five ticks after the main window's clock starts; a session
// is read once it has run longer than that.
constexpr int kWatchMs = 6500;

// What a user meets after a log-in, as text per item.
using State = std::map<QString, QString>;

// Figures that move with the market are masked; the figures of a position are read exactly in the
// calculator.
QString masked(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("[-+]?\\d+(\\.\\d+)?")), QStringLiteral("#"));
}
// The Mini's tip: the position's money line, or without a position the market's last move.
QString maskedTip(const QString& tip) {
    if (tip == u"持平" || tip == u"上涨" || tip == u"下跌")
        return QStringLiteral("(the last move)");
    return masked(tip);
}

// One first-user x road x second-user row after another, each log-in serving as the first user of
// the next row: a walk that takes every row once (27 rows, 28 log-ins).
struct Step {
    Road road;
    User to;
};
std::vector<Step> chainFrom(User start) {
    // Hierholzer's walk over the rows as edges between users.
    std::map<int, std::vector<Step>> unused;
    for (User a : kUsers)
        for (Road r : kRoads)
            for (User b : kUsers)
                unused[static_cast<int>(a)].push_back({r, b});
    std::vector<std::pair<User, std::optional<Step>>> stack{{start, std::nullopt}};
    std::vector<Step> walk;
    while (!stack.empty()) {
        auto& [at, via] = stack.back();
        auto& out = unused[static_cast<int>(at)];
        if (!out.empty()) {
            const Step s = out.back();
            out.pop_back();
            stack.push_back({s.to, s});
        } else {
            if (via)
                walk.push_back(*via);
            stack.pop_back();
        }
    }
    return {walk.rbegin(), walk.rend()};
}

class SessionTable : public MainOnDisplay {
protected:
    SessionTable() : MainOnDisplay(QStringLiteral("SESSION")) {}

    void SetUp() override {
        MainOnDisplay::SetUp();
        if (IsSkipped())
            return;
        if (QGuiApplication::platformName() != u"xcb")
            GTEST_SKIP() << "needs an X display with a window manager: run under xvfb-run and tools/withwm.sh";
        platform::setMessageBoxHandler([this](const QString& text, const QString&, platform::BoxButtons,
                                              platform::BoxIcon) {
            systemBoxes << text;
            return platform::BoxAnswer::Ok;
        });
        SimService::Options options;
        options.userPorts = {0};
        options.heartbeatSeconds = 10;
        options.pushMinMs = 1000;
        options.pushMaxMs = 2000;
        service = startLocalService(options);
        ASSERT_TRUE(service);
        // The data server's clock answers the main window's start-up after a moment, as on a
        // loaded machine: the Mini is loaded before that wait and placed after it.
        service->setFaultDelayMs(700);
        service->setFault(QStringLiteral("*"), SimService::Endpoint::Clock, SimService::Fault::Delay);
        // A returning user's settings: the Mini docked at the top, the position line on, one
        // stored alert that the market never meets.
        ClientId = makeClientId();
        write(QStringLiteral("set.ini"),
              QStringLiteral("[Main Set]\r\nsetup=1\r\nma=%1\r\nmini=1\r\nminix=6000\r\nminiy=-345\r\nshowcw=1\r\n"
                             "myin=1\r\nNoAutohide=0\r\ntx=1\r\ntx1=0,0,99999\r\n")
                  .arg(ClientId)
                  .toLatin1());
        // The pointer away from the Mini, where a user's hand rests on the main window.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen->geometry().bottomRight() - QPoint(40, 40));
    }
    void TearDown() override {
        platform::setMessageBoxHandler(nullptr);
        closeCalculator();
        MainOnDisplay::TearDown();
        platform::unloadAll();
        platform::pauseMs(0);
        endSession();
        AllDataLoaded = false;
    }

    static void closeCalculator() {
        if (platform::isLoaded<CangJSQ>())
            cangJSQ().unload();
    }

    bool logIn(User u) {
        // The program's start opens the login window; a log-out leaves it open.
        LoginForm& login = loginForm();
        if (!waitUntil([&login] { return login.Command1->isEnabled(); }, kPatienceMs))
            return false;
        switch (u) {
        case User::Member:
            login.User->setText(QStringLiteral("vip"));
            login.Userpass->setText(QStringLiteral("vip888"));
            login.Command1_Click();
            break;
        case User::NonMember:
            login.User->setText(QStringLiteral("user"));
            login.Userpass->setText(QStringLiteral("user888"));
            login.Command1_Click();
            break;
        case User::Guest:
            login.Command2_Click();
            break;
        }
        if (!waitUntil([] { return MainStarted && platform::isLoaded<MainForm>(); }, kPatienceMs))
            return false;
        sessionClock.start();
        return true;
    }

    // The log-in has taken hold: the first quotes with their captions, the Mini placed and its
    // first look at the pointer taken, a member's pushes under way; and, where a member's link
    // may have been left behind (after a member, and in the fresh starts to compare with), the
    // session has run past the time a leftover watch would relink.
    bool settled(User u, bool watchTime = true) {
        const bool shown = waitUntil(
            [u] {
                if (!platform::isLoaded<MainForm>() || !platform::isLoaded<MiniForm>())
                    return false;
                MainForm& m = Main();
                const bool live = m.Nextupti->text() == kLivePushText && LinkReady;
                // The Mini stands at its place on the desktop (Qt hears of its last moves later).
                const MiniForm& mini = Mini();
                const bool placed = platform::placeOnDesktop(&mini) == mini.placement().at() / 15;
                return AllDataLoaded && ProdCount > 0 && !m.Web5info->text().isEmpty() && mini.isVisible() &&
                       !mini.watching() && placed && (u != User::Member || live);
            },
            kPatienceMs);
        const int left = watchTime ? kWatchMs - static_cast<int>(sessionClock.elapsed()) : 0;
        if (left > 0)
            platform::pauseMs(left);
        if (!shown && platform::isLoaded<MainForm>()) {
            MainForm& m = Main();
            ADD_FAILURE() << "not settled: status \"" << m.Nextupti->text().toStdString() << "\" linked "
                          << LinkReady << " all data " << AllDataLoaded << " rows " << ProdCount << " position \""
                          << m.Web5info->text().toStdString() << "\" mini "
                          << (platform::isLoaded<MiniForm>() ? Mini().isVisible() : -1) << " watching "
                          << (platform::isLoaded<MiniForm>() ? Mini().watching() : -1);
        }
        return shown;
    }

    State read() {
        State s;
        MainForm& m = Main();
        s[QStringLiteral("caption")] = m.Loginca->text();
        s[QStringLiteral("member label")] = m.VipUserSet->text();
        s[QStringLiteral("window title")] = m.windowTitle();
        s[QStringLiteral("box 启用VIP实时服务器")] = QStringLiteral("%1 %2").arg(
            m.Check12->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked"),
            m.Check12->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        s[QStringLiteral("quotes")] =
            m.Nextupti->text() == kLivePushText ? QStringLiteral("pushed") : QStringLiteral("polled");
        s[QStringLiteral("position line (main)")] = masked(m.Web5info->text());

        MiniForm& mini = Mini();
        s[QStringLiteral("mini position line")] =
            (mini.positionLineVisible() ? QStringLiteral("shown: ") : QStringLiteral("hidden: ")) +
            masked(mini.holdCaption);
        s[QStringLiteral("mini profit tip")] = maskedTip(mini.toolTip());
        s[QStringLiteral("mini place")] = QStringLiteral("%1,%2 %3 %4")
                                              .arg(platform::placeOnDesktop(&mini).value_or(QPoint(-9999, -9999)).x())
                                              .arg(platform::placeOnDesktop(&mini).value_or(QPoint(-9999, -9999)).y())
                                              .arg(mini.Ishide ? QStringLiteral("docked") : QStringLiteral("out"))
                                              .arg(mini.watching() ? QStringLiteral("watching") : QStringLiteral("idle"));

        // 读取多头 on the current instrument.
        m.MainBar_ButtonClick(0, QStringLiteral("cwcal"));
        if (platform::isLoaded<CangJSQ>()) {
            CangJSQ& calc = cangJSQ();
            calc.Combo1->setCurrentIndex(CurProd);
            calc.CommandButton9_Click(0);
            s[QStringLiteral("calculator 读取多头")] = calc.Text9->text() + QStringLiteral(" at ") + calc.Text8->text();
            closeCalculator();
        }

        int connections = 0;
        int links = 0;
        for (SimUserServer* server : service->userServers()) {
            connections += server->connectionCount();
            links += server->linkCount();
        }
        s[QStringLiteral("user server")] = QStringLiteral("%1 connections, %2 linked").arg(connections).arg(links);

        QStringList alerts;
        for (int k = 1; k <= TxCount && k < TxProd.size(); ++k)
            alerts << QStringLiteral("%1,%2,%3").arg(TxProd[k]).arg(TxCompare.value(k)).arg(TxPrice.value(k));
        s[QStringLiteral("alerts")] = QString::number(TxCount) + u' ' + alerts.join(u'|');
        s[QStringLiteral("boxes open")] = boxTexts().join(u'|');
        return s;
    }

    // Arms the member's heartbeat watch, as a link in use has it at any moment: the first
    // heartbeat gone out, or the link dropped by the server.
    void armTheWatch(Road road) {
        if (road == Road::Logout) {
            EXPECT_TRUE(waitUntil([] { return BeatPending; }, 3 * 10 * 1000)) << "no heartbeat went out";
        } else {
            service->dropUserLinks();
            EXPECT_TRUE(waitUntil([] { return BeatPending; }, 5000)) << "the drop was not heard";
        }
    }

    bool takeRoad(Road road) {
        MainForm& m = Main();
        switch (road) {
        case Road::Logout:
            m.MainBar_ButtonClick(0, QStringLiteral("login"));
            break;
        case Road::LoggedInElsewhere:
            service->accounts().forceLoggedInElsewhere(1);
            // The keep-alive as its timer sends it; the box is answered, the log-out follows.
            m.Hello();
            break;
        case Road::KeepAliveFailing:
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Hello, SimService::Fault::Close);
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Logout, SimService::Fault::Close);
            m.Hello();
            // A failed keep-alive changes nothing; the user gives up and logs out.
            EXPECT_TRUE(LoggedIn);
            m.MainBar_ButtonClick(0, QStringLiteral("login"));
            break;
        }
        const bool out = waitUntil(
            [] { return !MainStarted && !platform::isLoaded<MainForm>() && platform::isLoaded<LoginForm>(); },
            kPatienceMs);
        service->setFault(QStringLiteral("*"), SimService::Endpoint::Hello, SimService::Fault::None);
        service->setFault(QStringLiteral("*"), SimService::Endpoint::Logout, SimService::Fault::None);
        service->accounts().forceLoggedInElsewhere(0);
        closeBoxes();
        return out && !LoggedIn;
    }

    // Fresh starts of every user in processes of their own, started now and read when done.
    struct Fresh {
        std::unique_ptr<QProcess> process;
        QString file;
    };
    std::map<User, Fresh> startFreshRuns() {
        std::map<User, Fresh> runs;
        for (User u : kUsers) {
            Fresh f;
            f.file = file(QStringLiteral("fresh-%1.txt").arg(static_cast<int>(u)));
            f.process = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("BRELTO_FRESH_USER"), QString::number(static_cast<int>(u)));
            env.insert(QStringLiteral("BRELTO_FRESH_OUT"), f.file);
            f.process->setProcessEnvironment(env);
            f.process->setProcessChannelMode(QProcess::MergedChannels);
            f.process->start(QCoreApplication::applicationFilePath(),
                             {QStringLiteral("--gtest_filter=SessionTable.DISABLED_FreshStart"),
                              QStringLiteral("--gtest_also_run_disabled_tests")});
            runs[u] = std::move(f);
        }
        return runs;
    }
    static State readStateFile(const QString& path) {
        State s;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return s;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype tab = line.indexOf(u'\t');
            if (tab > 0)
                s[line.left(tab)] = line.mid(tab + 1);
        }
        return s;
    }
    static void writeStateFile(const QString& path, const State& s) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const auto& [key, value] : s)
            f.write((key + u'\t' + QString(value).replace(u'\n', u' ') + u'\n').toUtf8());
    }

    static void picture(const QString& name) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            savePicture(screen->grabWindow(0).toImage(), name, QStringLiteral("session"));
    }

    QStringList systemBoxes;
    QElapsedTimer sessionClock;
};

std::string differences(const State& got, const State& fresh) {
    std::string out;
    for (const auto& [key, value] : fresh) {
        const auto it = got.find(key);
        const QString seen = it == got.end() ? QStringLiteral("(none)") : it->second;
        if (seen != value)
            out += "\n  " + key.toStdString() + ": \"" + seen.toStdString() + "\", a fresh start: \"" +
                   value.toStdString() + '"';
    }
    return out;
}

} // namespace

// A fresh start of one user, run by the table in a process of its own; writes what it reads.
TEST_F(SessionTable, DISABLED_FreshStart) {
    const QString out = qEnvironmentVariable("BRELTO_FRESH_OUT");
    if (out.isEmpty())
        GTEST_SKIP() << "run by SessionTable.SecondLogInsLookLikeFreshStarts";
    const auto user = static_cast<User>(qEnvironmentVariableIntValue("BRELTO_FRESH_USER"));
    ASSERT_TRUE(logIn(user)) << nameOf(user);
    ASSERT_TRUE(settled(user)) << nameOf(user);
    writeStateFile(out, read());
}

TEST_F(SessionTable, SecondLogInsLookLikeFreshStarts) {
    QElapsedTimer took;
    took.start();
    auto freshRuns = startFreshRuns();

    const User first = User::Member;
    const std::vector<Step> chain = chainFrom(first);
    ASSERT_EQ(chain.size(), 27u);
    ASSERT_TRUE(logIn(first));
    ASSERT_TRUE(settled(first, false));

    std::map<User, State> fresh;
    for (auto& [u, run] : freshRuns) {
        ASSERT_TRUE(run.process->waitForFinished(3 * kPatienceMs)) << nameOf(u);
        EXPECT_EQ(run.process->exitCode(), 0) << nameOf(u) << ":\n" << run.process->readAll().right(3000).toStdString();
        fresh[u] = readStateFile(run.file);
        ASSERT_FALSE(fresh[u].empty()) << "no fresh start of the " << nameOf(u);
    }
    // The fresh starts tell the users apart: the member's positions and link, the others' none.
    EXPECT_EQ(fresh[User::Member][QStringLiteral("calculator 读取多头")], QStringLiteral("10 at 612.5"));
    EXPECT_EQ(fresh[User::NonMember][QStringLiteral("calculator 读取多头")], QStringLiteral("5 at 598"));
    EXPECT_EQ(fresh[User::Guest][QStringLiteral("calculator 读取多头")], QStringLiteral("0 at 0"));
    EXPECT_EQ(fresh[User::Member][QStringLiteral("user server")], QStringLiteral("1 connections, 1 linked"));
    EXPECT_EQ(fresh[User::Guest][QStringLiteral("user server")], QStringLiteral("0 connections, 0 linked"));
    // The Mini the user left docked at the top is docked there again after the start-up's wait.
    for (User u : kUsers)
        EXPECT_EQ(fresh[u][QStringLiteral("mini place")], QStringLiteral("400,%1 docked idle").arg(3 - Mini().height()))
            << nameOf(u);
    EXPECT_EQ(fresh[User::Member][QStringLiteral("alerts")], QStringLiteral("1 0,0,99999"));
    EXPECT_EQ(fresh[User::Guest][QStringLiteral("alerts")], QStringLiteral("0 "));

    User at = first;
    std::set<std::tuple<int, int, int>> crossed;
    for (const Step& step : chain) {
        const std::string row = std::string(nameOf(at)) + " x " + nameOf(step.road) + " x " + nameOf(step.to);
        SCOPED_TRACE(row);
        crossed.insert({static_cast<int>(at), static_cast<int>(step.road), static_cast<int>(step.to)});
        if (at == User::Member)
            armTheWatch(step.road);
        ASSERT_TRUE(takeRoad(step.road)) << "not logged out";
        ASSERT_TRUE(logIn(step.to)) << "not logged in again";
        ASSERT_TRUE(settled(step.to, at == User::Member));
        const State got = read();
        EXPECT_EQ(got, fresh[step.to]) << differences(got, fresh[step.to]);
        if (at == User::Member && step.to != User::Member && step.road == Road::Logout)
            picture(QStringLiteral("after_member_%1.png").arg(nameOf(step.to)));
        if (at == User::Member && step.to == User::Member && step.road == Road::LoggedInElsewhere)
            picture(QStringLiteral("member_again_after_login_elsewhere.png"));
        at = step.to;
    }
    EXPECT_EQ(crossed.size(), 27u);
    std::printf("27 rows and 3 fresh starts in %lld ms\n", static_cast<long long>(took.elapsed()));
}
