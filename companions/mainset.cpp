/*
 * Runs the program's settings dialog and the rules it follows. The unnamed-namespace helpers and
 * the mainset functions hold those rules as plain functions: which list item a stored value
 * selects, which value a list leaves, where the mini window goes, how the buy and sell boxes pair
 * up, and which ini keys are written on close. The main window reaches the dialog only through the
 * Host callbacks that setHost stores, and any callback left empty is skipped. The constructor
 * builds the controls and connectActions ties each one to a global setting and a callback.
 * formLoad fills the controls from the globals, and queryUnload copies the boxes back before
 * writeCloseKeys saves them.
 */
#include "companions/mainset.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/storedlists.h"
#include "common/windowutil.h"
#include "platform/boundary.h"
#include "platform/screen.h"
#include "state/quotetables.h"
#include "state/session.h"
#include "state/storedlists.h"
#include "state/usersettings.h"
#include "widgets/buttons/skinbutton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

namespace mainset {

namespace {
// There is one Host for the whole program, built empty on first use. setHost overwrites it whole,
// so a later call replaces every callback, not just the ones it sets.
Host& hostRef() {
    static Host h;
    return h;
}

// Calls a Host callback only when one was set, which is how an empty member comes to do nothing.
// The arguments are forwarded unchanged.
template <typename F, typename... Args>
void call(const F& f, Args&&... args) {
    if (f)
        f(std::forward<Args>(args)...);
}

// The ini form of a flag: "1" for on, "0" for off.
QString flagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
} // namespace

void setHost(Host host) { hostRef() = std::move(host); }
const Host& host() { return hostRef(); }

// Only 0 to itemCount-1 select an item. Combo2 has nine levels, so a stored 9 gives -1, and so
// does any negative value.
int itemFor(int stored, int itemCount) { return stored >= 0 && stored < itemCount ? stored : -1; }

// A negative listIndex is the -1 that itemFor left when no item was shown. Example: a stored theme
// 7 with six themes opens on -1 and closes as 7, while choosing item 2 closes as 2.
int16_t keptValue(int listIndex, int16_t stored) { return listIndex >= 0 ? static_cast<int16_t>(listIndex) : stored; }

// Subtracts the mini window's size from the screen's bottom-right corner, with the 20 pixels
// turned into twips by twipsX. Example: screen 15360×11520, taskbar 600, mini 3000×1200 and twipsX
// 15 give (15360−3000−300, 11520−600−1200) = (12060, 9720).
QPoint miniCorner(QSize screen, int taskbar, QSize mini, int twipsX) {
    return {screen.width() - mini.width() - 20 * twipsX, screen.height() - taskbar - mini.height()};
}

// The buy box sets buy outright. Sell keeps its state unless buy was just unticked, in which case
// sell is forced on. Example: {buy on, sell off} with the box unticked gives {off, on}.
PricesShown afterBuyBox(bool ticked, PricesShown now) {
    return {ticked, now.sell || !ticked};
}

// Mirrors afterBuyBox: unticking sell forces buy on, and ticking sell leaves buy as it was.
PricesShown afterSellBox(bool ticked, PricesShown now) {
    return {now.buy || !ticked, ticked};
}

// Reads the global flags alone, so it has to run after queryUnload has copied the boxes into them.
void writeCloseKeys() {
    const Host& h = host();
    // With no SetAutoRun set, the && leaves AutoStart false, so an autostart that could not even
    // be requested is also stored as "0".
    if (AutoStart) {
        // The entry the desktop refused is not there: what is stored says so.
        AutoStart = h.SetAutoRun && h.SetAutoRun(true);
        SetIni(QStringLiteral("autorun"), flagText(AutoStart));
    } else {
        // Switching off is requested whatever was stored before. Its result is ignored and "0" is
        // written either way.
        if (h.SetAutoRun)
            (void)h.SetAutoRun(false);
        SetIni(QStringLiteral("autorun"), QStringLiteral("0"));
    }
    SetIni(QStringLiteral("UseHotkey"), flagText(BossKeyOn));
    // Closed by the main window's shut-down, which has already released the key: registering it
    // again would leave a grab behind the program's end.
    if (BossKeyOn && MainStarted)
        call(h.SetHotkey, QStringLiteral("Add"));
    else if (!BossKeyOn)
        call(h.SetHotkey, QStringLiteral("Del"));
    SetIni(QStringLiteral("NoMedia"), flagText(AlertMute));
    SetIni(QStringLiteral("ShowCW"), flagText(ShowHolding));
    SetIni(QStringLiteral("Autoshowinfo"), flagText(AutoPopInfo));
    // jjchart is written as the number itself rather than through flagText.
    SetIni(QStringLiteral("jjchart"), QString::number(ThreeDayChart));
}

} // namespace mainset

