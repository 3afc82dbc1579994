/*
 * Tests the main window against a simulated quote service that runs in this process, with fake web
 * panes, a fake tray icon and fake clocks. The fixture installs these fakes, and configure()
 * applies the configuration and sets the login globals before a test calls Main() to build the
 * window. Tests then drive the window through signals, synthetic key and mouse events or direct
 * timer calls. They check the program's globals, the ini values, the fakes' records and the
 * service's request log. Tests that build the window more than once unload it, pump the event loop
 * with pauseMs(0) and reset the globals between rounds; the last test checks ElidingComboBox on
 * its own.
 */
#include "companions/custring.h"
#include "companions/menuform.h"
#include "companions/mini.h"
#include "tests/companions/fakesound.h"
#include "charts/kline.h"
#include "shell/usersettings.h"
#include "mainwindow/mainform.h"
#include "mainwindow/elidingcombo.h"

#include "common/config.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/storedlists.h"
#include "mainwindow/startup.h"
#include "market/quoterun.h"
#include "market/quotetexts.h"
#include "market/scheduler.h"
#include "state/quotetables.h"
#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/eventwait.h"
#include "platform/process.h"
#include "platform/programicon.h"
#include "platform/shell.h"
#include "platform/tray.h"
#include "shell/configapply.h"
#include "shell/instance.h"
#include "state/configstate.h"
#include "state/livelink.h"
#include "shell/login.h"
#include "shell/loginform.h"
#include "state/session.h"
#include "state/usersettings.h"
#include "simservice/simservice.h"
#include "tests/mainwindow/mainglobals.h"
#include "tests/support/forms.h"
#include "tests/support/localservice.h"
#include "tests/support/programfolder.h"
#include "widgets/buttons/skinbutton.h"
#include "widgets/toolbar/flattoolbar.h"

#include <QAction>
#include <QTest>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollBar>
#include <QPushButton>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// The main window against the simulated service, with fake web panes and tray.
class MainWindow : public ProgramFolderTest {
protected:
    // The base fixture comes first and the globals are reset next, so every test starts from fresh
    // program state before the service and fakes are put in place.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        resetMainGlobals();
        // The log-out opens the login window, which looks for a running copy: on a channel of this
        // process's own, never a test running beside it.
        setInstanceTopic(QStringLiteral("MAINFORM-%1").arg(QCoreApplication::applicationPid()));
        SimService::Options options;
        // The lambda reads serviceNow on every call, so a test that moves serviceNow before
        // configure() (as the wrong-clock test does) shifts the service's clock against the PC's.
        options.now = [this] { return serviceNow; };
        service = startLocalService(options);
        // The assertion ends the test here if the service could not start, before any fake is
        // installed.
        ASSERT_TRUE(service);
        // No news here: the pop-ups of important broadcasts (tests/mainwindow/news_test.cpp) would
        // stand among the boxes these tests look for.
        service->setFault(QStringLiteral("/soft/news.asp"), SimService::Endpoint::Any, SimService::Fault::Empty);
        // Every browser pane the window creates is a fake, which is what lets web() cast the
        // panes.
        platform::setBrowserPaneFactory([](QWidget* parent) { return new platform::FakeBrowserPane(parent); });
        platform::setTrayIcon(&tray);
        // Quitting only counts, and ending the program does nothing, so a shut-down or log-out
        // under test leaves the test process running.
        platform::setQuitHandler([this] { ++quits; });
        platform::setProgramEnder([](int) {});
        // The PC clock reads pcNow on each call; tests move pcNow to age the quotes.
        platform::setPcClock([this] { return pcNow; });
    }
    // The boxes are closed and the forms unloaded first, and the event loop is pumped once so
    // their deferred work runs while the fakes it may still reach are installed. Only then are the
    // fakes removed, the globals reset and the service destroyed, with the base fixture last.
    void TearDown() override {
        closeBoxes();
        platform::unloadAll();
        platform::pauseMs(0);
        platform::setBrowserPaneFactory(nullptr);
        platform::setTrayIcon(nullptr);
        platform::setQuitHandler(nullptr);
        platform::setProgramEnder(nullptr);
        platform::setPcClock(nullptr);
        // The configuration host list is emptied so that no host applied by configure() carries
        // into the next test.
        setConfigurationHosts({});
        resetMainGlobals();
        service.reset();
        ProgramFolderTest::TearDown();
    }
    // The configuration as the login window applies it, and a logged-in demo user.
    void configure(bool loggedIn = true) {
        ConfigApplyUi ui;
        applyConfiguration(ui);
        ASSERT_TRUE(ConfigLoaded);
        LoggedIn = loggedIn;
        UserName = QStringLiteral("test");
    }
    // The cast holds because SetUp's factory makes every pane a FakeBrowserPane; i indexes m.Web
    // as the window fills it.
    platform::FakeBrowserPane* web(MainForm& m, int i) { return static_cast<platform::FakeBrowserPane*>(m.Web[i]); }

    // The day this instant falls on is the one the daily-notice test expects to find stored under
    // "adb".
    QDateTime pcNow = platform::naiveDateTime(QDate(2026, 12, 9), QTime(10, 0, 20));
    // The service starts in agreement with the PC, so the clock offset is 0 unless a test moves
    // one of the two.
    QDateTime serviceNow = pcNow;
    std::unique_ptr<SimService> service;
    platform::FakeTrayIcon tray;
    // Counted by the quit handler installed in SetUp; the shut-down test expects it to stay 0.
    int quits = 0;
};

} // namespace

// The eleven tabs are numbered from 1 with keys T1 to T11, and the captions array is indexed from
// 0, hence captions[i - 1].
TEST_F(MainWindow, StartUpBuildsTheViewsAndTheLoggedInDisplay) {
    configure();
    MainForm& m = Main();
    EXPECT_TRUE(MainStarted);
    EXPECT_EQ(m.windowTitle(), QStringLiteral("Quillor V") + QStringLiteral(BRELTO_VERSION_TEXT));
    ASSERT_EQ(m.Maintab->Tabs().Count(), 11);
    const char16_t* captions[] = {u"综合行情", u"分时图", u"K线图 ", u"播报", u"资讯", u"数据",
                                  u"记账", u"短信", u"黄金ETF", u"白银ETF", u"论坛&&浏览器"};
    for (int i = 1; i <= 11; ++i) {
        EXPECT_EQ(m.Maintab->Tabs().Item(i).Caption(), QString::fromUtf16(captions[i - 1])) << i;
        EXPECT_EQ(m.Maintab->Tabs().Item(i).Key(), QStringLiteral("T%1").arg(i));
    }
    // The intraday chart tab (index 2) has no close control.
    EXPECT_FALSE(m.Maintab->Tabs().Item(2).CanClose());
    // These five panes only get the blank page at start; pane 4 alone loads its page at once.
    for (int i : {0, 5, 6, 2, 3})
        EXPECT_EQ(web(m, i)->navigations().value(0), QStringLiteral("about:blank")) << i;
    EXPECT_EQ(web(m, 4)->navigations(), QStringList{DataTabUrl}) << "the data page loads at start";
    EXPECT_EQ(m.MainBar->BtnCaption(1), QStringLiteral("注销  "));
    EXPECT_EQ(m.Loginca->text(), QStringLiteral("欢迎登录:test"));
    EXPECT_FALSE(m.m21->isEnabled());
    EXPECT_TRUE(m.m22->isEnabled());
    EXPECT_NE(m.MainBar->btnState(1), toolbar::StateDisabled) << "logged in: the button logs out";
    EXPECT_EQ(m.VipUserSet->text(), QStringLiteral("升级VIP"));
    // StartTime comes from the faked PC clock, and the offset is 0 because serviceNow equals
    // pcNow.
    EXPECT_EQ(StartTime, pcNow);
    EXPECT_EQ(ClockOffset, 0);
    EXPECT_TRUE(tray.isShown());
    EXPECT_TRUE(m.Timer3->isActive());
    EXPECT_TRUE(m.Timer1->isActive());
    EXPECT_EQ(platform::mainForm(), &m);
    // The twin charts' stored instruments 10 and 11 are not in this market's snapshot: no history
    // is asked for them (the request would carry no code).
    for (const QString& request : service->requestLog())
        EXPECT_FALSE(request.endsWith(QStringLiteral("m=P-"))) << request.toStdString();
}

