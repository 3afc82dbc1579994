// The real program on the desktop (run under xvfb-run and tools/withwm.sh) logged out: from its
// toolbar while a history request waits on a slow service (it lives on, the login window comes
// back, and nothing of the old main window asks the service any more); with a remembered account,
// which the log-out forgets; while the log-out's own request waits, when nothing brings the
// main window back; and by every road out while the session loads, asks or has a window open,
// with the main window on screen or in the tray (the log-in window back at once, nothing of the
// ended session reaching the service).
// Pictures: <build dir>/gallery/program/logout_*.png and next_start_after_*.png.
#include "common/textcodec.h"
#include "tests/mainwindow/mainondisplay.h"

#include <QFile>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

namespace {

constexpr int kPatienceMs = 30000; // a guard against hanging, not a measure

class LogoutOfTheRealProgram : public ProgramBesideTheMainWindow {
protected:
    LogoutOfTheRealProgram() : ProgramBesideTheMainWindow(QStringLiteral("LOGOUT")) {}

    // The program's shown windows of the login window's fixed size.
    QStringList loginWindows() const {
        QStringList found;
        for (const QString& w : desktop::shownWindows(program.pid(), QStringLiteral("^Quillor")))
            if (desktop::placement(w).client.size() == QSize(360, 292))
                found << w;
        return found;
    }

    [[nodiscard]] QByteArray settings() const {
        QFile f(program.path(QStringLiteral("set.ini")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    [[nodiscard]] qsizetype logins() const {
        return service->requestLog().filter(QStringLiteral("/soft/doing.asp")).size();
    }
};

} // namespace

TEST_F(LogoutOfTheRealProgram, WhileTheTenDayHistoryWaits) {
    const QPoint button = toolbarButton(QStringLiteral("login"));
    ASSERT_FALSE(button.isNull()) << "no log-in/log-out button on the toolbar";

    // A member on the intraday tab, logged in by the program itself.
    const QString main =
        startLoggedIn({{QStringLiteral("tab"), QStringLiteral("2")}}, QStringLiteral("vip"), QStringLiteral("vip888"));
    ASSERT_FALSE(main.isEmpty()) << program.output();
    const QProcess& run = *process;

    // The ten-day history answers only after eight seconds; Alt+0 asks for it.
    service->setFaultDelayMs(8000);
    service->setFault(QStringLiteral("*"), SimService::Endpoint::TenDay, SimService::Fault::Delay);
    const auto tenDayRequests = [&] { return service->requestLog().filter(QStringLiteral("m=P10-")).size(); };
    const qsizetype before = tenDayRequests();
    desktop::press(main, QStringLiteral("alt+0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tenDayRequests() > before; }, 10000))
        << "Alt+0 asked for no ten-day history";
    QTest::qWait(500);
    desktop::clickIn(main, button); // "注销", while the request waits: it is abandoned, not waited for
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loginWindows().isEmpty() || !program.running(); }, kPatienceMs))
        << "the login window did not come back";
    ASSERT_TRUE(program.running()) << "the program ended: " << program.output();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(main).viewable; }, 5000))
        << "the old main window is still shown";
    if (QScreen* screen = QGuiApplication::primaryScreen())
        savePicture(screen->grabWindow(0).toImage(), QStringLiteral("logout_during_request.png"));

    // Nothing of the old window runs: no poll, no history, no keep-alive reaches the service.
    QTest::qWait(1000);
    const qsizetype asked = service->requestLog().size();
    QTest::qWait(8000);
    EXPECT_EQ(service->requestLog().size(), asked) << service->requestLog().mid(asked).join(u' ').toStdString();
    EXPECT_TRUE(program.running()) << program.output();
    for (const QString& w : desktop::shownWindows(program.pid(), QStringLiteral("^Quillor V")))
        EXPECT_LE(desktop::placement(w).client.width(), 600) << "a main window is shown again";

    // Closing the login window ends the program in order.
    const QStringList login = loginWindows();
    ASSERT_FALSE(login.isEmpty());
    desktop::press(login.front(), QStringLiteral("alt+F4"));
    ASSERT_TRUE(endsWithin(run, kPatienceMs)) << program.output();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << program.output();
    EXPECT_EQ(run.exitCode(), 0) << program.output();
}