using mainset::call;
using mainset::host;

namespace {
// Makes a check box 20 pixels high at (x, y) inside parent. Long captions pass 250 instead of the
// default width.
QCheckBox* box(const QString& caption, QWidget* parent, int x, int y, int w = 220) {
    auto* b = new QCheckBox(caption, parent);
    b->setGeometry(x, y, w, 20);
    return b;
}
// Places a 90-wide caption label 2 pixels lower so it lines up with the 22-high list 92 pixels to
// its right. Only the list is returned; parent owns the label.
QComboBox* combo(const QString& label, const QStringList& items, QWidget* parent, int x, int y) {
    auto* l = new QLabel(label, parent);
    l->setGeometry(x, y + 2, 90, 18);
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setGeometry(x + 92, y, 90, 22);
    return c;
}
} // namespace

MainSet::MainSet() {
    setWindowTitle(QStringLiteral("程序设置 - Quillor"));
    setFixedSize(560, 430);
    // The tray menu opens it while the main window sits in the tray: the user asked for it now.
    setOwnedKind(platform::OwnedKind::SettingsDialog);

    auto* general = new QGroupBox(QStringLiteral("综合设置"), this);
    general->setGeometry(8, 6, 272, 380);
    Check17 = box(QStringLiteral("预警提醒时静音提示"), general, 12, 22);
    Check7 = box(QStringLiteral("允许自动弹出重要播报数据"), general, 12, 46);
    Combo3 = combo(QStringLiteral("报价区背景色:"),
                   {QStringLiteral("深黑"), QStringLiteral("深灰"), QStringLiteral("深棕"), QStringLiteral("深粉"),
                    QStringLiteral("深黄"), QStringLiteral("深绿"), QStringLiteral("深青"), QStringLiteral("深蓝")},
                   general, 12, 72);
    Check14 = box(QStringLiteral("右侧图表使用三天走势图(VIP)"), general, 12, 102, 250);
    Check11 = box(QStringLiteral("在托盘图标上显示报价信息"), general, 12, 126, 250);
    Check11->setToolTip(QStringLiteral("在右下角任务栏内的图标上显示行情"));
    Check1 = box(QStringLiteral("最小化时不隐藏任务栏窗口"), general, 12, 150);
    Check2 = box(QStringLiteral("走势图表使用粗体线"), general, 12, 174);
    Check3 = box(QStringLiteral("开机时自动启动程序"), general, 12, 198);
    Check4 = box(QStringLiteral("程序启动后自动最小化"), general, 12, 222);
    Check5 = box(QStringLiteral("启用Ctrl+Alt+W老板键"), general, 12, 246);
    Check6 = box(QStringLiteral("禁用精细模式(使用简洁走势图)"), general, 12, 270, 250);

    auto* floating = new QGroupBox(QStringLiteral("浮动窗口显示设置"), this);
    floating->setGeometry(288, 6, 264, 92);
    Check18 = box(QStringLiteral("买入/卖出 名称互换"), floating, 12, 20);
    Check12 = box(QStringLiteral("显示银行卖出价"), floating, 12, 44);
    Check10 = box(QStringLiteral("显示银行买入价"), floating, 12, 68);

    auto* style = new QGroupBox(QStringLiteral("浮动窗口样式设置"), this);
    style->setGeometry(288, 104, 264, 150);
    Combo2 = combo(QStringLiteral("透明度:"),
                   {QStringLiteral("不透明"), QStringLiteral("90%"), QStringLiteral("80%"), QStringLiteral("70%"),
                    QStringLiteral("60%"), QStringLiteral("50%"), QStringLiteral("40%"), QStringLiteral("30%"),
                    QStringLiteral("20%")},
                   style, 12, 20);
    Combo1 = combo(QStringLiteral("颜色主题:"),
                   {QStringLiteral("淡蓝"), QStringLiteral("亮黄"), QStringLiteral("粉红"), QStringLiteral("绿色"),
                    QStringLiteral("紫色"), QStringLiteral("红色")},
                   style, 12, 46);
    Check8 = box(QStringLiteral("显示浮动窗口"), style, 12, 74, 120);
    Check8->setToolTip(QStringLiteral("显示/关闭浮动迷你报价窗口"));
    Check9 = box(QStringLiteral("显示当天涨跌"), style, 136, 74, 120);
    Check13 = box(QStringLiteral("窗体置顶显示"), style, 12, 98, 120);
    Check15 = box(QStringLiteral("显示持仓信息"), style, 136, 98, 120);
    Check16 = box(QStringLiteral("禁止窗体自动隐藏"), style, 12, 122, 200);

    auto* ext = new QGroupBox(QStringLiteral("扩展显示"), this);
    ext->setGeometry(288, 260, 264, 126);
    Check19 = box(QStringLiteral("大号字体显示"), ext, 12, 20);
    // Left empty here; formLoad adds one checkable row for each named product.
    List1 = new QListWidget(ext);
    List1->setGeometry(12, 44, 240, 74);

    CommandButton1 = new SkinButton(this);
    CommandButton1->setButtonStyle(3);
    CommandButton1->setGeometry(452, 396, 100, 26);
    CommandButton2 = new SkinButton(this);
    CommandButton2->setButtonStyle(3);
    CommandButton2->setGeometry(8, 396, 120, 26);
    // The close button goes through the form's unload rather than just hiding the window.
    connect(CommandButton1, &SkinButton::Click, this, platform::guard("mainset CommandButton1 Click", [this] { unload(); }));
    connect(CommandButton2, &SkinButton::Click, this, platform::guard("mainset CommandButton2 Click", this, &MainSet::CommandButton2_Click));

    // Runs only after every control exists, because the handlers reach across boxes; Check10, for
    // instance, ticks Check12.
    connectActions();
    // Keys reach the handler through the control that has the focus; a key a control leaves goes
    // on to its group box, which is not watched, so no key is handled twice.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus && qobject_cast<QGroupBox*>(w) == nullptr)
            w->installEventFilter(this);
}