// Pane 2 is the browser tab that the back and go buttons and the address box Mwurl work on.
TEST_F(MainWindow, BackButtonGoesBackInTheBrowserTab) {
    configure();
    MainForm& m = Main();
    platform::FakeBrowserPane* pane = web(m, 2);
    const QString start = pane->locationUrl();
    // With an empty history the back button must leave the location as it was.
    emit m.Goback->Click(); // nothing to go back to
    EXPECT_EQ(pane->locationUrl(), start);
    // Typed without a scheme: an http address.
    m.Mwurl->setText(QStringLiteral("127.0.0.1:1/a.html"));
    emit m.Mwto->Click();
    ASSERT_EQ(pane->locationUrl(), QStringLiteral("http://127.0.0.1:1/a.html"));
    EXPECT_EQ(m.Mwurl->text(), pane->locationUrl());
    // followLink stands for a link clicked inside the page, and the address box must follow it as
    // it follows a typed address.
    pane->followLink(QStringLiteral("http://127.0.0.1:1/b.html"));
    ASSERT_EQ(pane->locationUrl(), QStringLiteral("http://127.0.0.1:1/b.html"));
    EXPECT_EQ(m.Mwurl->text(), pane->locationUrl());
    emit m.Goback->Click();
    EXPECT_EQ(pane->locationUrl(), QStringLiteral("http://127.0.0.1:1/a.html"));
    EXPECT_EQ(m.Mwurl->text(), pane->locationUrl()) << "the address box names the page shown";
    // Another scheme is still refused, and the page stays.
    const qsizetype loaded = pane->navigations().size();
    m.Mwurl->setText(QStringLiteral("file:///etc/passwd"));
    emit m.Mwto->Click();
    EXPECT_EQ(pane->navigations().size(), loaded);
    EXPECT_EQ(pane->locationUrl(), QStringLiteral("http://127.0.0.1:1/a.html"));
}

// Enter in the address box, from the main keyboard or the keypad, goes where 转到 goes; what
// 转到 refuses or ignores, Enter does too.
TEST_F(MainWindow, EnterInTheAddressBoxGoesWhereTheGoButtonGoes) {
    configure();
    MainForm& m = Main();
    platform::FakeBrowserPane* pane = web(m, 2);
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* opened; // nullptr: nothing is loaded
    };
    const Case cases[] = {
        {"127.0.0.1:1/a.html", Qt::Key_Return, "http://127.0.0.1:1/a.html"},
        {"http://127.0.0.1:1/b.html", Qt::Key_Enter, "http://127.0.0.1:1/b.html"},
        {"file:///etc/passwd", Qt::Key_Return, nullptr},
        {"   ", Qt::Key_Return, nullptr},
        {"127.0.0.1:1/c.html", Qt::Key_Escape, nullptr},
    };
    // A loaded case must add exactly one navigation after those already made, and the box must
    // then show the address as it was completed.
    for (const Case& c : cases) {
        const QStringList before = pane->navigations();
        m.Mwurl->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(m.Mwurl, c.key);
        if (c.opened == nullptr) {
            EXPECT_EQ(pane->navigations(), before) << c.typed;
            continue;
        }
        EXPECT_EQ(pane->navigations(), before + QStringList{QString::fromUtf8(c.opened)}) << c.typed;
        EXPECT_EQ(m.Mwurl->text(), QString::fromUtf8(c.opened)) << c.typed;
    }
}

// Combos[3] is the range box; its width must cover its longest item's text plus 16 px.
TEST_F(MainWindow, RangeBoxShowsItsLongestRangeBesideTheClocks) {
    configure();
    MainForm& m = Main();
    const QComboBox* range = m.Combos[3];
    int longest = 0;
    for (int i = 0; i < range->count(); ++i)
        longest = std::max(longest, range->fontMetrics().horizontalAdvance(range->itemText(i)));
    EXPECT_GE(range->width(), longest + 16);
    // Both clocks must lie inside the box's frame, clear of the box and of each other, and be big
    // enough to show "00:00:00" whole.
    const QRect clocks[] = {m.Nowtimes->geometry(), m.Systime->geometry()};
    const QWidget* frame = range->parentWidget();
    for (const QRect& clock : clocks) {
        EXPECT_FALSE(clock.intersects(range->geometry()));
        EXPECT_TRUE(frame->rect().contains(clock));
        EXPECT_GE(clock.height(), m.Nowtimes->fontMetrics().height());
        EXPECT_GE(clock.width(), m.Nowtimes->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")));
    }
    EXPECT_FALSE(clocks[0].intersects(clocks[1]));
}

// The service runs 300 s ahead of the PC, so start-up must take an offset of 300 and set ServerNow
// to the service's time.
TEST_F(MainWindow, WrongPcClockTakesTheServiceTimeWithABalloon) {
    serviceNow = pcNow.addSecs(300);
    configure();
    (void)Main();
    EXPECT_EQ(ClockOffset, 300);
    EXPECT_EQ(ServerNow, serviceNow);
    // The balloon is asked for while the start-up has not yet added the tray icon, which comes
    // later in its order; the desktop then has no icon to show it on.
    const auto balloon = std::find_if(tray.calls.cbegin(), tray.calls.cend(), [](const auto& c) {
        return (c.data.flags & platform::kTrayInfo) != 0;
    });
    ASSERT_NE(balloon, tray.calls.cend());
    EXPECT_EQ(balloon->data.infoTitle, platform::trayField(u"时间", platform::kTrayInfoTitleField));
    EXPECT_EQ(balloon->data.info,
              platform::trayField(u"您的系统时间不正确，程序正在使用服务器标准时间。", platform::kTrayInfoField));
}

// LoginMode is set after configure(false) and before Main(), which reads it; quotes stay off
// because Timer1 never starts.
TEST_F(MainWindow, LoginRequiredKeepsQuotesOffAndRefusesTabs) {
    configure(false);
    LoginMode = 1;
    MainForm& m = Main();
    EXPECT_EQ(m.Nextupti->text(), QStringLiteral("请登录后方可使用本软件."));
    EXPECT_FALSE(m.Timer1->isActive());
    EXPECT_EQ(m.Loginca->text(), QStringLiteral("您还未登录"));
    // Selecting tab 3 must leave CurTab unchanged and raise a single box, recorded as title and
    // text joined by "|".
    const int before = CurTab;
    m.Maintab->Tabs().Item(3).setSelected(true);
    EXPECT_EQ(CurTab, before);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("用户登录|该操作需要登录软件,请进行用户登录.")});
}

