// The settings page over a model with the tests' fake services, headless:
// - building the whole page (ten sections, every control) and laying it out once;
// - switching to another section of the shown page and laying it out.

#include "PrivateFolderBenchMain.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "pages/settings/NativeSettingsController.h"
#include "pages/settings/SettingsSections.h"
#include "platform/LoginItem.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A login item that is never registered (the page only reads it while building).
class UnregisteredLoginItem final : public zav::LoginItem {
public:
    bool isEnabled() const override { return false; }
    std::optional<zav::Failure> setEnabled(bool) override { return std::nullopt; }
};

struct SettingsModel {
    zav::ManualMainQueue queue;
    zav::fakes::FakeServices fakes;
    std::shared_ptr<zav::NativeLibraryModel> model;
    std::shared_ptr<zav::LoginItem> login = std::make_shared<UnregisteredLoginItem>();

    SettingsModel() {
        fakes.queue = &queue;
        std::string pattern = (zav::testRunFolder() / "settings-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        model = zav::NativeLibraryModel::make(queue, fakes.services(), pattern);
    }
    ~SettingsModel() {
        model->shutDown();
        do {
            zav::ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
    }
};

void BM_BuildSettingsPage(benchmark::State& state) {
    SettingsModel fixture;
    for (auto _ : state) {
        zav::NativeSettingsController page(*fixture.model, fixture.login, fixture.queue);
        page.view().resize(1100, 760);
        page.view().show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.section());
    }
}
BENCHMARK(BM_BuildSettingsPage)->Unit(benchmark::kMillisecond);

void BM_SwitchSettingsSection(benchmark::State& state) {
    SettingsModel fixture;
    zav::NativeSettingsController page(*fixture.model, fixture.login, fixture.queue);
    page.view().resize(1100, 760);
    page.view().show();
    QApplication::processEvents();
    const auto& sections = zav::settingsSections();
    std::size_t next = 0;
    for (auto _ : state) {
        next = (next + 1) % sections.size();
        page.showSection(std::string(sections[next].id));
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SwitchSettingsSection)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    zav::markAsTestRun();
    QApplication application(argc, argv);
    return zav::runBenchmarksInPrivateFolder(argc, argv);
}
