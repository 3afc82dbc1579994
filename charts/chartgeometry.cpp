/*
 * Turns chart sizes, margins and quote series into twip positions and texts for drawing.
 * chartLayout derives the point, column, row and value steps that pointX, pointY, columnX, levelY
 * and the other position helpers then read, so it must run before any of them for a given size.
 * Series text is read element by element into optional doubles, with an exact fast path for plain
 * decimals, and seriesSegments joins those values into line segments, leaving gaps at missing or
 * zero points and trimming some Saturday and Monday series. The label helpers choose which axis
 * labels to print so that none overlap or repeat, and the read-out helpers place and back the
 * pointer's value boxes clear of other texts. The rest formats slot clocks, prices and news-marker
 * titles.
 */
#include "charts/chartgeometry.h"

#include "charts/labelfit.h"
#include "common/figures.h"

#include "common/tradingday.h"
#include "platform/vberror.h"
#include "platform/vbtext.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <limits>

namespace charts {

namespace {

// A derived value stored as a single; an overflow leaves it at 0 like a failed division.
float singleOrZero(double value) {
    // A double beyond the single range becomes an infinity in the cast, and a NaN input stays NaN;
    // the finiteness test turns both into 0.
    const auto f = static_cast<float>(value);
    return std::isfinite(f) ? f : 0.0f;
}

// The value as a whole number of twips (halves to even), none beyond the 32-bit range.
std::optional<double> wholeTwips(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    // std::rint follows the default rounding mode, so 2.5 gives 2 and 3.5 gives 4; the range check
    // lets callers cast the result to int32_t without overflow.
    const double r = std::rint(value);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return r;
}

// The integer text of "0" patterns: halves away from zero, at least `digits` digits.
QString paddedInteger(double value, int digits) {
    QString text = platform::formatFixed(value, 0);
    // The sign is taken off before padding so that the zeros go between it and the digits: -5 with
    // two digits gives "-05" rather than "-5".
    const bool negative = text.startsWith(u'-');
    if (negative) text.remove(0, 1);
    text = text.rightJustified(digits, u'0');
    return negative ? u'-' + text : text;
}

// Hour and minutes of a slot: hour = whole part of index / slotsPerHour plus the offset (less 24
// above 23 when asked); the minutes pass through their shortest text before the "00" pattern,
// so 49.99999999999997 shows as 50.
QString slotClock(int16_t index, double slotsPerHour, int hourOffset, bool wrap) {
    // Example for DtoGet (6 slots an hour, no offset): index 75 gives q = 12.5, hour 12 and
    // minutes 0.5 × 60 = 30, so "12:30". With wrap, an hour of 25 shows as "01".
    const double q = static_cast<double>(index) / slotsPerHour;
    const double whole = std::trunc(q);
    int hour = static_cast<int>(whole) + hourOffset;
    if (wrap && hour > 23) hour -= 24;
    const double minutes = platform::Val(platform::doubleText((q - whole) * 60.0));
    return paddedInteger(hour, 2) + u':' + paddedInteger(minutes, 2);
}

} // namespace

ChartLayout chartLayout(double W, double H, const ChartMargins& m, int32_t Rows, int32_t columns,
                        int32_t pCols, float MinValue, float MaxValue, PointSpacing spacing) {
    ChartLayout l;
    // Each step below is left as ChartLayout initialises it when its divisor is 0 or the value
    // span is not finite.
    l.plotWidth = singleOrZero(W - m.Left - m.Right);
    l.plotHeight = singleOrZero(H - m.Top - m.Bottom);
    const double pw = l.plotWidth;
    const double ph = l.plotHeight;
    if (Rows != 0) {
        // Widened spacing spreads Rows + 1 steps' worth of width over Rows: a plot 6000 wide with
        // 100 rows has a plain step of 60 and a widened one of (6000 + 60) / 100 = 60.6.
        l.pointStep = spacing == PointSpacing::Widened ? singleOrZero((pw + pw / Rows) / Rows)
                                                       : singleOrZero(pw / Rows);
    }
    if (columns != 0) l.columnStep = singleOrZero(pw / columns);
    const float span = MaxValue - MinValue;
    if (span != 0 && std::isfinite(span)) l.heightPerValue = singleOrZero(ph / span);
    if (pCols != 0) {
        // rowStep is the spacing in twips of the pCols horizontal divisions and valueStep the
        // value each one covers; levelY and levelValue read them.
        l.rowStep = singleOrZero(ph / pCols);
        if (std::isfinite(span)) l.valueStep = singleOrZero(static_cast<double>(span) / pCols);
    }
    return l;
}

double pointX(const ChartLayout& l, const ChartMargins& m, int i) {
    return m.Left + static_cast<double>(l.pointStep) * i;
}

std::optional<double> pointY(const ChartLayout& l, const ChartMargins& m, double H, double value,
                             float MinValue) {
    // The height above MinValue is measured up from the bottom margin's line. Example: H 3000,
    // bottom margin 300, MinValue 100, 2 twips per unit, value 150 gives 3000 − 300 − 50 × 2 =
    // 2600. A height outside int32_t gives nothing.
    return wholeTwips(H - m.Bottom - (value - MinValue) * static_cast<double>(l.heightPerValue));
}

namespace {

// Powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactTens{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case of a series element, a plain decimal ("2150.35", "-3", "0", ".5"), read
// without the general number scanner; anything else goes the general way. Both give the same
// double: digits that make an integer below 2^53 with at most 22 decimals are the quotient of
// two exact doubles, which one division rounds correctly; other plain decimals go through
// std::from_chars.
std::optional<double> plainDecimal(QStringView element) {
    constexpr qsizetype kLongest = 40;
    const qsizetype size = element.size();
    // Longer text is left to the general reader; the same limit sizes the char buffer the second
    // pass copies into.
    if (size == 0 || size > kLongest) return std::nullopt;
    const char16_t* c = reinterpret_cast<const char16_t*>(element.utf16());
    const bool negative = c[0] == u'-';
    constexpr uint64_t kExactLimit = uint64_t{1} << 53;
    uint64_t mantissa = 0;
    int digits = 0;
    int decimals = -1; // none before the point
    bool exact = true;
    for (qsizetype i = negative ? 1 : 0; i < size; ++i) {
        const char16_t ch = c[i];
        if (ch >= u'0' && ch <= u'9') {
            ++digits;
            if (decimals >= 0) ++decimals;
            mantissa = mantissa * 10 + (ch - u'0');
            if (mantissa >= kExactLimit) exact = false; // later digits cannot bring it back
        } else if (ch == u'.' && decimals < 0) {
            decimals = 0;
        } else {
            return std::nullopt;
        }
        // Once the mantissa reaches 2^53 the scan stops, leaving the remaining characters
        // unchecked; the second pass checks them all.
        if (!exact) break;
    }
    if (exact) {
        // A sign or a point without a digit, such as "-" or ".", is no number.
        if (digits == 0) return std::nullopt;
        // decimals counts the digits after the point: "-12.5" is 125 / 10 negated, and "5." has
        // scale 0. More than 22 decimals fall through to std::from_chars.
        const int scale = std::max(decimals, 0);
        if (scale < static_cast<int>(kExactTens.size())) {
            const double value = static_cast<double>(mantissa) / kExactTens[static_cast<size_t>(scale)];
            return negative ? -value : value;
        }
    }
    // The second pass repeats the character check over the whole element (a minus only at index 0,
    // at most one point), so each UTF-16 unit it narrows to a char is ASCII and std::from_chars
    // reads the same text; an out-of-range or infinite result gives nothing.
    std::array<char, kLongest> text{};
    bool anyDigit = false;
    bool point = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t ch = c[i];
        if (ch >= u'0' && ch <= u'9')
            anyDigit = true;
        else if (ch == u'.' && !point)
            point = true;
        else if (!(ch == u'-' && i == 0))
            return std::nullopt;
        text[static_cast<size_t>(i)] = static_cast<char>(ch);
    }
    double value = 0;
    const char* end = text.data() + size;
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (!anyDigit || error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> seriesValue(QStringView element) {
    // Text the plain reader turns down, such as one over 40 characters or outside the plain
    // decimal pattern, goes to platform::IsNumeric and platform::CDbl; a VbError or a non-finite
    // result gives nothing.
    if (const auto plain = plainDecimal(element)) return plain;
    if (!platform::IsNumeric(element)) return std::nullopt;
    try {
        const double v = platform::CDbl(element);
        if (std::isfinite(v)) return v;
    } catch (const platform::VbError&) {
    }
    return std::nullopt;
}

// One pass over the text: an element that is a short plain decimal held exactly (see
// plainDecimal) is read while the comma is looked for; any other goes through seriesValue.
SeriesValues seriesValues(QStringView text) {
    SeriesValues values;
    // Empty text gives no element at all, whereas any other text gives one element per comma plus
    // one: "1,,2" gives three, the middle one read from an empty slice, and a trailing comma adds
    // a last element read the same way.
    if (text.isEmpty()) return values;
    values.reserve(static_cast<size_t>(text.count(u',') + 1));
    const char16_t* c = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    constexpr uint64_t kExactLimit = uint64_t{1} << 53;
    constexpr qsizetype kLongest = 40;
    qsizetype start = 0;
    while (true) {
        qsizetype i = start;
        const bool negative = i < size && c[i] == u'-';
        if (negative) ++i;
        uint64_t mantissa = 0;
        int digits = 0;
        int decimals = -1;
        bool fast = true;
        // The loop always runs on to the next comma or the end, even after the fast read has
        // failed, so that i marks the element's end for the slice below.
        for (; i < size && c[i] != u','; ++i) {
            const char16_t ch = c[i];
            if (!fast) continue;
            if (ch >= u'0' && ch <= u'9') {
                ++digits;
                if (decimals >= 0) ++decimals;
                mantissa = mantissa * 10 + (ch - u'0');
                fast = mantissa < kExactLimit;
            } else if (ch == u'.' && decimals < 0) {
                decimals = 0;
            } else {
                fast = false;
            }
        }
        const int scale = std::max(decimals, 0);
        // These are plainDecimal's limits (40 characters with the sign, mantissa below 2^53, at
        // most 22 decimals), so an element read here gets the double seriesValue would give it.
        if (fast && digits > 0 && i - start <= kLongest &&
            scale < static_cast<int>(kExactTens.size())) {
            const double value = static_cast<double>(mantissa) / kExactTens[static_cast<size_t>(scale)];
            values.emplace_back(negative ? -value : value);
        } else {
            values.push_back(seriesValue(text.sliced(start, i - start)));
        }
        if (i >= size) break;
        start = i + 1;
    }
    return values;
}

SeriesValues seriesValues(const QStringList& pts) {
    SeriesValues values;
    values.reserve(static_cast<size_t>(pts.size()));
    for (const QString& element : pts)
        values.push_back(seriesValue(element));
    return values;
}

std::vector<SeriesSegment> seriesSegments(const QStringList& pts, SeriesRule rule, int weekday,
                                          const ChartLayout& l, const ChartMargins& m, double H,
                                          float MinValue) {
    return seriesSegments(seriesValues(pts), rule, weekday, l, m, H, MinValue);
}

std::vector<SeriesSegment> seriesSegments(const SeriesValues& values, SeriesRule rule, int weekday,
                                          const ChartLayout& l, const ChartMargins& m, double H,
                                          float MinValue) {
    std::vector<SeriesSegment> segments;
    const int count = static_cast<int>(values.size());
    const int last = count - 1;
    int end = last - 1; // the last point that may start a segment
    // Segment i joins point i to i + 1. DrawLine stops at last − 2, so its final point is never
    // joined; DrawGraph runs to last for the level stub below; every other rule joins up to the
    // final point. An empty series gives no segment.
    if (rule == SeriesRule::DrawLine)
        end = last - 2;
    else if (rule == SeriesRule::DrawGraph)
        end = last;

    // The weekend trimming of the three-day charts: Saturday's series ends early, Monday's starts
    // late, at points that depend on the series length.
    int saturdayLast = std::numeric_limits<int>::max();
    int mondayFirst = 0;
    // Trimming applies only to DrawNum with exactly 721 points and to DrawGraph; the defaults
    // above let every other series keep all its points. Example: a 721-point DrawNum series on
    // weekday 6 starts its last segment at 210, and on weekday 1 its first at 209.
    if (rule == SeriesRule::DrawNum && count == 721) {
        saturdayLast = 210;
        mondayFirst = 209;
    } else if (rule == SeriesRule::DrawGraph) {
        saturdayLast = count <= 700 ? 35 : 179;
        mondayFirst = count <= 700 ? 36 : 180;
    }

    std::optional<double> lastEndY;
    int joinedFrom = -1; // the point the last segment ended on
    segments.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i <= end; ++i) {
        if (weekday == 6 && i > saturdayLast) break;
        if (weekday == 1 && i < mondayFirst) continue;
        const std::optional<double>& value = values[static_cast<size_t>(i)];
        // A missing or zero value is a gap: no segment starts there, and since the next point must
        // be above 0, none ends there either.
        if (!value || *value == 0) continue;
        const double x1 = pointX(l, m, i);
        if (i == last) { // only DrawGraph gets here: the last point ends in a level stub
            // The stub is one point step long at the height the previous segment ended on; with no
            // segment before it, none is drawn.
            if (lastEndY) segments.push_back({i, x1, *lastEndY, x1 + l.pointStep, *lastEndY});
            continue;
        }
        const std::optional<double>& next = values[static_cast<size_t>(i) + 1];
        if (!next || !(*next > 0)) continue;
        // A joined line starts where the segment before it ended: its height is known already.
        const std::optional<double> y1 = joinedFrom == i ? lastEndY : pointY(l, m, H, *value, MinValue);
        const std::optional<double> y2 = pointY(l, m, H, *next, MinValue);
        // A height beyond int32_t drops only this segment; the walk goes on with the next point.
        if (!y1 || !y2) continue;
        segments.push_back({i, x1, *y1, pointX(l, m, i + 1), *y2});
        lastEndY = y2;
        joinedFrom = i + 1;
    }
    return segments;
}

int32_t boundedDivisions(int32_t count) {
    // Caps the grid divisions at kMaxDivisions; the column step is still the plot width over the
    // uncapped count.
    return std::min(count, kMaxDivisions);
}

double columnX(const ChartLayout& l, const ChartMargins& m, int i) {
    return m.Left + static_cast<double>(l.columnStep) * i;
}

std::vector<double> gridColumnXs(const ChartLayout& l, const ChartMargins& m, int32_t columns) {
    std::vector<double> xs;
    // Only inner lines are drawn, from column 1 to one before the capped count: 4 columns give 3
    // lines and the plot's edges none.
    for (int32_t i = 1; i <= boundedDivisions(columns) - 1; ++i)
        xs.push_back(columnX(l, m, i));
    return xs;
}

std::vector<double> separatorXs(const ChartLayout& l, const ChartMargins& m, int32_t Rows) {
    // Only a 603-row chart gets separators, at points 329 and 482; any other row count gives none.
    if (Rows != 603) return {};
    return {pointX(l, m, 329), pointX(l, m, 482)};
}

double captionY(double H, const ChartMargins& m, double lineHeight) {
    // Centres a line in the bottom margin: H 3000, bottom margin 400 and line height 200 give 3000
    // − 200 − 100 = 2700.
    return H - m.Bottom / 2.0 - lineHeight / 2;
}

double columnCaptionX(const ChartLayout& l, const ChartMargins& m, int i) {
    return columnX(l, m, i) - 100;
}

double lineCaptionX(const ChartLayout& l, const ChartMargins& m, int i, int32_t columns,
                    double captionWidth) {
    const double column = columnX(l, m, i);
    // Captions are centred on their column line, except the one at i equal to columns, which ends
    // on the line instead of straddling it.
    return i == columns ? column - captionWidth : column - captionWidth / 2;
}

double dateLabelX(const ChartLayout& l, const ChartMargins& m, int i, int32_t columns) {
    // Label i stands by column i − 1, so labels run from 1 to columns + 1; the last is moved a
    // further 240 twips left.
    const double x = columnX(l, m, i - 1) - 100;
    return i == columns + 1 ? x - 240 : x;
}

std::optional<int> dateLabelIndex(const ChartLayout& l, int i, int lastDateIndex) {
    // Maps a label to a date index by its share of the plot width: width 6000, 4 columns (step
    // 1500) and lastDateIndex 31 give label 3 at 3000 twips, rint(0.5 × 30) = 15; label 1 gives 0
    // and label 5 gives 30. A zero-width plot gives nothing.
    if (l.plotWidth == 0) return std::nullopt;
    const double under = std::trunc(static_cast<double>(l.columnStep) * (i - 1));
    const double j = std::rint(under / l.plotWidth * (lastDateIndex - 1));
    if (!std::isfinite(j) || j < std::numeric_limits<int>::min() ||
        j > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(j);
}

QString dateLabelText(const QString& date, int currentYear) {
    QString text = date;
    // Every occurrence of the current year followed by "-" is removed, so that year's dates lose
    // their year and other years keep theirs.
    return text.remove(QString::number(currentYear) + u'-');
}

double levelValue(const ChartLayout& l, int i, int32_t pCols, float MinValue) {
    // Levels count down from the top: level 0 is the top value and level pCols is MinValue.
    // Example: MinValue 100, span 50 and pCols 5 give a step of 10, so level 2 is 130.
    return static_cast<double>(pCols - i) * l.valueStep + MinValue;
}

double levelY(const ChartLayout& l, const ChartMargins& m, int i) {
    return m.Top + static_cast<double>(l.rowStep) * i;
}

QString Fostrc(float value, float XsJZ) {
    // Rounds to the decimals DecimalCount gives for XsJZ, then writes that double's shortest text.
    return platform::doubleText(platform::Round(value, DecimalCount(XsJZ)));
}

std::vector<double> levelValues(const ChartLayout& l, int32_t levels, int32_t pCols,
                                float MinValue) {
    std::vector<double> values;
    // Gives levels + 1 values, top first; each is narrowed to a single, so a label is made from
    // the value a single holds.
    for (int i = 0; i <= levels; ++i)
        values.push_back(static_cast<float>(levelValue(l, i, pCols, MinValue)));
    return values;
}

int levelDecimals(const std::vector<double>& values, float XsJZ) {
    const auto textsAt = [&values](int decimals) {
        QStringList texts;
        for (double v : values)
            texts << shortestText(v, decimals);
        return texts;
    };
    const auto neighboursDiffer = [](const QStringList& texts) {
        for (qsizetype i = 1; i < texts.size(); ++i)
            if (!texts[i].isEmpty() && texts[i] == texts[i - 1]) return false;
        return true;
    };
    // Adds one decimal at a time while two neighbouring non-empty texts read the same, so levels
    // such as 1.02 and 1.04 do not both print with one decimal; kMaxLevelDecimals is the ceiling
    // even if some still match.
    int decimals = std::clamp<int>(DecimalCount(XsJZ), 0, kMaxLevelDecimals);
    while (decimals < kMaxLevelDecimals && !neighboursDiffer(textsAt(decimals)))
        ++decimals;
    return decimals;
}

QStringList levelTexts(const ChartLayout& l, int32_t levels, int32_t pCols, float MinValue,
                       float XsJZ) {
    const std::vector<double> values = levelValues(l, levels, pCols, MinValue);
    const int decimals = levelDecimals(values, XsJZ);
    QStringList texts;
    for (double v : values)
        texts << shortestText(v, decimals);
    return texts;
}

std::vector<bool> spacedLabels(const std::vector<LabelSpan>& spans, const QStringList& texts,
                               double gap) {
    // Greedy from the first label: a non-empty label is printed when its span stands at least gap
    // clear of the last printed one and its text differs from that label's. Example with gap 20:
    // spans 0–100, 80–180 and 200–300 print the first and third. A label past the end of texts
    // counts as empty.
    std::vector<bool> shown(spans.size(), false);
    std::optional<size_t> last;
    for (size_t i = 0; i < spans.size(); ++i) {
        const QString text = i < static_cast<size_t>(texts.size()) ? texts[i] : QString();
        if (text.isEmpty()) continue;
        if (last) {
            const LabelSpan& a = spans[*last];
            const LabelSpan& b = spans[i];
            // The spans may run either way along the axis (levels go down, captions right).
            const bool apart = b.start >= a.end + gap || b.end + gap <= a.start;
            if (!apart || text == texts[static_cast<qsizetype>(*last)]) continue;
        }
        shown[i] = true;
        last = i;
    }
    return shown;
}

std::vector<bool> spacedLabelsFromLast(const std::vector<LabelSpan>& spans,
                                       const QStringList& texts, double gap) {
    // The same greedy walk run over the reversed labels, so it starts at the last one, which is
    // therefore printed whenever it has text; the result is reversed back.
    const std::vector<LabelSpan> backSpans(spans.rbegin(), spans.rend());
    QStringList backTexts;
    for (size_t i = spans.size(); i-- > 0;)
        backTexts << (i < static_cast<size_t>(texts.size()) ? texts[static_cast<qsizetype>(i)]
                                                            : QString());
    std::vector<bool> shown = spacedLabels(backSpans, backTexts, gap);
    std::reverse(shown.begin(), shown.end());
    return shown;
}

namespace {

// The bottom level's label printed in place of those above it that it would run into or read the
// same as, unless that would take the first one.
std::vector<bool> keepBottomLabel(const std::vector<LabelSpan>& spans, const QStringList& texts,
                                  double gap) {
    std::vector<bool> shown = spacedLabels(spans, texts, gap);
    const size_t last = spans.size() - 1;
    // Fewer than two labels, a bottom label already printed or one without text keep spacedLabels'
    // choice. Otherwise the walk goes up from the bottom, unprinting each printed label that
    // overlaps it or reads the same, and stops at the first clear one, already spaced from those
    // above it. Example: printed 0 and 2 of four, with 3 clashing with 2 only, gives 0 and 3.
    if (spans.size() < 2 || shown[last] || static_cast<size_t>(texts.size()) <= last ||
        texts[static_cast<qsizetype>(last)].isEmpty())
        return shown;
    std::vector<bool> kept = shown;
    kept[last] = true;
    const LabelSpan& b = spans[last];
    for (size_t i = last; i-- > 0;) {
        if (!kept[i]) continue;
        const LabelSpan& a = spans[i];
        const bool apart = b.start >= a.end + gap || b.end + gap <= a.start;
        if (apart && texts[static_cast<qsizetype>(i)] != texts[static_cast<qsizetype>(last)])
            return kept;
        if (i == 0) return shown; // the first label stays
        kept[i] = false;
    }
    return kept;
}

// The printed levels lie an equal number of levels apart.
bool evenlyStrided(const std::vector<bool>& shown) {
    // None or one printed label counts as even. Example: 0, 2, 4 is even; 0, 1, 3 is not.
    std::optional<size_t> previous;
    std::optional<size_t> stride;
    for (size_t i = 0; i < shown.size(); ++i) {
        if (!shown[i]) continue;
        if (previous) {
            if (stride && *stride != i - *previous) return false;
            stride = i - *previous;
        }
        previous = i;
    }
    return true;
}

} // namespace

namespace {

// Every k-th label counted from the first (or from the last), for the smallest k at which all of
// them stand apart and read differently; nullopt where no k does.
std::optional<std::vector<bool>> everyKthLabel(const std::vector<LabelSpan>& spans,
                                               const QStringList& texts, double gap, bool fromLast) {
    const size_t last = spans.size() - 1;
    // Strides run up to the last index, so both end labels can still be chosen; a set is taken
    // only when spacedLabels, given just its texts, prints all of them and empty texts leave no
    // uneven gap. Example with seven labels counted from the last: stride 2 marks 6, 4, 2, 0 and
    // stride 3 marks 6, 3, 0.
    for (size_t stride = 2; stride <= last; ++stride) {
        std::vector<bool> every(spans.size(), false);
        QStringList strided;
        for (size_t i = 0; i < spans.size(); ++i) {
            const size_t counted = fromLast ? last - i : i;
            const bool level = counted % stride == 0 && i < static_cast<size_t>(texts.size()) &&
                               !texts[static_cast<qsizetype>(i)].isEmpty();
            strided.push_back(level ? texts[static_cast<qsizetype>(i)] : QString());
            every[i] = level;
        }
        if (spacedLabels(spans, strided, gap) == every && evenlyStrided(every)) return every;
    }
    return std::nullopt;
}

} // namespace

std::vector<bool> spacedAxisLabels(const std::vector<LabelSpan>& spans, const QStringList& texts,
                                   double gap) {
    std::vector<bool> shown = keepBottomLabel(spans, texts, gap);
    if (evenlyStrided(shown)) return shown;
    // A level left out between printed ones reads as a level missing: every k-th level is
    // labelled instead, counted from the bottom one.
    return everyKthLabel(spans, texts, gap, true).value_or(shown);
}

std::vector<bool> spacedEvenLabels(const std::vector<LabelSpan>& spans, const QStringList& texts,
                                   double gap) {
    // Like spacedAxisLabels without the bottom-label rule, with strides counted from the first
    // label; empty spans return at once.
    std::vector<bool> shown = spacedLabels(spans, texts, gap);
    if (spans.empty() || evenlyStrided(shown)) return shown;
    return everyKthLabel(spans, texts, gap, false).value_or(shown);
}

int32_t legendX(int32_t Cux, double W) {
    // A position of 0 means none was set: the legend then goes 2600 twips left of the right edge
    // (1550 above the bottom in legendY), rounded, or 0 when that falls outside int32_t.
    return Cux != 0 ? Cux : static_cast<int32_t>(wholeTwips(W - 2600).value_or(0));
}

int32_t legendY(int32_t CuY, double H) {
    return CuY != 0 ? CuY : static_cast<int32_t>(wholeTwips(H - 1550).value_or(0));
}

TwipRect legendSwatch(int32_t x, int32_t y0) {
    // The colour sample is a 150 × 75 twip box, 50 twips in from the legend item's corner.
    return {x + 50.0, y0 + 50.0, x + 200.0, y0 + 125.0};
}

bool insidePlotRows(double Y, double H, const ChartMargins& m) {
    // Strict bounds: a point on a margin line counts as outside.
    return m.Top < Y && Y < H - m.Bottom;
}

bool insidePlotColumns(double X, double W, const ChartMargins& m) {
    return m.Left < X && X < W - m.Right;
}

bool insidePlot(double X, double Y, double W, double H, const ChartMargins& m) {
    return insidePlotRows(Y, H, m) && insidePlotColumns(X, W, m);
}

namespace {

// Rounded halves to even, then written with its decimals (a trailing zero kept).
QString roundedFigure(double value, std::optional<int> decimals) {
    // Without a decimal count the value is rounded to 2 places and written in its shortest text.
    if (!decimals) return platform::doubleText(platform::Round(value, 2));
    return FigureText(platform::Round(value, *decimals), *decimals);
}

} // namespace

std::optional<QString> valueReadout(float MaxValue, float ValuePerTwip, double Y,
                                    const ChartMargins& m, std::optional<int> decimals) {
    // The top margin's line reads MaxValue and each twip down subtracts ValuePerTwip: MaxValue 200
    // at 0.05 per twip, 400 twips below it, reads 180.
    const double value = MaxValue - static_cast<double>(ValuePerTwip) * (Y - m.Top);
    if (!std::isfinite(value)) return std::nullopt;
    return roundedFigure(value, decimals);
}

std::optional<QString> rmbReadout(const QString& valueCaption, float NowRmb,
                                  std::optional<int> decimals) {
    try {
        const double value = platform::Val(valueCaption) * static_cast<double>(NowRmb);
        if (std::isfinite(value)) return roundedFigure(value, decimals);
    } catch (const platform::VbError&) {
    }
    return std::nullopt;
}

int pointIndexAt(double X, double W, const ChartMargins& m, int32_t Rows) {
    // The inverse of pointX with the plain step, truncated toward zero: a plot 6000 wide with 600
    // rows has a step of 10, so X 1234 twips past the left margin is point 123. Zero rows, a zero
    // step or a result beyond int gives 0.
    if (Rows == 0) return 0;
    const double step = (W - m.Left - m.Right) / Rows;
    if (step == 0) return 0;
    const double i = std::trunc((X - m.Left) / step);
    if (!std::isfinite(i) || i < std::numeric_limits<int>::min() ||
        i > std::numeric_limits<int>::max())
        return 0;
    return static_cast<int>(i);
}

QString format000(double value, int decimals) {
    const QString text = platform::formatFixed(value, decimals);
    const qsizetype dot = text.indexOf(u'.');
    const bool negative = text.startsWith(u'-');
    const qsizetype end = dot < 0 ? text.size() : dot;
    // The whole part is padded to three digits after the sign, the fraction kept as formatted: 5.5
    // with 2 decimals gives "005.50", −12.3 with 1 gives "-012.3".
    QString whole = text.mid(negative ? 1 : 0, end - (negative ? 1 : 0)).rightJustified(3, u'0');
    return (negative ? QStringLiteral("-") : QString()) + whole + text.mid(end);
}

std::optional<QString> priceReadout(const QString& element, int decimals) {
    const std::optional<double> value = seriesValue(element);
    if (!value) return std::nullopt;
    return QStringLiteral("价格:") + format000(*value, decimals) + u' ';
}

LabelSpan readoutSpan(double x, double width, double W, const std::vector<LabelSpan>& texts,
                      double gap) {
    // The box starts centred on x, is pushed back inside 0..W, then grows over each text that
    // comes within gap of it without lying inside it, so no text is half covered. Example: W 5000,
    // x 4900, width 400 starts at 4700–5100 and shifts to 4600–5000.
    LabelSpan box{x - width / 2, x + width / 2};
    const auto keepIn = [W](LabelSpan& b) {
        if (b.end > W) {
            b.start -= b.end - W;
            b.end = W;
        }
        if (b.start < 0) {
            // Past the left edge the box moves to start at 0, its width capped at W.
            b.end = std::min(b.end - b.start, std::max(W, 0.0));
            b.start = 0;
        }
    };
    keepIn(box);
    // Each pass takes in at least one more text, so as many passes as texts suffice.
    for (size_t pass = 0; pass <= texts.size(); ++pass) {
        bool grown = false;
        for (const LabelSpan& t : texts) {
            const bool near = t.start < box.end + gap && t.end > box.start - gap;
            const bool whole = t.start >= box.start && t.end <= box.end;
            if (!near || whole) continue;
            box.start = std::min(box.start, t.start);
            box.end = std::max(box.end, t.end);
            grown = true;
        }
        keepIn(box);
        if (!grown) break;
    }
    return box;
}

ReadoutBack readoutBack(double top, double height, double H, const std::vector<LabelSpan>& texts) {
    // A text that only touches the box shows whole beside it: the line box of a figure holds
    // room above and below its ink.
    const LabelSpan back = readoutSpan(top + height / 2, height, H, texts, 0);
    // Gives how far the backing reaches above and below the read-out, never negative. Example: H
    // 3000, top 1000, height 200 and a text at 950–1100 grow 1000–1200 to 950–1200, giving 50
    // above and 0 below.
    return {std::max(0.0, top - back.start), std::max(0.0, back.end - (top + height))};
}

double seriesReadoutLeft(double W, double X, const ChartMargins& m) {
    // The read-out goes 100 twips right of the pointer when more than 2220 twips remain (less the
    // left margin), otherwise 2300 twips left of it.
    return W - X - m.Left > 2220 ? X + 100 : X - 2300;
}

std::optional<double> readoutStackTop(double wanted, const std::vector<StackedReadout>& stack,
                                      double height, double top, double bottom, LabelSpan pointer,
                                      const std::vector<TwipRect>& texts, double gapAcross,
                                      double gapDown) {
    // Finds the stack top nearest wanted at which every read-out lies between top and bottom and
    // clear of each text by gapAcross sideways and gapDown vertically. The nearest such place is
    // wanted itself or one where a stack edge meets a limit, so only those are tried. Places off
    // the pointer's band win, ties go to the smaller top; an empty stack, non-finite wanted or no
    // clear place gives nothing.
    if (stack.empty() || !std::isfinite(wanted)) return std::nullopt;
    double first = stack.front().offset;
    double last = first;
    for (const StackedReadout& r : stack) {
        first = std::min(first, r.offset);
        last = std::max(last, r.offset);
    }
    const double extent = last + height; // from the stack's top to its lowest read-out's bottom
    // kSlack lets a candidate landing on a limit, give or take rounding, count as clear of it.
    constexpr double kSlack = 1e-6;
    const auto clearOfTexts = [&](double t) {
        for (const StackedReadout& r : stack) {
            const double y1 = t + r.offset;
            const double y2 = y1 + height;
            if (y1 < top - kSlack || y2 > bottom + kSlack) return false;
            for (const TwipRect& x : texts)
                if (x.x1 < r.right + gapAcross && x.x2 > r.left - gapAcross &&
                    x.y1 < y2 + gapDown - kSlack && x.y2 > y1 - gapDown + kSlack)
                    return false;
        }
        return true;
    };
    const auto offPointer = [&](double t) {
        // Off the pointer means the whole stack, from its first read-out's top to its lowest one's
        // bottom, ends above the band or starts below it.
        return t + extent <= pointer.start + kSlack || t + first >= pointer.end - kSlack;
    };
    // Every place where the stack starts or ends against a bound, the pointer's band or a text.
    std::vector<double> candidates{wanted, top - first, bottom - extent, pointer.end - first,
                                   pointer.start - extent};
    for (const TwipRect& x : texts)
        for (const StackedReadout& r : stack) {
            candidates.push_back(x.y2 + gapDown - r.offset);
            candidates.push_back(x.y1 - gapDown - height - r.offset);
        }
    std::optional<double> best;
    std::optional<double> onPointer;
    const auto nearer = [wanted](const std::optional<double>& a, double b) {
        if (!a) return true;
        const double da = std::abs(*a - wanted);
        const double db = std::abs(b - wanted);
        return db < da || (db == da && b < *a);
    };
    for (double t : candidates) {
        if (!std::isfinite(t) || !clearOfTexts(t)) continue;
        if (offPointer(t)) {
            if (nearer(best, t)) best = t;
        } else if (nearer(onPointer, t)) {
            onPointer = t;
        }
    }
    return best ? best : onPointer;
}

QString DtoGet(int16_t index) {
    // Six slots an hour from midnight, with no wrap.
    return slotClock(index, 6, 0, false);
}
QString MDtoGet(int16_t index) {
    // Thirty slots an hour from DayStartHour, wrapping past 23; MDtoTDGet is the same twelve hours
    // on, and MStoGet uses ten slots an hour.
    return slotClock(index, 30, DayStartHour, true);
}
QString MDtoTDGet(int16_t index) {
    return slotClock(index, 30, DayStartHour + 12, true);
}
QString MStoGet(int16_t index) {
    return slotClock(index, 10, DayStartHour, true);
}

int16_t TtoGetd(const QDateTime& IntGD) {
    // An invalid time gives −1.
    if (!IntGD.isValid()) return -1;
    // Six slots an hour from 06:00, minutes rounded to tens with halves to even: 09:25 gives 18 +
    // rint(2.5) = 20 and 09:35 gives 18 + 4 = 22.
    const QTime t = IntGD.time();
    // The 6 is the chart's own day start for markers, not DayStartHour.
    return static_cast<int16_t>((t.hour() - 6) * 6 + std::rint(t.minute() / 10.0));
}

double markerLeft(double W, const ChartMargins& m, int slot) {
    // The plot width is split into 144 equal slots: a plot 7200 wide puts slot 20 at 1000 twips
    // past the left margin.
    return (W - m.Left - m.Right) / 144 * slot + m.Left;
}

double markerTop(double H, const ChartMargins& m, double markerHeight) {
    return H - m.Bottom - markerHeight;
}

std::optional<QString> markerTitle(int16_t type, const QString& tipText) {
    // Types 0, 1 and 2 have titles, type 0's depending on whether the tip text contains "..."; any
    // other type gives nothing.
    switch (type) {
    case 0:
        return tipText.contains(u"...") ? QStringLiteral(" 快讯播报(有正文)")
                                        : QStringLiteral(" 快讯播报(无正文)");
    case 1:
        return QStringLiteral(" 黄金评论");
    case 2:
        return QStringLiteral(" 新闻资讯");
    default:
        return std::nullopt;
    }
}

QString markerItemTitle(const QString& markerText) {
    // The text after the first CRLF, or all of it when there is none.
    const qsizetype crlf = markerText.indexOf(u"\r\n");
    return crlf < 0 ? markerText : markerText.mid(crlf + 2);
}

} // namespace charts