// A member who ticked "记住账号密码" logs out (or is logged out by a login elsewhere) and closes
// the login window: the account is forgotten, and the next start waits for the user instead of
// logging in by itself, on a shared PC or against the other session.
TEST_F(LogoutOfTheRealProgram, ARememberedAccountIsForgottenAfterALogOut) {
    SimService::Options options;
    // A member's keep-alive every three seconds (a fifth of the shortest period the program takes),
    // so that a login elsewhere is heard soon.
    options.helloSeconds = 15;
    const QPoint button = toolbarButton(QStringLiteral("login"), options);
    ASSERT_FALSE(button.isNull()) << "no log-in/log-out button on the toolbar";
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service->httpPort());
    const QString password = EncodeText(QStringLiteral("vip888"));

    enum class Way { Toolbar, LoggedInElsewhere };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"注销 on the toolbar", Way::Toolbar},
                          {"the keep-alive's \"logged in elsewhere\"", Way::LoggedInElsewhere}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(program.writeSettings({{QStringLiteral("autologin"), QStringLiteral("1")},
                                           {QStringLiteral("username"), QStringLiteral("vip")},
                                           {QStringLiteral("userpass"), password}}));
        QProcess& run = program.start({host, host, host});
        const QString main = waitForMain();
        ASSERT_FALSE(main.isEmpty()) << "the remembered account did not log in: " << program.output();
        EXPECT_TRUE(settings().contains("\r\nautologin=1\r\n")) << "the login stored the account";
        QTest::qWait(1500);

        if (c.way == Way::Toolbar) {
            desktop::clickIn(main, button);
        } else {
            service->accounts().forceLoggedInElsewhere(1);
            // The program says so in a box of its own (not the login window's size), then logs out.
            QString box;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    for (const QString& w : desktop::shownWindows(program.pid(), QStringLiteral("^Quillor$")))
                        if (desktop::placement(w).client.size() != QSize(360, 292))
                            box = w;
                    return !box.isEmpty() || !program.running();
                },
                kPatienceMs))
                << "no box about the login elsewhere";
            ASSERT_FALSE(box.isEmpty()) << program.output();
            desktop::press(box, QStringLiteral("Return"));
        }
        QStringList login;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                login = loginWindows();
                return !login.isEmpty() || !program.running();
            },
            kPatienceMs))
            << "the login window did not come back";
        ASSERT_FALSE(login.isEmpty()) << program.output();
        desktop::press(login.front(), QStringLiteral("alt+F4"));
        ASSERT_TRUE(endsWithin(run, kPatienceMs)) << "closing the login window after a log-out ends the program";
        const QByteArray saved = settings();
        EXPECT_TRUE(saved.contains("\r\nautologin=0\r\n")) << saved.constData();
        EXPECT_TRUE(saved.contains("\r\nusername=\r\n")) << saved.constData();
        EXPECT_TRUE(saved.contains("\r\nuserpass=\r\n")) << saved.constData();
        service->accounts().forceLoggedInElsewhere(0);

        // The next start: the login window waits for the user.
        const qsizetype before = logins();
        QProcess& next = program.start({host, host, host});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !loginWindows().isEmpty() || !program.running(); }, kPatienceMs))
            << program.output();
        QTest::qWait(3000);
        EXPECT_EQ(logins(), before) << "the next start logged in by itself";
        for (const QString& w : desktop::shownWindows(program.pid(), QStringLiteral("^Quillor V")))
            EXPECT_LE(desktop::placement(w).client.width(), 600) << "a main window came up";
        const QStringList waiting = loginWindows();
        ASSERT_FALSE(waiting.isEmpty());
        EXPECT_TRUE(desktop::windowName(waiting.front()).startsWith(QStringLiteral("Quillor V")))
            << "the login window without a remembered account carries the version";
        if (QScreen* screen = QGuiApplication::primaryScreen())
            savePicture(screen->grabWindow(0).toImage(),
                        c.way == Way::Toolbar ? QStringLiteral("next_start_after_logout.png")
                                              : QStringLiteral("next_start_after_login_elsewhere.png"));
        desktop::press(waiting.front(), QStringLiteral("alt+F4"));
        EXPECT_TRUE(endsWithin(next, kPatienceMs)) << program.output();
    }
}

