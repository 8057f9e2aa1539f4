#pragma once

// What the quick search benchmarks share: a desktop of one 1920 × 1080 screen, the model's state
// dictionary kept in memory, and a main that runs headless with the run's files in a private folder.
#include "PrivateFolderBenchMain.h"
#include "quicksearch/NativeQuickSearch.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QSize>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace zav {

// A desktop with one screen (1920 × 1080 unless told), no other window of ours and no button held;
// `front` is the application in front (none: the desktop does not tell) and `active` whether ours is
// active.
class BenchQuickDesktop final : public QuickSearchDesktop {
public:
    explicit BenchQuickDesktop(bool active, std::optional<Application> front = std::nullopt,
                               QSize screen = QSize(1920, 1080))
        : active_(active)
        , front_(std::move(front))
        , screen_(screen) {}
    std::optional<Application> frontmostApplication() const override { return front_; }
    long long ownProcess() const override { return 7; }
    bool isApplicationActive() const override { return active_; }
    bool isRunning(long long) const override { return true; }
    bool buttonHeld() const override { return false; }
    std::optional<QuickSearchLayout::UpFrame> screenUnderPointer() const override {
        return QuickSearchLayout::UpFrame{0, 0, double(screen_.width()), double(screen_.height())};
    }
    double desktopTop() const override { return screen_.height(); }
    bool otherWindowVisible() const override { return false; }
    void handBack(const Application&) override {}

private:
    bool active_;
    std::optional<Application> front_;
    QSize screen_;
};

// The model's state dictionary in memory. `wire` points a quick search model at it and gives the model
// a transport that plays nothing.
struct BenchQuickState {
    std::map<std::string, nlohmann::json> values;

    void wire(QuickSearchModel& model) {
        model.stateValue = [this](const std::string& key) -> const nlohmann::json* {
            const auto found = values.find(key);
            return found == values.end() ? nullptr : &found->second;
        };
        model.setStateValue = [this](const std::string& key, const nlohmann::json& value) {
            values[key] = value;
        };
        model.isPlaying = [] { return false; };
        model.setTransportSuspended = [](bool) {};
    }
};

// The main of a quick search benchmark: widgets on the offscreen platform unless another is asked for.
inline int runQuickSearchBenchmarks(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    return runBenchmarksInPrivateFolder(argc, argv);
}

} // namespace zav
