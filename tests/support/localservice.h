#pragma once

#include "common/config.h"
#include "platform/clock.h"
#include "simservice/simservice.h"

#include <memory>

// The service's options with a clock in trading hours where the test set none. The computer's
// clock is taken as it is on a weekday; from Saturday 06:00 to Sunday's end, when the market is
// closed and a test would wait in vain for the quotes it polls, the same hour of the Thursday
// before.
inline SimService::Options inTradingHours(SimService::Options options) {
    if (!options.now) {
        const QDateTime pc = platform::pcNow();
        const int weekday = pc.date().dayOfWeek();
        const int back = weekday == Qt::Sunday ? 3 : weekday == Qt::Saturday && pc.time() > QTime(6, 0) ? 2 : 0;
        options.now = [back] { return platform::pcNow().addDays(-back); };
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
