#include "mainwindow/layout.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

inline std::ostream& operator<<(std::ostream& os, const TwipRect& r) {
    return os << '(' << r.left << ", " << r.top << ", " << r.width << ", " << r.height << ')';
}

namespace {
PaneInput panes(int tab, float W, float H) {
    PaneInput in;
    in.curTab = tab;
    in.W = W;
    in.H = H;
    return in;
}
} // namespace

TEST(MainLayout, FrameAt1280x800AndAtTheMinimum) {
    struct Case {
        float width, height; // inner size in twips
    };
    for (const Case c : {Case{19200, 12000}, Case{9600, 7200}}) {
        FrameInput in;
        in.scaleWidth = c.width;
        in.scaleHeight = c.height;
        in.outerWidth = c.width + 120;
        in.mainViewWidth = c.width - 3600;
        in.mainViewHeight = 5000;
        const FramePlan p = placeFrame(in);
        EXPECT_EQ(p.mainBar, (TwipRect{0, 0, c.width - 3600, 435}));
        EXPECT_EQ(p.maintab, (TwipRect{0, 435, c.width - 3600, c.height - 300 - 915 - 435}));
        EXPECT_EQ(p.newsOle.top, p.maintab.top + p.maintab.height);
        EXPECT_EQ(p.newsOle.width, c.width + 120 + 150);
        EXPECT_EQ(p.yymz, (TwipRect{0, p.newsOle.top + 300, c.width, 915}));
        EXPECT_EQ(p.yymz.top + p.yymz.height, c.height) << "the strips fill the window to its bottom";
        EXPECT_EQ(p.web7, (TwipRect{-15, 0, c.width, 915}));
        EXPECT_EQ(p.fr, (TwipRect{c.width - 3600 + 15, 0, 3600, 435 + p.maintab.height}));
        EXPECT_EQ(p.yydo, (TwipRect{0, 4500, 3600, p.fr.height - 4500}));
    }
}

// A text advert's line above the advert page: the strip grows by it, the tab strip gives the room,
// and the page keeps its whole height below the line.
TEST(MainLayout, TextAdvertLineSitsAboveTheAdvertPage) {
    FrameInput in;
    in.scaleWidth = 19200;
    in.scaleHeight = 12000;
    in.outerWidth = 19320;
    in.textAdHeight = 300;
    const FramePlan p = placeFrame(in);
    EXPECT_EQ(p.maintab.height, 12000 - 300 - 915 - 300 - 435);
    EXPECT_EQ(p.yymz, (TwipRect{0, p.newsOle.top + 300, 19200, 915 + 300}));
    EXPECT_EQ(p.yymz.top + p.yymz.height, 12000);
    EXPECT_EQ(p.web7, (TwipRect{-15, 300, 19200, 915}));
}

TEST(MainLayout, BoardScrollBar) {
    struct Case {
        float rows, viewport;
        bool visible;
        int max;
    };
    const Case cases[] = {
        {6000, 5000, true, 14},   // 1000 taller: (1000 + 420) / 100
        {5000, 5000, false, 50},  // fits: the bar hides, its range is the viewport's
        {1200, 5000, false, 50},
        {5001, 5000, true, 4},
    };
    for (const Case& c : cases) {
        FrameInput in;
        in.scaleWidth = 19200;
        in.scaleHeight = 12000;
        in.mainViewWidth = 15600;
        in.mainViewHeight = c.viewport;
        in.oleMoveHeight = c.rows;
        const FramePlan p = placeFrame(in);
        EXPECT_EQ(p.vscrollVisible, c.visible) << c.rows;
        EXPECT_EQ(p.vscrollMax, c.max) << c.rows;
        EXPECT_EQ(p.vscroll, (TwipRect{15600 - 255 - 30, 0, 255, 420 + c.viewport}));
        EXPECT_EQ(p.oleMoveOle, (TwipRect{0, 420, 15600, c.viewport}));
    }
}