// Each case stores a tab in the ini and builds a fresh window. "5" selects tab 5, "15" lies
// outside the eleven tabs and gives 1, and "0" leaves CurTab at -1, where no selected tab is
// checked.
TEST_F(MainWindow, RememberedTabIsSelectedAgain) {
    struct Case {
        const char* stored;
        int tab;
    };
    for (const Case c : {Case{"5", 5}, Case{"15", 1}, Case{"0", -1}}) {
        SetIni(QStringLiteral("tab"), QString::fromLatin1(c.stored));
        configure();
        MainForm& m = Main();
        EXPECT_EQ(CurTab, c.tab) << c.stored;
        if (c.tab > 0) {
            EXPECT_EQ(m.Maintab->SelectedTab().Index(), c.tab) << c.stored;
        }
        // The window is unloaded, the event loop pumped and the globals reset, so the next round's
        // Main() builds a new window from the ini.
        m.unload();
        platform::pauseMs(0);
        resetMainGlobals();
    }
}

// The book URL, session and user id are set before Main() so that tab 7's signed-in address
// carries them.
TEST_F(MainWindow, TabSwitchLoadsTheSignedInPagesOnce) {
    configure();
    BookTabUrl = QStringLiteral("zhang"); // the service's page redirects to where this names
    SessionId = QStringLiteral("s1");
    UserId = 1000;
    MainForm& m = Main();
    m.Maintab->Tabs().Item(7).setSelected(true);
    EXPECT_EQ(CurTab, 7);
    // Pane 5 holds two navigations: the blank page from start-up and then the signed-in page.
    // Returning to tab 7 must not add a third.
    const QStringList bookPages = web(m, 5)->navigations();
    ASSERT_EQ(bookPages.size(), 2);
    EXPECT_TRUE(bookPages[1].contains(QStringLiteral("soft/doing.asp?url=zhang&do=webin&session=s1&userid=1000")));
    m.Maintab->Tabs().Item(1).setSelected(true);
    m.Maintab->Tabs().Item(7).setSelected(true);
    EXPECT_EQ(web(m, 5)->navigations().size(), 2) << "the page stays while it holds the configured address";
    // The intraday tab sets ChartKind 0 and enables the range box; the K-line tab sets 1 and
    // disables it.
    m.Maintab->Tabs().Item(2).setSelected(true);
    EXPECT_EQ(ChartKind, 0);
    EXPECT_TRUE(m.Combos[3]->isEnabled());
    m.Maintab->Tabs().Item(3).setSelected(true);
    EXPECT_EQ(ChartKind, 1);
    EXPECT_FALSE(m.Combos[3]->isEnabled());
}

// The notice keys are spliced in before the closing tag of ServerConfig, after configure() and
// before Main() reads them.
TEST_F(MainWindow, DailyNoticeOnceAndHandOver) {
    configure();
    ServerConfig.replace(QStringLiteral("[/BRELTO]"),
                         QStringLiteral("adbeginstr=今日开盘提示\r\nadbeginurl=http://127.0.0.1/\r\n[/BRELTO]"));
    MainForm& m = Main();
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("温馨提示|今日开盘提示")));
    // The stored day has no zero padding in month or day.
    EXPECT_EQ(GetIni(QStringLiteral("adb")), QStringLiteral("2026-12-9"));

    m.showMinimized();
    platform::pauseMs(0); // the main window's own minimise handling
    // The "HI" link text is the hand-over: a minimised window must come back visible and
    // maximised.
    m.Form_LinkExecute(QStringLiteral("HI"));
    EXPECT_TRUE(m.isMaximized());
    EXPECT_TRUE(m.isVisible());
}

// The configuration comes over plain HTTP: markup in its texts is shown as written, so it can
// neither read a file of the disk nor stretch the window; the advert keeps its link.
TEST_F(MainWindow, ServiceTextsShowAsWritten) {
    // The existing adno key is renamed so that the inserted adno is the only one the window reads;
    // the advert and its link follow the "|" in that value.
    configure();
    const QString strip = QStringLiteral("<img src=\"/etc/x.png\" width=3000><b>今日提示</b>");
    const QString advert = QStringLiteral("<img src=\"/etc/x.png\" width=3000>注册&amp;");
    const QString link = QStringLiteral("http://127.0.0.1/vip.asp?a=<b>");
    ServerConfig.replace(QStringLiteral("\nadno="), QStringLiteral("\nold_adno="));
    ServerConfig.replace(QStringLiteral("[/BRELTO]"), QStringLiteral("topadstr=%1\r\nadno=%2|%3\r\n[/BRELTO]")
                                                        .arg(strip, advert, link));
    QStringList opened;
    // The opener records targets instead of opening them, so the link's activation can be checked.
    platform::setShellOpener([&opened](const QString& target) {
        opened << target;
        return true;
    });
    MainForm& m = Main();
    m.show();
    platform::pauseMs(0);

    // The top strip shows the markup literally as plain text, so its width=3000 picture never
    // widens the label's size hint.
    ASSERT_FALSE(m.InfoOle->isHidden());
    EXPECT_EQ(m.InfoLabel->text(), strip);
    EXPECT_EQ(m.InfoLabel->textFormat(), Qt::PlainText);
    EXPECT_LT(m.InfoLabel->sizeHint().width(), 1000) << "the picture's markup took effect";

    ASSERT_FALSE(m.TextAD->isHidden());
    EXPECT_EQ(m.TextAD->textFormat(), Qt::RichText);
    // What the label shows is the text as written, inside the one link.
    QTextDocument shown;
    shown.setHtml(m.TextAD->text());
    EXPECT_EQ(shown.toPlainText(), advert);
    EXPECT_FALSE(m.TextAD->text().contains(QStringLiteral("<img")));
    // The tooltip may be rich text or plain text; either way its plain form must be the whole
    // link, with "<b>" kept as written.
    EXPECT_EQ(Qt::mightBeRichText(m.TextAD->toolTip()) ? QTextDocumentFragment::fromHtml(m.TextAD->toolTip()).toPlainText()
                                                        : m.TextAD->toolTip(),
              link);
    const QRegularExpressionMatch href = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(m.TextAD->text());
    ASSERT_TRUE(href.hasMatch());
    // The href is decoded from HTML before it is compared, since the link's "<b>" is escaped
    // inside the attribute.
    const QString target = QTextDocumentFragment::fromHtml(href.captured(1)).toPlainText();
    EXPECT_EQ(target, link);
    emit m.TextAD->linkActivated(target);
    EXPECT_EQ(opened, QStringList{link});
    platform::setShellOpener(nullptr);
}

// Two leftover files are written before start; otemp must be gone as soon as the window is built.
TEST_F(MainWindow, ShutDownSavesRemovesAndKeepsTheLoginWindowAfterALogOut) {
    configure();
    write(QStringLiteral("yzm.gif"), "GIF89a");
    write(QStringLiteral("otemp"), "old updater");
    MainForm& m = Main();
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("otemp")))) << "a leftover updater is deleted at start";
    // A pending log-out with the login window loaded makes the shut-down keep that window and not
    // quit.
    LogoutPending = true;
    (void)loginForm();
    m.unload();
    platform::pauseMs(0);
    EXPECT_FALSE(MainStarted);
    EXPECT_FALSE(tray.isShown());
    // The shut-down removes yzm.gif and saves the settings, which is seen from Drawtype having a
    // value.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("yzm.gif"))));
    EXPECT_FALSE(GetIni(QStringLiteral("Drawtype")).isEmpty()) << "the settings were saved";
    EXPECT_TRUE(platform::isLoaded<LoginForm>());
    EXPECT_EQ(quits, 0);

    LogoutPending = false;
    resetMainGlobals();
    configure();
    MainForm& again = Main();
    // The tag "1" makes the shut-down delete set.ini; with no log-out pending, no login window is
    // left loaded.
    again.restoreDefaultsTag = QStringLiteral("1");
    again.unload();
    platform::pauseMs(0);
    EXPECT_FALSE(QFile::exists(settingsFilePath())) << "restore defaults deletes set.ini";
    EXPECT_FALSE(platform::isLoaded<LoginForm>());
}

