#pragma once

// A settings page over a private library model on the manual main queue, with a login item the test
// controls. Sounds, failures and the page's callbacks are recorded in one list of events, in order.
#include "QtTestSupport.h"
#include "design/NativePalette.h"
#include "model/ModelFixture.h"
#include "pages/settings/NativeSettingsController.h"
#include "platform/Executor.h"
#include "quicksearch/BackgroundFakes.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zav::testing {

// An executor that keeps its work until the test runs it (the page's background work, held).
class HeldWork final : public Executor {
public:
    void execute(Work work) override { held.push_back(std::move(work)); }
    void runAll() {
        auto work = std::move(held);
        held.clear();
        for (Work& item : work) {
            item();
        }
    }
    std::vector<Work> held;
};

class SettingsPageFixture : public ModelFixture {
protected:
    void SetUp() override {
        open();
        model->onChange = [this] { events.push_back("change"); };
        model->onStudioEnabledChange = [this](bool on) { events.push_back(on ? "studio on" : "studio off"); };
    }
    void TearDown() override {
        settings.reset();
        ModelFixture::TearDown();
    }

    NativeSettingsController& page() {
        if (!settings) {
            NativeFeedback::enabled = feedbackOn;
            settings = std::make_unique<NativeSettingsController>(*model, login, queue, pageServices);
            settings->playFeedback = [this](NativeFeedback::Sound) { events.push_back("sound"); };
            settings->presentFailure = [this](const Failure& failure) {
                events.push_back("error: " + failure.message());
            };
            settings->revealFolder = [this](const std::filesystem::path& folder) {
                events.push_back("reveal " + folder.string());
            };
            settings->revealFiles = [this](const std::vector<std::filesystem::path>& files) {
                std::string line = "reveal";
                for (const auto& file : files) {
                    line += " " + file.string();
                }
                events.push_back(line);
            };
            settings->onAppearanceChange = [this] { events.push_back("appearance"); };
            settings->onQuickSearchChange = [this] { events.push_back("quick search"); };
        }
        return *settings;
    }

    // The page shown as a window.
    QWidget& show(int width = 900, int height = 640) {
        QWidget& view = page().view();
        view.resize(width, height);
        test::showActive(view);
        test::runPostedEvents();
        return view;
    }

    // The page in a window of `size` in `mode`, once built, showing `section`, after `prepare` had its turn.
    QImage renderSection(NativePalette::Mode mode, const std::string& section, QSize size,
                         const std::function<void(QWidget& window)>& prepare = {}) {
        NativePalette::setMode(mode);
        settings.reset();
        QWidget window;
        window.setAutoFillBackground(true);
        window.resize(size);
        page().view().setParent(&window);
        page().view().setGeometry(window.rect());
        // The sections not shown first are built on the next turns: most sections are drawn as built then.
        queue.runPending();
        page().showSection(section);
        NativePalette::paintWindowBackground(window);
        test::showActive(window);
        NativePalette::refreshViewTree(window);
        test::runPostedEvents();
        if (prepare) {
            prepare(window);
        }
        QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        page().view().setParent(nullptr);
        return image;
    }

    const nlohmann::json& stored(const std::string& key) const {
        static const nlohmann::json absent;
        const nlohmann::json* value = model->stateValue(key);
        return value ? *value : absent;
    }

    bool feedbackOn = true;
    SettingsPageServices pageServices;
    std::shared_ptr<FakeLoginItem> login = std::make_shared<FakeLoginItem>();
    std::unique_ptr<NativeSettingsController> settings;
    std::vector<std::string> events;
};

// The pictures of each pair side by side (light left, dark right), the pairs one under another on
// grey, the sheet as wide as the widest pair.
inline QImage lightAndDarkSheet(const std::vector<std::pair<QImage, QImage>>& shots) {
    int width = 0;
    int height = 0;
    for (const auto& [light, dark] : shots) {
        width = std::max(width, light.width() + dark.width());
        height += std::max(light.height(), dark.height());
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    int y = 0;
    for (const auto& [light, dark] : shots) {
        painter.drawImage(0, y, light);
        painter.drawImage(light.width(), y, dark);
        y += std::max(light.height(), dark.height());
    }
    return sheet;
}

} // namespace zav::testing
