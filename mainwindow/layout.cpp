/*
 * Turns the sizes the main window reports into rectangles and flags for it to apply: the frame and
 * board viewport, the right column's twin charts, each tab's panes, the browser's address bar, and
 * small decisions on dragging, scrolling, minimum size and hiding into the tray. The functions
 * keep no state between calls, so the window can call them in any order on every resize.
 * boardColumns produces the columns that boardColumnsInView tests, and pixelRect turns twip
 * rectangles into the pixels the widgets take.
 */
#include "mainwindow/layout.h"

#include "platform/gdi.h"

#include <algorithm>
#include <cmath>

FramePlan placeFrame(const FrameInput& in) {
    FramePlan p;
    // The bar spans the inner width less the right column; maintab below it takes whatever height
    // the ticker and strip leave. Example: height 7000, bar 435, ticker 300, strip 915 give
    // maintab at 435, 5350 high, the ticker at 5785 and the strip at 6085, ending at 7000.
    p.mainBar = {0, 0, in.scaleWidth - in.frWidth, in.mainBarHeight};
    const float stripHeight = in.yymzHeight + in.textAdHeight;
    p.maintab = {0, in.mainBarHeight, in.scaleWidth - in.frWidth,
                 in.scaleHeight - in.newsOleHeight - stripHeight - in.mainBarHeight};
    p.newsOle = {0, p.maintab.top + p.maintab.height, in.outerWidth + 150, in.newsOleHeight};
    p.yymz = {0, p.maintab.top + p.maintab.height + in.newsOleHeight, in.scaleWidth, stripHeight};
    p.web7 = {-15, in.textAdHeight, p.yymz.width, in.yymzHeight};
    p.oleMoveOle = {in.mainViewLeft, MainDesign::kBoardHeadHeight, in.mainViewWidth, in.mainViewHeight};
    // Beside the head row and the rows alike: a bar that ended above the viewport's foot would
    // leave the last row's cells beside it in sight.
    p.vscroll = {in.mainViewWidth - in.vscrollWidth - 30, 0, in.vscrollWidth,
                 MainDesign::kBoardHeadHeight + in.mainViewHeight};
    // Scroll steps are 100 twips, the step boardTopForScroll moves by. Rows 5000 high, a viewport
    // of 3000 and a head of 420 give floor(2420 / 100) = 24.
    if (in.oleMoveHeight - in.mainViewHeight > 0) {
        p.vscrollMax = static_cast<int>(std::floor(
            (in.oleMoveHeight - in.mainViewHeight + MainDesign::kBoardHeadHeight) / 100));
        p.vscrollVisible = true;
    } else {
        // Rows that fit hide the bar; its maximum then follows the viewport height.
        p.vscrollMax = static_cast<int>(std::floor(p.oleMoveOle.height / 100));
        p.vscrollVisible = false;
    }
    // The right column starts one twipsY past maintab's right end and spans the bar and maintab;
    // yydo fills it below the upper block.
    p.fr = {p.maintab.left + p.maintab.width + in.twipsY, 0, in.frWidth, in.mainBarHeight + p.maintab.height};
    p.yydo = {0, in.frame1Top + in.frame1Height, in.frWidth, p.fr.height - (in.frame1Top + in.frame1Height)};
    return p;
}

TwinPlan placeTwinCharts(int columnWidth, int roomBelowTop, int designHeight) {
    TwinPlan p;
    // Design height capped by the room, never below zero; what is left after the head row is
    // shared. Example: room 250 and design 300 leave 204, too little for two charts of 110, so the
    // first alone takes 204; 266 left gives two of 133, and an odd remainder leaves its last pixel
    // unused.
    p.frameHeight = std::max(0, std::min(designHeight, roomBelowTop));
    const int room = p.frameHeight - kTwinHeadHeight;
    if (room >= 2 * kTwinChartMinHeight) {
        const int chartHeight = room / 2;
        p.yyChart = QRect(0, kTwinHeadHeight, columnWidth, chartHeight);
        p.mzChart = QRect(0, kTwinHeadHeight + chartHeight, columnWidth, chartHeight);
    } else if (room >= kTwinChartMinHeight) {
        p.yyChart = QRect(0, kTwinHeadHeight, columnWidth, room);
    }
    // Below kTwinChartMinHeight both stay empty QRects, which mean hidden.
    return p;
}

int intradayPaneCount(bool twoTicked, bool threeTicked, bool fourTicked) {
    // Checked from the most panes down, so any ticked combination takes its largest box.
    if (fourTicked)
        return 4;
    if (threeTicked)
        return 3;
    if (twoTicked)
        return 2;
    return 1;
}

