/*
 * Checks the MainSet settings dialog and the pure helpers in mainset that it relies on. Table
 * tests feed the helpers (afterBuyBox, afterSellBox, miniCorner, itemFor, keptValue) inputs and
 * compare their results. The SettingsDialog fixture resets the global option flags and fills three
 * product names. It installs a mainset::Host whose callbacks only append their name, plus any
 * globals they depend on, to calls, so each test can assert which host actions the dialog ran and
 * in what order. Tests open the dialog through mainSet(), drive its boxes by mouse, key or code,
 * close it with unload, then read the globals and the set.ini keys through GetIni.
 */
#include "companions/mainset.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/windowutil.h"
#include "platform/forms.h"
#include "platform/screen.h"
#include "state/quotetables.h"
#include "state/session.h"
#include "state/storedlists.h"
#include "state/usersettings.h"
#include "tests/support/programfolder.h"
#include "widgets/buttons/skinbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The dialog reads and writes these globals, and they outlive each dialog instance. They are
// therefore reset at setup, at teardown and between table cases.
void resetFlags() {
    ShowMini = TrayQuote = NoEdgeHide = SimpleChart = AlertMute = AutoStart = StartMinimized = MinNoHide = false;
    MiniTopmost = ShowDayChange = BoldChart = ShowBuyPrice = ShowSellPrice = SwapBuySell = ExtBigFont = false;
    ShowHolding = AutoPopInfo = BossKeyOn = false;
    ThreeDayChart = QuoteBackColor = TransLevel = ColorTheme = 0;
    IsVip = false;
    ExtShow.clear();
    ExtCount = 0;
}

// The settings dialog with a host that records what it is asked to do.
class SettingsDialog : public ProgramFolderTest {
protected:
    void SetUp() override {
        ProgramFolderTest::SetUp();
        // An empty quit handler, so that no quit request from a form can end the test process.
        platform::setQuitHandler([] {});
        resetFlags();
        // Makes the dialog behave as if the main window is running. The closing test clears it to
        // model a dialog closed during shut-down.
        MainStarted = true;
        clearQuoteTables();
        ProdName[0] = QStringLiteral("国际黄金");
        ProdName[1] = QStringLiteral("白银");
        ProdName[2] = QStringLiteral("铂金");
        ProdCount = 3;
        ProdLast = 2;
        // Only the third product is ticked. The opening test expects List1 to copy these ticks and
        // LoadMiniExt to report a count of 1.
        ExtShow = {false, false, true};
        mainset::Host h;
        auto log = [this](const QString& what) { calls << what; };
        h.DoCaption = [log] { log(QStringLiteral("DoCaption")); };
        h.NowRefrsh = [log] { log(QStringLiteral("NowRefrsh")); };
        // Logs ShowMini as it is when called, so a test can tell a request to open the mini (1)
        // from one to close it (0).
        h.OpenMini = [log] { log(QStringLiteral("OpenMini:%1").arg(ShowMini)); };
        h.RefreshMzSy = [log] { log(QStringLiteral("RefreshMzSy")); };
        h.CListBack = [log](int i) { log(QStringLiteral("CListBack:%1").arg(i)); };
        h.GetList = [] { return QStringLiteral("国际黄金 现价:380"); };
        h.markRestoreDefaults = [log] { log(QStringLiteral("markRestoreDefaults")); };
        h.Loadskin = [log](int i) { log(QStringLiteral("Loadskin:%1").arg(i)); };
        // Logs AlphaValue and MiniTopmost as they are when called, so tests see which opacity and
        // topmost state were applied.
        h.applyMiniAlpha = [log] { log(QStringLiteral("applyMiniAlpha:%1:%2").arg(AlphaValue).arg(MiniTopmost)); };
        h.LoadMiniExt = [log] { log(QStringLiteral("LoadMiniExt:%1").arg(ExtCount)); };
        h.hideMini = [log] { log(QStringLiteral("hideMini")); };
        // These sizes, with screenTwips and taskbarTwips below, match the first miniCorner row, so
        // switching the mini on moves it to 15900,10650.
        h.miniSizeTwips = [] { return QSize(3000, 900); };
        h.moveMini = [log](QPoint p) { log(QStringLiteral("moveMini:%1,%2").arg(p.x()).arg(p.y())); };
        h.resetMiniChange = [log] { log(QStringLiteral("resetMiniChange")); };
        h.TraySetTip = [log](const QString& t) { log(QStringLiteral("TraySetTip:") + t); };
        h.SetHotkey = [log](const QString& a) { log(QStringLiteral("SetHotkey:") + a); };
        // Returns autorunWorks, so a test can model the desktop refusing the autorun entry.
        h.SetAutoRun = [this, log](bool on) {
            log(QStringLiteral("SetAutoRun:%1").arg(on));
            return autorunWorks;
        };
        h.screenTwips = [] { return QSize(19200, 12000); };
        h.taskbarTwips = [] { return 450; };
        mainset::setHost(h);
    }
    void TearDown() override {
        platform::unloadAll();
        platform::setQuitHandler(nullptr);
        mainset::setHost({});
        resetFlags();
        MainStarted = false;
        clearQuoteTables();
        ProgramFolderTest::TearDown();
    }