// While the log-out's own request waits, the main window already hidden, no road of the desktop
// brings it back: the mini window's double click, the boss key, a second start of the program.
TEST_F(LogoutOfTheRealProgram, NothingBringsTheMainWindowBackWhileTheLogOutWaits) {
    const QPoint button = toolbarButton(QStringLiteral("login"));
    ASSERT_FALSE(button.isNull()) << "no log-in/log-out button on the toolbar";
    ASSERT_TRUE(program.writeSettings({{QStringLiteral("mini"), QStringLiteral("1")},
                                       {QStringLiteral("autologin"), QStringLiteral("1")},
                                       {QStringLiteral("username"), QStringLiteral("vip")},
                                       {QStringLiteral("userpass"), EncodeText(QStringLiteral("vip888"))}}));
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service->httpPort());
    QProcess& run = program.start({host, host, host});
    const qint64 pid = program.pid();
    const QString main = waitForMain();
    ASSERT_FALSE(main.isEmpty()) << program.output();
    QString mini;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList found = desktop::shownWindows(pid, QStringLiteral("^Mini$"));
            mini = found.isEmpty() ? QString() : found.front();
            return !mini.isEmpty();
        },
        kPatienceMs))
        << "no mini window";
    QTest::qWait(1500);

    service->setFaultDelayMs(12000);
    service->setFault(QStringLiteral("*"), SimService::Endpoint::Logout, SimService::Fault::Delay, 1);
    desktop::clickIn(main, button);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(main).viewable; }, 5000))
        << "the log-out hides the main window first";
    const auto logouts = [&] { return service->requestLog().filter(QStringLiteral("/user/login.asp")).size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return logouts() == 1; }, 5000)) << "no log-out request";

    struct Road {
        const char* name;
        std::function<void()> take;
    };
    const Road roads[] = {
        {"the mini window's double click",
         [&] {
             desktop::tool(QStringLiteral("xdotool"),
                           {QStringLiteral("mousemove"), QStringLiteral("--window"), mini, QStringLiteral("30"),
                            QStringLiteral("12"), QStringLiteral("click"), QStringLiteral("--repeat"),
                            QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                            QStringLiteral("1")});
         }},
        {"the boss key",
         [] { desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+w")}); }},
        {"a second start of the program",
         [&] { EXPECT_TRUE(endsWithin(program.start({host, host, host}), 10000)) << "the second copy stays"; }},
    };
    for (const Road& road : roads) {
        road.take();
        QTest::qWait(800);
        EXPECT_FALSE(desktop::placement(main).viewable) << road.name << " brought the main window back";
    }
    EXPECT_EQ(run.state(), QProcess::Running);
    EXPECT_EQ(logouts(), 1) << "the request was still waiting";
    if (QScreen* screen = QGuiApplication::primaryScreen())
        savePicture(screen->grabWindow(0).toImage(), QStringLiteral("logout_request_waits.png"));

    // The request ends: the login window, and no main window.
    QString login;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString& w : desktop::shownWindows(pid, QStringLiteral("^Quillor")))
                if (desktop::placement(w).client.size() == QSize(360, 292))
                    login = w;
            return !login.isEmpty() || run.state() != QProcess::Running;
        },
        kPatienceMs))
        << "the login window did not come back";
    ASSERT_FALSE(login.isEmpty()) << program.output();
    for (const QString& w : desktop::shownWindows(pid, QStringLiteral("^Quillor V")))
        EXPECT_LE(desktop::placement(w).client.width(), 600) << "a main window is shown again";
    desktop::press(login, QStringLiteral("alt+F4"));
    EXPECT_TRUE(endsWithin(run, kPatienceMs)) << program.output();
}