PanePlan placePanes(const PaneInput& in) {
    PanePlan p;
    const float W = in.W;
    const float H = in.H;
    switch (in.curTab) {
    case 2: {
        // One pane or fewer fills the panel; any count other than 3 or 4 takes the two-pane layout
        // below.
        if (in.intradayPanes <= 1) {
            p.chart1 = TwipRect{0, 0, W, H};
            break;
        }
        const bool halfWidth = in.intradayPanes == 4;
        // The upper row is 30 taller than half, and T, its height less 30, is exactly H / 2, so
        // the rows overlap by 30. Example: H 6000 gives the upper row 3030 high and the lower at
        // 3000, 3000 high, ending at 6000.
        p.chart1 = TwipRect{0, 0, halfWidth ? W / 2 : W, (H + 60) / 2};
        const float T = p.chart1->height - 30;
        // Four panes make a two-by-two grid; three put a full-width pane over two halves; two
        // stack full-width panes.
        if (in.intradayPanes == 4) {
            p.chart2 = TwipRect{W / 2, 0, W / 2, H / 2};
            p.chart3 = TwipRect{0, T, W / 2, H / 2};
            p.chart4 = TwipRect{W / 2, T, W / 2, H / 2};
        } else if (in.intradayPanes == 3) {
            p.chart2 = TwipRect{0, T, W / 2, H / 2};
            p.chart3 = TwipRect{W / 2, T, W / 2, H / 2};
        } else {
            p.chart2 = TwipRect{0, T, W, H / 2};
        }
        break;
    }
    case 3:
        // The option bar is centred across the panel; the chart takes the height below it.
        p.frame4 = TwipRect{W / 2 - in.frame4Width / 2, 0, in.frame4Width, in.frame4Height};
        p.klines = TwipRect{0, in.frame4Height, W, H - in.frame4Height};
        break;
    case 4:
        p.bblist = TwipRect{0, 0, W, H / 3};
        p.web0 = TwipRect{-15, p.bblist->height, W + 30, H - p.bblist->height};
        break;
    case 5:
        p.plList = TwipRect{0, 0, W, H / 3};
        p.web0 = TwipRect{-15, p.plList->height, W + 30, H - p.plList->height};
        break;
    case 6:
        p.web4 = TwipRect{-15, 0, W + 30, H};
        break;
    case 7:
        p.web5info = TwipRect{0, 0, W, in.web5InfoHeight};
        p.web5 = TwipRect{0, in.web5InfoHeight, W, H - in.web5InfoHeight};
        break;
    case 8:
        p.web6 = TwipRect{0, 0, W, H};
        break;
    case 9:
    case 10:
        p.web0 = TwipRect{0, 0, W, H};
        break;
    // Any other tab, including the default -1, gets no rectangles: every optional stays empty.
    default:
        break;
    }
    return p;
}

AddressBarPlan placeAddressBar(const AddressBarInput& in) {
    AddressBarPlan p;
    const float h = in.buttonHeight;
    // From the right: toBbs ends 60 from the edge, goback ends where toBbs starts, and mwto ends
    // 45 short of goback's left (105 less 60). The address box runs from its own left up to mwto.
    p.mwto = {in.miniWebWidth - in.mwtoWidth - 105 - in.gobackWidth - in.toBbsWidth, 135, in.mwtoWidth, h};
    p.toBbs = {in.miniWebWidth - in.toBbsWidth - 60, 135, in.toBbsWidth, h};
    p.goback = {in.miniWebWidth - in.gobackWidth - in.toBbsWidth - 60, 135, in.gobackWidth, h};
    p.mwurl = {in.mwurlLeft, 150, p.mwto.left - in.mwurlLeft, in.mwurlHeight};
    p.web2 = {0, in.web2Top, in.miniWebWidth, in.miniWebHeight - in.web2Top};
    return p;
}

std::optional<float> framesDragTop(float framesTop, float pointerY, float dragY, float framesHeight,
                                   float viewportHeight) {
    // Accepted only while the list's top stays at or above the viewport's top and its foot at or
    // below the viewport's foot. Example: list 5000, viewport 3000 accept tops from -2000 to 0, so
    // -2100 gives nullopt; a list shorter than its viewport makes the bound negative and never
    // drags.
    const float proposed = framesTop + pointerY - dragY;
    if (proposed <= 0 && std::fabs(proposed) <= framesHeight - viewportHeight)
        return proposed;
    return std::nullopt;
}

int32_t boardTopForScroll(int32_t scrollValue) { return -100 * scrollValue; }

bool belowMinimumSize(float outerWidth, float outerHeight) {
    // Written as a negation so a NaN size, failing both comparisons, counts as below the minimum.
    return !(outerHeight >= MainDesign::kMinHeight && outerWidth >= MainDesign::kMinWidth);
}

bool hidesIntoTray(bool minimised, bool minNoHide, bool minimisedByProgram, bool seenSinceShown,
                   std::optional<bool> iconicOnDesktop) {
    // An unknown iconic state is taken as iconic, so where the desktop cannot tell, a window seen
    // since shown hides.
    if (!minimised || minNoHide)
        return false;
    return minimisedByProgram || (seenSinceShown && iconicOnDesktop.value_or(true));
}