void MainSet::connectActions() {
    // Click-type boxes act on every change, also one made by code; the others act only on the
    // user's own toggle, by mouse or keyboard, so opening the dialog leaves them silent.
    connect(Check10, &QCheckBox::toggled, this, platform::guard("mainset Check10 toggled", [this](bool ticked) {
        // Ticking Check12 here fires Check12's own toggled handler. With sell ticked, that handler
        // leaves buy as it is, so the pair settles without looping, and DoCaption runs from both
        // handlers.
        const auto shown = mainset::afterBuyBox(ticked, {ShowBuyPrice, ShowSellPrice});
        ShowBuyPrice = shown.buy;
        if (shown.sell && !ShowSellPrice) {
            ShowSellPrice = true;
            Check12->setChecked(true);
        }
        call(host().DoCaption);
    }));
    // Mirrors Check10: setChecked(true) on Check10 re-enters that handler with buy ticked, which
    // leaves sell on.
    connect(Check12, &QCheckBox::toggled, this, platform::guard("mainset Check12 toggled", [this](bool ticked) {
        const auto shown = mainset::afterSellBox(ticked, {ShowBuyPrice, ShowSellPrice});
        ShowSellPrice = shown.sell;
        if (shown.buy && !ShowBuyPrice) {
            ShowBuyPrice = true;
            Check10->setChecked(true);
        }
        call(host().DoCaption);
    }));
    connect(Check18, &QCheckBox::toggled, this, platform::guard("mainset Check18 toggled", [](bool ticked) {
        SwapBuySell = ticked;
        call(host().DoCaption);
    }));
    connect(Check19, &QCheckBox::toggled, this, platform::guard("mainset Check19 toggled", [](bool ticked) {
        ExtBigFont = ticked;
        call(host().DoCaption);
    }));
    // This is a toggled box, so formLoad's setChecked(true) also writes AutoPopInfo.
    connect(Check7, &QCheckBox::toggled, this, platform::guard("mainset Check7 toggled", [](bool ticked) { AutoPopInfo = ticked; }));

    // With no GetList callback, a ticked box sets an empty tip rather than the quote block.
    connect(Check11, &QCheckBox::clicked, this, platform::guard("mainset Check11 clicked", [](bool ticked) {
        TrayQuote = ticked;
        call(host().TraySetTip, ticked ? (host().GetList ? host().GetList() : QString()) : QStringLiteral("Quillor"));
    }));
    connect(Check13, &QCheckBox::clicked, this, platform::guard("mainset Check13 clicked", [](bool ticked) {
        MiniTopmost = ticked;
        call(host().applyMiniAlpha);
    }));
    // The three-day chart goes through the VIP check in Check14_Click.
    connect(Check14, &QCheckBox::clicked, this, platform::guard("mainset Check14 clicked", this, &MainSet::Check14_Click));
    connect(Check15, &QCheckBox::clicked, this, platform::guard("mainset Check15 clicked", [](bool ticked) {
        ShowHolding = ticked;
        call(host().DoCaption);
    }));
    connect(Check16, &QCheckBox::clicked, this, platform::guard("mainset Check16 clicked", [](bool ticked) { NoEdgeHide = ticked; }));
    connect(Check2, &QCheckBox::clicked, this, platform::guard("mainset Check2 clicked", [](bool ticked) {
        BoldChart = ticked;
        call(host().NowRefrsh);
    }));
    connect(Check6, &QCheckBox::clicked, this, platform::guard("mainset Check6 clicked", [](bool ticked) {
        SimpleChart = ticked;
        call(host().NowRefrsh);
    }));
    // Unticking resets the mini window's change figure instead of redrawing the caption.
    connect(Check9, &QCheckBox::clicked, this, platform::guard("mainset Check9 clicked", [](bool ticked) {
        ShowDayChange = ticked;
        if (ticked)
            call(host().DoCaption);
        else
            call(host().resetMiniChange);
    }));
    connect(Check8, &QCheckBox::clicked, this, platform::guard("mainset Check8 clicked", this, &MainSet::Check8_Click));

    // activated comes only from the user or from formLoad's emit, so setCurrentIndex alone never
    // reloads the skin.
    connect(Combo1, &QComboBox::activated, this, platform::guard("mainset Combo1 activated", [](int i) {
        ColorTheme = static_cast<int16_t>(i);
        call(host().Loadskin, i);
        call(host().DoCaption);
    }));
    // The level is stored first, then CalcAlpha runs, then applyMiniAlpha, in that order.
    connect(Combo2, &QComboBox::activated, this, platform::guard("mainset Combo2 activated", [](int i) {
        TransLevel = static_cast<int16_t>(i);
        CalcAlpha();
        call(host().applyMiniAlpha);
    }));
    connect(Combo3, &QComboBox::activated, this, platform::guard("mainset Combo3 activated", [](int i) {
        QuoteBackColor = static_cast<int16_t>(i);
        call(host().CListBack, i);
    }));
}

