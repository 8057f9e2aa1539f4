/*
 * Opens a real NativeWindowController over a library model whose player and project services are
 * fakes, and replaces its dialogs with queues and recorders. A test sets beforeWindow or writes
 * state first, then calls openChrome, which builds the model, lets its start-up work drain and
 * only then creates the window. The fakes are shared with the model, so a test can reach behind
 * the window while driving it.
 */
#pragma once

#include "ShellFixture.h"
#include "controls/dialogs/NativeAlert.h"
#include "model/LibraryModelFakes.h"
#include "shell/WorkspacePlayer.h"

#include <deque>

namespace zav::testing {

using fakes::FakePlayerServices;
using fakes::FakePreviewEngine;
using fakes::FakeProjectServices;
using fakes::FakeProjectStore;

// The workspace over a model whose players and project store are fakes; prompts and alerts answer
// from queues, failures and feedback sounds are recorded.
class ChromeFixture : public ShellFixture {
protected:
    // With a null state no file is written. Otherwise the state has to be on disk before the model
    // is made from the folder.
    NativeWindowController& openChrome(const nlohmann::json& state = nullptr) {
        if (!state.is_null()) {
            writeFileAtomically(folder / "native-state.json", state.dump());
        }
        services = makeServices();
        players = std::make_shared<FakePlayerServices>();
        projectServices = std::make_shared<FakeProjectServices>();
        // A plain pointer that does not keep the store alive; it is taken before the model gets
        // the services.
        projectStore = projectServices->nextStore.get();
        services.model.player = players;
        services.model.projects = projectServices;
        model = NativeLibraryModel::make(queue, services.model, folder);
        // Let the model's start-up reading finish before the window reads it.
        do {
            // Pool jobs can post to the queue and queued work can start pool jobs, so both are
            // drained in turn until a pass over the queue runs nothing.
            ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
        if (beforeWindow) {
            beforeWindow();
        }
        controller = std::make_unique<NativeWindowController>(model, queue, services.pages, windowOptions());
        controller->askForText = [this](const QString& message, const QString& initial) {
            prompts.emplace_back(message, initial);
            // Stays empty when no answer is queued, which the window receives as no text given.
            std::optional<QString> answer;
            if (!textAnswers.empty()) {
                answer = textAnswers.front();
                textAnswers.pop_front();
            }
            return answer;
        };
        controller->askAlert = [this](const NativeAlert& alert) {
            alerts.push_back(alert.messageText);
            return alertAnswer;
        };
        controller->presentFailure = [this](const Failure& failure) { failures.push_back(failure.what()); };
        controller->onFeedback = [this](int sound) { feedback.push_back(sound); };
        return *controller;
    }

    // Gives the model sounds at the given relative paths.
    void giveSoundsAt(const std::vector<std::string>& rels) {
        LibraryScanResult result;
        // The override and the snapshot's root name the same folder, so the relative paths resolve
        // against one place.
        model->library().rootURLOverride = folder / "library";
        result.library.root = (folder / "library").string();
        for (const std::string& rel : rels) {
            result.library.items.push_back(soundAt(rel));
        }
        result.library.total = static_cast<std::int64_t>(rels.size());
        // The snapshot is moved in, so result must not be used afterwards; running the queue then
        // delivers what the change posted.
        model->applyLibrarySnapshot(std::move(result));
        queue.runPending();
    }

    // Needs openChrome to have run and a player engine to exist, since front() on an empty list is
    // undefined.
    FakePreviewEngine& engine() { return *players->engines.front(); }

    // Runs after the model has settled and before the window exists, so it must be set before
    // openChrome.
    std::function<void()> beforeWindow;
    std::shared_ptr<FakePlayerServices> players;
    std::shared_ptr<FakeProjectServices> projectServices;
    FakeProjectStore* projectStore = nullptr;
    std::deque<std::optional<QString>> textAnswers;
    std::vector<std::pair<QString, QString>> prompts;
    int alertAnswer = alertResponse(0);
    std::vector<QString> alerts;
    std::vector<std::string> failures;
    std::vector<int> feedback;
};

} // namespace zav::testing