BoardColumns boardColumns(const std::function<int(const QString&)>& textWidth, const QStringList& heads,
                          const QStringList& names, int room) {
    // The widest text of each column; digits are equally wide in the board's fonts.
    static const char16_t* const kWidest[12][2] = {
        {u"人民币账户黄金", nullptr},  {u"88888.888", nullptr}, {u"+8888.88", u"+88.8888"},
        {u"+88.88%", nullptr},        {u"88888.888", nullptr}, {u"88888.888", nullptr},
        {u"88888.888", nullptr},      {u"88888.888", nullptr}, {u"8888.88", u"8.8888"},
        {u"-888.88", nullptr},        {u"↑888.88", u"↓88.8888"}, {u"88888.888", nullptr},
    };
    BoardColumns c;
    for (int k = 0; k < 12; ++k) {
        // QStringList::value gives an empty string for a missing head, so a short list still
        // yields twelve widths from the sample texts.
        int widest = textWidth(heads.value(k));
        for (const char16_t* text : kWidest[k])
            if (text != nullptr)
                widest = std::max(widest, textWidth(QString::fromUtf16(text)));
        c.width[k] = widest + kBoardColumnGap;
    }
    int others = 0;
    // The columns after the name column are fixed by their texts; only the name column gives way
    // to room.
    for (int k = 1; k < 12; ++k)
        others += c.width[k];
    int longest = 0;
    for (const QString& name : names)
        longest = std::max(longest, textWidth(name));
    // The board's right end keeps the first left's margin from the viewport's edge.
    const int nameRoom = static_cast<int>(std::min<int64_t>(int64_t{room} - 2 * kBoardFirstLeft - others,
                                                            std::numeric_limits<int>::max()));
    // nameRoom is computed in 64 bits and capped to int, so the default unlimited room cannot
    // overflow. The name column never drops below its head and sample width, even when nameRoom is
    // smaller or negative. Example: room 1000 and others 700 give 1000 - 16 - 700 = 284, so a
    // 300-pixel name gets min(310, 284) = 284.
    c.width[0] = std::max(c.width[0], std::min(longest + kBoardColumnGap, nameRoom));
    // Columns sit edge to edge from kBoardFirstLeft; the gap inside each width keeps their texts
    // apart.
    int left = kBoardFirstLeft;
    for (int k = 0; k < 12; ++k) {
        c.left[k] = left;
        left += c.width[k];
    }
    return c;
}

std::array<bool, 12> boardColumnsInView(const BoardColumns& columns, int offset, int room) {
    std::array<bool, 12> inView{};
    for (int k = 0; k < 12; ++k) {
        // The trailing gap is left out of the test. Example: offset -20 puts a column at left 8 at
        // -12, hidden; a column whose text ends exactly at room still shows.
        const int left = offset + columns.left[k];
        const int textRight = left + columns.width[k] - kBoardColumnGap;
        inView[k] = left >= 0 && textRight <= room;
    }
    return inView;
}

namespace {

int boundedPixels(float twips, int perPixel, int lowest, int highest) {
    // Zero twips per pixel gives an infinity, which the clamp bounds, or NaN for 0 / 0, returned
    // as 0; qRound rounds halves away from zero.
    const float pixels = twips / static_cast<float>(perPixel);
    if (std::isnan(pixels))
        return 0;
    return qRound(std::clamp(pixels, static_cast<float>(lowest), static_cast<float>(highest)));
}

} // namespace

QRect pixelRect(float left, float top, float width, float height, int twipsX, int twipsY) {
    constexpr int kFarthest = 32767; // the last coordinate of an X11 window
    constexpr int kLargest = platform::gdi::kLargestSurfaceSide;
    // Positions are bounded to the farthest coordinate either way, sizes to between 0 and
    // kLargest.
    return QRect(boundedPixels(left, twipsX, -kFarthest, kFarthest), boundedPixels(top, twipsY, -kFarthest, kFarthest),
                 boundedPixels(width, twipsX, 0, kLargest), boundedPixels(height, twipsY, 0, kLargest));
}

QRect normalPlacement(QSize design, const QRect& workArea, QSize minimum) {
    // The minimum wins over the room. Design 1280 x 800 on an 800 x 600 work area with minimum 640
    // x 480 gives 752 x 552, centred at 24, 24; a 600 x 400 work area gives 640 x 480, whose
    // centred top left would lie off the area and is moved onto it.
    const QSize room(workArea.width() - kFrameAllowance, workArea.height() - kFrameAllowance);
    const QSize size = design.boundedTo(room).expandedTo(minimum);
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(workArea.center());
    // A work area smaller than the minimum: the top left stays on it.
    placed.moveTopLeft(QPoint(std::max(placed.left(), workArea.left()), std::max(placed.top(), workArea.top())));
    return placed;
}
