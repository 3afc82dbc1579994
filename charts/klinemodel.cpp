/*
 * Turns a list of comma-separated bar records (a date in field 0, then open, close, high and low)
 * into what a candlestick chart paints: the layout and price scale, which records are real
 * candles, moving averages and their line segments, grid and month captions, and the read-out
 * texts. Each function stands alone and takes the records or a KLayout as input. klineLayout
 * builds the KLayout that yOf, gridValue, priceAtY and the slot helpers read. LastRealBar and
 * barDecimals are computed from the same records and passed to candleAt, movingAverage and the
 * formatting functions. readCloses lets several averages share one parse of the records.
 */
#include "charts/klinemodel.h"

#include "common/figures.h"
#include "common/tradingday.h"
#include "platform/vberror.h"
#include "platform/vbtext.h"

#include <algorithm>
#include <cmath>

using platform::Val;

namespace {

// Field i of a split record, or an empty string when the record has fewer fields, so short records
// read as blanks instead of indexing past the end.
QString field(const QStringList& f, int i) { return i < f.size() ? f[i] : QString(); }

// The "000.00" pattern: at least three integer digits, two decimals (or the instrument's).
QString threeDigits(double v, int decimals = kKMinDecimals) {
    // With two decimals, 5.2 formats as "5.20" with the dot at index 1, so two zeros are prepended
    // to give "005.20". For -1.5 the sign is stripped before padding and put back after, giving
    // "-001.50".
    QString t = platform::formatFixed(v, decimals);
    const bool negative = t.startsWith(u'-');
    if (negative)
        t.remove(0, 1);
    while (t.indexOf(u'.') < 3)
        t.prepend(u'0');
    return negative ? u'-' + t : t;
}

// A price field at the chart's decimals, or its own where it shows more (a price quoted finer
// than the bars read so far); a field that is no number stays as it is.
QString figureOf(const QString& field, int decimals) {
    // Non-numeric text, such as a blank or a placeholder, passes through unchanged.
    if (!platform::IsNumeric(field))
        return field;
    const float value = platform::CSng(field);
    // The value's own decimal count, clamped by FigureDecimals, wins when it exceeds the chart's,
    // so a finer quote is not rounded away.
    return FigureText(value, std::max(decimals, FigureDecimals(DecimalCount(value))));
}

} // namespace

PriceRange priceRange(const QStringList& bars) {
    // All records, dates included, are joined into one comma list, and ListMaxMin picks its
    // largest and smallest entries from that list.
    const QString all = bars.join(u',');
    return {ListMaxMin(all, true), ListMaxMin(all, false)};
}

std::optional<KLayout> klineLayout(double W, double H, const QStringList& bars, float maxMinBai) {
    return klineLayout(W, H, bars.size(), priceRange(bars), maxMinBai);
}

std::optional<KLayout> klineLayout(double W, double H, qsizetype recordCount, PriceRange range,
                                   float maxMinBai) {
    KLayout l;
    l.width = W;
    l.height = H;
    l.plotWidth = W - kKMarginLeft - kKMarginRight;
    l.plotHeight = H - kKMarginBottom - kKMarginTop;
    // One slot more than there are records leaves a spare slot. Example: W 10000 gives plotWidth
    // 10000 - 630 - 120 = 9250, so 9 records make 10 slots of 925, with a gap of 277.5 and a body
    // of 647.5.
    l.slotCount = static_cast<double>(recordCount) + 1;
    l.slotWidth = l.plotWidth / l.slotCount;
    l.gapWidth = 0.3 * l.slotWidth;
    l.bodyWidth = l.slotWidth - l.gapWidth;
    const float hi = range.high;
    const float lo = range.low;
    // Each end is padded by maxMinBai as a fraction of itself: high 110 and low 90 with 0.1 give
    // priceMax 121 and priceMin 81.
    const float pmax = hi + hi * maxMinBai;
    const float pmin = lo - lo * maxMinBai;
    // An empty padded range would make twipsPerPrice divide by zero, so no layout is given.
    if (pmax == pmin)
        return std::nullopt;
    l.priceMax = pmax;
    l.priceMin = pmin;
    l.twipsPerPrice = l.plotHeight / (l.priceMax - l.priceMin);
    l.pricePerTwip = (l.priceMax - l.priceMin) / l.plotHeight;
    // The plot is split into 15 grid rows, the same 15 steps that gridValue and gridLabel index.
    l.rowHeight = l.plotHeight / 15;
    l.priceStep = (l.priceMax - l.priceMin) / 15;
    return l;
}

