#pragma once

#include "common/config.h"
#include "platform/clock.h"
#include "simservice/simservice.h"

#include <QElapsedTimer>

#include <memory>

// The service's options with a clock in trading hours where the test set none: a Wednesday's
// morning, going on as the test's time goes. On the machine's own clock the market is closed from
// Saturday 06:00 to Monday, and a test run then would wait in vain for the quotes it polls.
inline SimService::Options inTradingHours(SimService::Options options) {
    if (!options.now) {
        QElapsedTimer since;
        since.start();
        const QDateTime start = platform::naiveDateTime(QDate(2026, 12, 9), QTime(10, 0));
        options.now = [start, since] { return start.addMSecs(since.elapsed()); };
    }
    return options;
}

// A simulated service on free ports, with the configuration hosts pointing at it as the program
// finds them; null when it could not listen.
inline std::unique_ptr<SimService> startLocalService(SimService::Options options = {}) {
    options.httpPort = 0;
    auto service = std::make_unique<SimService>(inTradingHours(std::move(options)));
    if (!service->start())
        return nullptr;
    const QString host = QStringLiteral("127.0.0.1:%1").arg(service->httpPort());
    setConfigurationHosts({host, host, host});
    return service;
}