    // Collects the label text of every loaded Msgform, i.e. the message boxes the dialog has
    // raised.
    static QStringList notices() {
        QStringList texts;
        for (platform::Form* f : platform::loadedForms())
            if (auto* box = qobject_cast<Msgform*>(f))
                texts << box->Label1->text();
        return texts;
    }

    QStringList calls;
    bool autorunWorks = true;
};

// Unticking one price when the other is off ticks the other. For example, ticked false with now
// {true,false} gives afterBuy {false,true}. Ticking one while both are off shows only that one,
// and ticking while both are on keeps both.
TEST(SettingsLogic, BuyAndSellPriceNeverBothOff) {
    struct Case {
        bool ticked;
        mainset::PricesShown now, afterBuy, afterSell;
    };
    const Case cases[] = {
        {false, {true, false}, {false, true}, {true, false}},
        {false, {false, true}, {false, true}, {true, false}},
        {false, {true, true}, {false, true}, {true, false}},
        {true, {false, false}, {true, false}, {false, true}},
        {true, {true, true}, {true, true}, {true, true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mainset::afterBuyBox(c.ticked, c.now), c.afterBuy) << c.ticked << c.now.buy << c.now.sell;
        EXPECT_EQ(mainset::afterSellBox(c.ticked, c.now), c.afterSell) << c.ticked << c.now.buy << c.now.sell;
    }
}

// The x value is screen width minus mini width minus 20 pixels (20 times twipsX); y is screen
// height minus taskbar minus mini height. For the first row: 19200 − 3000 − 300 = 15900 and 12000
// − 450 − 900 = 10650.
TEST(SettingsLogic, MiniGoesTwentyPixelsFromTheRightAboveTheTaskbar) {
    struct Case {
        QSize screen;
        int taskbar;
        QSize mini;
        int twipsX;
        QPoint corner;
    };
    const Case cases[] = {
        {{19200, 12000}, 450, {3000, 900}, 15, {15900, 10650}},
        {{15360, 11520}, 0, {2400, 600}, 15, {12660, 10920}},
        {{28800, 16200}, 600, {3000, 900}, 10, {25600, 14700}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainset::miniCorner(c.screen, c.taskbar, c.mini, c.twipsX), c.corner);
}

TEST_F(SettingsDialog, OpeningTicksTheFlagsAndRunsOnlyTheClickActions) {
    // Flags set before the dialog opens decide which boxes it ticks as it loads. Filling the boxes
    // and combos triggers the host calls expected below.
    ShowBuyPrice = SwapBuySell = BoldChart = ShowMini = TrayQuote = SimpleChart = AutoPopInfo = true;
    ColorTheme = 2;
    TransLevel = 3;
    QuoteBackColor = 5;
    ThreeDayChart = 1;
    MainSet& f = mainSet();
    for (QCheckBox* b : {f.Check10, f.Check18, f.Check2, f.Check8, f.Check11, f.Check6, f.Check7, f.Check14})
        EXPECT_TRUE(b->isChecked()) << b->text().toStdString();
    for (QCheckBox* b : {f.Check12, f.Check3, f.Check5, f.Check17, f.Check19})
        EXPECT_FALSE(b->isChecked()) << b->text().toStdString();
    // Buying price and the name swap recaption; the combos apply skin, opacity and colours again.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("DoCaption"), QStringLiteral("DoCaption"),
                                  QStringLiteral("Loadskin:2"), QStringLiteral("DoCaption"),
                                  QStringLiteral("applyMiniAlpha:179:0"), QStringLiteral("CListBack:5"),
                                  QStringLiteral("applyMiniAlpha:179:0"), QStringLiteral("LoadMiniExt:1")}));
    // One item per product, with its tick taken from ExtShow.
    ASSERT_EQ(f.List1->count(), 3);
    EXPECT_EQ(f.List1->item(1)->text(), QStringLiteral("白银"));
    EXPECT_EQ(f.List1->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(f.List1->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.CommandButton1->caption(), QStringLiteral("关闭"));
}