TEST(MainLayout, IntradayPanes) {
    EXPECT_EQ(intradayPaneCount(true, true, true), 4);
    EXPECT_EQ(intradayPaneCount(true, true, false), 3);
    EXPECT_EQ(intradayPaneCount(false, false, true), 4);
    EXPECT_EQ(intradayPaneCount(true, false, false), 2);
    EXPECT_EQ(intradayPaneCount(false, false, false), 1);

    const float W = 12000, H = 8000;
    PaneInput in = panes(2, W, H);
    in.intradayPanes = 1;
    PanePlan p = placePanes(in);
    EXPECT_EQ(*p.chart1, (TwipRect{0, 0, W, H}));
    EXPECT_FALSE(p.chart2);

    in.intradayPanes = 2;
    p = placePanes(in);
    EXPECT_EQ(*p.chart1, (TwipRect{0, 0, W, 4030}));
    EXPECT_EQ(*p.chart2, (TwipRect{0, 4000, W, 4000}));
    EXPECT_FALSE(p.chart3);

    in.intradayPanes = 3;
    p = placePanes(in);
    EXPECT_EQ(*p.chart2, (TwipRect{0, 4000, W / 2, 4000}));
    EXPECT_EQ(*p.chart3, (TwipRect{W / 2, 4000, W / 2, 4000}));
    EXPECT_FALSE(p.chart4);

    in.intradayPanes = 4;
    p = placePanes(in);
    EXPECT_EQ(*p.chart1, (TwipRect{0, 0, W / 2, 4030}));
    EXPECT_EQ(*p.chart2, (TwipRect{W / 2, 0, W / 2, 4000}));
    EXPECT_EQ(*p.chart3, (TwipRect{0, 4000, W / 2, 4000}));
    EXPECT_EQ(*p.chart4, (TwipRect{W / 2, 4000, W / 2, 4000}));
}

TEST(MainLayout, PanesOfTheOtherTabs) {
    const float W = 12000, H = 9000;
    struct Case {
        int tab;
        std::optional<TwipRect> PanePlan::*pane;
        TwipRect expected;
    };
    const Case cases[] = {
        {3, &PanePlan::frame4, {W / 2 - 3900, 0, 7800, 420}},
        {3, &PanePlan::klines, {0, 420, W, H - 420}},
        {4, &PanePlan::bblist, {0, 0, W, 3000}},
        {4, &PanePlan::web0, {-15, 3000, W + 30, 6000}},
        {5, &PanePlan::plList, {0, 0, W, 3000}},
        {6, &PanePlan::web4, {-15, 0, W + 30, H}},
        {7, &PanePlan::web5info, {0, 0, W, 300}},
        {7, &PanePlan::web5, {0, 300, W, H - 300}},
        {8, &PanePlan::web6, {0, 0, W, H}},
        {9, &PanePlan::web0, {0, 0, W, H}},
        {10, &PanePlan::web0, {0, 0, W, H}},
    };
    for (const Case& c : cases) {
        const PanePlan p = placePanes(panes(c.tab, W, H));
        ASSERT_TRUE((p.*c.pane).has_value()) << "tab " << c.tab;
        EXPECT_EQ(*(p.*c.pane), c.expected) << "tab " << c.tab;
    }
    for (int tab : {1, 11, -1, 12}) {
        const PanePlan p = placePanes(panes(tab, W, H));
        EXPECT_FALSE(p.chart1 || p.web0 || p.web4 || p.klines) << "tab " << tab;
    }
}

TEST(MainLayout, AddressBar) {
    AddressBarInput in;
    in.miniWebWidth = 12000;
    in.miniWebHeight = 9000;
    in.mwtoWidth = 900;
    in.gobackWidth = 900;
    in.toBbsWidth = 900;
    in.buttonHeight = 330;
    in.mwurlLeft = 600;
    in.mwurlHeight = 300;
    in.web2Top = 540;
    const AddressBarPlan p = placeAddressBar(in);
    EXPECT_EQ(p.toBbs, (TwipRect{12000 - 900 - 60, 135, 900, 330}));
    EXPECT_EQ(p.goback, (TwipRect{12000 - 1800 - 60, 135, 900, 330}));
    EXPECT_EQ(p.mwto, (TwipRect{12000 - 900 - 105 - 1800, 135, 900, 330}));
    EXPECT_EQ(p.mwurl, (TwipRect{600, 150, p.mwto.left - 600, 300}));
    EXPECT_EQ(p.web2, (TwipRect{0, 540, 12000, 8460}));
}

