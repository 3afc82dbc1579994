#pragma once

#include "common/figures.h"
#include "platform/colors.h"

#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The candlestick control's decisions as plain functions: layout and scale, which bars are real,
// candle classes, moving averages, read-out texts, the key map and the crosshair's bar. The
// control (charts/kline) only paints what these give.

inline constexpr double kKMarginTop = 250;
inline constexpr double kKMarginBottom = 210;
inline constexpr double kKMarginLeft = 630;
inline constexpr double kKMarginRight = 120;
inline constexpr platform::OleColor kYangCol = 255;
inline constexpr platform::OleColor kYingCol = 0xFFFF54;

struct KLayout {
    double width = 0;
    double height = 0;
    double plotWidth = 0;
    double plotHeight = 0;
    double slotCount = 0;
    double slotWidth = 0;
    double gapWidth = 0;
    double bodyWidth = 0;
    double priceMax = 0;
    double priceMin = 0;
    double twipsPerPrice = 0;
    double pricePerTwip = 0;
    double rowHeight = 0;
    double priceStep = 0;

    [[nodiscard]] double yOf(double price) const {
        return height - kKMarginBottom - (price - priceMin) * twipsPerPrice;
    }
    [[nodiscard]] double bodyLeft(int i) const { return kKMarginLeft + i * slotWidth + gapWidth; }
    [[nodiscard]] double bodyRight(int i) const { return kKMarginLeft + (i + 1) * slotWidth; }
    [[nodiscard]] double centre(int i) const { return bodyLeft(i) + bodyWidth / 2; }
};

// Layout of recordCount records on a W x H control with the price range of the records padded by
// maxMinBai; nullopt when the range is empty (the drawing stops after clearing).
[[nodiscard]] std::optional<KLayout> klineLayout(double W, double H, const QStringList& bars,
                                                 float maxMinBai);
// The largest and the smallest positive number among all fields of all records.
struct PriceRange {
    float high = 0;
    float low = 0;
};
[[nodiscard]] PriceRange priceRange(const QStringList& bars);
[[nodiscard]] std::optional<KLayout> klineLayout(double W, double H, qsizetype recordCount,
                                                 PriceRange range, float maxMinBai);

// The decimals the instrument is quoted to, read off the bars' prices: its figures (axis labels,
// averages, read-outs) show as many, never fewer than the grid's two nor more than four.
inline constexpr int kKMinDecimals = kFigureMinDecimals;
inline constexpr int kKMaxDecimals = kFigureMaxDecimals;
[[nodiscard]] int barDecimals(const QStringList& bars);

// The last record that is not a placeholder (empty, or four equal price texts); 0 when none.
[[nodiscard]] int LastRealBar(const QStringList& bars);

enum class CandleKind { Stop, Skip, Rising, Falling };
struct Candle {
    CandleKind kind = CandleKind::Stop;
    double open = 0, close = 0, high = 0, low = 0;
};
// What bar i draws: Stop for an empty record or one past LastRealBar, Skip when a price is not
// above 0. Raises VbError 9 for a record with fewer than five fields.
[[nodiscard]] Candle candleAt(const QStringList& bars, int i, int lastRealBar);

// Moving average of period N per record ("" where there is none). A window that meets an empty
// record, or one whose open and close both read 0, gives no average at that bar rather than a
// short sum divided by N.
[[nodiscard]] std::vector<QString> movingAverage(const QStringList& bars, int N, int lastRealBar,
                                                 int decimals = kKMinDecimals);
// The records read once, for the five averages of one drawing.
struct BarCloses {
    bool empty = true;
    double open = 0;
    double close = 0; // the high where the close reads 0
    bool zero = false; // open and close both read 0
};
[[nodiscard]] std::vector<BarCloses> readCloses(const QStringList& bars);
[[nodiscard]] std::vector<QString> movingAverage(const std::vector<BarCloses>& bars, int N,
                                                 int lastRealBar, int decimals = kKMinDecimals);
inline constexpr std::array<int, 5> kMaPeriods = {5, 10, 20, 30, 60};
inline constexpr std::array<platform::OleColor, 5> kMaColours = {0xFFFFFF, 0xFFFF, 0xFF00FF,
                                                                 0xFF00, 0xFFFF00};
[[nodiscard]] QString maResetText(int N);
// The label of an average the drawing could not give a value (too few bars): no number, so the
// label does not read as a price of 0.
[[nodiscard]] QString maNoValueText(int N);
[[nodiscard]] QString maLabelText(int N, double average, bool kRmb, float nowRmb,
                                  int decimals = kKMinDecimals);
// Consecutive pairs of bars joined by the average's line; the last bar of the line, -1 if none.
struct MaLine {
    std::vector<std::pair<int, int>> segments;
    int lastBar = -1;
};
[[nodiscard]] MaLine maLine(const std::vector<QString>& values, int N);