namespace {

// What the user does to log out.
enum class Road {
    Toolbar,           // 注销 on the toolbar
    Menu,              // 注销登录 in the main window's menu 系统
    LoggedInElsewhere, // the keep-alive hears "LO"; the user answers its box with Return
    KeepAliveFailing,  // the keep-alive and the log-out's own request fail; the user presses 注销
};
// What the session is doing when the log-out comes.
enum class UnderWay {
    IntradayHeld,   // the three days of an instrument chosen in the tray menu, held by the service
    TenDayHeld,     // Alt+0, held
    YearHeld,       // Alt+T, held
    Question,       // every data server failed the three days: "加载图表数据失败…" asks
    KeepAliveHeld,  // a keep-alive in flight
    SettingsOpen,   // 程序设置, opened from the tray menu
    AlertEditorOpen, // 预警提醒设置, opened from the toolbar
    SnapshotHeld,   // the quote download of a refresh, held (a non-member's: a member's quotes
                    // are pushed)
};
enum class MainWindow { OnScreen, InTray };

const char* nameOf(Road r) {
    switch (r) {
    case Road::Toolbar: return "注销 on the toolbar";
    case Road::Menu: return "注销登录 in the menu";
    case Road::LoggedInElsewhere: return "logged in elsewhere";
    case Road::KeepAliveFailing: return "keep-alive failing";
    }
    return "";
}
const char* nameOf(UnderWay u) {
    switch (u) {
    case UnderWay::IntradayHeld: return "intraday history held";
    case UnderWay::TenDayHeld: return "ten-day history held";
    case UnderWay::YearHeld: return "one-year history held";
    case UnderWay::Question: return "chart-load question open";
    case UnderWay::KeepAliveHeld: return "keep-alive in flight";
    case UnderWay::SettingsOpen: return "settings dialog open";
    case UnderWay::AlertEditorOpen: return "alert editor open";
    case UnderWay::SnapshotHeld: return "quote download in progress";
    }
    return "";
}

// Held: longer than anything the row waits for, and than the program's own 20-second time-out.
constexpr int kHeldMs = 100000;
// The log-in window is back this soon after the road is taken, whatever was under way.
constexpr int kLoginWindowMs = 3000;

// The data a start of the program asks its service for, by kind (the clock, quotes, the three
// days, ...), in the order first asked; pages, pictures and the configuration are left out (the
// web panes' cache differs between starts), and so is the instrument (the settings keep the last
// one chosen).
QStringList startKinds(const QStringList& requests) {
    QStringList kinds;
    static const QRegularExpression data(QStringLiteral("[?&](m=(?:now-price|P10-|P365-|P-)|t=6)"));
    for (const QString& r : requests) {
        const QRegularExpressionMatch m = data.match(r);
        const QString kind = m.hasMatch() ? m.captured(1) : QString();
        if (!kind.isEmpty() && !kinds.contains(kind))
            kinds << kind;
    }
    return kinds;
}

struct Row {
    Road road;
    UnderWay underWay;
    MainWindow window;
};

// Every road and every thing under way at least once, both window states across them; a main
// window in the tray leaves "logged in elsewhere" the only road (the tray menu has no log-out),
// and an open question blocks the toolbar and the menu.
const Row kRows[] = {
    {Road::Toolbar, UnderWay::IntradayHeld, MainWindow::OnScreen},
    {Road::Menu, UnderWay::TenDayHeld, MainWindow::OnScreen},
    {Road::Toolbar, UnderWay::YearHeld, MainWindow::OnScreen},
    {Road::LoggedInElsewhere, UnderWay::Question, MainWindow::OnScreen},
    {Road::KeepAliveFailing, UnderWay::KeepAliveHeld, MainWindow::OnScreen},
    {Road::Menu, UnderWay::AlertEditorOpen, MainWindow::OnScreen},
    {Road::KeepAliveFailing, UnderWay::SnapshotHeld, MainWindow::OnScreen},
    {Road::LoggedInElsewhere, UnderWay::IntradayHeld, MainWindow::InTray},
    {Road::LoggedInElsewhere, UnderWay::Question, MainWindow::InTray},
    {Road::LoggedInElsewhere, UnderWay::SettingsOpen, MainWindow::InTray},
    {Road::LoggedInElsewhere, UnderWay::YearHeld, MainWindow::InTray},
    {Road::LoggedInElsewhere, UnderWay::SnapshotHeld, MainWindow::InTray},
};

std::string nameOf(const Row& row) {
    return std::string(nameOf(row.road)) + " x " + nameOf(row.underWay) + " x " +
           (row.window == MainWindow::OnScreen ? "on screen" : "in the tray");
}

class LogoutWhateverIsUnderWay : public LogoutOfTheRealProgram, public ::testing::WithParamInterface<Row> {
protected:
    // Where the program's controls are, read off this process's copy of its windows.
    void readPlaces(SimService::Options options) {
        logoutButton = toolbarButton(QStringLiteral("login"), std::move(options));
        // The fresh copy of the windows in this process has its menu bar and the log-in window's
        // fields where the program has them.
        MainForm& main = Main();
        auto* bar = main.findChild<QMenuBar*>(QStringLiteral("menuBar"));
        ASSERT_NE(bar, nullptr);
        const QRect title = bar->actionGeometry(main.m2->menuAction());
        systemMenu = bar->mapTo(&main, title.center());
        menuLogout = bar->mapTo(&main, title.bottomLeft()) + main.m2->actionGeometry(main.m22).center();
        rjtxButton = QPoint();
        auto* strip = main.MainBar->findChild<QWidget*>(QStringLiteral("PicTB"));
        for (int i = 1; strip != nullptr && i <= main.MainBar->ButtonCount(); ++i)
            if (main.MainBar->BtnKey(i) == u"rjtx")
                rjtxButton = strip->mapTo(&main, QPoint(main.MainBar->BtnLeft(i) + main.MainBar->BtnWidth(i) / 2,
                                                        main.MainBar->BtnTop(i) + main.MainBar->btnHeight(i) / 2));
        main.unload();
        LoginForm& login = loginForm();
        userField = login.User->mapTo(&login, login.User->rect().center());
        passwordField = login.Userpass->mapTo(&login, login.Userpass->rect().center());
        login.unload();
        platform::pauseMs(100);
    }