TEST(MainLayout, QuoteListDragNeverPassesAnEdge) {
    struct Case {
        float top, y, dragY;
        std::optional<float> result;
    };
    // The list is 6000 high in a 4000 viewport: its top may lie in -2000..0.
    const Case cases[] = {
        {0, 100, 300, -200.0f}, {-1500, 0, 500, -2000.0f}, {-1500, 0, 501, std::nullopt},
        {0, 301, 300, std::nullopt}, {-100, 400, 300, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framesDragTop(c.top, c.y, c.dragY, 6000, 4000), c.result) << c.top << " " << c.y;
    EXPECT_EQ(framesDragTop(0, 10, 0, 3000, 4000), std::nullopt) << "a list shorter than its viewport stays";
}

TEST(MainLayout, ScrollAndMinimum) {
    EXPECT_EQ(boardTopForScroll(3), -300);
    EXPECT_EQ(boardTopForScroll(400), -40000) << "no 16-bit overflow past 327";
    EXPECT_FALSE(belowMinimumSize(9600, 7200));
    EXPECT_TRUE(belowMinimumSize(9599, 9000));
    EXPECT_TRUE(belowMinimumSize(12000, 7000));
}

// Only a minimise that took place hides the main window into the tray: the program's own, or the
// desktop's on a window it has had on screen since it was last shown. A report of a minimised
// state before the window manager has taken a shown window on again is no minimise.
TEST(MainLayout, HidesIntoTheTrayOnlyAfterARealMinimise) {
    const std::optional<bool> iconic = true, notIconic = false, unknown = std::nullopt;
    struct Case {
        const char* what;
        bool minimised, minNoHide, byProgram, seen;
        std::optional<bool> desktop;
        bool hides;
    };
    const Case cases[] = {
        {"minimised by the user from the title bar", true, false, false, true, iconic, true},
        {"minimised start", true, false, true, false, unknown, true},
        {"minimised start before the window manager took it on", true, false, true, false, notIconic, true},
        {"no desktop to ask (offscreen)", true, false, false, true, unknown, true},
        {"report while a shown window waits for the window manager", true, false, false, false, iconic, false},
        {"report after the window manager mapped it again", true, false, false, true, notIconic, false},
        {"never shown, never asked: no minimise of the desktop's", true, false, false, false, unknown, false},
        {"minimised to the taskbar (minnohide)", true, true, false, true, iconic, false},
        {"minimised start with minnohide", true, true, true, false, unknown, false},
        {"not minimised", false, false, false, true, iconic, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hidesIntoTray(c.minimised, c.minNoHide, c.byProgram, c.seen, c.desktop), c.hides) << c.what;
}

// A column stands in view whole or not at all: cut by the viewport's left edge after a drag, or by
// its right edge (the scroll bar's left side), it would show part of a figure.
TEST(BoardColumns, OnlyWholeColumnsAreInView) {
    BoardColumns columns;
    for (int k = 0; k < 12; ++k) {
        columns.left[k] = kBoardFirstLeft + k * 60;
        columns.width[k] = 60; // 50 of text and the gap
    }
    struct Case {
        const char* what;
        int offset;
        int room;
        int first; // the first and last column in view; -1 when none
        int last;
    };
    const Case cases[] = {
        {"the whole board", 0, 2000, 0, 11},
        {"the text of the last column ends at the edge", 0, kBoardFirstLeft + 11 * 60 + 50, 0, 11},
        {"one pixel short of it", 0, kBoardFirstLeft + 11 * 60 + 49, 0, 10},
        {"a narrow viewport", 0, 400, 0, 5},
        {"dragged left by one pixel", -kBoardFirstLeft - 1, 400, 1, 5},
        {"dragged left by three columns", -kBoardFirstLeft - 180, 400, 3, 8},
        {"dragged so that every column is cut", -kBoardFirstLeft - 30, 40, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::array<bool, 12> inView = boardColumnsInView(columns, c.offset, c.room);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(inView[k], c.first >= 0 && k >= c.first && k <= c.last) << "column " << k;
    }
}

TEST(BoardColumns, EveryColumnHoldsItsWidestTextAndTheLongestName) {
    // A font where a Chinese character is 12 pixels wide and everything else 6.
    const auto width = [](const QString& text) {
        int w = 0;
        for (const QChar ch : text)
            w += ch.unicode() >= 0x2E80 ? 12 : 6;
        return w;
    };
    const QStringList heads = {"市场名称", "现价", "涨跌", "涨幅%", "最高", "最低",
                               "今开",     "昨收", "震幅", "其它",  "上次涨跌", "卖出"};
    struct Case {
        QStringList names;
        int nameWidth; // the widest name, or the seven-character minimum
    };
    const Case cases[] = {
        {{"美原油", "黄金T+D"}, 7 * 12},
        {{"人民币账户黄金", "美元指数"}, 7 * 12},
        {{"人民币账户钯金现货", "美原油"}, 9 * 12},
        {{}, 7 * 12},
    };
    for (const Case& c : cases) {
        const BoardColumns columns = boardColumns(width, heads, c.names);
        EXPECT_EQ(columns.left[0], kBoardFirstLeft);
        EXPECT_EQ(columns.width[0], c.nameWidth + kBoardColumnGap) << c.names.join(',').toStdString();
        for (int k = 0; k < 12; ++k) {
            EXPECT_GE(columns.width[k], width(heads[k]) + kBoardColumnGap) << k;
            if (k > 0) {
                EXPECT_EQ(columns.left[k], columns.left[k - 1] + columns.width[k - 1]) << k;
            }
        }
        EXPECT_EQ(columns.right(), columns.left[11] + columns.width[11]);
    }
    // In a viewport: long names take the room left beside the figures and no more, so the board
    // ends inside it; short names give the room back; a viewport too narrow for the figures keeps
    // the seven-character minimum (the board is dragged sideways there).
    const int figures = boardColumns(width, heads, {}).right() - (kBoardFirstLeft + 7 * 12 + kBoardColumnGap);
    const QString longName = QString(40, QChar(u'金'));
    struct RoomCase {
        const char* what;
        QStringList names;
        int room;
        int nameWidth;
    };
    const RoomCase roomCases[] = {
        {"long names, a wide viewport", {longName}, 2000, 40 * 12},
        {"long names, a narrower viewport", {longName, "美原油"}, 800, 800 - 2 * kBoardFirstLeft - figures - kBoardColumnGap},
        {"short names again", {"美原油", "黄金T+D"}, 800, 7 * 12},
        {"a viewport narrower than the figures", {longName}, 300, 7 * 12},
    };
    for (const RoomCase& c : roomCases) {
        SCOPED_TRACE(c.what);
        const BoardColumns columns = boardColumns(width, heads, c.names, c.room);
        EXPECT_EQ(columns.width[0], c.nameWidth + kBoardColumnGap);
        if (c.nameWidth > 7 * 12) {
            EXPECT_LE(columns.right() + kBoardFirstLeft, c.room);
        }
    }

    // The texts the cells show fit their columns with the gap to spare.
    const BoardColumns columns = boardColumns(width, heads, {});
    const std::pair<int, const char*> texts[] = {{1, "12306.123"}, {2, "-153.00"}, {2, "-0.0200"}, {3, "+12.34%"},
                                                 {8, "0.0050"},    {9, "-19.00"},  {10, "↓0.0125"}, {11, "3931.61"}};
    for (const auto& [column, text] : texts)
        EXPECT_LE(width(QString::fromUtf8(text)) + kBoardColumnGap, columns.width[column]) << text;
}

TEST(NormalPlacement, TheDesignSizeWithinTheWorkAreaWithRoomForTheFrame) {
    const QSize design(1280, 800);
    const QSize minimum(640, 480);
    struct Case {
        QRect workArea;
        QRect placed;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {320, 140, 1280, 800}},      // room to spare: centred
        {{0, 0, 1280, 778}, {24, 24, 1232, 730}},         // a 1280 x 800 screen less a panel
        {{0, 30, 1024, 738}, {24, 54, 976, 690}},         // a panel at the top
        {{1920, 0, 1280, 1024}, {1920 + 24, 112, 1232, 800}}, // a second screen to the right
        {{0, 0, 600, 400}, {0, 0, 640, 480}},             // smaller than the minimum
    };
    for (const Case& c : cases) {
        const QRect placed = normalPlacement(design, c.workArea, minimum);
        EXPECT_EQ(placed, c.placed) << c.workArea.width() << 'x' << c.workArea.height();
        if (c.workArea.width() >= minimum.width() + kFrameAllowance) {
            EXPECT_GE(placed.top() - c.workArea.top(), kFrameAllowance / 2) << "room for the title bar";
        }
    }
}

// The twin charts' block shrinks with the right column: both charts while each has its least
// height, then the first alone in the room of both, then neither; nothing reaches below the room.
TEST(MainLayout, TwinChartsShowWholeOrNotAtAll) {
    struct Case {
        const char* what;
        int room;       // pixels from the block's top to the column's bottom
        int frame;      // the block's height
        int yyHeight;   // 0: hidden
        int mzHeight;
    };
    const Case cases[] = {
        {"room for the design", 600, 300, 127, 127},
        {"exactly the design", 300, 300, 127, 127},
        {"two least charts", 46 + 220, 266, 110, 110},
        {"one short of two", 46 + 219, 265, 219, 0},
        {"one least chart", 46 + 110, 156, 110, 0},
        {"too little for one", 46 + 109, 155, 0, 0},
        {"no room", 0, 0, 0, 0},
        {"a column shorter than its top", -40, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TwinPlan p = placeTwinCharts(240, c.room, 300);
        EXPECT_EQ(p.frameHeight, c.frame);
        EXPECT_EQ(p.yyChart.height(), c.yyHeight);
        EXPECT_EQ(p.mzChart.height(), c.mzHeight);
        for (const QRect& r : {p.yyChart, p.mzChart}) {
            if (r.isEmpty()) continue;
            EXPECT_EQ(r.width(), 240);
            EXPECT_GE(r.top(), kTwinHeadHeight);
            EXPECT_LE(r.bottom() + 1, p.frameHeight) << "a chart cut by its block";
        }
        if (!p.mzChart.isEmpty()) {
            EXPECT_EQ(p.mzChart.top(), p.yyChart.bottom() + 1);
        }
    }
}

// Twips become pixels as the layout always rounded them; a value that ran away (a pane laid out
// from a size not known yet) leaves its control within what a desktop shows and a surface holds.
TEST(MainLayout, PixelRectsStayWithinTheDesktop) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        float left, top, width, height;
        QRect expected;
    } cases[] = {
        {0, 0, 9600, 7200, QRect(0, 0, 640, 480)},
        {22.5f, 7.4f, 37.5f, 7.6f, QRect(2, 0, 3, 1)}, // halves away from nought
        {-22.5f, -300, -15, 15, QRect(-2, -20, 0, 1)},
        {1e12f, -1e12f, 1e12f, 1e12f, QRect(32767, -32767, 16384, 16384)},
        {kNaN, kInf, -kInf, kNaN, QRect(0, 32767, 0, 0)},
        {0, 0, 16777215.0f * 15, 300, QRect(0, 0, 16384, 20)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixelRect(c.left, c.top, c.width, c.height, 15, 15), c.expected)
            << c.left << ", " << c.top << ", " << c.width << ", " << c.height;
}