// Grid price of row i (0 top .. 15 bottom), a price written as the grid writes it, and the
// grid label of row i with two decimals.
[[nodiscard]] double gridValue(const KLayout& l, int i);
[[nodiscard]] QString gridText(double value, int decimals);
[[nodiscard]] QString gridLabel(const KLayout& l, int i);

// Month ticks: (record index, month) for each record whose month differs from the one before.
[[nodiscard]] std::vector<std::pair<int, int>> monthTicks(const QStringList& bars);
// A month tick as the date strip prints it: its mark "|" at markLeft, its number (with a leading
// blank) at numberLeft, the whole reaching to right; twips.
struct MonthCaption {
    int index = 0;
    int month = 0;
    double markLeft = 0;
    double numberLeft = 0;
    double right = 0;
};
// The ticks the strip prints on slots slotWidth twips wide: a tick that would come within a pixel
// of the caption printed before it is left out, mark and number, so two month numbers never run
// together into one (a month of a day or two at the strip's start, or a narrow chart).
[[nodiscard]] std::vector<MonthCaption> monthCaptions(const std::vector<std::pair<int, int>>& ticks,
                                                      double slotWidth,
                                                      const std::function<double(const QString&)>& textWidth);

// The caption read-outs cKai, cMax, cMin, cShou, cZD from a six-field caption text.
struct KCaption {
    QString kai, max, min, shou, zd;
};
// Applies ShowCaption's rules: a text without "," takes lastCaption (and text receives it); a text
// without six fields is ignored. lastCaption takes an accepted text.
[[nodiscard]] std::optional<KCaption> ShowCaptionTexts(QString& text, QString& lastCaption,
                                                       bool kRmb, float nowRmb,
                                                       int decimals = kKMinDecimals);

// The head row (instrument, period, then each read-out after its heading), left to right: each
// item keeps its design left unless the item before it, as wide as its text, reaches past that; it
// then follows at kHeadGap. Returns the lefts, in twips.
inline constexpr double kHeadGap = 60;
struct HeadItem {
    double designLeft = 0;
    double width = 0;
    bool joined = false; // stays on the line of the item before it (a value after its heading)
};
[[nodiscard]] std::vector<double> headRowLefts(const std::vector<HeadItem>& items);

// The same row on the one line above the plot, in a control whose labels must end by `right`.
// Where the row does not fit, its items close up at kHeadGap from the first design left, and the
// groups (an item with the items joined to it) are left out in `dropOrder` (group indexes, in
// order of the row's items that are not joined) until the rest fits: a row never wraps onto the
// plot nor runs past the edge. nullopt for an item left out; the first group, never in
// dropOrder, stays even where it alone is too wide (the caller shortens it).
[[nodiscard]] std::vector<std::optional<double>> fitHeadRow(const std::vector<HeadItem>& items,
                                                            double right,
                                                            const std::vector<int>& dropOrder);

// Where the data window opens, in screen pixels: at the top right of the chart's plot, below the
// head row and the averages' row (headBottom pixels below the chart's top), kept on the screen.
[[nodiscard]] QPoint dataWindowPlace(const QRect& chart, const QSize& window, const QRect& screen,
                                     int headBottom);

enum class KlineKey { None, Jia, Jian };
[[nodiscard]] KlineKey klineKeyAction(int keyCode);

// The data window's seven values for a bar's fields, and the colour of the change row.
// A value the bar cannot give (a missing field, a price that is not a number) is nullopt, and the
// label keeps what it showed.
struct DataWindowValues {
    std::optional<QString> date, weekday, open, close, high, low, change;
    platform::OleColor changeColour = 0xFF00;
};
[[nodiscard]] DataWindowValues dataWindowValues(const QStringList& fields,
                                                int decimals = kKMinDecimals);

// A read-out box [left, left + width) placed over a strip of texts (spans, each [from, to)) and
// kept within [lo, hi]: grown over every text it would cut, so no text shows a part beside the
// box that reads as part of it. Returns the box's left and width.
[[nodiscard]] std::pair<double, double> boxCoveringWhole(double left, double width,
                                                         const std::vector<std::pair<double, double>>& spans,
                                                         double lo, double hi);

// The slot under X, and the price under Y.
[[nodiscard]] int curBarFromX(double x, double slotWidth);
[[nodiscard]] QString priceAtY(const KLayout& l, double y, int decimals = kKMinDecimals);
// The bar whose figures the crosshair shows at slot `slot`: that slot's record, or, over an empty
// slot (an unfilled bucket), the nearest record with a date; -1 when no record has one. Past the
// newest candle (`newest`, the last drawn; the minute periods keep dated placeholders of the
// day's slots still to come after it) it is the newest candle's, never a slot that has not
// traded. A read-out never keeps a bar of another drawing.
[[nodiscard]] int nearestBar(const QStringList& bars, int slot, int newest);
[[nodiscard]] inline int nearestBar(const QStringList& bars, int slot) {
    return nearestBar(bars, slot, static_cast<int>(bars.size()) - 1);
}
