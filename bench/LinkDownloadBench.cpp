// Downloads from a link over loopback: a 200 MB answer saved to disk, and an endless answer stopped at the
// size limit; both report the process's peak memory.

#include "LoopbackServer.h"
#include "PrivateFolderBenchMain.h"
#include "platform/HttpClient.h"
#include "platform/TestRun.h"
#include "repository/DownloadManager.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using zav::testing::LoopbackServer;

// Both benchmarks lean on this number: the finite answer is exactly this long, so a body of just
// the limit must still be saved, and the endless one measures its overshoot from it.
constexpr std::int64_t kBodyBytes = zav::DownloadManager::kSizeLimit;

// Linux gives ru_maxrss in kilobytes, hence the single division. It is a high-water mark for the
// whole process, so a later benchmark reports at least the peak of an earlier one.
double peakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void serve(const std::string& path, const LoopbackServer::Send& send, const std::atomic<bool>& stopping) {
    const std::string block(1 << 20, 'd');
    if (path == "/endless.wav") {
        char size[16];
        // The chunk size goes out in hexadecimal: 1,048,576 bytes become "100000" and a line
        // break.
        std::snprintf(size, sizeof size, "%zx\r\n", block.size());
        const std::string chunk = size + block + "\r\n";
        if (send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n")) {
            // No zero-length chunk is ever sent, so only a failed send or the stop flag ends this
            // answer.
            while (!stopping && send(chunk)) {
            }
        }
        return;
    }
    if (!send("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: " + std::to_string(kBodyBytes) +
              "\r\nConnection: close\r\n\r\n")) {
        return;
    }
    // Blocks go out whole, so the body matches Content-Length only while kBodyBytes is a multiple
    // of 1 MiB.
    for (std::int64_t sent = 0; sent < kBodyBytes && !stopping;
         sent += static_cast<std::int64_t>(block.size())) {
        if (!send(block)) {
            return;
        }
    }
}

void BM_Download200MB(benchmark::State& state) {
    LoopbackServer server(serve);
    const auto client = zav::makeCurlHttpClient();
    const fs::path folder = zav::testRunFolder() / "downloads";
    for (auto _ : state) {
        const auto entry = zav::DownloadManager::downloadNow(server.url("/big.wav"), folder, {}, *client);
        // The saved file and its sidecar are removed off the clock, so downloads do not pile up on
        // disk.
        state.PauseTiming();
        fs::remove(folder / entry.file);
        fs::remove(folder / zav::Provenance::sidecarName(entry.file));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBodyBytes);
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_Download200MB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EndlessAnswerStopsAtTheLimit(benchmark::State& state) {
    const auto client = zav::makeCurlHttpClient();
    const fs::path folder = zav::testRunFolder() / "endless";
    double pastLimitMB = 0;
    for (auto _ : state) {
        // A new server each time makes bytesSent() count one answer only.
        LoopbackServer server(serve);
        try {
            zav::DownloadManager::downloadNow(server.url("/endless.wav"), folder, {}, *client);
            state.SkipWithError("an endless answer was saved");
        } catch (const zav::DownloadManager::Failure&) {
        }
        // The signed cast lets a count below the limit come out negative instead of wrapping. Only
        // the last iteration's value is reported.
        pastLimitMB =
            static_cast<double>(static_cast<std::int64_t>(server.bytesSent()) - kBodyBytes) / 1048576.0;
    }
    state.counters["sentPastLimitMB"] = pastLimitMB;
    state.counters["peakMB"] = peakMegabytes();
}
BENCHMARK(BM_EndlessAnswerStopsAtTheLimit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
