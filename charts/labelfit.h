#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// How a chart's number labels are made to fit their room, one rule for every chart: a label keeps
// its own decimals where it fits. A column of labels that shares a room (a price axis) drops
// decimals, one at a time, while its widest label is wider than the room, but never below what
// neighbouring labels need to read differently. An axis whose column does not fit even then
// labels fewer levels (every second, every third, ...), whose neighbours lie further apart and
// so differ at fewer decimals; an axis label never leaves its margin. An axis's levels step
// evenly, and so do its labels: where rounding would make equal steps read unequal (1043, 1041,
// 1038, 1036), the column takes more decimals or labels fewer levels whose steps round evenly. A lone read-out wider than
// its room gets a room as wide as itself, kept inside the control. A label is therefore never
// cut, and never rounded into another label's value. A column shows one count of decimals: a
// label whose last digits are zeros keeps them where its neighbours show more.
namespace charts {

// Width of a text in the font it is drawn in, in twips.
using TextMeasure = std::function<double(const QString&)>;
// A value written with a number of decimals; an empty text for a value that is no number.
using NumberFormat = std::function<QString(double value, int decimals)>;

// The value rounded to `decimals` (halves to even), in its shortest text.
[[nodiscard]] QString shortestText(double value, int decimals);

// The texts with the decimals of the one that shows the most, zeros added (47.1 beside 47.108
// reads 47.100); texts that are no plain number stay as they are.
[[nodiscard]] QStringList sameDecimals(const QStringList& texts);

// The fewest decimals, up to `decimals`, at which every two neighbouring values that read
// differently with `decimals` still do.
[[nodiscard]] int neighbourDecimals(const std::vector<double>& values, int decimals,
                                    const NumberFormat& format = shortestText);

struct FittedLabels {
    QStringList texts;
    int decimals = 0;
    double widest = 0; // twips; more than the room when even the floor does not fit
};

// The texts of a column of labels sharing a room `room` twips wide, wanted with `decimals`.
[[nodiscard]] FittedLabels fitLabels(const std::vector<double>& values, int decimals, double room,
                                     const TextMeasure& width,
                                     const NumberFormat& format = shortestText);

// Whether a column of labels of evenly spaced values reads evenly: the steps between the numbers
// its texts show differ by at most a tenth of the smallest (texts that are no number left out).
inline constexpr double kEvenStepSlack = 0.1;
[[nodiscard]] bool stepsEven(const QStringList& texts);

// The labels of an axis's levels (evenly spaced), each within `room`: every level labelled where
// the column fits, else every second, third, ... level (the fewest left out, then the first of
// the starting levels, that fits), each column with the decimals its own neighbours need and at
// which it reads evenly, starting at `decimals` and adding up to `maxDecimals` while two
// neighbours read alike or the steps read unevenly, then dropping decimals while too wide, never
// below `minDecimals`: an axis of an instrument's figures passes its decimals as all three, so a
// label names its level at the instrument's decimals and a column that does not fit or read
// evenly labels fewer levels. A level left out has an empty text; when not even one label fits,
// every text is empty.
struct AxisLabels {
    QStringList texts;
    int decimals = 0;
    int stride = 0; // every stride-th level is labelled; 0 when none is
};
[[nodiscard]] AxisLabels fitAxisLabels(const std::vector<double>& values, int decimals,
                                       int maxDecimals, double room, const TextMeasure& width,
                                       const NumberFormat& format = shortestText,
                                       int minDecimals = 0);

// The labels of an axis of an instrument's figures: as fitAxisLabels, never with fewer than the
// instrument's `decimals` (a label rounded below them stands off its grid line), more only where
// neighbours would read alike or unevenly; where not even one label fits at them, the fewest its
// neighbours need, as for any axis.
[[nodiscard]] AxisLabels fitFigureAxis(const std::vector<double>& values, int decimals,
                                       int maxDecimals, double room, const TextMeasure& width,
                                       const NumberFormat& format);

// The room a label `width` wide takes: `room` when it fits, else its own width.
[[nodiscard]] inline double roomFor(double room, double width) {
    return width > room ? width : room;
}

// Left edge of a label `width` wide that would start at `left`, moved so it lies within
// [lo, hi]; a label wider than that starts at lo, so its leading digits show.
[[nodiscard]] double keepInside(double left, double width, double lo, double hi);

} // namespace charts