// The bookkeeping pane reports positions through an "EVENT:" link, handled from the event loop.
// The text after the prefix is kept in HoldText, and its fields for code "gh" give 10 units at
// 612.5 in slot 0.
TEST_F(MainWindow, BookkeepingPageHandsOverPositions) {
    configure();
    ProdCode[0] = QStringLiteral("gh");
    MainForm& m = Main();
    web(m, 5)->followLink(QStringLiteral("EVENT:gh,10,612.5,0,0,0,0,8|"));
    platform::pauseMs(0);
    EXPECT_EQ(HoldText, QStringLiteral("gh,10,612.5,0,0,0,0,8|"));
    EXPECT_FLOAT_EQ(HoldUnits[0][0], 10.0f);
    EXPECT_FLOAT_EQ(HoldPrice[0][0], 612.5f);
    // The code and text set here are cleared before the test ends.
    ProdCode[0].clear();
    HoldText.clear();
}

// The resize lays the board out; the first snapshot fills at least ten rows and as many short
// lines as the selector has items.
TEST_F(MainWindow, BoardFollowsTheSnapshotAndAnswersTheMouse) {
    configure();
    MainForm& m = Main();
    m.resize(1280, 800);
    ASSERT_GE(m.boardRows.size(), 10u) << "the first snapshot fills the board";
    ASSERT_GE(m.shortLines.size(), 10u);
    EXPECT_EQ(m.boardRows[0].TL[0]->text(), ProdName[0]);
    EXPECT_EQ(m.shortLines[2].BLabels->text(), ProdName[2]);
    EXPECT_EQ(m.SetDrawtype->count(), static_cast<int>(m.shortLines.size()));

    QTest::mousePress(m.shortLines[3].BLabels, Qt::LeftButton);
    QTest::mouseRelease(m.shortLines[3].BLabels, Qt::LeftButton);
    EXPECT_EQ(CurProd, 3);
    EXPECT_EQ(CurTab, 2) << "a name brings up the intraday chart";
    EXPECT_EQ(m.SetDrawtype->currentIndex(), 3);

    // A click on a row's cell greys only that row's frame (0x404040), and the other rows stay
    // black.
    QTest::mouseClick(m.boardRows[1].TL[2], Qt::LeftButton);
    EXPECT_EQ(m.boardRows[1].Mvole->palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40));
    EXPECT_EQ(m.boardRows[0].Mvole->palette().color(QPalette::Window), QColor(0, 0, 0));

    // From tab 1, a double click on row 4's name opens the intraday tab with instrument 4; CurProd
    // is put back to 0 afterwards.
    m.Maintab->Tabs().Item(1).setSelected(true);
    QTest::mouseDClick(m.boardRows[4].TL[0], Qt::LeftButton);
    EXPECT_EQ(CurTab, 2);
    EXPECT_EQ(CurProd, 4);
    CurProd = 0;
}

// Screenshots of tabs 1 and 2 at 1280x800 are saved to the gallery; the 50 ms pause lets the
// selected tab lay out and paint before the grab.
TEST_F(MainWindow, Pictures) {
    configure();
    MainForm& m = Main();
    m.showNormal();
    m.resize(1280, 800);
    QDir gallery(QStringLiteral(BRELTO_GALLERY_DIR));
    ASSERT_TRUE(gallery.mkpath(QStringLiteral("mainwindow")));
    for (int tab : {1, 2}) {
        m.Maintab->Tabs().Item(tab).setSelected(true);
        platform::pauseMs(50);
        const QImage shot = m.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(1280, 800));
        ASSERT_TRUE(shot.save(gallery.filePath(QStringLiteral("mainwindow/main_tab%1.png").arg(tab))));
    }
}

// The K-line bar stands centred over the chart by the width it really has, at every window size
// down to the smallest: where one row of its controls does not fit the tab, they go on in another
// row, each control whole, inside the bar and reachable, and the chart starts below the bar.
TEST_F(MainWindow, KlineBarFitsItsTabAtEverySize) {
    // The bar is Frame4 inside the K-line panel. Centring is checked by comparing its margins:
    // with a panel of 800 and a bar of 700 at x=50, the right margin is 800-(50+700)=50 and the
    // difference is 0; a difference of 1 is accepted for odd remainders.
    configure();
    MainForm& m = Main();
    m.showNormal();
    m.Maintab->Tabs().Item(3).setSelected(true);
    ASSERT_EQ(CurTab, 3);
    const QSize sizes[] = {{1280, 800}, {1024, 768}, {800, 600}, {640, 480}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << 'x' << size.height());
        m.resize(size);
        platform::pauseMs(0);
        const QWidget* bar = m.Frame4;
        const QWidget* panel = bar->parentWidget();
        EXPECT_GE(bar->x(), 0);
        EXPECT_LE(bar->geometry().right(), panel->width() - 1);
        const int left = bar->x();
        const int right = panel->width() - (left + bar->width());
        EXPECT_LE(std::abs(left - right), 1) << left << ' ' << right;
        std::vector<QRect> controls;
        // Only visible direct children count. Each must lie inside the bar, be wide enough for its
        // text and overlap none checked before it, and eleven must be found.
        for (const QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isHidden())
                continue;
            EXPECT_TRUE(bar->rect().contains(w->geometry())) << w->objectName().toStdString();
            // A push button's glyph needs its width; a radio or check box its mark and caption too.
            if (const auto* b = qobject_cast<const QPushButton*>(w)) {
                EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
            } else if (const auto* o = qobject_cast<const QAbstractButton*>(w)) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << o->text().toStdString();
            } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
                EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(l->text())) << l->text().toStdString();
            }
            for (const QRect& other : controls)
                EXPECT_FALSE(other.intersects(w->geometry())) << w->objectName().toStdString();
            controls.push_back(w->geometry());
        }
        EXPECT_EQ(controls.size(), 11u);
        // The chart must start right below the bar and fill the panel's full width and the rest of
        // its height.
        const QWidget* chart = m.findChild<QWidget*>(QStringLiteral("Klines"));
        ASSERT_NE(chart, nullptr);
        EXPECT_EQ(chart->y(), bar->height());
        EXPECT_EQ(chart->width(), panel->width());
        EXPECT_EQ(chart->y() + chart->height(), panel->height());
    }
}

// The six stored indexes suit a larger market than the service's snapshot may hold; start-up must
// still choose instruments that exist.
TEST_F(MainWindow, StoredInstrumentsBeyondTheMarketAreShownAndSavedAsUsed) {
    // Choices made on the largest market the tables hold.
    const std::pair<const char*, int> stored[] = {{"Drawtype", 30}, {"MDT2", 29}, {"MDT3", 30},
                                                  {"MDT4", 28}, {"rchart1", 29}, {"rchart2", 30}};
    for (const auto& [key, value] : stored)
        SetIni(QString::fromLatin1(key), QString::number(value));
    configure();
    MainForm& m = Main();
    ASSERT_GT(ProdCount, 0);
    struct Selector {
        const char* key;
        QComboBox* box;
        const int16_t* prod;
    };
    // Each entry ties an ini key to its selector box and to the global instrument index that box
    // drives.
    const Selector selectors[] = {{"Drawtype", m.SetDrawtype, &CurProd}, {"MDT2", m.Combos[0], &Pane2Prod},
                                  {"MDT3", m.Combos[1], &Pane3Prod},    {"MDT4", m.Combos[2], &Pane4Prod},
                                  {"rchart1", m.Combos[4], &RightChart1Prod}, {"rchart2", m.Combos[5], &RightChart2Prod}};
    // Whatever index is in use must be below ProdCount and be what its selector shows.
    for (const Selector& s : selectors) {
        EXPECT_LT(*s.prod, ProdCount) << s.key;
        EXPECT_EQ(s.box->currentIndex(), *s.prod) << s.key << ": the selector shows what is in use";
    }
    EXPECT_TRUE(AllDataLoaded);
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u'\n').toStdString();
    // The pattern matches "m=P-", "m=P10-" and "m=P365-" at the end of a request or before "&",
    // that is, history requests with no instrument code.
    for (const QString& request : service->requestLog())
        EXPECT_FALSE(request.contains(QRegularExpression(QStringLiteral("m=P(10|365)?-(&|$)")))) << request.toStdString();

    // The indexes in use are taken before unloading, because the shut-down must save these indexes
    // and not the ones first stored.
    QList<int16_t> inUse;
    for (const Selector& s : selectors)
        inUse << *s.prod;
    m.unload();
    platform::pauseMs(0);
    for (qsizetype k = 0; k < inUse.size(); ++k)
        EXPECT_EQ(GetIni(QString::fromLatin1(selectors[k].key)), QString::number(inUse[k])) << selectors[k].key;
}