// Only a switch from off to on moves the window. Ticking while ShowMini is already on, or
// unticking, just updates ShowMini and calls OpenMini.
void MainSet::Check8_Click(bool ticked) {
    if (ticked && !ShowMini) {
        // No remembered position: the window comes back at the bottom right.
        SetIni(QStringLiteral("minix"), QStringLiteral("0"));
        call(host().hideMini);
        // Both size callbacks are needed to place the window; without either, it is only hidden
        // and then reopened. The taskbar height falls back to TaskbarHeight().
        if (host().screenTwips && host().miniSizeTwips)
            call(host().moveMini, mainset::miniCorner(host().screenTwips(),
                                                     host().taskbarTwips ? host().taskbarTwips() : TaskbarHeight(),
                                                     host().miniSizeTwips(), TwipsX));
    }
    // ShowMini is set only after the move, because the off-to-on test above reads the old value.
    ShowMini = ticked;
    call(host().OpenMini);
}

// A non-VIP tick is undone with setChecked, which does not emit clicked. This handler is therefore
// not re-entered, and ThreeDayChart keeps its value.
void MainSet::Check14_Click(bool ticked) {
    if (!IsVip) {
        ShowVipMsg();
        Check14->setChecked(false);
        return;
    }
    ThreeDayChart = ticked ? 1 : 0;
    call(host().RefreshMzSy);
}

// row() gives -1 for an item not in the list. Rows past ExtShow's size are ignored, so they change
// no flag.
void MainSet::List1_ItemCheck(QListWidgetItem* item) {
    const int i = List1->row(item);
    if (i < 0 || i >= ExtShow.size())
        return;
    ExtShow[i] = item->checkState() == Qt::Checked;
    CountExt();
    call(host().LoadMiniExt);
}

