// DownFile of a large file from a loopback server against a bare QNetworkAccessManager download of
// the same answer into a committed QSaveFile beside it, measured in the same run, with a length
// and without one (ended by the close): what the client library, the event-loop drive, the
// bounded turns and the checks cost beside Qt's own transfer.
#include "bench/benchapp.h"
#include "common/http.h"
#include "tests/support/streamingserver.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <time.h>

namespace {

constexpr qint64 kFileBytes = 256 * 1024 * 1024;

// The CPU time of the client's threads from here on (the process's, less the server's thread): the
// download's own work, which a busy machine slows down but does not add to.
class ClientCpu {
public:
    explicit ClientCpu(const StreamingServer& server) : m_server(server), m_start(processNs() - server.cpuNs()) {}
    [[nodiscard]] double ms() const { return static_cast<double>(processNs() - m_server.cpuNs() - m_start) / 1e6; }

private:
    static qint64 processNs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    const StreamingServer& m_server;
    qint64 m_start;
};

void countClientCpu(benchmark::State& state, const ClientCpu& cpu) {
    state.counters["client_cpu_ms"] = benchmark::Counter(cpu.ms(), benchmark::Counter::kAvgIterations);
}

// One server a framing for the run, answering every request with the same file made up as it
// goes out: framed by its length, or without one and ended by the close.
StreamingServer& fileServer(StreamingServer::Framing framing) {
    static StreamingServer byLength({"200 OK", kFileBytes, StreamingServer::Framing::Length});
    static StreamingServer byClose({"200 OK", kFileBytes, StreamingServer::Framing::UpToClose});
    return framing == StreamingServer::Framing::Length ? byLength : byClose;
}

void downFile(benchmark::State& state, StreamingServer::Framing framing) {
    ensureBenchApplication();
    StreamingServer& server = fileServer(framing);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("newfile"));
    const ClientCpu cpu(server);
    for (auto _ : state) {
        if (!DownFile(server.url(), file)) {
            state.SkipWithError("download failed");
            break;
        }
    }
    countClientCpu(state, cpu);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

// The same download through Qt's own client, streamed into a QSaveFile and committed: the same
// work and the same durability.
void bareQtDownload(benchmark::State& state, StreamingServer::Framing framing) {
    ensureBenchApplication();
    StreamingServer& server = fileServer(framing);
    QNetworkAccessManager nam;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("newfile"));
    const ClientCpu cpu(server);
    for (auto _ : state) {
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no file");
            break;
        }
        QNetworkReply* reply = nam.get(QNetworkRequest(QUrl(server.url())));
        qint64 received = 0;
        const auto take = [&] {
            const QByteArray piece = reply->readAll();
            received += piece.size();
            out.write(piece);
        };
        QObject::connect(reply, &QNetworkReply::readyRead, take);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        take();
        const bool whole = reply->error() == QNetworkReply::NoError && received == kFileBytes;
        reply->deleteLater();
        if (!whole || !out.commit()) {
            state.SkipWithError("download failed");
            break;
        }
    }
    countClientCpu(state, cpu);
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}

void BM_DownFile(benchmark::State& state) { downFile(state, StreamingServer::Framing::Length); }
BENCHMARK(BM_DownFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownFile_Baseline(benchmark::State& state) { bareQtDownload(state, StreamingServer::Framing::Length); }
BENCHMARK(BM_DownFile_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownFileUpToClose(benchmark::State& state) { downFile(state, StreamingServer::Framing::UpToClose); }
BENCHMARK(BM_DownFileUpToClose)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DownFileUpToClose_Baseline(benchmark::State& state) {
    bareQtDownload(state, StreamingServer::Framing::UpToClose);
}
BENCHMARK(BM_DownFileUpToClose_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