// With positions cleared, the info line names the instrument as having no position.
TEST_F(MainWindow, AnotherInstrumentIsNamedAtOnce) {
    configure();
    HoldUnits = {}; // no positions: the line names the instrument
    HoldPrice = {};
    MainForm& m = Main();
    ASSERT_GE(ProdCount, 3);
    ASSERT_TRUE(m.Web5info->text().contains(ProdName[CurProd])) << m.Web5info->text().toStdString() << " / " << CurProd;
    // Any index other than the current one will do: 2, or 1 when 2 is current.
    const int other = CurProd == 2 ? 1 : 2;
    m.SetDrawtype->setCurrentIndex(other);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice, so
    // the signal is emitted by hand to act as one.
    emit m.SetDrawtype->activated(other);
    EXPECT_EQ(CurProd, other);
    EXPECT_EQ(m.Web5info->text(), QStringLiteral("当前您的 ") + ProdName[other] + QStringLiteral(" 账号空仓 "));
    EXPECT_TRUE(TrayTipText.startsWith(QStringLiteral("*** ") + ProdName[other] + QStringLiteral(" ***")));
}

namespace {

// A left-button drag as the board's labels receive it: press, one move with the button held, release.
void drag(QWidget* label, int fromX, int toX) {
    // The events are sent straight to the label at a fixed height of 5. The move carries no
    // causing button but lists the left button as held, which is what a drag looks like.
    const QPointF start(fromX, 5);
    const QPointF end(toX, 5);
    QMouseEvent press(QEvent::MouseButtonPress, start, label->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(label, &press);
    QMouseEvent move(QEvent::MouseMove, end, label->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, label->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(label, &release);
}

// A double click as the desktop delivers it: press, release, double click, release.
void doubleClick(QWidget* w) {
    // Qt sends the double-click event after the first release, so the sequence gives the widget
    // both the single click and the double click, all at the widget's centre.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const std::pair<QEvent::Type, Qt::MouseButtons> sequence[] = {{QEvent::MouseButtonPress, Qt::LeftButton},
                                                                  {QEvent::MouseButtonRelease, Qt::NoButton},
                                                                  {QEvent::MouseButtonDblClick, Qt::LeftButton},
                                                                  {QEvent::MouseButtonRelease, Qt::NoButton}};
    for (const auto& [type, buttons] : sequence) {
        QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &event);
    }
}

// Where a board cell or head starts, in the board viewport's coordinates.
int leftInView(const MainForm& m, const QWidget* w) { return w->mapTo(m.MainView, QPoint(0, 0)).x(); }

} // namespace

// The tray menu's market list holds the instruments from its first entry, ticks the current one,
// and a choice there switches the instrument exactly as the selector does.
TEST_F(MainWindow, TrayMenuAndSelectorSwitchTheInstrumentAlike) {
    // Positions are cleared so the info line names the instrument after each switch.
    configure();
    HoldUnits = {};
    HoldPrice = {};
    MainForm& m = Main();
    ASSERT_GE(ProdCount, 4);
    MenuForm& menu = menuForm();
    // The menu's entries must match the selector's items one to one, in text and order, with only
    // the current instrument ticked.
    ASSERT_EQ(menu.a0.size(), m.SetDrawtype->count());
    for (int i = 0; i < menu.a0.size(); ++i) {
        EXPECT_EQ(menu.a0[i]->text(), m.SetDrawtype->itemText(i)) << i;
        EXPECT_EQ(menu.a0[i]->isChecked(), i == CurProd) << i;
    }
    // These four std::function objects outlive the loop below, whose cases hold references to
    // them.
    const std::function<void(int)> byMenu = [&menu](int i) { menu.a0[i]->trigger(); };
    const std::function<void(int)> bySelector = [&m](int i) {
        m.SetDrawtype->setCurrentIndex(i);
        emit m.SetDrawtype->activated(i);
    };
    // The board: a left press on a name of the short list, a double click on a row's price.
    const std::function<void(int)> byBoardName = [&m](int i) {
        QLabel* name = m.shortLines[static_cast<size_t>(i)].BLabels;
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, name->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(name, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, name->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(name, &release);
    };
    const std::function<void(int)> byBoardRow = [&m](int i) { doubleClick(m.boardRows[static_cast<size_t>(i)].TL[1]); };
    ASSERT_GE(m.shortLines.size(), 4u);
    ASSERT_GE(m.boardRows.size(), 4u);
    const struct {
        const char* how;
        const std::function<void(int)>& choose;
        int index;
    } cases[] = {{"menu", byMenu, 1},          {"selector", bySelector, 2}, {"board name", byBoardName, 3},
                 {"menu, last entry", byMenu, ProdCount - 1}, {"board row", byBoardRow, 1},
                 {"menu, first entry", byMenu, 0}};
    // After each choice the instrument, the selector, the info line, the tray tip and the one
    // ticked entry must all agree.
    for (const auto& c : cases) {
        c.choose(c.index);
        EXPECT_EQ(CurProd, c.index) << c.how;
        EXPECT_EQ(m.SetDrawtype->currentIndex(), c.index) << c.how;
        EXPECT_EQ(m.Web5info->text(), QStringLiteral("当前您的 ") + ProdName[c.index] + QStringLiteral(" 账号空仓 "))
            << c.how;
        EXPECT_TRUE(TrayTipText.startsWith(QStringLiteral("*** ") + ProdName[c.index] + QStringLiteral(" ***")))
            << c.how;
        for (int i = 0; i < menu.a0.size(); ++i)
            EXPECT_EQ(menu.a0[i]->isChecked(), i == c.index) << c.how << ": entry " << i;
    }
}

TEST_F(MainWindow, AlertsRingInThePopUpAndStaleQuotesAreShownThere) {
    // The fake sound records each play. The alert on instrument 0 is met by any price of at least
    // 0.01, so the first quotes fire it.
    FakeSound sound;
    AlertMute = false;
    configure();
    IsVip = true;
    TxCount = 1;
    TxProd = {0, 0};
    TxCompare = {0, 0};
    TxPrice = {0.0f, 0.01f}; // met by any price
    MainForm& m = Main();
    // The pop-up comes in sight, and sounds, with the main window, which its start-up shows next.
    EXPECT_TRUE(sound.played.isEmpty()) << "sounded before it was in sight";
    m.show();
    platform::pauseMs(0);
    ASSERT_GT(ProdPrice[0][0], 0.0f);
    ASSERT_TRUE(platform::isLoaded<CustRingForm>());
    EXPECT_TRUE(custRing().isVisible());
    ASSERT_EQ(custRing().texts().size(), 1);
    const QString alert = custRing().texts().front().text;
    EXPECT_TRUE(alert.startsWith(QStringLiteral("您设置的 %1 已经大于等于 0.01 元了，现价：").arg(ProdName[0])))
        << alert.toStdString();
    EXPECT_EQ(custRing().parentWidget(), &m);
    EXPECT_EQ(sound.played.size(), 1);
    // A fired alert is removed, so TxCount reads 0 after it was stored and read back.
    EXPECT_EQ(TxCount, 0) << "fired, stored and read back without it";

    // Ten minutes on, the service still quotes the time it had: the quotes are stale.
    pcNow = pcNow.addSecs(600);
    m.scheduler().Timer2_Timer();
    // Timer2 runs once; then, with the countdown cleared, six Timer1 ticks run the refresh that
    // finds the stale quotes.
    RefreshCountdown = 0;
    for (int k = 0; k < 6; ++k)
        m.scheduler().Timer1_Timer();
    // The stale warning must go into the open pop-up, not into a message box.
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u'\n').toStdString();
    // The warning stands above the unread alert, which stays.
    ASSERT_EQ(custRing().texts().size(), 2);
    const QString warning = custRing().texts().front().text;
    EXPECT_TRUE(warning.startsWith(QStringLiteral("报价时间["))) << warning.toStdString();
    EXPECT_TRUE(warning.endsWith(QStringLiteral("]相差过大，请检查网络是否中断，或尝试重新启动程序。")));
    EXPECT_EQ(custRing().texts().back().text, alert);
    EXPECT_EQ(sound.played.size(), 1); // the open pop-up takes the new text without a new sound
    // The pop-up is unloaded and the alert globals put back, so no alert remains for later tests.
    custRing().unload();
    TxCount = 0;
    IsVip = false;
}