int barDecimals(const QStringList& bars) {
    int decimals = 0;
    for (const QString& bar : bars) {
        if (bar.isEmpty())
            continue;
        const QStringList f = bar.split(u',');
        // Only fields 1 to 4, the prices, are read, and non-numeric ones are skipped. The largest
        // decimal count found is passed through FigureDecimals.
        for (int i = 1; i <= 4 && i < f.size(); ++i)
            if (platform::IsNumeric(f[i]))
                decimals = std::max<int>(decimals, DecimalCount(static_cast<float>(Val(f[i]))));
    }
    return FigureDecimals(decimals);
}

int LastRealBar(const QStringList& bars) {
    // Scanning from the newest record back, the first one whose high, low and close texts are not
    // all equal to its open is real. A record with no price fields reads all four as empty, so it
    // counts as a placeholder.
    for (qsizetype i = bars.size() - 1; i >= 0; --i) {
        if (bars[i].isEmpty())
            continue;
        const QStringList f = bars[i].split(u',');
        const QString o = field(f, 1);
        if (!(field(f, 2) == o && field(f, 3) == o && field(f, 4) == o))
            return static_cast<int>(i);
    }
    // Zero is returned both when record 0 is the last real one and when no record is real.
    return 0;
}

Candle candleAt(const QStringList& bars, int i, int lastRealBar) {
    Candle c;
    if (i < 0 || i >= bars.size() || bars[i].isEmpty())
        return c;
    const QStringList f = bars[i].split(u',');
    // The field count is checked before the lastRealBar test, so a short record past the last real
    // bar still raises.
    if (f.size() < 5)
        platform::raiseSubscript();
    if (i > lastRealBar)
        return c;
    c.open = Val(f[1]);
    c.close = Val(f[2]);
    c.high = Val(f[3]);
    c.low = Val(f[4]);
    // A close equal to the open counts as Falling; only a strictly higher close is Rising.
    if (!(c.open > 0 && c.close > 0 && c.high > 0 && c.low > 0))
        c.kind = CandleKind::Skip;
    else
        c.kind = c.close > c.open ? CandleKind::Rising : CandleKind::Falling;
    return c;
}

std::vector<BarCloses> readCloses(const QStringList& bars) {
    // There is one entry per record, and empty records keep empty = true.
    std::vector<BarCloses> out(static_cast<size_t>(bars.size()));
    for (qsizetype i = 0; i < bars.size(); ++i) {
        if (bars[i].isEmpty())
            continue;
        BarCloses& b = out[static_cast<size_t>(i)];
        const QStringList f = bars[i].split(u',');
        b.empty = false;
        b.open = Val(field(f, 1));
        b.close = Val(field(f, 2));
        // zero is taken from the record's own close before the fallback below. So a bar counts as
        // zero only when both its open and its written close read 0.
        b.zero = b.open == 0 && b.close == 0;
        // A close of 0 is replaced by the high: "d,5,0,6,4" gives open 5 and close 6.
        if (b.close == 0)
            b.close = Val(field(f, 3));
    }
    return out;
}

std::vector<QString> movingAverage(const QStringList& bars, int N, int lastRealBar, int decimals) {
    return movingAverage(readCloses(bars), N, lastRealBar, decimals);
}

