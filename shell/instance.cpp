/*
 * Keeps the channel's topic, the channel itself and the previous-instance answer as function-local
 * statics, each made on its first use.
 */
#include "shell/instance.h"

#include "common/log.h"

namespace {
QString& topic() {
    static QString t = QStringLiteral("GOLDDDE");
    return t;
}
} // namespace

void setInstanceTopic(const QString& t) { topic() = t; }

platform::InstanceChannel& instanceChannel() {
    static platform::InstanceChannel channel(QStringLiteral("Quillor"), topic());
    // Runs on the first call only, so the reporter is attached once and sends the channel's lines
    // to the log.
    static const bool reporting = [] {
        channel.setReporter([](const QString& line) { WriteLog(line); });
        return true;
    }();
    Q_UNUSED(reporting);
    return channel;
}

bool PrevInstance() {
    static const bool running = instanceChannel().previousInstanceRunning();
    return running;
}