// What the board shows of its cells: each is in view whole, beside the scroll bar, or not at all,
// with its head; a scroll bar shown runs the viewport's full height, so no cell peeks out below it.
void expectBoardCellsWholeOrHidden(const MainForm& m, const std::string& where) {
    const bool bar = m.VScroll->isVisibleTo(m.MainView);
    const int room = bar ? m.VScroll->x() : m.MainView->width();
    if (bar) {
        EXPECT_EQ(m.VScroll->geometry().bottom(), m.MainView->height() - 1) << where;
    }
    for (size_t i = 0; i < m.boardRows.size(); ++i) {
        for (int c = 0; c < 12; ++c) {
            const QLabel* cell = m.boardRows[i].TL[c];
            // A cell is shown exactly when its column's head is shown, over the 12 columns.
            EXPECT_EQ(cell->isVisibleTo(m.MainView), m.Mcaps[c]->isVisibleTo(m.MainView)) << where << " column " << c;
            if (!cell->isVisibleTo(m.MainView))
                continue;
            const int left = leftInView(m, cell);
            EXPECT_GE(left, 0) << where << " row " << i << " column " << c;
            EXPECT_LE(left + cell->fontMetrics().horizontalAdvance(cell->text()), room)
                << where << " row " << i << " column " << c << ": " << cell->text().toStdString() << " is cut";
        }
    }
}

// Each size is checked for text room, column order and alignment under the heads; the last size,
// 640x480, is the one left for the drag below.
TEST_F(MainWindow, BoardColumnsHoldTheirTextsAndStayUnderTheirHeads) {
    configure();
    MainForm& m = Main();
    m.showNormal();
    for (const QSize size : {QSize(1280, 768), QSize(1024, 768), QSize(800, 600), QSize(640, 480)}) {
        const int windowWidth = size.width();
        m.resize(size);
        platform::pauseMs(0);
        ASSERT_GE(m.boardRows.size(), 10u);
        expectBoardCellsWholeOrHidden(m, std::to_string(windowWidth) + " px");
        for (size_t i = 0; i < m.boardRows.size(); ++i) {
            const auto& row = m.boardRows[i];
            EXPECT_LE(row.TL[0]->sizeHint().width(), row.TL[0]->width())
                << windowWidth << ": the name of row " << i << " (" << row.TL[0]->text().toStdString() << ") is cut";
            for (int c = 0; c < 12; ++c) {
                // The text ends a gap before the next column begins.
                EXPECT_LE(row.TL[c]->fontMetrics().horizontalAdvance(row.TL[c]->text()) + kBoardColumnGap,
                          row.TL[c]->width())
                    << "row " << i << " column " << c << ": " << row.TL[c]->text().toStdString();
                if (c < 11) {
                    EXPECT_LT(row.TL[c]->geometry().right(), row.TL[c + 1]->x()) << "row " << i << " column " << c;
                }
                EXPECT_EQ(leftInView(m, row.TL[c]), leftInView(m, m.Mcaps[c])) << "column " << c << " under its head";
            }
        }
    }
    // In the narrowest window the last columns lie beyond the viewport; dragging the price list
    // to the left brings them into view with their heads.
    QLabel* sell = m.boardRows[0].TL[11];
    // Hidden is how far the last column reaches past the viewport; with its left at 600, a width
    // of 70 and a viewport of 620, it is 50, and the drag goes from x=40 to -10.
    const int hidden = leftInView(m, sell) + sell->width() - m.MainView->width();
    ASSERT_GT(hidden, 0) << "nothing hidden to bring into view";
    const int before = m.OleMove->x();
    drag(m.shortLines[0].Money, 40, 40 - hidden);
    // The board slides by exactly the dragged distance, which brings the last column just into
    // view.
    EXPECT_EQ(m.OleMove->x(), before - hidden);
    EXPECT_LE(leftInView(m, sell) + sell->width(), m.MainView->width()) << "卖出 came into view";
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(leftInView(m, m.boardRows[3].TL[c]), leftInView(m, m.Mcaps[c])) << "column " << c << " after the drag";
    expectBoardCellsWholeOrHidden(m, "after the drag");
    EXPECT_FALSE(m.boardRows[0].TL[0]->isVisibleTo(m.MainView)) << "the name column, dragged out of view, is still shown";
}

