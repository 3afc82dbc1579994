/*
 * Chooses how many decimals a column of numeric labels shows, and for axes which levels are
 * labelled, so that the column fits a given width and still reads well. Texts come from the
 * caller's NumberFormat and widths from its TextMeasure, so both rounding and measuring belong to
 * the caller. fitLabels lowers decimals from the wanted count until the widest text fits, never
 * below the count neighbourDecimals finds keeps neighbours apart. fitAxisLabels also thins labels
 * by stride and phase, and requires distinct neighbours and even steps. fitFigureAxis first holds
 * the wanted decimals as a minimum, and keepInside places a box within a range.
 */
#include "charts/labelfit.h"

#include "platform/vbtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace charts {

QString shortestText(double value, int decimals) {
    // A non-finite value gives an empty text instead of being rounded.
    if (!std::isfinite(value)) return {};
    return platform::doubleText(platform::Round(value, decimals));
}

namespace {

QStringList textsAt(const std::vector<double>& values, int decimals, const NumberFormat& format) {
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(values.size()));
    for (double v : values)
        texts << format(v, decimals);
    return texts;
}

double widestOf(const QStringList& texts, const TextMeasure& width) {
    double widest = 0;
    for (const QString& t : texts)
        if (!t.isEmpty()) widest = std::max(widest, width(t));
    return widest;
}

} // namespace

QStringList sameDecimals(const QStringList& texts) {
    const auto decimalsOf = [](const QString& t) -> qsizetype {
        const qsizetype dot = t.indexOf(u'.');
        return dot < 0 ? 0 : t.size() - dot - 1;
    };
    const auto plainNumber = [](const QString& t) {
        bool ok = false;
        (void)t.toDouble(&ok);
        // A text counts as a plain number only when it parses and has no exponent, so "1e5" is
        // never padded.
        return ok && !t.contains(u'e', Qt::CaseInsensitive);
    };
    qsizetype most = 0;
    for (const QString& t : texts)
        if (plainNumber(t)) most = std::max(most, decimalsOf(t));
    QStringList out = texts;
    // Plain numbers are padded with zeros to the most decimals: "1.5", "2" and "3.25" become
    // "1.50", "2.00" and "3.25".
    for (QString& t : out) {
        if (!plainNumber(t) || decimalsOf(t) == most) continue;
        if (!t.contains(u'.')) t += u'.';
        t += QString(most - decimalsOf(t), u'0');
    }
    return out;
}

int neighbourDecimals(const std::vector<double>& values, int decimals, const NumberFormat& format) {
    const QStringList wanted = textsAt(values, decimals, format);
    // Counts below decimals are tried from 0 up, and the first is returned at which every
    // neighbouring pair that differs at full decimals, both non-empty, still differs. With a
    // rounding format, 10.0, 10.2 and 10.4 all read "10" at 0 but differ at 1, so 1 is returned.
    for (int d = 0; d < decimals; ++d) {
        const QStringList texts = textsAt(values, d, format);
        bool differ = true;
        for (qsizetype i = 1; i < texts.size() && differ; ++i) {
            const bool wantedDiffer =
                wanted[i] != wanted[i - 1] && !wanted[i].isEmpty() && !wanted[i - 1].isEmpty();
            differ = !wantedDiffer || texts[i] != texts[i - 1];
        }
        if (differ) return d;
    }
    return decimals;
}

FittedLabels fitLabels(const std::vector<double>& values, int decimals, double room,
                       const TextMeasure& width, const NumberFormat& format) {
    decimals = std::max(decimals, 0);
    // floor never exceeds decimals, because neighbourDecimals returns decimals when no smaller
    // count works.
    const int floor = neighbourDecimals(values, decimals, format);
    FittedLabels fitted;
    for (int d = decimals; d >= floor; --d) {
        fitted.texts = textsAt(values, d, format);
        fitted.decimals = d;
        fitted.widest = widestOf(fitted.texts, width);
        // When no count fits, the result is the one at floor, whose widest text exceeds room.
        if (fitted.widest <= room) break;
    }
    return fitted;
}

