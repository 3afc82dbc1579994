/*
 * Chooses how many decimals an instrument's figures show and formats them. InstrumentDecimals
 * takes the most decimals shown by any positive sample price, day high, day low or tick 1 to
 * TickCount (capped at kMaxTicks), then clamps it to 2..4. FigureText returns empty text for NaN
 * or infinity.
 */
#include "common/figures.h"

#include "common/tradingday.h"
#include "platform/vbtext.h"
#include "state/quotetables.h"

#include <algorithm>
#include <cmath>

int FigureDecimals(int seen) {
    return std::clamp(seen, kFigureMinDecimals, kFigureMaxDecimals);
}

int InstrumentDecimals(int16_t i) {
    if (i < 0 || i >= kMaxProducts)
        return kFigureMinDecimals;
    int seen = 0;
    const auto see = [&seen](float v) {
        // Zero and negative prices are passed over, so an instrument with no price yet gets the
        // minimum.
        if (v > 0)
            seen = std::max<int>(seen, DecimalCount(v));
    };
    for (float p : ProdPrice[i])
        see(p);
    see(ProdHigh[i]);
    see(ProdLow[i]);
    const int ticks = std::clamp<int>(TickCount, 0, kMaxTicks);
    for (int k = 1; k <= ticks; ++k)
        see(ProdTick[i][k]);
    return FigureDecimals(seen);
}

QString FigureText(double value, int decimals) {
    if (!std::isfinite(value))
        return {};
    return platform::formatFixed(value, decimals);
}

QString FigureText(float value, int decimals) {
    if (!std::isfinite(value))
        return {};
    return platform::formatFixed(value, decimals);
}

QString InstrumentFigure(int16_t i, float value) {
    return FigureText(value, InstrumentDecimals(i));
}