    [[nodiscard]] QRect trayIcon() const {
        return desktop::trayIconOf(program.pid());
    }

    // Opens the tray icon's menu and takes the entry `keys` lead to.
    void trayMenu(const QStringList& keys) const {
        QRect icon;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(icon = trayIcon()).isEmpty(); }, kPatienceMs)) << "no tray icon";
        desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(icon.center().x()),
                                                  QString::number(icon.center().y()), QStringLiteral("click"),
                                                  QStringLiteral("3")});
        QTest::qWait(700); // the menu maps; there is no window of the program's to wait for
        desktop::tool(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
    }

    // The program's shown windows but the tray icon, by title.
    [[nodiscard]] QStringList shownTitles(const QString& except = {}) const {
        QStringList titles;
        for (const QString& w : desktop::windowsOf(program.pid())) {
            const desktop::Placement p = desktop::placement(w);
            if (w != except && p.viewable && (p.client.width() > 32 || p.client.height() > 32))
                titles << desktop::windowName(w);
        }
        return titles;
    }
    [[nodiscard]] QString shownWindowTitled(const QString& title, const QStringList& except = {}) const {
        for (const QString& w : desktop::shownWindows(program.pid(), title))
            if (!except.contains(w))
                return w;
        return {};
    }

    [[nodiscard]] int links() const {
        int n = 0;
        for (SimUserServer* server : service->userServers())
            n += server->connectionCount() + server->linkCount();
        return n;
    }
    [[nodiscard]] qsizetype count(const QString& what) const { return service->requestLog().filter(what).size(); }
    [[nodiscard]] qsizetype helloPosts() const {
        qsizetype n = 0;
        for (const SimService::FormPost& p : service->formPosts())
            n += SimAccounts::formValue(p.body, QStringLiteral("do")) == u"stat";
        return n;
    }

    // Starts the program logged in as the member (or the non-member); its main window, with the
    // first quotes, the member's live link and the first keep-alive (a non-member's after 15 s)
    // behind it.
    QString startUser(bool member) {
        const QString main = startLoggedIn({{QStringLiteral("tab"), QStringLiteral("2")}}, userName(member),
                                           password(member));
        if (main.isEmpty())
            return main;
        EXPECT_TRUE(settled(member)) << "the session did not settle";
        return main;
    }
    [[nodiscard]] bool settled(bool member) const {
        const qsizetype hellos = helloPosts();
        return QTest::qWaitFor(
            [&] { return (!member || links() >= 2) && helloPosts() > hellos && !trayIcon().isEmpty(); }, kPatienceMs);
    }
    static QString userName(bool member) { return member ? QStringLiteral("vip") : QStringLiteral("user"); }
    static QString password(bool member) { return member ? QStringLiteral("vip888") : QStringLiteral("user888"); }

    // Puts `what` under way; false when it did not come.
    bool putUnderWay(UnderWay what, const QString& main) {
        service->setFaultDelayMs(kHeldMs);
        const auto chooseInstrument = [this] {
            // 选择市场, the fifth market: its three days are not loaded yet.
            trayMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right"),
                      QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                      QStringLiteral("Return")});
        };
        const auto asked = [this](const QString& what, qsizetype before) {
            return QTest::qWaitFor([&] { return count(what) > before; }, kPatienceMs);
        };
        switch (what) {
        case UnderWay::IntradayHeld: {
            const qsizetype before = count(QStringLiteral("m=P-"));
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Intraday, SimService::Fault::Delay);
            chooseInstrument();
            return asked(QStringLiteral("m=P-"), before);
        }
        case UnderWay::TenDayHeld: {
            const qsizetype before = count(QStringLiteral("m=P10-"));
            service->setFault(QStringLiteral("*"), SimService::Endpoint::TenDay, SimService::Fault::Delay);
            desktop::press(main, QStringLiteral("alt+0"));
            return asked(QStringLiteral("m=P10-"), before);
        }
        case UnderWay::YearHeld: {
            const qsizetype before = count(QStringLiteral("m=P365-"));
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Year, SimService::Fault::Delay);
            desktop::press(main, QStringLiteral("alt+t"));
            return asked(QStringLiteral("m=P365-"), before);
        }
        case UnderWay::Question:
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Intraday, SimService::Fault::Close);
            chooseInstrument();
            return QTest::qWaitFor([&] { return !shownWindowTitled(QStringLiteral("^Quillor$")).isEmpty(); },
                                   kPatienceMs);
        case UnderWay::KeepAliveHeld: {
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Hello, SimService::Fault::Delay);
            const qsizetype before = helloPosts();
            return QTest::qWaitFor([&] { return helloPosts() > before; }, kPatienceMs);
        }
        case UnderWay::SettingsOpen:
            trayMenu({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
            return QTest::qWaitFor([&] { return !shownWindowTitled(QStringLiteral("^程序设置")).isEmpty(); },
                                   kPatienceMs);
        case UnderWay::AlertEditorOpen:
            desktop::clickIn(main, rjtxButton);
            return QTest::qWaitFor([&] { return !shownWindowTitled(QStringLiteral("^预警提醒设置")).isEmpty(); },
                                   kPatienceMs);
        case UnderWay::SnapshotHeld: {
            const qsizetype before = count(QStringLiteral("m=now-price"));
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Snapshot, SimService::Fault::Delay);
            return asked(QStringLiteral("m=now-price"), before);
        }
        }
        return false;
    }

    // Takes the road, up to the user's last action of it.
    void takeRoad(Road road, const QString& main) {
        switch (road) {
        case Road::Toolbar:
            desktop::clickIn(main, logoutButton);
            return;
        case Road::Menu:
            desktop::clickIn(main, systemMenu);
            QTest::qWait(500); // the menu maps; there is no window of the program's to wait for
            desktop::clickAt(desktop::placement(main).client.topLeft() + menuLogout);
            return;
        case Road::LoggedInElsewhere: {
            const QStringList before = desktop::shownWindows(program.pid(), QStringLiteral("^Quillor$"));
            service->accounts().forceLoggedInElsewhere(1);
            QString box;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !(box = shownWindowTitled(QStringLiteral("^Quillor$"), before)).isEmpty(); },
                kPatienceMs))
                << "no box about the login elsewhere";
            desktop::press(box, QStringLiteral("Return"));
            return;
        }
        case Road::KeepAliveFailing:
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Hello, SimService::Fault::Close);
            service->setFault(QStringLiteral("*"), SimService::Endpoint::Logout, SimService::Fault::Close);
            desktop::clickIn(main, logoutButton);
            return;
        }
    }

    void logInAgain(const QString& login, bool member) {
        desktop::clickIn(login, userField);
        desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
        desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("type"), userName(member)});
        desktop::clickIn(login, passwordField);
        desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+a")});
        desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("type"), password(member)});
        desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    }

    [[nodiscard]] QStringList startFrom(qsizetype at) const { return service->requestLog().mid(at); }

    QPoint logoutButton, systemMenu, menuLogout, rjtxButton, userField, passwordField;
};

} // namespace

