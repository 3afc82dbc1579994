/*
 * Pure functions, in twips, that turn settings and measured texts into values the mini form
 * applies. A fixed table maps each skin number to its key and its picture-store pieces, and
 * pieceSize gives those pieces' pixel sizes. textLeftAfterSkin, changeLabel, captionWidth and
 * rowText build on these answers. Nothing here keeps state, so the calls may come in any order.
 */
#include "companions/minilogic.h"

#include "common/tradingday.h"
#include "platform/vbtext.h"

#include <algorithm>
#include <array>

namespace mini {

namespace {

struct SkinRow {
    float dols;
    const char16_t* key;
    int left, middle, right;
};

// The six named skins in the order LoadImg compares them, then the two frames.
constexpr std::array<SkinRow, 8> kSkins{{
    {0, u"fenghong", 9, 10, 11},
    {1, u"lianghuang", 18, 17, 16},
    {2, u"danglang", 24, 23, 22},
    {3, u"luse", 30, 29, 28},
    {4, u"zise", 36, 35, 34},
    {5, u"hongse", 42, 41, 40},
    {6, u"", 0, 1, 2},
    {7, u"", 3, 4, 5},
}};

constexpr int kNamedTextLeft = 780;

} // namespace

std::optional<SkinPieces> skinPieces(float Dols) {
    for (const SkinRow& row : kSkins) {
        // Floats are compared exactly; the table holds whole numbers, so a Dols of 2.5 finds no
        // row and the caller keeps its current pieces.
        if (row.dols == Dols)
            return SkinPieces{QString::fromUtf16(row.key), row.left, row.middle, row.right};
    }
    return std::nullopt;
}

QSize pieceSize(int element) {
    // Elements 0 to 5 are the two frame skins' pieces; element % 3 == 0 picks each frame's left
    // piece (0 or 3), 3 wide, while the middle and right pieces are 5 wide.
    if (element >= 0 && element <= 5) {
        // The frames: 3, 5 and 5 pixels wide, 28 high.
        return QSize(element % 3 == 0 ? 3 : 5, 28);
    }
    for (const SkinRow& row : kSkins) {
        // Frame rows, with an empty key, are skipped because their elements were answered above;
        // for example, element 17 is the second row's middle piece, so it is 119 by 40.
        if (row.key[0] == 0)
            continue;
        if (element == row.left)
            return QSize(137, 40);
        if (element == row.middle)
            return QSize(119, 40);
        if (element == row.right)
            return QSize(2, 40);
    }
    return QSize();
}

int textLeftAfterSkin(float Dols, int before) {
    const std::optional<SkinPieces> pieces = skinPieces(Dols);
    if (!pieces)
        return before;
    // Frame skins start the text just past the 3-pixel left piece: 3 * 15 = 45 twips.
    if (pieces->key.isEmpty())
        return pieceSize(0).width() * 15;
    return kNamedTextLeft;
}

std::optional<ChangeLabel> changeLabel(bool dayChange, int16_t Showt, const QString& Showsmt) {
    constexpr uint32_t kRed = 0xFF;
    constexpr uint32_t kGreen = 0xC000;
    constexpr uint32_t kWhite = 0xFFFFFF;
    if (dayChange) {
        // A zero change counts as a rise and gets the up arrow in red.
        if (platform::Val(Showsmt) >= 0)
            return ChangeLabel{QStringLiteral("↑") + Showsmt, std::nullopt, kRed};
        return ChangeLabel{QStringLiteral("↓") + Showsmt, std::nullopt, kGreen};
    }
    switch (Showt) {
    case 0: return ChangeLabel{QStringLiteral("－0.00"), QStringLiteral("持平"), kWhite};
    case 1: return ChangeLabel{QStringLiteral("↑") + Showsmt, QStringLiteral("上涨"), kRed};
    case 2: return ChangeLabel{QStringLiteral("↓") + Showsmt, QStringLiteral("下跌"), kGreen};
    // Any other Showt gives nothing, so SetCaption keeps its previous label and tip.
    default: return std::nullopt;
    }
}

bool positionLineFits(bool showHolding, int labelsHeight, int miniHeight) {
    // For example, a 240-twip price line in a 600-twip panel fits, because 480 < 600.
    return showHolding && 2 * labelsHeight < miniHeight;
}

int captionWidth(const WidthParts& p) {
    const int lineWidth = p.wText + p.cwsWidth + p.back2Width;
    const int baseWidth = p.wText + p.labelsWidth + p.upsWidth + p.back2Width;
    int width = p.windowWidth;
    // The position line widens a window too narrow for it first.
    if (p.cwVisible && width < lineWidth)
        width = lineWidth;
    if (p.cwVisible && width == lineWidth)
        return width < baseWidth ? baseWidth : width;
    // Both paths end at the larger of the two line widths. With wText 780, position 1200, frame
    // 30, price 900 and change 600, the lines are 2010 and 2310, so the result is 2310 whether the
    // window is 1500 or 3000 wide.
    return std::max(lineWidth, p.wText + p.back2Width + p.labelsWidth + p.upsWidth);
}

QString rowText(const QString& name, float price, float change) {
    return name + QStringLiteral("：") + platform::singleText(price) + QStringLiteral(" 涨跌：") + FormatChange(change, false);
}

} // namespace mini
