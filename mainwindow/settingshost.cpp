/*
 * Builds the settings dialog's host, a table of callbacks that forward to the main window, its
 * quote run and chart feed, or the mini window. The main-window lambdas capture it by reference,
 * so the host must not outlive it.
 */
#include "mainwindow/settingshost.h"

#include "charts/chartfeed.h"
#include "common/update.h"
#include "common/windowutil.h"
#include "companions/menuform.h"
#include "companions/mini.h"
#include "mainwindow/mainform.h"
#include "market/quoterun.h"
#include "platform/desktop.h"
#include "platform/screen.h"
#include "shell/usersettings.h"
#include "state/usersettings.h"

mainset::Host settingsHost(MainForm& main) {
    mainset::Host h;
    h.DoCaption = [&main] { main.quotes().DoCaption(); };
    h.NowRefrsh = [&main] { main.UpdateImg(); };
    h.OpenMini = [&main] { main.OpenMini(); };
    h.RefreshMzSy = [&main] { main.chartFeed().RefreshMzSy(); };
    h.CListBack = [](int i) { CListBack(static_cast<int16_t>(i)); };
    h.GetList = [&main] { return main.quotes().GetList(CurProd); };
    // The shut-down reads this tag and deletes set.ini.
    h.markRestoreDefaults = [&main] { main.restoreDefaultsTag = QStringLiteral("1"); };
    h.Loadskin = [](int theme) { Mini().Loadskin(static_cast<float>(theme)); };
    h.applyMiniAlpha = [] {
        // AlphaValue is written back after the call, so it keeps its value whatever SetWindowAlpha
        // does with it.
        int alpha = AlphaValue;
        SetWindowAlpha(&Mini(), alpha, Mini().keptOnTop());
        AlphaValue = alpha;
    };
    h.LoadMiniExt = [] { Mini().LoadMiniExt(); };
    h.hideMini = [] { Mini().hide(); };
    h.miniSizeTwips = [] { return QSize(Mini().width() * TwipsX, Mini().height() * TwipsY); };
    h.moveMini = [](QPoint twips) { Mini().moveTo(twips); };
    h.TraySetTip = [&main](const QString& tip) { main.TraySetTip(tip); };
    // The hotkey's result is discarded.
    h.SetHotkey = [](const QString& action) {
        (void)SetHotkey(1, QStringLiteral("Ctrl+Alt,W"), action, &menuForm());
    };
    h.SetAutoRun = [](bool enable) { return SetAutoRun(enable); };
    h.screenTwips = [] {
        const std::vector<platform::ScreenArea> screens = platform::desktopScreens();
        // With no screens reported, a 1024 by 768 screen is assumed.
        const QRect px = screens.empty() ? QRect(0, 0, 1024, 768) : screens.front().geometry;
        // The size is the first screen's right and bottom edges, so a screen at x 100 with width
        // 1920 gives 2020 pixels times TwipsX.
        return QSize((px.x() + px.width()) * TwipsX, (px.y() + px.height()) * TwipsY);
    };
    h.taskbarTwips = [] { return TaskbarHeight(); };
    h.resetMiniChange = [] { Mini().resetChange(); };
    return h;
}