std::vector<QString> movingAverage(const std::vector<BarCloses>& bars, int N, int lastRealBar,
                                   int decimals) {
    const auto count = static_cast<int>(bars.size());
    std::vector<QString> values(static_cast<size_t>(count));
    // With too few records, every value stays empty. For N 5, at least seven records are needed.
    if (count - 1 <= N)
        return values;
    // The window for bar j is bars j-N+1 to j, so the first average sits at N-1, and bars past
    // lastRealBar get none.
    for (int j = N - 1; j < count && j <= lastRealBar; ++j) {
        float sum = 0;
        bool whole = true;
        for (int k = j; k > j - N; --k) {
            const BarCloses& b = bars[static_cast<size_t>(k)];
            if (b.empty || b.zero) {
                whole = false;
                break;
            }
            sum += static_cast<float>(b.close);
        }
        // Only a full window of N usable closes gives a value, rounded to decimals; a broken
        // window leaves the empty string.
        if (whole)
            values[static_cast<size_t>(j)] =
                platform::singleText(static_cast<float>(platform::Round(sum / N, decimals)));
    }
    return values;
}

MaLine maLine(const std::vector<QString>& values, int N) {
    MaLine line;
    const auto has = [&](size_t j) {
        // A bar has a value only when its text is non-empty and does not read as 0.
        return j < values.size() && !values[j].isEmpty() && platform::Val(values[j]) != 0;
    };
    for (size_t j = static_cast<size_t>(std::max(N - 1, 0)); j < values.size(); ++j) {
        if (!has(j))
            continue;
        line.lastBar = static_cast<int>(j);
        // A segment joins j to j+1 only when both have values, so a gap breaks the line instead of
        // bridging it.
        if (has(j + 1))
            line.segments.emplace_back(static_cast<int>(j), static_cast<int>(j + 1));
    }
    return line;
}

QString maResetText(int N) { return QStringLiteral("MA%1:000.00").arg(N); }

QString maNoValueText(int N) { return QStringLiteral("MA%1:").arg(N); }

QPoint dataWindowPlace(const QRect& chart, const QSize& window, const QRect& screen,
                       int headBottom) {
    // The margin is in twips, and dividing by 15 gives pixels, the same factor monthCaptions calls
    // kPixel.
    const int marginRight = static_cast<int>(kKMarginRight / 15);
    int x = chart.left() + chart.width() - marginRight - window.width();
    int y = chart.top() + headBottom + 2;
    // min is applied before max, so a window larger than the screen keeps its left or top edge on
    // the screen.
    x = std::max(std::min(x, screen.left() + screen.width() - window.width()), screen.left());
    y = std::max(std::min(y, screen.top() + screen.height() - window.height()), screen.top());
    return {x, y};
}

QString maLabelText(int N, double average, bool kRmb, float nowRmb, int decimals) {
    // With kRmb, the average is converted by nowRmb before it is padded to the "000.00" pattern.
    return QStringLiteral("MA%1:").arg(N) + threeDigits(kRmb ? average * nowRmb : average, decimals);
}

double gridValue(const KLayout& l, int i) {
    // Row 0 gives priceMin plus 15 steps, which is priceMax; row 15 gives priceMin.
    return l.priceStep * (15 - i) + l.priceMin;
}

QString gridText(double value, int decimals) {
    if (!std::isfinite(value)) return {};
    return FigureText(static_cast<float>(platform::Round(value, decimals)), decimals);
}

QString gridLabel(const KLayout& l, int i) {
    return gridText(gridValue(l, i), 2);
}

std::vector<std::pair<int, int>> monthTicks(const QStringList& bars) {
    std::vector<std::pair<int, int>> ticks;
    int lastMonth = 0;
    // The last record is never given a tick. The scan stops at the first record without a comma or
    // with a date before 2000.
    for (int i = 0; i <= static_cast<int>(bars.size()) - 2; ++i) {
        if (!bars[i].contains(u','))
            break;
        const QDate d = ToDate(bars[i].split(u',')[0]).date();
        if (d.year() < 2000)
            break;
        // lastMonth starts at 0, which matches no month, so the first dated record always opens a
        // tick.
        if (d.month() != lastMonth) {
            lastMonth = d.month();
            ticks.emplace_back(i, lastMonth);
        }
    }
    return ticks;
}