// Boxes start unticked, so only settings that are on need setChecked. The toggled-type boxes among
// them (Check7, 10, 12, 18, 19) run their handlers here; the clicked-type ones stay silent.
void MainSet::formLoad() {
    const std::pair<QCheckBox*, bool> ticks[] = {
        {Check3, AutoStart},    {Check4, StartMinimized}, {Check1, MinNoHide},     {Check5, BossKeyOn},
        {Check2, BoldChart},    {Check6, SimpleChart},    {Check7, AutoPopInfo},   {Check8, ShowMini},
        {Check11, TrayQuote},   {Check13, MiniTopmost},   {Check10, ShowBuyPrice}, {Check12, ShowSellPrice},
        {Check18, SwapBuySell}, {Check9, ShowDayChange},  {Check15, ShowHolding},  {Check16, NoEdgeHide},
        {Check17, AlertMute},   {Check19, ExtBigFont},
    };
    for (const auto& [b, on] : ticks)
        if (on)
            b->setChecked(true);
    // Each selection applies the skin, the opacity and the board colours again; a stored value
    // that has no item selects nothing and is kept as it is.
    const std::pair<QComboBox*, int> selections[] = {{Combo1, ColorTheme}, {Combo2, TransLevel}, {Combo3, QuoteBackColor}};
    for (const auto& [c, stored] : selections) {
        const int item = mainset::itemFor(stored, c->count());
        c->setCurrentIndex(item);
        if (item >= 0)
            emit c->activated(item);
    }
    // setChecked does not emit clicked, so opening the dialog skips the VIP check in
    // Check14_Click.
    if (ThreeDayChart == 1)
        Check14->setChecked(true);
    call(host().applyMiniAlpha);
    CommandButton1->setCaption(QStringLiteral("关闭"));
    CommandButton2->setCaption(QStringLiteral("恢复默认设置"));
    // Products with an empty name get no row, so the list counts only named products.
    for (int i = 0; i < kMaxProducts; ++i) {
        if (ProdName[i].isEmpty())
            continue;
        auto* item = new QListWidgetItem(ProdName[i], List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected only after the rows were added unticked, so building the list fires nothing. Each
    // tick set below does run List1_ItemCheck, which calls CountExt and LoadMiniExt again for that
    // row.
    connect(List1, &QListWidget::itemChanged, this, platform::guard("mainset List1 itemChanged", this, &MainSet::List1_ItemCheck));
    for (int i = 0; i < ExtShow.size() && i < List1->count(); ++i)
        if (ExtShow[i])
            List1->item(i)->setCheckState(Qt::Checked);
}

// Only marks the defaults for restoring and tells the user. The settings in force and the boxes
// stay as they are.
void MainSet::CommandButton2_Click() {
    call(host().markRestoreDefaults);
    ShowMsg(QStringLiteral("已经还原所有程序默认设置，默认设置将在重新启动程序后生效。"), QStringLiteral("提示"), this, {},
            false, 3000);
}

// Copies eleven box states into their flags, and Combo1 goes through keptValue so a theme with no
// list item survives. This copying must come before writeCloseKeys; returning true lets the close
// go ahead.
bool MainSet::queryUnload() {
    TrayQuote = Check11->isChecked();
    AutoStart = Check3->isChecked();
    SimpleChart = Check6->isChecked();
    StartMinimized = Check4->isChecked();
    BoldChart = Check2->isChecked();
    ShowMini = Check8->isChecked();
    BossKeyOn = Check5->isChecked();
    MiniTopmost = Check13->isChecked();
    MinNoHide = Check1->isChecked();
    ShowDayChange = Check9->isChecked();
    AlertMute = Check17->isChecked();
    ColorTheme = mainset::keptValue(Combo1->currentIndex(), ColorTheme);
    mainset::writeCloseKeys();
    return true;
}

// When escapeUnloadsOtherKeysToMain reports the event as taken, it stops here. Every other event
// goes to the base form's filter.
bool MainSet::eventFilter(QObject* watched, QEvent* event) {
    if (escapeUnloadsOtherKeysToMain(event))
        return true;
    return platform::Form::eventFilter(watched, event);
}

MainSet& mainSet() { return platform::form<MainSet>(); }