// A stored value the list has no item for selects nothing and is kept; the list's own values select
// their item and a choice replaces the stored value.
TEST(SettingsLogic, AStoredValueWithoutAnItemIsKept) {
    struct Case {
        int stored;
        int itemCount;
        int item;           // selected as the dialog opens
        int chosen;         // the user's choice, -1 for none
        int16_t afterClose; // the value the dialog leaves
    };
    const Case cases[] = {
        {0, 6, 0, -1, 0},
        {5, 6, 5, -1, 5},
        {2, 6, 2, 4, 4},
        {6, 6, -1, -1, 6},  // the narrow grey frame, reached only through set.ini
        {7, 6, -1, -1, 7},
        {7, 6, -1, 1, 1},   // replaced once the user picks a theme
        {9, 9, -1, -1, 9},  // a transparency level past the list
        {-3, 6, -1, -1, -3},
        {0, 0, -1, -1, 0},  // an empty list
    };
    for (const Case& c : cases) {
        const int item = mainset::itemFor(c.stored, c.itemCount);
        EXPECT_EQ(item, c.item) << c.stored;
        // −1 in chosen means no user choice, so the index the dialog opened with is used.
        const int index = c.chosen >= 0 ? c.chosen : item;
        EXPECT_EQ(mainset::keptValue(index, static_cast<int16_t>(c.stored)), c.afterClose) << c.stored;
    }
}

// The dialog itself: opened on a theme and a transparency it has no item for, it shows neither as
// another value, applies neither, and closing it stores neither in their place.
TEST_F(SettingsDialog, StoredThemeAndTransparencyWithoutAnItemAreKept) {
    // Neither value has an item in its combo, so each combo opens with no selection.
    ColorTheme = 7;
    TransLevel = 9;
    MainSet& f = mainSet();
    EXPECT_EQ(f.Combo1->currentIndex(), -1);
    EXPECT_EQ(f.Combo2->currentIndex(), -1);
    EXPECT_TRUE(f.Combo1->currentText().isEmpty()) << f.Combo1->currentText().toStdString();
    EXPECT_TRUE(f.Combo2->currentText().isEmpty()) << f.Combo2->currentText().toStdString();
    // Neither the skin nor the opacity is applied from a list that shows nothing; only the step
    // that always runs applies the opacity.
    EXPECT_TRUE(calls.filter(QStringLiteral("Loadskin")).isEmpty()) << calls.join(u' ').toStdString();
    EXPECT_EQ(calls.filter(QStringLiteral("applyMiniAlpha")).size(), 1) << calls.join(u' ').toStdString();
    // unload reports whether the dialog closed. Because neither combo had a selection, the stored
    // values survive the close.
    ASSERT_TRUE(f.unload());
    EXPECT_EQ(ColorTheme, 7);
    EXPECT_EQ(TransLevel, 9);
}

TEST_F(SettingsDialog, UserTogglesActByMouseAndKeyboard) {
    struct Case {
        // A pointer to member, so one table can name a checkbox on whichever dialog instance
        // mainSet() returns.
        QCheckBox* MainSet::*box;
        bool* flag;
        QString call; // the host call the toggle makes
    };
    const Case cases[] = {
        {&MainSet::Check2, &BoldChart, QStringLiteral("NowRefrsh")},
        {&MainSet::Check6, &SimpleChart, QStringLiteral("NowRefrsh")},
        {&MainSet::Check15, &ShowHolding, QStringLiteral("DoCaption")},
        {&MainSet::Check16, &NoEdgeHide, QString()},
        {&MainSet::Check13, &MiniTopmost, QStringLiteral("applyMiniAlpha:255:1")},
        {&MainSet::Check11, &TrayQuote, QStringLiteral("TraySetTip:国际黄金 现价:380")},
        {&MainSet::Check9, &ShowDayChange, QStringLiteral("DoCaption")},
        {&MainSet::Check7, &AutoPopInfo, QString()},
        {&MainSet::Check18, &SwapBuySell, QStringLiteral("DoCaption")},
        {&MainSet::Check19, &ExtBigFont, QStringLiteral("DoCaption")},
    };
    // Each toggle is done once by mouse and once by Space, on a dialog reopened per case, so no
    // earlier click carries over.
    for (const bool keyboard : {false, true}) {
        for (const Case& c : cases) {
            MainSet& f = mainSet();
            f.show();
            calls.clear();
            QCheckBox* b = f.*c.box;
            SCOPED_TRACE(b->text().toStdString() + (keyboard ? " keyboard" : " mouse"));
            if (keyboard) {
                b->setFocus();
                QTest::keyClick(b, Qt::Key_Space);
            } else {
                // Clicks near the box's left edge, vertically centred.
                QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
            }
            EXPECT_TRUE(b->isChecked());
            EXPECT_TRUE(*c.flag);
            // An empty call means the toggle makes no host call; only the box and its flag are
            // checked.
            if (!c.call.isEmpty()) {
                EXPECT_TRUE(calls.contains(c.call)) << calls.join(u' ').toStdString();
            }
            // Closing and resetting returns every flag to off, so the next case starts from an
            // unticked box.
            f.unload();
            resetFlags();
        }
    }
}

