#pragma once

#include "simservice/simmarket.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <algorithm>

// Daily rows (date, open, close, high, low) of instrument i over the `count` trading days up to
// `today`, newest first, from the simulated market's two-minute prices.
inline QString simDailyRows(const SimMarket& market, int i, QDate today, int count) {
    QStringList rows;
    for (QDate d = today; rows.size() < count; d = d.addDays(-1)) {
        if (!SimMarket::isTradingDate(d))
            continue;
        const std::vector<double>& s = market.series(i, d);
        const auto [low, high] = std::minmax_element(s.begin(), s.end());
        rows << QStringLiteral("%1,%2,%3,%4,%5")
                    .arg(d.toString(QStringLiteral("yyyy-MM-dd")), SimMarket::priceText(s.front()),
                         SimMarket::priceText(s.back()), SimMarket::priceText(*high),
                         SimMarket::priceText(*low));
    }
    return rows.join(u'|');
}
