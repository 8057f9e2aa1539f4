// The reference video's analysis on a generated 60 s 1080p30 H.264 clip with sound (goal: at most 10 s
// for cuts and hits together, at most 0.5 s for the hits alone). The clip is made once per run by the
// ffmpeg tool; without the tool the benchmarks say so and skip.

#include "PrivateFolderBenchMain.h"

#include "composition/engine/StudioVideoAnalysis.h"
#include "platform/ChildProcess.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace zav {
namespace {

// Four shots of 15 s (test pattern, colour bars, moving pattern, mandelbrot) over a tone with a click
// every second.
const std::optional<std::filesystem::path>& benchClip() {
    static const std::optional<std::filesystem::path> clip = []() -> std::optional<std::filesystem::path> {
        if (!findExecutable("ffmpeg")) {
            return std::nullopt;
        }
        const std::filesystem::path file = makeBenchFolder("video-analysis") / "clip.mp4";
        const std::vector<std::string> arguments{
            "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
            "testsrc=s=1920x1080:r=30:d=15[a];smptebars=s=1920x1080:r=30:d=15[b];"
            "testsrc2=s=1920x1080:r=30:d=15[c];mandelbrot=s=1920x1080:r=30,trim=duration=15[d];"
            "[a][b][c][d]concat=n=4",
            "-f", "lavfi", "-i",
            "aevalsrc='0.05*sin(2*PI*220*t)+0.8*sin(2*PI*1000*t)*lt(mod(t,1),0.02)':s=48000:d=60",
            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", file.string()};
        if (!runChildProcess("ffmpeg", arguments).succeeded()) {
            return std::nullopt;
        }
        return file;
    }();
    return clip;
}

void BM_StudioVideoAnalysis60s1080p(benchmark::State& state) {
    const auto& clip = benchClip();
    if (!clip) {
        state.SkipWithError("the ffmpeg tool (with libx264) is needed to make the clip");
        return;
    }
    std::size_t cuts = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        const auto moments = StudioVideoAnalysis::analyse(*clip, 60, 30);
        cuts = moments.cuts.size();
        hits = moments.hits.size();
        benchmark::DoNotOptimize(moments);
    }
    state.counters["cuts"] = static_cast<double>(cuts);
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_StudioVideoAnalysis60s1080p)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_StudioVideoHits60s(benchmark::State& state) {
    const auto& clip = benchClip();
    if (!clip) {
        state.SkipWithError("the ffmpeg tool (with libx264) is needed to make the clip");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(StudioVideoAnalysis::hitsInFile(*clip));
    }
}
BENCHMARK(BM_StudioVideoHits60s)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zav