// NowRefrsh runs only when the box actually changes. The right press changes nothing, and each of
// the two left clicks causes one refresh.
TEST_F(SettingsDialog, SimpleChartFollowsTheBoxNotAPressThatChangesNothing) {
    MainSet& f = mainSet();
    f.show();
    // A right press does not toggle the box, so nothing changes.
    QTest::mouseClick(f.Check6, Qt::RightButton, {}, QPoint(6, 8));
    EXPECT_FALSE(SimpleChart);
    EXPECT_FALSE(calls.contains(QStringLiteral("NowRefrsh")));
    QTest::mouseClick(f.Check6, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(SimpleChart);
    QTest::mouseClick(f.Check6, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_FALSE(SimpleChart);
    EXPECT_EQ(calls.count(QStringLiteral("NowRefrsh")), 2);
}

// Check10 is the buying price and Check12 the selling price. Each click unticks one, and the
// dialog ticks the other, as afterBuyBox and afterSellBox require.
TEST_F(SettingsDialog, UntickingOnePriceTicksTheOther) {
    ShowBuyPrice = true;
    MainSet& f = mainSet();
    f.Check10->click();
    EXPECT_FALSE(ShowBuyPrice);
    EXPECT_TRUE(ShowSellPrice);
    EXPECT_TRUE(f.Check12->isChecked());
    f.Check12->click();
    EXPECT_TRUE(ShowBuyPrice);
    EXPECT_FALSE(ShowSellPrice);
    EXPECT_TRUE(f.Check10->isChecked());
}

TEST_F(SettingsDialog, MiniSwitchedOnAgainGoesToTheBottomRightCorner) {
    MainSet& f = mainSet();
    calls.clear();
    // Ticking writes minix=0, hides the mini, moves it to the computed corner, then opens it.
    // Unticking only calls OpenMini, with ShowMini now false.
    f.Check8->click();
    EXPECT_TRUE(ShowMini);
    EXPECT_EQ(GetIni(QStringLiteral("minix")), QStringLiteral("0"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("hideMini"), QStringLiteral("moveMini:15900,10650"),
                                  QStringLiteral("OpenMini:1")}));
    calls.clear();
    f.Check8->click();
    EXPECT_EQ(calls, QStringList{QStringLiteral("OpenMini:0")});
}

TEST_F(SettingsDialog, ThreeDayChartIsForMembersOnly) {
    MainSet& f = mainSet();
    // Without IsVip the click is undone: the box stays unticked, ThreeDayChart stays 0 and no
    // refresh runs.
    f.Check14->click();
    EXPECT_FALSE(f.Check14->isChecked());
    EXPECT_EQ(ThreeDayChart, 0);
    EXPECT_FALSE(calls.contains(QStringLiteral("RefreshMzSy")));
    IsVip = true;
    f.Check14->click();
    EXPECT_TRUE(f.Check14->isChecked());
    EXPECT_EQ(ThreeDayChart, 1);
    EXPECT_TRUE(calls.contains(QStringLiteral("RefreshMzSy")));
}

TEST_F(SettingsDialog, ClosingReadsTheBoxesBackAndWritesItsSixKeys) {
    struct Case {
        // autostartBox and autorunWorks together decide AutoStart and the autorun key. bossBox
        // decides UseHotkey and whether Add or Del is sent. mainRunning false means no hotkey call
        // at all.
        bool autostartBox, autorunWorks, bossBox, mainRunning;
        const char* autorun;
        const char* hotkeyCall; // empty: none
    };
    const Case cases[] = {
        {true, true, true, true, "1", "SetHotkey:Add"},
        {true, false, false, true, "0", "SetHotkey:Del"}, // the desktop refused the entry
        {false, true, true, true, "0", "SetHotkey:Add"},
        {false, true, true, false, "0", ""}, // closed by the shut-down: the key stays released
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.autorun);
        autorunWorks = c.autorunWorks;
        MainStarted = c.mainRunning;
        // ShowHolding is switched on before opening and is expected to come back as ShowCW=1.
        // Check17 ticked is expected as AlertMute and NoMedia=1. Autoshowinfo and jjchart stay 0
        // because resetFlags left their flags off.
        ShowHolding = true;
        MainSet& f = mainSet();
        f.Check3->setChecked(c.autostartBox);
        f.Check5->setChecked(c.bossBox);
        f.Check17->setChecked(true);
        // Setting the box by code runs no mini action, so OpenMini:1 must not appear, yet the
        // close still reads the box into ShowMini.
        f.Check8->setChecked(true); // by code: no immediate action, but read back
        f.Combo1->setCurrentIndex(4);
        calls.clear();
        ASSERT_TRUE(f.unload());
        EXPECT_TRUE(ShowMini);
        EXPECT_TRUE(AlertMute);
        EXPECT_EQ(ColorTheme, 4);
        EXPECT_EQ(AutoStart, c.autostartBox && c.autorunWorks);
        // An empty hotkeyCall expects no SetHotkey call at all.
        EXPECT_EQ(calls.filter(QStringLiteral("SetHotkey")), *c.hotkeyCall ? QStringList{QString::fromLatin1(c.hotkeyCall)} : QStringList{});
        EXPECT_FALSE(calls.contains(QStringLiteral("OpenMini:1")));
        EXPECT_EQ(GetIni(QStringLiteral("autorun")), QString::fromLatin1(c.autorun));
        EXPECT_EQ(GetIni(QStringLiteral("UseHotkey")), c.bossBox ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(GetIni(QStringLiteral("NoMedia")), QStringLiteral("1"));
        EXPECT_EQ(GetIni(QStringLiteral("ShowCW")), QStringLiteral("1"));
        EXPECT_EQ(GetIni(QStringLiteral("Autoshowinfo")), QStringLiteral("0"));
        EXPECT_EQ(GetIni(QStringLiteral("jjchart")), QStringLiteral("0"));
        resetFlags();
    }
}

// The third item was already ticked, so ticking the first sets ExtShow[0] and reloads the mini
// with a count of 2.
TEST_F(SettingsDialog, ExtendedListTicksFollowTheUser) {
    MainSet& f = mainSet();
    calls.clear();
    f.List1->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(ExtShow[0]);
    EXPECT_EQ(calls, QStringList{QStringLiteral("LoadMiniExt:2")});
}

TEST_F(SettingsDialog, RestoreDefaultsMarksAndTells) {
    MainSet& f = mainSet();
    // Emitting Click directly drives the button's handler. The host is asked to mark the defaults,
    // and exactly one message box explains that they take effect after a restart.
    emit f.CommandButton2->Click();
    EXPECT_TRUE(calls.contains(QStringLiteral("markRestoreDefaults")));
    EXPECT_EQ(notices(), QStringList{QStringLiteral("已经还原所有程序默认设置，默认设置将在重新启动程序后生效。")});
}

TEST_F(SettingsDialog, EscClosesOtherKeysGoToTheMainWindow) {
    QList<int> keys;
    platform::Form mainStandIn;
    platform::setMainForm(&mainStandIn, [&keys](int code, int) { keys << code; });
    MainSet& f = mainSet();
    f.show();
    QTest::keyClick(f.Combo1, Qt::Key_F5);
    // F5 on the dialog is forwarded to the main form as code 0x74 rather than handled by the
    // dialog.
    EXPECT_EQ(keys, QList<int>{0x74});
    QTest::keyClick(f.Check1, Qt::Key_Escape);
    EXPECT_FALSE(platform::isLoaded<MainSet>());
    // Escape goes through the normal close path, which writes UseHotkey, so the key is no longer
    // empty.
    EXPECT_FALSE(GetIni(QStringLiteral("UseHotkey")).isEmpty()); // closed the usual way
    platform::setMainForm(nullptr, {});
}

TEST_F(SettingsDialog, GalleryPicture) {
    // Not a check: a picture of the dialog for review.
    ShowBuyPrice = ShowMini = MiniTopmost = BoldChart = BossKeyOn = true;
    MainSet& f = mainSet();
    f.show();
    // The picture is saved in the companions folder under BRELTO_GALLERY_DIR, which is created if
    // missing.
    const QDir dir(QStringLiteral(BRELTO_GALLERY_DIR "/companions"));
    ASSERT_TRUE(QDir().mkpath(dir.path()));
    EXPECT_TRUE(f.grab().toImage().save(dir.filePath(QStringLiteral("mainset.png"))));
}

} // namespace
