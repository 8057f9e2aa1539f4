// The main-thread time of one AI tool call that changes a sound of 255 layers: adding a block, and
// setting a layer with four curves of 64 points. The page's renders are scheduled, not awaited, so the
// fake Studio's commit (a copy kept in the undo history, as the page keeps) is all that follows the tool.
// Also the AI panel, headless: 1,000 activities in one turn of the main queue (goal 50 ms), the stream
// held at 80 entries.
#include "QtBenchMain.h"
#include "ai/NativeStudioAIPanel.h"
#include "ai/views/NativeAIPanelContent.h"
#include "ai/views/NativeAIPanelHost.h"
#include "composition/model/StudioKind.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/UserDefaults.h"

#include <benchmark/benchmark.h>

namespace zav {
namespace {

using nlohmann::json;

// 255 block layers, each with a reverb and curves of 12 keys, as a busy sound holds them.
void fillBusySound(testing::FakeStudioAIHost& host) {
    const StudioKind& kind = StudioKind::blocks().front();
    for (int i = 0; i < 255; ++i) {
        StudioLayer layer;
        layer.sound = kind.makeSound(1, static_cast<std::uint64_t>(i + 1));
        layer.offset = i * 0.1;
        layer.effects = {StudioEffect::make(StudioEffect::Kind::reverb)};
        std::vector<StudioKey> keys;
        for (int k = 0; k < 12; ++k) {
            keys.push_back({k / 11.0, 0.5, StudioKey::Ease::smooth});
        }
        layer.levelKeys = keys;
        layer.panKeys = keys;
        host.open.layers.push_back(std::move(layer));
    }
}

json curveOf64Points(double phase) {
    json points = json::array();
    for (int i = 0; i < 64; ++i) {
        points.push_back({i / 63.0, 0.5 + 0.4 * ((i + static_cast<int>(phase)) % 2 == 0 ? 1 : -1) * 0.5});
    }
    return points;
}

void BM_AddBlockTo255Layers(benchmark::State& state) {
    testing::FakeStudioAIHost host;
    fillBusySound(host);
    const json arguments = {{"block_id", StudioKind::blocks().front().id}, {"at", 2}};
    for (auto _ : state) {
        const json result = testing::callAITool(host, "add_block", arguments);
        if (testing::aiReplyFailed(result)) {
            state.SkipWithError("add_block was refused.");
            return;
        }
        state.PauseTiming();
        host.open.layers.pop_back();
        host.undoSteps.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddBlockTo255Layers)->Unit(benchmark::kMillisecond);

void BM_SetLayerWithFourCurvesOn255Layers(benchmark::State& state) {
    testing::FakeStudioAIHost host;
    fillBusySound(host);
    const std::string id = host.open.layers[128].id;
    int call = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A different curve each call, so every call commits a change.
        const json arguments = {{"layer_id", id},
                                {"pitch_curve", curveOf64Points(call)},
                                {"loudness_curve", curveOf64Points(call + 1)},
                                {"level_curve", curveOf64Points(call)},
                                {"pan_curve", curveOf64Points(call + 1)},
                                {"level", 0.5 + (call % 2) * 0.1}};
        ++call;
        host.undoSteps.clear();
        state.ResumeTiming();
        const json result = testing::callAITool(host, "set_layer", arguments);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_SetLayerWithFourCurvesOn255Layers)->Unit(benchmark::kMillisecond);

// A thousand finished tool calls reported in one turn, half of them layers (sound cards), half lines,
// into a docked panel that already holds a full stream.
void BM_ThousandActivitiesInOneTurn(benchmark::State& state) {
    ManualMainQueue queue;
    UserDefaults defaults(testRunFolder() / "ai-panel-defaults.json");
    NativeStudioAIPanel panel(queue);
    NativeAIPanelHost host(panel, defaults);
    host.beep = [] {};
    QWidget dock;
    dock.resize(340, 800);
    host.setDockHost(&dock, [](bool) {});
    dock.show();
    const std::string layer = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    for (int i = 0; i < 80; ++i) {
        panel.addActivity("Earlier card", layer, true);
    }
    host.flushStream();
    QApplication::sendPostedEvents();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            panel.addActivity("Added a whoosh at 1.20 s. Layer id: " + layer,
                              i % 2 == 0 ? std::optional<std::string>(layer) : std::nullopt, true);
        }
        // The end of the turn: the newest entries get their views.
        host.flushStream();
        QApplication::sendPostedEvents();
    }
    state.counters["entries"] = host.content().streamCount();
}
BENCHMARK(BM_ThousandActivitiesInOneTurn)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav
