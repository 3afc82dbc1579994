#pragma once

// Where a pane's title, information lines and legend go. A pane can be as small as a quarter of
// the smallest main window, where the design's texts no longer fit side by side. Every text is
// then shown whole in its own room or not at all:
//   - a text keeps the band the design gives it: above the plot (whose frame line it never
//     reaches) or the top of the plot; it is never moved down onto other texts or lines;
//   - where its place is taken, or it would leave the chart, the next shorter form its feeder
//     offers is tried, and with none left the text is left out;
//   - a text printed at a point (the twin charts' read-out) may also move right past what it
//     would cover, or up within its band;
//   - a legend shows as many of its leading entries as fit inside the plot, whole with its box;
//   - a one-line legend that the series runs through moves to the first of the plot's other
//     corners (at its own place's insets) that the series leaves clear, where it fits whole beside
//     the other texts, and a text over the plot to the other corner of its row; with no such
//     corner each stays where the design has it.
// Pure functions over text measures, in twips, so tests can sweep sizes without a display.

#include "charts/chartgeometry.h"
#include "charts/labelfit.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace charts {

// The pane a text is fitted into: its size and the margins of its last drawing.
struct PaneRoom {
    double W = 0;
    double H = 0;
    ChartMargins margins;
    // The frame's right line is drawn 10 twips inside the right margin.
    [[nodiscard]] double plotRight() const { return W - 10 - margins.Right; }
    [[nodiscard]] double plotBottom() const { return H - margins.Bottom; }
};

// A font as a text is drawn (ink width), as Xie places it (regular weight), and its line.
struct TextFont {
    TextMeasure width;
    TextMeasure placing;
    double lineHeight = 0;
};

// One Xie call with the forms of its text, longest first.
struct PaneText {
    QStringList forms;
    float align = 0;
    int32_t x = 0;
    int32_t y = 0;
    TextFont font;
};

// The form to print and the Xie position arguments that put it in its room, with its ink box.
struct TextPlace {
    qsizetype form = 0;
    int32_t x = 0;
    int32_t y = 0;
    TwipRect ink;
    bool inPlot = false; // printed over the plot, which must not show through it
    float align = 0;     // the Xie alignment the position arguments are for
};

// Least room between two texts side by side, and one above another.
inline constexpr double kTextGapAcross = 30;
inline constexpr double kTextGapDown = 15;

// The text with one, two, ... characters cut from its end and "…" after what is left, longest
// first, down to its first character: the last forms a text that must be shown can take.
[[nodiscard]] QStringList elidedForms(const QString& text);

[[nodiscard]] std::optional<TextPlace> fitPaneText(const PaneText& text, const PaneRoom& room,
                                                   const std::vector<TwipRect>& taken);

// A one-entry legend at (x, y) whose items are separated by blanks ("最高:a 最低:b"): the longest
// leading run of items whose box lies inside the plot, or nothing.
[[nodiscard]] std::optional<QString> fitLineLegend(const QString& items, int32_t x, int32_t y,
                                                   const PaneRoom& room, const TextMeasure& width,
                                                   double lineHeight);
// How many leading entries of a legend of several lines fit inside the plot with their box.
[[nodiscard]] qsizetype fitStackedLegend(const QStringList& entries, int32_t x, int32_t y,
                                         const PaneRoom& room, const TextMeasure& width,
                                         double lineHeight);

// A drawing's series as drawn: the segments of each.
using DrawnSeries = std::vector<std::span<const SeriesSegment>>;

// Room kept between a series and a box it must not cross: a line two pixels wide, rounded.
inline constexpr double kSeriesClearance = 30;

// Whether the segment passes through the box grown by `clearance` on every side (a segment
// lying wholly inside counts).
[[nodiscard]] bool segmentCrosses(const SeriesSegment& s, const TwipRect& box, double clearance);
// Of the candidate boxes, the design's own place first, the first that no segment of the series
// crosses; nothing when the series crosses every one.
[[nodiscard]] std::optional<size_t> firstUncrossed(const std::vector<TwipRect>& candidates,
                                                   const DrawnSeries& series);

// The box mirrored into the plot's other corners, at the insets it has from the plot's frame in
// its own (never nearer than a pixel to the frame): its side's other row, the other side's own
// row, then the corner across.
[[nodiscard]] std::vector<TwipRect> otherCorners(const TwipRect& own, const PaneRoom& room);

// The one-line legend at (x, y) with `shown` (fitLineLegend's) and the boxes it may move to: the
// plot's other corners where the legend fits whole and touches nothing taken. Each box is the
// legend's outline with its white bottom; its top-left corner is where it is drawn.
[[nodiscard]] TwipRect lineLegendBox(const QString& shown, int32_t x, int32_t y,
                                     const TextMeasure& width, double lineHeight);
[[nodiscard]] std::vector<TwipRect> lineLegendCorners(const TwipRect& own, const PaneRoom& room,
                                                      const std::vector<TwipRect>& taken);

// The places a text fitted over the plot at `own` may move to, as texts printed at a point: one
// of its forms no shorter than the one shown there, whole in the other corner of its row, clear
// of what is taken; longer forms first.
[[nodiscard]] std::vector<TextPlace> textCorners(const PaneText& text, const TextPlace& own,
                                                 const PaneRoom& room,
                                                 const std::vector<TwipRect>& taken);

} // namespace charts