std::vector<MonthCaption> monthCaptions(const std::vector<std::pair<int, int>>& ticks, double slotWidth,
                                        const std::function<double(const QString&)>& textWidth) {
    constexpr double kPixel = 15;
    std::vector<MonthCaption> shown;
    for (const auto& [i, month] : ticks) {
        const double x = kKMarginLeft + i * slotWidth;
        // x is the left of the tick's slot; the mark sits 45 twips (three pixels) left of it and
        // the number 15 twips left of it.
        MonthCaption c{i, month, x - 45, x - 15, 0};
        c.right = c.numberLeft + textWidth(u' ' + QString::number(month));
        // Each caption is checked against the last one shown, not the last tick, so after a
        // dropped tick the next one can still fit.
        if (!shown.empty() && c.markLeft < shown.back().right + kPixel)
            continue;
        shown.push_back(c);
    }
    return shown;
}

std::optional<KCaption> ShowCaptionTexts(QString& text, QString& lastCaption, bool kRmb,
                                         float nowRmb, int decimals) {
    if (!text.contains(u',')) {
        if (!lastCaption.contains(u','))
            return std::nullopt;
        text = lastCaption;
    }
    const QStringList f = text.split(u',');
    // A text that does not have exactly six fields leaves lastCaption unchanged.
    if (f.size() != 6)
        return std::nullopt;
    lastCaption = text;
    KCaption c;
    if (!kRmb) {
        c.kai = figureOf(f[0], decimals);
        c.max = figureOf(f[1], decimals);
        c.min = figureOf(f[2], decimals);
        c.shou = figureOf(f[3], decimals);
        c.zd = f[4] + u' ' + f[5];
        return c;
    }
    const auto rmb = [&](const QString& s) {
        return threeDigits(static_cast<double>(platform::CSng(s) * nowRmb), decimals);
    };
    c.kai = rmb(f[0]);
    c.max = rmb(f[1]);
    c.min = rmb(f[2]);
    c.shou = rmb(f[3]);
    // The change in field 4 is converted by nowRmb but not padded, and field 5 is appended as it
    // stands.
    c.zd = platform::formatFixed(static_cast<double>(platform::CSng(f[4]) * nowRmb), decimals) + u' ' +
           f[5];
    return c;
}

KlineKey klineKeyAction(int keyCode) {
    // Three key codes map to each action, and any other code gives None.
    switch (keyCode) {
    case 40:
    case 189:
    case 109: return KlineKey::Jian;
    case 38:
    case 187:
    case 107: return KlineKey::Jia;
    default: return KlineKey::None;
    }
}

DataWindowValues dataWindowValues(const QStringList& f, int decimals) {
    DataWindowValues v;
    if (f.isEmpty())
        return v;
    v.date = f[0];
    const QDate d = ToDate(f[0]).date();
    // A date before 2000 shows "N/A"; otherwise QDate's day number shows, 1 for Monday to 7 for
    // Sunday.
    v.weekday = d.year() < 2000 ? QStringLiteral("N/A") : QString::number(d.dayOfWeek());
    if (f.size() > 1)
        v.open = figureOf(f[1], decimals);
    if (f.size() > 2)
        v.close = figureOf(f[2], decimals);
    if (f.size() > 3)
        v.high = figureOf(f[3], decimals);
    if (f.size() > 4)
        v.low = figureOf(f[4], decimals);
    // The change is close minus open, rounded to decimals, and given only when both are numbers. A
    // change of 0 takes the same colour as a fall.
    if (f.size() > 2 && platform::IsNumeric(f[1]) && platform::IsNumeric(f[2])) {
        const double change =
            platform::Round(platform::CDbl(f[2]) - platform::CDbl(f[1]), decimals);
        v.change = platform::formatFixed(change, decimals);
        v.changeColour = change > 0 ? 255 : 0xFF00;
    }
    return v;
}

int curBarFromX(double x, double slotWidth) {
    // floor keeps positions left of the plot negative: with slotWidth 925, x 2630 gives 2.16 and
    // so slot 2, while x 600 gives slot -1.
    return static_cast<int>(std::floor((x - kKMarginLeft) / slotWidth));
}

QString priceAtY(const KLayout& l, double y, int decimals) {
    // This is the inverse of yOf: y at kKMarginTop gives priceMax, and each twip lower subtracts
    // pricePerTwip.
    return FigureText(static_cast<float>(
                          platform::Round(l.priceMax - l.pricePerTwip * (y - kKMarginTop), decimals)),
                      decimals);
}

