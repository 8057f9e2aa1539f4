// The AI connection inside the application: the round trip of one tool call from the relay's side of the
// socket through the server, the main queue and the tool executor and back (the unknown-tool reply), and
// the frames the AI asks of a reference video.
#include "PrivateFolderBenchMain.h"
#include "ai/StudioAIExecutor.h"
#include "ai/StudioAIFrames.h"
#include "ai/StudioAIHost.h"
#include "helpers/FakeStudioAIHost.h"
#include "ai/StudioMCPConnection.h"
#include "ai/StudioMCPServer.h"
#include "platform/ChildProcess.h"
#include "platform/ManualMainQueue.h"
#include "platform/Places.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zav {
namespace {

// 1,000 calls of an unknown tool in a row; the median and the 99th percentile of one round trip.
void BM_UnknownToolRoundTrip(benchmark::State& state) {
    const auto folder = privateTemporaryFolder() / "mcp-bench";
    std::filesystem::create_directories(folder);
    ManualMainQueue queue;
    StudioMCPServer server(queue, folder);
    testing::FakeStudioAIHost host;
    server.handler = [&host](std::string tool, nlohmann::json arguments) {
        return runAITool(host, std::move(tool), std::move(arguments));
    };
    if (!server.start()) {
        state.SkipWithError("The server did not start.");
        return;
    }
    std::vector<double> durations;
    for (auto _ : state) {
        durations.clear();
        std::atomic<bool> done{false};
        std::thread relay([&] {
            auto connection = StudioMCPConnection::open(folder);
            for (int call = 0; connection && call < 1000; ++call) {
                const auto started = std::chrono::steady_clock::now();
                const auto result = connection->call("no_such_tool", nlohmann::json::object());
                durations.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
                benchmark::DoNotOptimize(result);
            }
            done = true;
        });
        queue.runUntil([&] { return done.load(); }, MainQueue::Seconds(120));
        relay.join();
    }
    server.stop();
    queue.runUntil([&] { return server.liveThreads() == 0; });
    queue.runPending();
    if (durations.empty()) {
        return;
    }
    std::sort(durations.begin(), durations.end());
    state.counters["median_ms"] = durations[durations.size() / 2];
    state.counters["p99_ms"] = durations[durations.size() * 99 / 100];
}
BENCHMARK(BM_UnknownToolRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

// Twelve pictures spread over a 10 s 1080p H.264 clip.
void BM_TwelveFramesOf1080p(benchmark::State& state) {
    const auto clip = privateTemporaryFolder() / "bench-1080p.mp4";
    if (!std::filesystem::exists(clip) &&
        !runChildProcess("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                    "testsrc2=s=1920x1080:d=10:r=25", "-c:v", "libx264", "-preset", "veryfast",
                                    "-pix_fmt", "yuv420p", clip.string()})
             .succeeded()) {
        state.SkipWithError("ffmpeg could not make the clip.");
        return;
    }
    std::vector<double> times;
    for (int i = 0; i < 12; ++i) {
        times.push_back(0.4 + i * 0.8);
    }
    for (auto _ : state) {
        const auto frames = readVideoFramesForAI(clip, times, 10);
        if (frames.size() != 12) {
            state.SkipWithError("Not every frame was read.");
            return;
        }
        benchmark::DoNotOptimize(frames);
    }
}
BENCHMARK(BM_TwelveFramesOf1080p)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace zav