// Every road out of a member's session, taken while the session is loading, asking, or has a
// window open, with the main window on screen or in the tray: the log-in window is back at once,
// nothing of the ended session reaches the service after it, the live link is closed, no window
// of the session is left, and the next log-in starts as the first one did.
TEST_P(LogoutWhateverIsUnderWay, TheLogInWindowIsBackAtOnceAndTheSessionIsGone) {
    SimService::Options options;
    // A member's keep-alive every three seconds, so that "logged in elsewhere" is heard soon.
    options.helloSeconds = 15;
    readPlaces(options);
    ASSERT_FALSE(logoutButton.isNull() || rjtxButton.isNull()) << "toolbar buttons not found";
    const Row& row = GetParam();
    {
        SCOPED_TRACE(nameOf(row));
        service->clearFaults();
        service->accounts().forceLoggedInElsewhere(0);
        const qsizetype firstStart = service->requestLog().size();
        const bool member = row.underWay != UnderWay::SnapshotHeld;
        const QString main = startUser(member);
        ASSERT_FALSE(main.isEmpty()) << program.output();
        const QStringList fresh = startKinds(startFrom(firstStart));
        QProcess& run = *process;

        ASSERT_TRUE(putUnderWay(row.underWay, main)) << "not under way";
        if (row.window == MainWindow::InTray) {
            desktop::tool(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), main});
            ASSERT_TRUE(QTest::qWaitFor([&] { return !desktop::placement(main).viewable; }, kPatienceMs))
                << "the main window did not go to the tray";
        }
        // The session's id, as its keep-alives carry it.
        QString sessionId;
        for (const SimService::FormPost& p : service->formPosts())
            if (SimAccounts::formValue(p.body, QStringLiteral("do")) == u"stat")
                sessionId = SimAccounts::formValue(p.body, QStringLiteral("session"));
        ASSERT_FALSE(sessionId.isEmpty());

        QElapsedTimer sinceRoad;
        takeRoad(row.road, main);
        sinceRoad.start();
        QStringList login;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !(login = loginWindows()).isEmpty() || !program.running(); },
                                    kPatienceMs))
            << "the log-in window did not come back";
        const qint64 took = sinceRoad.elapsed();
        EXPECT_LE(took, kLoginWindowMs) << "the log-in window came " << took << " ms after the road was taken";
        ASSERT_TRUE(program.running()) << program.output();
        const qsizetype requestsAtLogin = service->requestLog().size();
        const qsizetype postsAtLogin = service->formPosts().size();
        // The faults of the road and of what was under way end: what still reaches the service is
        // answered as usual.
        service->clearFaults();
        service->accounts().forceLoggedInElsewhere(0);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            savePicture(screen->grabWindow(0).toImage(),
                        QStringLiteral("logout_%1.png")
                            .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name())
                                     .section(u'/', -1)));

        EXPECT_TRUE(QTest::qWaitFor([&] { return links() == 0; }, kPatienceMs)) << "the member's link stays";
        QStringList left;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (left = shownTitles(login.front())).isEmpty(); }, kPatienceMs))
            << "windows of the ended session on screen: " << left.join(u", ").toStdString();

        // The next log-in, through the log-in window.
        const qsizetype secondStart = service->requestLog().size();
        logInAgain(login.front(), member);
        const QString next = waitForMain();
        ASSERT_FALSE(next.isEmpty()) << "not logged in again: " << program.output();
        EXPECT_TRUE(settled(member)) << "the second session did not settle";
        const QStringList requests = service->requestLog();
        qsizetype loggedIn = requestsAtLogin;
        for (qsizetype i = requestsAtLogin; i < requests.size(); ++i)
            if (requests[i].contains(QStringLiteral("m=now-price"))) {
                loggedIn = i;
                break;
            }
        // Between the log-in window and the next session's first quote no history request.
        for (qsizetype i = requestsAtLogin; i < loggedIn; ++i)
            EXPECT_FALSE(requests[i].contains(QStringLiteral("m=P"))) << requests[i].toStdString();
        // After it nothing carries the ended session's id.
        const QList<SimService::FormPost> posts = service->formPosts();
        for (qsizetype i = postsAtLogin; i < posts.size(); ++i)
            EXPECT_NE(SimAccounts::formValue(posts[i].body, QStringLiteral("session")), sessionId)
                << posts[i].path.toStdString() << " " << posts[i].body.constData();
        // The second log-in asks the service for what the first one did: the same market's days,
        // the clock, the quotes.
        EXPECT_EQ(startKinds(startFrom(secondStart)), fresh);

        trayMenu(QStringList(6, QStringLiteral("Down")) << QStringLiteral("Return")); // 退出程序
        if (!endsWithin(run, kPatienceMs)) {
            program.stop();
            ADD_FAILURE() << "the program did not end";
        }
    }
}

// Rows side by side on separate displays when the executable runs sharded.
INSTANTIATE_TEST_SUITE_P(Rows, LogoutWhateverIsUnderWay, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return "row" + std::to_string(info.index + 1);
                         });
