/*
 * Table-driven checks of the pure helpers in mini: the skin table and its piece sizes, the
 * day-change label, whether the position line fits, the caption width, the text and layout of list
 * rows, and the window height. Each test feeds the helpers fixed inputs and compares whole
 * results. Widths and heights are in twips unless a test converts them, and 15 twips make one
 * pixel in these figures.
 */
#include "companions/minilogic.h"

#include <gtest/gtest.h>

namespace {

// Only whole numbers from 0 to 7 name a skin; 8, -1 and 2.5 give no pieces. Skins 6 and 7 have an
// empty key. textLeftAfterSkin gives 780 for skins 0 to 5 and 45 for 6 and 7, and for an unknown
// skin it hands back the wText it was given, 123 here.
TEST(MiniSkinTest, TableGivesPiecesKeysAndTextLeft) {
    struct Case {
        float dols;
        bool known;
        const char16_t* key;
        int left, middle, right;
        int textLeft; // from a wText of 123 before
    };
    const Case cases[] = {
        {0, true, u"fenghong", 9, 10, 11, 780},
        {1, true, u"lianghuang", 18, 17, 16, 780},
        {2, true, u"danglang", 24, 23, 22, 780},
        {3, true, u"luse", 30, 29, 28, 780},
        {4, true, u"zise", 36, 35, 34, 780},
        {5, true, u"hongse", 42, 41, 40, 780},
        {6, true, u"", 0, 1, 2, 45},
        {7, true, u"", 3, 4, 5, 45},
        {8, false, u"", 0, 0, 0, 123},
        {-1, false, u"", 0, 0, 0, 123},
        {2.5f, false, u"", 0, 0, 0, 123},
    };
    for (const Case& c : cases) {
        const auto pieces = mini::skinPieces(c.dols);
        ASSERT_EQ(pieces.has_value(), c.known) << c.dols;
        // Checked before the early continue so that unknown skins also show the old text left
        // kept.
        EXPECT_EQ(mini::textLeftAfterSkin(c.dols, 123), c.textLeft) << c.dols;
        if (!pieces)
            continue;
        EXPECT_EQ(pieces->key, QString::fromUtf16(c.key)) << c.dols;
        EXPECT_EQ(pieces->left, c.left) << c.dols;
        EXPECT_EQ(pieces->middle, c.middle) << c.dols;
        EXPECT_EQ(pieces->right, c.right) << c.dols;
    }
}

// pieceSize is in pixels, so the panel height is the height times 15: 40 × 15 = 600 for the named
// skins and 28 × 15 = 420 for the frames.
TEST(MiniSkinTest, PieceSizesGivePanelHeights) {
    struct Case {
        float dols;
        QSize left, middle, right;
    };
    const Case cases[] = {
        {0, {137, 40}, {119, 40}, {2, 40}}, {3, {137, 40}, {119, 40}, {2, 40}},
        {5, {137, 40}, {119, 40}, {2, 40}}, {6, {3, 28}, {5, 28}, {5, 28}},
        {7, {3, 28}, {5, 28}, {5, 28}},
    };
    for (const Case& c : cases) {
        const auto pieces = mini::skinPieces(c.dols);
        ASSERT_TRUE(pieces);
        EXPECT_EQ(mini::pieceSize(pieces->left), c.left) << c.dols;
        EXPECT_EQ(mini::pieceSize(pieces->middle), c.middle) << c.dols;
        EXPECT_EQ(mini::pieceSize(pieces->right), c.right) << c.dols;
    }
    // Frames are 420 twips high, the named skins 600; unused store elements have no picture.
    EXPECT_EQ(mini::pieceSize(0).height() * 15, 420);
    EXPECT_EQ(mini::pieceSize(9).height() * 15, 600);
    for (int unused : {6, 7, 8, 12, 15, 19, 43})
        EXPECT_TRUE(mini::pieceSize(unused).isEmpty()) << unused;
}

// Without the day's change, showt 0, 1 and 2 pick neutral, up and down, each with a tip, and any
// other code gives no label. With it, the direction comes from the leading number of showsmt and
// showt is ignored: "-0.30" with showt 1 gives the down arrow and 0xC000. No tip is set in that
// mode. An empty or non-numeric text counts as 0, which is drawn as up.
TEST(MiniCaptionTest, ChangeLabelStates) {
    struct Case {
        bool dayChange;
        int16_t showt;
        const char16_t* showsmt;
        bool changes;
        const char16_t* caption;
        const char16_t* tip; // nullptr: tip left alone
        uint32_t color;
    };
    const Case cases[] = {
        {false, 0, u"1.20", true, u"－0.00", u"持平", 0xFFFFFF},
        {false, 1, u"1.20", true, u"↑1.20", u"上涨", 0xFF},
        {false, 2, u"-0.50", true, u"↓-0.50", u"下跌", 0xC000},
        {false, 3, u"1.20", false, u"", nullptr, 0},
        {false, -1, u"1.20", false, u"", nullptr, 0},
        {true, 2, u"+1.20", true, u"↑+1.20", nullptr, 0xFF},
        {true, 1, u"-0.30", true, u"↓-0.30", nullptr, 0xC000},
        {true, 0, u"", true, u"↑", nullptr, 0xFF},      // empty counts as 0
        {true, 7, u"0", true, u"↑0", nullptr, 0xFF},
        {true, 0, u"abc", true, u"↑abc", nullptr, 0xFF}, // no leading number: 0
    };
    for (const Case& c : cases) {
        const auto label = mini::changeLabel(c.dayChange, c.showt, QString::fromUtf16(c.showsmt));
        const std::string name = QString::fromUtf16(c.showsmt).toStdString() + " " + std::to_string(c.showt);
        ASSERT_EQ(label.has_value(), c.changes) << name;
        if (!label)
            continue;
        EXPECT_EQ(label->caption, QString::fromUtf16(c.caption)) << name;
        EXPECT_EQ(label->tip.has_value(), c.tip != nullptr) << name;
        // The tip is dereferenced only when it is present, so a failed presence check above cannot
        // also crash the test.
        if (c.tip != nullptr && label->tip) {
            EXPECT_EQ(*label->tip, QString::fromUtf16(c.tip)) << name;
        }
        EXPECT_EQ(label->color, c.color) << name;
    }
}

// The line fits only when it is shown and twice the label height is strictly below the panel: 209
// × 2 = 418 < 420 fits, while 210 × 2 = 420 does not.
TEST(MiniCaptionTest, PositionLineFitsOnlyUnderTwiceThePriceHeight) {
    struct Case {
        bool show;
        int labels, panel;
        bool fits;
    };
    const Case cases[] = {
        {true, 240, 600, true}, {true, 209, 420, true}, {true, 210, 420, false},
        {true, 240, 420, false}, {false, 100, 600, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mini::positionLineFits(c.show, c.labels, c.panel), c.fits) << c.labels << "/" << c.panel;
}

// The width is wText + back2 + the larger of cwsWidth and labels + ups. For example, 780 + 30 +
// max(900, 1500 + 600) = 2910. In every case here the old window width and cwVisible leave the
// result unchanged, so a wide window also shrinks.
TEST(MiniCaptionTest, WidthRule) {
    // wText 780 and a right piece of 30 twips throughout.
    struct Case {
        const char* name;
        int window;
        bool cw;
        int cws, labels, ups;
        int width;
    };
    const Case cases[] = {
        {"price wider than the line", 500, false, 900, 1500, 600, 2910},
        {"line wider than the price", 5000, false, 3000, 1500, 600, 3810},
        {"tie takes the price sum", 100, false, 2100, 1500, 600, 2910},
        {"visible line widens a narrow window, price wider", 100, true, 900, 1500, 600, 2910},
        {"visible line widens a narrow window, line wider", 100, true, 3000, 1500, 600, 3810},
        {"visible line: a wider window shrinks to the larger need", 6000, true, 900, 1500, 600, 2910},
        {"shrinks even with a hidden line", 6000, false, 900, 1500, 600, 2910},
    };
    for (const Case& c : cases) {
        mini::WidthParts p;
        p.windowWidth = c.window;
        p.cwVisible = c.cw;
        p.wText = 780;
        p.cwsWidth = c.cws;
        p.back2Width = 30;
        p.labelsWidth = c.labels;
        p.upsWidth = c.ups;
        EXPECT_EQ(mini::captionWidth(p), c.width) << c.name;
    }
}

TEST(MiniListTest, RowTexts) {
    struct Case {
        const char16_t* name;
        float price, change;
        const char16_t* text;
    };
    const Case cases[] = {
        {u"ABC", 372.5f, 1.2f, u"ABC：372.5 涨跌：+1.20"},
        {u"白银", 3.42f, -0.5f, u"白银：3.42 涨跌：-0.50"},
        {u"黄金", 380.0f, 0.0f, u"黄金：380 涨跌：0"},
        {u"美元指数", 99.875f, 0.125f, u"美元指数：99.875 涨跌：+0.13"},
        {u"", 0.0f, -0.004f, u"：0 涨跌：-0.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mini::rowText(QString::fromUtf16(c.name), c.price, c.change), QString::fromUtf16(c.text));
}

// The height is the panel plus rows × row height: 420 + 330 = 750. Row r starts at panel + r ×
// 330. Rows use size 11 with the big font and 10 without.
TEST(MiniListTest, HeightsAndRowTops) {
    EXPECT_EQ(mini::windowHeight(600, 0, 330), 600);
    EXPECT_EQ(mini::windowHeight(600, 3, 330), 600 + 990);
    EXPECT_EQ(mini::windowHeight(420, 1, 330), 750);
    const int tops[] = {600, 930, 1260};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(mini::rowTop(600, r, 330), tops[r]);
    EXPECT_EQ(mini::rowFontSize(true), 11);
    EXPECT_EQ(mini::rowFontSize(false), 10);
}

} // namespace