int nearestBar(const QStringList& bars, int slot, int newest) {
    // Records after newest are never chosen. An empty list gives last -1, so the loop does not run
    // and -1 is returned.
    const auto last = std::min(static_cast<int>(bars.size()) - 1, std::max(newest, 0));
    const auto dated = [&bars, last](int i) { return i >= 0 && i <= last && bars[i].contains(u','); };
    const int from = std::clamp(slot, 0, std::max(last, 0));
    for (int d = 0; d <= last; ++d) {
        // At each distance the earlier record is tried first: with slot 5 empty and records 4 and
        // 6 dated, 4 is chosen.
        if (dated(from - d))
            return from - d;
        if (dated(from + d))
            return from + d;
    }
    return -1;
}

std::vector<std::optional<double>> fitHeadRow(const std::vector<HeadItem>& items, double right,
                                              const std::vector<int>& dropOrder) {
    std::vector<std::optional<double>> lefts;
    if (items.empty())
        return lefts;
    {
        const std::vector<double> design = headRowLefts(items);
        if (design.back() + items.back().width <= right)
            return {design.begin(), design.end()};
    }
    std::vector<int> group;
    int g = -1;
    for (const HeadItem& item : items) {
        // Each item that is not joined opens a new group, and the first item opens group 0 even if
        // it is marked joined.
        if (!item.joined || g < 0)
            ++g;
        group.push_back(g);
    }
    std::vector<bool> out(static_cast<size_t>(g + 1), false);
    // Lays out the kept items from the first design left, kHeadGap apart, and returns the right
    // edge reached.
    const auto closedUp = [&] {
        lefts.assign(items.size(), std::nullopt);
        double left = items.front().designLeft;
        bool first = true;
        for (size_t i = 0; i < items.size(); ++i) {
            if (out[static_cast<size_t>(group[i])])
                continue;
            if (!first)
                left += kHeadGap;
            lefts[i] = left;
            left += items[i].width;
            first = false;
        }
        return left;
    };
    double reached = closedUp();
    for (const int drop : dropOrder) {
        if (reached <= right)
            break;
        // Group 0 and indexes past the last group are ignored, so the first group is never
        // dropped. The loop ends when the row fits or dropOrder runs out, and in the second case
        // the row can still overrun.
        if (drop > 0 && drop <= g)
            out[static_cast<size_t>(drop)] = true;
        reached = closedUp();
    }
    return lefts;
}

std::vector<double> headRowLefts(const std::vector<HeadItem>& items) {
    std::vector<double> lefts;
    lefts.reserve(items.size());
    double reached = -1e9;
    for (const HeadItem& item : items) {
        // An item moves right only when the previous item plus the gap reaches past its design
        // left; the very low start keeps the first item at its design left.
        const double left = std::max(item.designLeft, reached + kHeadGap);
        lefts.push_back(left);
        reached = left + item.width;
    }
    return lefts;
}

std::pair<double, double> boxCoveringWhole(double left, double width,
                                           const std::vector<std::pair<double, double>>& spans,
                                           double lo, double hi) {
    double l = left;
    double r = left + width;
    // Each round grows or moves the box; a box that spans the whole room cuts nothing in it.
    for (size_t round = 0; round <= spans.size() + 1; ++round) {
        if (r - l >= hi - lo)
            return {lo, hi - lo};
        // The box is shifted, keeping its width, to lie within [lo, hi].
        if (l < lo) {
            r += lo - l;
            l = lo;
        } else if (r > hi) {
            l -= r - hi;
            r = hi;
        }
        bool cut = false;
        for (const auto& [from, to] : spans) {
            const bool overlaps = from < r && to > l;
            // A span the box only partly covers widens the box to the span's ends. Example: with
            // room [0, 1000], box 100 to 200 and span 150 to 260, the box grows to 100 to 260, and
            // the next round, with no cut, returns {100, 160}.
            if (overlaps && (from < l || to > r)) {
                l = std::min(l, from);
                r = std::max(r, to);
                cut = true;
            }
        }
        if (!cut && l >= lo && r <= hi)
            return {l, r - l};
    }
    // After the bounded rounds, the box is clipped to the room.
    return {std::max(l, lo), std::min(r, hi) - std::max(l, lo)};
}