// A service whose instrument names are 100,000 characters long: every name is shown within its
// place, the board's figures stay in view beside it, and the captions, the tray tip, the selector
// and the mini window keep their sizes.
TEST_F(MainWindow, LongNamesFromTheServiceKeepEveryFigureInView) {
    // Every instrument name the service sends is 100000 characters long.
    service->setNameLength(100000);
    configure();
    // These ini values set up the tray quote tip and the mini window before the window is built.
    SetIniMany({{QStringLiteral("setup"), QStringLiteral("1")}, {QStringLiteral("ma"), ClientId},
                {QStringLiteral("tp"), QStringLiteral("1")}, {QStringLiteral("mini"), QStringLiteral("1")}});
    MainForm& m = Main();
    m.showNormal();
    m.resize(1280, 800);
    QString none;
    // LoadData with an empty string acts as the next refresh, the one that writes the tray tip.
    m.LoadData(none); // the next refresh, which writes the tray tip
    platform::pauseMs(0);
    ASSERT_GE(m.boardRows.size(), 10u);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (size_t i = 0; i < m.boardRows.size(); ++i) {
        const auto& row = m.boardRows[i];
        SCOPED_TRACE("row " + std::to_string(i));
        // Names are cut to kLongestInstrumentName characters and still fit their cell with the
        // column gap.
        EXPECT_LE(row.TL[ColName]->text().size(), kLongestInstrumentName);
        EXPECT_LE(row.TL[ColName]->fontMetrics().horizontalAdvance(row.TL[ColName]->text()) + kBoardColumnGap,
                  row.TL[ColName]->width());
        // The figures of the row are in view without sliding the board.
        for (const int c : {ColPrice, ColChange, ColHigh, ColLow})
            EXPECT_LE(leftInView(m, row.TL[c]) + row.TL[c]->width(), m.MainView->width()) << "column " << c;
    }
    // The short list of "重点关注市场": each name ends before its price.
    ASSERT_FALSE(m.shortLines.empty());
    // In the short list each name fits its label and ends before its price begins.
    for (const auto& line : m.shortLines) {
        EXPECT_LE(line.BLabels->fontMetrics().horizontalAdvance(line.BLabels->text()), line.BLabels->width())
            << line.BLabels->text().toStdString();
        EXPECT_LE(line.BLabels->geometry().right(), line.Money->x());
    }
    // The current instrument's name is already cut with an ellipsis, and that cut name leads the
    // tray tip and the price caption.
    const QString name = ProdName[CurProd];
    EXPECT_TRUE(name.endsWith(u'…'));
    EXPECT_TRUE(tray.shownTip.startsWith(QStringLiteral("*** ") + name + QStringLiteral(" ***"))) << tray.shownTip.left(80).toStdString();
    EXPECT_TRUE(m.quotes().texts().PriceCaption.startsWith(u' ' + name + u' '));
    for (int k = 0; k < m.SetDrawtype->count(); ++k)
        EXPECT_LE(m.SetDrawtype->itemText(k).size(), kLongestInstrumentName);
    // The selector's items are cut too, and its size hint stays within a quarter of the screen's
    // available width.
    EXPECT_LE(m.SetDrawtype->sizeHint().width(), area.width() / 4);
    MiniForm& mini = Mini();
    ASSERT_TRUE(mini.isVisible());
    EXPECT_LE(mini.width(), area.width());
}

// All twelve cells get the same text, and the price cell's colour switches three times through
// repeated setBoardRow calls on row 0.
TEST_F(MainWindow, ColouredAndPlainCellsOfARowShareOneFont) {
    configure();
    MainForm& m = Main();
    ASSERT_FALSE(m.boardRows.empty());
    BoardRowTexts texts;
    for (int c = 0; c < 12; ++c)
        texts.cells[c].text = QStringLiteral("12.345");
    // Rises and falls in turn: a cell changes its colour again and again.
    for (const uint32_t colour : {kRiseColour, kFallColour, kRiseColour}) {
        texts.cells[ColPrice].colour = colour;
        m.setBoardRow(0, texts);
    }
    const auto& row = m.boardRows[0].TL;
    // The last colour set is the rise colour, which shows as pure red.
    EXPECT_EQ(row[ColPrice]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    const QFont design = m.MainView->font();
    EXPECT_EQ(design.family(), QStringLiteral("宋体"));
    EXPECT_EQ(design.pixelSize(), 12);
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(row[c]->font().family(), design.family()) << "column " << c;
        EXPECT_EQ(row[c]->font().pixelSize(), design.pixelSize()) << "column " << c;
        // Besides the requested family and pixel size, the family actually resolved must match, so
        // no cell falls back to another font.
        EXPECT_EQ(QFontInfo(row[c]->font()).family(), QFontInfo(design).family()) << "column " << c;
    }
}

// Row 4's cell in column 11 ignores the double click, leaving the tab and instrument as they were,
// yet its click still greys the row.
TEST_F(MainWindow, DoubleClicksOpenTheChartExceptOnTheSellingPrice) {
    configure();
    MainForm& m = Main();
    m.resize(1280, 800);
    ASSERT_GE(m.boardRows.size(), 5u);
    const int16_t tabBefore = CurTab;
    const int16_t before = CurProd;
    doubleClick(m.boardRows[4].TL[11]);
    EXPECT_EQ(CurTab, tabBefore) << "卖出 has no double-click";
    EXPECT_EQ(CurProd, before);
    EXPECT_EQ(m.boardRows[4].Mvole->palette().color(QPalette::Window), QColor(0x40, 0x40, 0x40))
        << "its click still highlights the row";

    // The double click on column 10 opens the intraday tab with instrument 4; CurProd is put back
    // to 0 afterwards.
    doubleClick(m.boardRows[4].TL[10]);
    EXPECT_EQ(CurTab, 2);
    EXPECT_EQ(CurProd, 4);
    CurProd = 0;
}

// The contrast ratio of two colours as legibility guides define it (1 to 21).
static double contrast(const QColor& a, const QColor& b) {
    // Each channel is linearised and the three are weighted into a relative luminance; the ratio
    // is taken on the luminances plus 0.05. White on black gives (1+0.05)/(0+0.05) = 21, and equal
    // colours give 1.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(MainWindow, BoardColourPaintsEveryListedControl) {
    // Schemes 8, 3 and 5 must paint the given colours, and scheme 0 must paint nothing; each case
    // builds and unloads a fresh window.
    struct Case {
        const char* colorid;
        QColor expected; // of every painted control; invalid: none painted
    };
    for (const Case c :
         {Case{"8", QColor(64, 0, 64)}, Case{"3", QColor(128, 64, 64)}, Case{"5", QColor(0, 64, 0)}, Case{"0", QColor()}}) {
        SetIni(QStringLiteral("colorid"), QString::fromLatin1(c.colorid));
        configure();
        MainForm& m = Main();
        // The painted list must hold each named member, every row's frame and the K-line chart,
        // and have exactly 30 entries more than there are rows.
        const std::vector<QWidget*> painted = m.CListBackControls();
        ASSERT_FALSE(m.boardRows.empty());
        const std::vector<QWidget*> expectedMembers = {m.MainView, m.Frames0,   m.YYDO,      m.Frame10,   m.Loged,
                                                       m.Check12,  m.Combos[0], m.Combos[3], m.Combos[5], m.SetDrawtype,
                                                       m.VIPChart2, m.VIPChart3, m.VIPChart4, m.Frame1,  m.Frame4,
                                                       m.OleMove,  m.OlemoveOle, m.Cole[8], m.Nextupti};
        for (QWidget* w : expectedMembers)
            EXPECT_NE(std::find(painted.begin(), painted.end(), w), painted.end()) << w->metaObject()->className();
        for (const auto& row : m.boardRows)
            EXPECT_NE(std::find(painted.begin(), painted.end(), row.Mvole), painted.end()) << "every row frame";
        // The K-line panel: six period buttons, the RMB box and the chart.
        const auto* klines = m.findChild<Kline*>(QStringLiteral("Klines"));
        ASSERT_NE(klines, nullptr);
        EXPECT_NE(std::find(painted.begin(), painted.end(), klines), painted.end());
        EXPECT_EQ(painted.size(), m.boardRows.size() + 30);
        if (c.expected.isValid()) {
            // The scheme number is read from its text, e.g. "8" gives 8, and the chart's back
            // colour must be what GetBack gives for it.
            EXPECT_EQ(klines->BackColor(), GetBack(static_cast<int16_t>(QByteArray(c.colorid).toInt())));
        }
        if (c.expected.isValid()) {
            for (QWidget* w : painted) {
                // What the widget fills its background with: a check box fills with its button role.
                const QPalette::ColorRole role =
                    qobject_cast<QComboBox*>(w) != nullptr ? QPalette::Button : w->backgroundRole();
                EXPECT_EQ(w->palette().color(role), c.expected) << c.colorid << ' ' << w->metaObject()->className();
                // The bar, the status line and every button must keep a contrast ratio of at least
                // 3 between caption and background.
                if (w == m.Frame4 || w == m.Nextupti || qobject_cast<QAbstractButton*>(w) != nullptr) {
                    EXPECT_GE(contrast(w->palette().color(QPalette::WindowText), c.expected), 3.0)
                        << c.colorid << ' ' << w->objectName().toStdString() << ": its caption stays readable";
                }
            }
        } else {
            // For scheme 0 the selector keeps a colour that is not black.
            EXPECT_NE(m.SetDrawtype->palette().color(QPalette::Button), QColor(0, 0, 0)) << "scheme 0 keeps the design colours";
        }
        m.unload();
        platform::pauseMs(0);
        resetMainGlobals();
    }
}

