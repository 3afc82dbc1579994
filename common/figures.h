#pragma once

#include <QString>

#include <cstdint>

// The figures of an instrument (chart read-outs, heads, legends, axis labels, averages) show the
// decimals it is quoted to, one count wherever it is shown: a price quoted in ten-thousandths read
// out at two decimals names another level, and 925.2 beside 884.09 reads as two kinds of figure.
// Never fewer than two (the charts' grid and changes are in cents), never more than four.
inline constexpr int kFigureMinDecimals = 2;
inline constexpr int kFigureMaxDecimals = 4;

// A count of decimals seen on the instrument's prices, kept within the figures' bounds.
[[nodiscard]] int FigureDecimals(int seen);

// The decimals of instrument i, read off what the quote tables hold of it (the snapshot samples
// and the day's prices): a single price may have dropped its trailing zeros, the most precise
// one has not. kFigureMinDecimals for an index out of range or an instrument with no price yet.
[[nodiscard]] int InstrumentDecimals(int16_t i);

// A figure with `decimals` decimals, trailing zeros kept (half away from zero); empty for a value
// that is no number.
// A single-precision price is rounded from its own 7-digit text, as the board shows it.
[[nodiscard]] QString FigureText(double value, int decimals);
[[nodiscard]] QString FigureText(float value, int decimals);
// A figure of instrument i.
[[nodiscard]] QString InstrumentFigure(int16_t i, float value);