namespace {

bool neighboursDiffer(const QStringList& texts) {
    for (qsizetype i = 1; i < texts.size(); ++i)
        if (!texts[i].isEmpty() && texts[i] == texts[i - 1]) return false;
    return true;
}

} // namespace

bool stepsEven(const QStringList& texts) {
    std::vector<double> numbers;
    for (const QString& t : texts) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok) numbers.push_back(v);
    }
    // Fewer than three numbers give at most one step, so they always count as even.
    if (numbers.size() < 3) return true;
    double least = std::numeric_limits<double>::infinity();
    double most = 0;
    for (size_t i = 1; i < numbers.size(); ++i) {
        const double step = std::abs(numbers[i] - numbers[i - 1]);
        least = std::min(least, step);
        most = std::max(most, step);
    }
    // A step of a few units of the last decimal shows a unit's rounding as a level missing; ten
    // units and more read evenly whichever way the last digit rounds.
    const double slack = 1e-9 * std::max(1.0, std::abs(numbers.front()));
    return most - least <= kEvenStepSlack * least + slack;
}

AxisLabels fitAxisLabels(const std::vector<double>& values, int decimals, int maxDecimals,
                         double room, const TextMeasure& width, const NumberFormat& format,
                         int minDecimals) {
    AxisLabels out;
    const auto count = static_cast<qsizetype>(values.size());
    // Every position starts blank; only the chosen levels are filled in.
    for (qsizetype i = 0; i < count; ++i)
        out.texts << QString();
    decimals = std::max(decimals, 0);
    maxDecimals = std::max(maxDecimals, decimals);
    // Strides grow from 1, every level, and the first stride with a working phase wins, so labels
    // are thinned only as far as needed.
    for (qsizetype stride = 1; stride <= std::max<qsizetype>(count, 1); ++stride) {
        // A few starting levels are enough to choose from; a wild level count stays cheap.
        for (qsizetype phase = 0; phase < std::min<qsizetype>(stride, 3) && phase < count;
             ++phase) {
            std::vector<double> subset;
            for (qsizetype i = phase; i < count; i += stride)
                subset.push_back(values[static_cast<size_t>(i)]);
            const auto readsWell = [&](const QStringList& texts) {
                return neighboursDiffer(texts) && stepsEven(texts);
            };
            const auto column = [&](int d) { return sameDecimals(textsAt(subset, d, format)); };
            int wanted = decimals;
            // Decimals rise from the wanted count until the column reads well or maxDecimals is
            // reached.
            while (wanted < maxDecimals && !readsWell(column(wanted)))
                ++wanted;
            // The most decimals up to those wanted that fit the room, down to the fewest the
            // neighbours need, at which the column reads apart and evenly.
            const int floor =
                std::min(wanted, std::max(minDecimals, neighbourDecimals(subset, wanted, format)));
            for (int d = wanted; d >= floor; --d) {
                const QStringList texts = column(d);
                // The first count from wanted down that fits and reads well is taken. Its texts go
                // to positions phase, phase + stride and so on, and the rest stay blank.
                if (widestOf(texts, width) > room || !readsWell(texts)) continue;
                for (qsizetype i = phase, k = 0; i < count; i += stride, ++k)
                    out.texts[i] = texts[k];
                out.decimals = d;
                out.stride = static_cast<int>(stride);
                return out;
            }
        }
    }
    // When no stride and phase works, every text stays blank and the other fields keep their
    // defaults.
    return out;
}

AxisLabels fitFigureAxis(const std::vector<double>& values, int decimals, int maxDecimals,
                         double room, const TextMeasure& width, const NumberFormat& format) {
    AxisLabels at = fitAxisLabels(values, decimals, maxDecimals, room, width, format, decimals);
    // A retry happens only when the first try gives no positive stride for a non-empty list; it
    // drops the minimum to fitAxisLabels' default.
    if (at.stride > 0 || values.empty()) return at;
    return fitAxisLabels(values, decimals, maxDecimals, room, width, format);
}

double keepInside(double left, double width, double lo, double hi) {
    // The box is first moved to end by hi, then lo wins if the box is wider than the room: lo 0,
    // hi 100, left 80 and width 30 give 70.
    if (left + width > hi) left = hi - width;
    return std::max(left, lo);
}

} // namespace charts
