#pragma once

// A private model with the real listening bodies over a library folder kept as a bookmark (so that the
// analysis caches live beside its index): measuring and tagging with fake workers on a pool, the sound
// index with the search tests' fake models on the model's main queue.

#include "../../TestSounds.h"
#include "../../search/NativeAudioSearchFakes.h"
#include "../ModelFixture.h"
#include "model/LibraryContent.h"
#include "model/LibrarySmartSearch.h"
#include "model/tasks/NativeModelTasks.h"
#include "platform/Diagnostics.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"
#include "platform/UserDefaults.h"
#include "storage/app/NativeActivityCenter.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zav::testing {

// Holds workers until the test opens it.
class Gate {
public:
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
};

class AnalysisTasksFixture : public ModelFixture {
protected:
    void SetUp() override { setFormattingLocale("en_US"); }
    void TearDown() override {
        changeHook = nullptr; // it may hold what the test body kept
        measureGate.open();
        classifyGate.open();
        if (model) {
            model->shutDown();
            queue.runUntil([this] { return backgroundWorkEnded(); });
            pool.waitUntilIdle();
            queue.runPending();
        }
        ModelFixture::TearDown();
        setFormattingLocale("");
    }

    // The model over `library`; `soundModel` false: the sound index has no model folder.
    void openModel(bool soundModel = true) {
        auto real = services();
        real.store.defaults = &defaults;
        real.store.pool = &pool;
        real.makeTasks = [this](LibraryModelContext& context) {
            return NativeModelTasks::make(context, workers());
        };
        real.configureAudioSearch = [this, soundModel](NativeAudioSearch::Configuration& configuration) {
            if (soundModel && soundModelFolder) {
                configuration.directory = soundModelFolder;
            } else if (soundModel) {
                configuration.directory = audio_search_test::writeModelFolder(folder / "AudioSearch");
            } else {
                configuration.directory.reset();
            }
            configuration.executor = &queue;
            configuration.pool = &pool;
            configuration.loaders = soundModels.loaders();
            if (adjustSoundLoaders) {
                adjustSoundLoaders(configuration.loaders);
            }
        };
        model = NativeLibraryModel::make(queue, std::move(real), folder);
        model->onChange = [this] {
            ++changes;
            if (changeHook) {
                changeHook();
            }
        };
        model->activity().setCompletionSound([](bool) {});
        const auto data = model->library().sourceBookmarkData(library);
        ASSERT_TRUE(data);
        model->library().storeSourceBookmark(*data, library);
        ASSERT_EQ(model->library().sourceRootURL(), library);
    }

    AnalysisWorkers workers() {
        AnalysisWorkers result;
        result.measure = [this](const std::filesystem::path& file) -> std::optional<AcousticProfile> {
            measureGate.pass();
            ++measured;
            if (file.stem().string().starts_with("bad")) {
                return std::nullopt;
            }
            AcousticProfile profile;
            profile.seconds = 1.5;
            profile.centroid = 1000;
            profile.level = 0.5;
            return profile;
        };
        result.classify = [this](const std::filesystem::path& file) -> std::optional<SoundClasses> {
            classifyGate.pass();
            ++classified;
            if (file.stem().string().starts_with("bad")) {
                return std::nullopt;
            }
            if (file.stem().string().starts_with("faint")) {
                return SoundClasses{}; // heard, and no label reached the cut
            }
            return SoundClasses::fromConfidences({{"dog_bark", 0.8}, {"speech", 0.1}});
        };
        result.pairLabels = pairLabels;
        result.loadPair = loadPair;
        result.width = 4;
        result.workers = &pool.executor(TaskPriority::utility);
        result.background = &queue;
        return result;
    }

    // Writes short sounds at `rels` that are not there yet (a "bad" name gets bytes that are no sound)
    // and gives them to the model as a scanned library.
    void takeLibrary(const std::vector<std::string>& rels) {
        LibraryScanResult result;
        result.library.root = library.string();
        for (const auto& rel : rels) {
            if (!std::filesystem::exists(library / rel)) {
                writeSound(rel);
            }
            result.library.items.push_back(itemAt(rel));
        }
        model->applyLibrarySnapshot(std::move(result));
    }
    void writeSound(const std::string& rel, float amplitude = 0.5f, std::int64_t frames = 441) {
        const std::filesystem::path file = library / rel;
        if (std::filesystem::path(rel).stem().string().starts_with("bad")) {
            std::filesystem::create_directories(file.parent_path());
            writeFileAtomically(file, "not a sound");
            return;
        }
        ASSERT_TRUE(test_sounds::writeSound(file, test_sounds::sine(1, frames, 44100, 441, amplitude), 44100,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }
    static std::vector<std::string> names(int count, const std::string& prefix = "Pack/sound_") {
        std::vector<std::string> rels;
        for (int i = 0; i < count; ++i) {
            rels.push_back(prefix + std::to_string(i) + ".wav");
        }
        return rels;
    }

    bool passEnded() { return !model->analysisTask().isValid(); }
    void settlePass() {
        ASSERT_TRUE(queue.runUntil([this] { return passEnded(); }, std::chrono::seconds(60)));
    }
    void settleAudio() {
        ASSERT_TRUE(
            queue.runUntil([this] { return !model->content().audioIndexing; }, std::chrono::seconds(120)));
        // The analysed set is computed after the run; let it land.
        ASSERT_TRUE(queue.runUntil([this] { return auditIdle(); }, std::chrono::seconds(60)));
    }
    // Nothing left on the queue or the pool.
    bool auditIdle() {
        pool.waitUntilIdle();
        return queue.runPending() == 0;
    }

    bool hasActivity(const std::string& id) const {
        const auto& running = model->activity().activities();
        return std::any_of(running.begin(), running.end(),
                           [&id](const auto& activity) { return activity.id == id; });
    }
    const NativeActivityCenter::LogEntry* logEntry(const std::string& message) const {
        const auto& log = model->activity().log();
        const auto found =
            std::find_if(log.begin(), log.end(), [&](const auto& e) { return e.message == message; });
        return found == log.end() ? nullptr : &*found;
    }
    std::size_t diagnosticsStartingWith(const std::string& prefix) const {
        const auto lines = diagnosticLines();
        return static_cast<std::size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
    }
    std::string idOf(const std::string& rel) const {
        return NativeLibraryModel::Link::fromRelativePath(rel).id;
    }

    ThreadPool pool{4};
    UserDefaults defaults{makeTemporaryFolder("defaults") / "user-defaults.json"};
    std::filesystem::path library = std::filesystem::canonical(makeTemporaryFolder("library"));
    audio_search_test::FakeModels soundModels;
    // The sound index's model folder instead of the fake shipped one (a CLAP pair of the hub's layout,
    // whose classes then tag), and the labels the pair is asked about (empty: the shipped list).
    std::optional<std::filesystem::path> soundModelFolder;
    std::vector<std::string> pairLabels;
    TaggingModel::Load loadPair; // empty: the real loader
    // Changes the sound index's loaders (for instance its audio model for a pair) before it is made.
    std::function<void(NativeAudioSearch::Loaders&)> adjustSoundLoaders;
    Gate measureGate;
    Gate classifyGate;
    std::atomic<int> measured{0};
    std::atomic<int> classified{0};
    std::function<void()> changeHook;
};

} // namespace zav::testing
