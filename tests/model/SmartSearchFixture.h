#pragma once

// A search model whose smart search runs on executors the test steps by hand: the meaning index on
// `indexSteps`, the component's background work on `backgroundSteps` (or on the main queue), the sound
// index on the main queue. The meaning model is a small fake that places texts by the words they hold;
// the sound model is the search tests' fake, and the sound index can be given a saved cache.

#include "../search/NativeAudioSearchFakes.h"
#include "SearchModelSupport.h"
#include "model/LibrarySmartSearch.h"
#include "platform/TextEmbedding.h"
#include "storage/app/NativeActivityCenter.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace zav::testing {

// A sentence model over three axes: "rain", "door" and a small common part, so that a text about rain
// lies close to the query "rain" and far from one about doors. Counts its lookups.
class WordAxisEmbedding final : public TextEmbedding {
public:
    std::size_t dimension() const override { return 3; }
    std::int64_t revision() const override { return 7; }
    std::optional<std::vector<double>> vector(std::string_view text) const override {
        ++lookups;
        const bool rain = text.find("rain") != std::string_view::npos;
        const bool door = text.find("door") != std::string_view::npos;
        return std::vector<double>{rain ? 1.0 : 0.0, door ? 1.0 : 0.0, 0.05};
    }
    mutable std::atomic<int> lookups{0};
};

// Work queued by hand and run when the test says, on the test's thread.
class StepExecutor final : public Executor {
public:
    void execute(Work work) override { work_.push_back(std::move(work)); }
    std::size_t runAll() {
        std::size_t count = 0;
        while (!work_.empty()) {
            Work next = std::move(work_.front());
            work_.pop_front();
            next();
            ++count;
        }
        return count;
    }
    std::size_t pending() const { return work_.size(); }

private:
    std::deque<Work> work_;
};

class SmartSearchFixture : public SearchModelFixture {
protected:
    void TearDown() override {
        if (model) {
            model->shutDown();
        }
        settle();
        SearchModelFixture::TearDown();
        settle();
    }

    // A model with fake meaning and sound models (either can be left out) and a library folder.
    std::shared_ptr<NativeLibraryModel>& openSmartModel(bool meaningModel = true, bool soundModel = true) {
        auto services = ModelFixture::services();
        services.translation = fakeTranslation(languages, queue);
        services.semanticIndexEnvironment.loadModels = [this, meaningModel] {
            ++modelLoads;
            return NativeSemanticIndex::Models{meaningModel ? sentence : nullptr, nullptr};
        };
        services.semanticIndexEnvironment.executor = &indexSteps;
        services.configureAudioSearch = [this, soundModel](NativeAudioSearch::Configuration& configuration) {
            if (keepHubPair && configuration.directory && NativeAudioSearch::isHubFolder(*configuration.directory)) {
                // The pair the choice names, with its own towers.
            } else if (soundModel) {
                configuration.directory = audio_search_test::writeModelFolder(folder / "AudioSearch");
            } else {
                configuration.directory.reset();
            }
            configuration.executor = &queue;
            configuration.pool = &pool;
            configuration.loaders = soundModels.loaders();
        };
        soundModels.textOverride = [](const ModelFeatures&) {
            return audio_search_test::FakeModels::output(audio_search_test::axis(0));
        };
        model = NativeLibraryModel::make(queue, std::move(services), folder);
        model->onChange = [this] { ++changes; };
        model->onSimilarNavigation = [this] { ++navigations; };
        model->librarySearch().setBackgroundExecutor(&queue);
        model->smartSearch().setBackgroundExecutor(&backgroundSteps);
        libraryFolder = folder / "Sounds";
        std::filesystem::create_directories(libraryFolder);
        model->library().rootURLOverride = libraryFolder;
        return model;
    }

    // Saves a sound index in which `near` sounds lie along the query axis and `far` ones across it.
    void saveSoundIndex(const std::vector<LibrarySnapshot::Item>& near,
                        const std::vector<LibrarySnapshot::Item>& far) {
        NativeAudioSearch::Records records;
        for (const auto& item : near) {
            records.emplace(item.id,
                            audio_search_test::memoryRecord({audio_search_test::withScore(0.9)}, item.rel));
        }
        for (const auto& item : far) {
            records.emplace(item.id,
                            audio_search_test::memoryRecord({audio_search_test::withScore(0.0)}, item.rel));
        }
        const auto bytes = NativeAudioSearch::encodeCache(records, nullptr);
        writeFileAtomically(folder / "audio-search-v1.bin",
                            {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    }

    // Runs the main queue and both step executors until none has anything left (the clock stands still).
    void settle() {
        while (queue.runPending() + indexSteps.runAll() + backgroundSteps.runAll() > 0) {
        }
    }
    // Runs the main queue and the meaning index until background work waits, or nothing is left.
    bool runUntilBackgroundWaits() {
        while (backgroundSteps.pending() == 0) {
            if (queue.runPending() + indexSteps.runAll() == 0) {
                return false;
            }
        }
        return true;
    }

    // Whether a CLAP pair in the hub's layout that the choice names is kept as the sound index's folder
    // (else the fake sound model stands for every folder).
    bool keepHubPair = false;

    LibrarySmartSearch& smart() { return model->smartSearch(); }
    LibrarySearch& search() { return model->librarySearch(); }
    fakes::FakeLibraryModelTasks& tasks() { return *fakes.tasks.back(); }

    template <class T>
    Job<T> start(Task<T> task) {
        return spawn(queue, std::move(task));
    }

    bool hasActivity(const std::string& id) const {
        const auto& running = model->activity().activities();
        return std::any_of(running.begin(), running.end(),
                           [&id](const auto& activity) { return activity.id == id; });
    }

    StepExecutor indexSteps;
    StepExecutor backgroundSteps;
    ThreadPool pool{2};
    std::shared_ptr<WordAxisEmbedding> sentence = std::make_shared<WordAxisEmbedding>();
    audio_search_test::FakeModels soundModels;
    std::filesystem::path libraryFolder;
    int modelLoads = 0;
    int navigations = 0;
};

} // namespace zav::testing
