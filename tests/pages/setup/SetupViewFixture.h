#pragma once

// First-run setup over a library model on fake services, the practice folder the test writes, a fake
// login item and a folder panel answered by the test; failures shown are recorded.
#include "../../quicksearch/BackgroundFakes.h"
#include "PracticeFixture.h"
#include "pages/setup/NativeSetupView.h"
#include "storage/library/SourceFolderPicker.h"

#include <QCoreApplication>
#include <QWidget>

#include <string>
#include <vector>

namespace zav::testing {

class AnsweringFolderPanel final : public SourceFolderPicker {
public:
    std::optional<std::filesystem::path> answer;
    int shown = 0;
    std::optional<std::filesystem::path> runModal(const FolderPanelRequest&) override {
        ++shown;
        return answer;
    }
};

class SetupViewFixture : public PracticeFixture {
public:
    void TearDown() override {
        setup.reset();
        window.reset();
        if (model) {
            model->shutDown();
        }
        model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PracticeFixture::TearDown();
    }

    // The main model, with `state` stored before it reads it.
    NativeLibraryModel& makeModel(const nlohmann::json& state = nlohmann::json::object()) {
        fakes.queue = &queue;
        std::filesystem::create_directories(modelFolder.path());
        std::ofstream(modelFolder.path() / "native-state.json") << state.dump();
        model = NativeLibraryModel::make(queue, fakes.services(), modelFolder.path());
        model->library().setSourceFolderPicker(&panel);
        return *model;
    }

    // Setup in a window of 1000 × 700 (shown when `shown`), over a model holding `state`.
    NativeSetupView& makeSetup(const nlohmann::json& state = nlohmann::json::object(), bool shown = true,
                               NativeSetupView::BackgroundChoiceHandler apply = {}) {
        writeUsualFolder();
        makeModel(state);
        NativeSetupView::Environment environment;
        environment.queue = &queue;
        environment.practiceServices = fakes.services();
        environment.practiceResources = folder.path();
        environment.loginItem = loginItem;
        environment.loginItemWriter = loginItemWriter;
        environment.presentError = [this](const Failure& failure) { failures.push_back(failure.message()); };
        setup = std::make_unique<NativeSetupView>(*model, environment, std::move(apply),
                                                  [this](bool skipped) { finishes.push_back(skipped); });
        setup->updateQuickSearch = [this] { ++quickSearchUpdates; };
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        setup->view().setParent(window.get());
        setup->view().setGeometry(window->rect());
        if (shown) {
            window->show();
            QCoreApplication::processEvents();
        }
        return *setup;
    }

    nlohmann::json stored(const std::string& key) const { return model->state().value(key, nlohmann::json()); }

    TemporaryFolder modelFolder{"setup-model"};
    std::shared_ptr<NativeLibraryModel> model;
    AnsweringFolderPanel panel;
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    Executor* loginItemWriter = nullptr; // none: the login item is written at once
    std::unique_ptr<QWidget> window;
    std::unique_ptr<NativeSetupView> setup;
    std::vector<std::string> failures;
    std::vector<bool> finishes;
    int quickSearchUpdates = 0;
};

} // namespace zav::testing