TEST_F(MainWindow, LogInAndLogOutEntriesFollowTheSession) {
    // Logged out, toolbar button 1 is usable, m21 is enabled and m22 is not; logged in, the two
    // swap.
    configure(false);
    MainForm& m = Main();
    EXPECT_NE(m.MainBar->btnState(1), toolbar::StateDisabled) << "not logged in: the button logs in";
    EXPECT_TRUE(m.m21->isEnabled());
    EXPECT_FALSE(m.m22->isEnabled());
    m.unload();
    platform::pauseMs(0);
    resetMainGlobals();

    configure(true);
    MainForm& again = Main();
    EXPECT_NE(again.MainBar->btnState(1), toolbar::StateDisabled);
    EXPECT_TRUE(again.m22->isEnabled());
    EXPECT_FALSE(again.m21->isEnabled());
    // LogoutUser marks the window as closing at once; the unloading and the login window come
    // later from the event loop, hence the wait.
    again.LogoutUser();
    // The session ends at once; the log-out's own steps follow from the event loop.
    EXPECT_TRUE(again.isClosing());
    EXPECT_TRUE(waitUntil([] { return !platform::isLoaded<MainForm>(); }));
    EXPECT_FALSE(LoggedIn);
    EXPECT_TRUE(platform::isLoaded<LoginForm>());
}

TEST_F(MainWindow, TrayTipFollowsTheQuotesWhenAskedFor) {
    // TrayQuote is cleared each round, so only the tp value stored in the ini decides the tip.
    for (const bool tp : {false, true}) {
        TrayQuote = false; // as every flag is when the program starts
        configure();
        SetIniMany({{QStringLiteral("setup"), QStringLiteral("1")}, {QStringLiteral("ma"), ClientId},
                    {QStringLiteral("tp"), tp ? "1" : "0"}});
        MainForm& m = Main();
        // The tray icon is added with the window title as its tip; only with tp set does the next
        // refresh replace it with the quote line, which equals TrayTipText.
        ASSERT_TRUE(tray.isShown());
        EXPECT_EQ(tray.shownTip, m.windowTitle()) << "added with the caption";
        QString none;
        m.LoadData(none); // the next refresh
        const QString quote = QStringLiteral("*** ") + ProdName[CurProd] + QStringLiteral(" ***");
        if (tp) {
            EXPECT_TRUE(tray.shownTip.startsWith(quote)) << tray.shownTip.toStdString();
            EXPECT_EQ(tray.shownTip, TrayTipText);
        } else {
            EXPECT_EQ(tray.shownTip, m.windowTitle());
        }
        m.unload();
        platform::pauseMs(0);
        resetMainGlobals();
    }
}

// The window's, tray's and login window's icons must render the same 16x16 image as the program
// icon.
TEST_F(MainWindow, ProgramIconOnTheWindowAndTheTray) {
    configure();
    MainForm& m = Main();
    const QImage icon = platform::programIcon().pixmap(16, 16).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(m.windowIcon().pixmap(16, 16).toImage(), icon);
    EXPECT_EQ(tray.shownIcon.pixmap(16, 16).toImage(), icon);
    EXPECT_EQ(loginForm().windowIcon().pixmap(16, 16).toImage(), icon);
}

TEST_F(MainWindow, LeftPressOnTheTrayBringsAMinimisedWindowBackAsItWas) {
    configure();
    MainForm& m = Main();
    // A right-button release on the tray before the loop, while the window is shown, must not
    // disturb the cases that follow.
    platform::sendTrayMouse(platform::kTrayRightButtonUp);
    struct Case {
        Qt::WindowState before;
        bool maximised;
    };
    for (const Case c : {Case{Qt::WindowMaximized, true}, Case{Qt::WindowNoState, false}}) {
        // The window is shown in the case's state and then minimised, which hides it; only the
        // left button brings it back in the state it had.
        m.setWindowState(c.before);
        m.show();
        platform::pauseMs(0);
        m.showMinimized();
        platform::pauseMs(0);
        EXPECT_FALSE(m.isVisible()) << "minimising hides the window";
        platform::sendTrayMouse(platform::kTrayRightButtonUp);
        EXPECT_FALSE(m.isVisible()) << "only the left button brings it back";
        platform::sendTrayMouse(platform::kTrayLeftButtonDown);
        EXPECT_TRUE(m.isVisible());
        EXPECT_FALSE(m.isMinimized());
        EXPECT_EQ(m.isMaximized(), c.maximised);
        platform::pauseMs(0); // the desktop's answer to the restore, before the next case
    }
    m.unload();
    platform::pauseMs(0);
    // After the shut-down, a left press on the tray must not build a new main window.
    platform::sendTrayMouse(platform::kTrayLeftButtonDown);
    EXPECT_FALSE(platform::isLoaded<MainForm>()) << "after the shut-down the icon brings nothing back";
}

// A selector's box narrower than the name shows the name ending in "…", drawn as a box holding that
// shorter text would draw it, never the name cut through a character at the edge; a name that fits
// shows whole; the list and currentText() keep the whole name.
TEST(InstrumentSelectorBox, LongNamesEndInAnEllipsis) {
    // The first case is 40 copies of one character, the second already ends with its own ellipsis,
    // and the third is short enough to fit.
    struct Case {
        QString name;
        bool elided;
    } cases[] = {
        {QString(40, QChar(0x9EC4)), true}, // 40 characters
        {QStringLiteral("人民币账户黄金人民币账户白银…"), true},
        {QStringLiteral("美元账户黄金"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ElidingComboBox box;
        box.resize(150, 22);
        box.addItem(c.name);
        QComboBox plain;
        plain.resize(150, 22);
        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.rect = box.rect();
        // The expected text is elided to two pixels less than the style's edit field of the 150x22
        // box.
        const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, &box);
        const QString shown = box.fontMetrics().elidedText(c.name, Qt::ElideRight, field.width() - 2);
        EXPECT_EQ(shown != c.name, c.elided);
        if (c.elided) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
        plain.addItem(shown);
        // The eliding box must paint pixel for pixel as a plain box holding the already elided
        // text, while currentText() keeps the whole name.
        EXPECT_EQ(box.grab().toImage(), plain.grab().toImage());
        EXPECT_EQ(box.currentText(), c.name);
        // Only the first case has 40 characters, so only its picture is saved to the gallery.
        if (c.name.size() == 40) {
            const QString dir = QStringLiteral(BRELTO_GALLERY_DIR "/mainform");
            ASSERT_TRUE(QDir().mkpath(dir));
            EXPECT_TRUE(box.grab().toImage().save(dir + QStringLiteral("/selector_long_name.png")));
        }
        // A plain box given the whole name must paint differently, which shows that eliding
        // changed what is drawn.
        if (c.elided) {
            QComboBox cut;
            cut.resize(150, 22);
            cut.addItem(c.name);
            EXPECT_NE(box.grab().toImage(), cut.grab().toImage()) << "the plain box cuts the name";
        }
    }
}
