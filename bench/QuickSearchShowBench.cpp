// Showing the quick search panel until it is ready to paint, and closing it again, headless.
#include "PrivateFolderBenchMain.h"
#include "model/QuickSearchLog.h"
#include "quicksearch/NativeQuickSearch.h"
#include "quicksearch/NativeQuickSearchPanel.h"

#include <nlohmann/json.hpp>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

namespace zav {
namespace {

class BenchDesktop final : public QuickSearchDesktop {
public:
    std::optional<Application> frontmostApplication() const override {
        return Application{42, "Kdenlive", "org.kde.kdenlive"};
    }
    long long ownProcess() const override { return 7; }
    bool isApplicationActive() const override { return false; }
    bool isRunning(long long) const override { return true; }
    bool buttonHeld() const override { return false; }
    std::optional<QuickSearchLayout::UpFrame> screenUnderPointer() const override {
        return QuickSearchLayout::UpFrame{0, 0, 1920, 1080};
    }
    double desktopTop() const override { return 1080; }
    bool otherWindowVisible() const override { return false; }
    void handBack(const Application&) override {}
};

void BM_ShowAndClose(benchmark::State& state) {
    std::map<std::string, nlohmann::json> values;
    QuickSearchModel model;
    model.stateValue = [&](const std::string& key) -> const nlohmann::json* {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : &found->second;
    };
    model.setStateValue = [&](const std::string& key, const nlohmann::json& value) { values[key] = value; };
    model.isPlaying = [] { return false; };
    model.setTransportSuspended = [](bool) {};
    NativeQuickSearch search(model, std::make_unique<BenchDesktop>());
    for (auto _ : state) {
        search.show();
        // Everything up to the first paint: layout and the pending events of showing.
        QCoreApplication::processEvents();
        state.PauseTiming();
        search.close("Escape");
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    QuickSearchLog::flush();
}
BENCHMARK(BM_ShowAndClose)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zav

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return zav::runBenchmarksInPrivateFolder(argc, argv);
}
