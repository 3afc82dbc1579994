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
//   - a legend shows as many of its leading entries as fit inside the plot, whole with its box.
// Pure functions over text measures, in twips, so tests can sweep sizes without a display.

#include "charts/chartgeometry.h"
#include "charts/labelfit.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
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

} // namespace charts
