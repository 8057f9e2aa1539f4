#include "AnalysisTasksFixture.h"
#include "TemporaryFolder.h"
#include "inference/ClapTowers.h"
#include "model/LibraryPools.h"
#include "model/tasks/TaggingModel.h"
#include "platform/Diagnostics.h"
#include "platform/Failure.h"
#include "search/ClapHubFolder.h"
#include "search/ClapPairReference.h"
#include "search/ClapSoundClassifier.h"
#include "search/NativeCLAPTokenizer.h"
#include "storage/analysis/AnalysisCaches.h"
#include "storage/analysis/MeasuredSoundModel.h"
#include "platform/TextEmbedding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace zav {
namespace {

namespace fs = std::filesystem;

// The labels the small pair is asked about: none of them is one the measured stand-in gives, and three
// labels leave at least one at a third or more, whatever the random weights.
const std::vector<std::string> kPairLabels{"rain", "thunder", "engine"};

// The small pair with seeded random weights, made once for every test of this file.
const test::ClapReference& taggingPair() {
    static testing::TemporaryFolder scratch("tagging-pair");
    static const test::ClapReference made = test::ClapReference::make(scratch.path() / "model");
    return made;
}

#define REQUIRE_TAGGING_PAIR()                                                                               \
    do {                                                                                                     \
        const test::ClapReference& pair = taggingPair();                                                     \
        if (!pair.problem.empty()) {                                                                         \
            if (pair.failed || test::trainedModelsRequired()) {                                              \
                FAIL() << pair.problem;                                                                      \
            }                                                                                                \
            GTEST_SKIP() << pair.problem;                                                                    \
        }                                                                                                    \
    } while (false)

SoundClasses measuredClasses() {
    return *SoundClasses::fromConfidences({{"dog_bark", 0.8}});
}

TaggingModel::Options measuredOnly(std::optional<fs::path> pair, std::atomic<int>& measuredCalls) {
    TaggingModel::Options options;
    options.pair = std::move(pair);
    options.labels = kPairLabels;
    options.measured = [&measuredCalls](const fs::path&) -> std::optional<SoundClasses> {
        ++measuredCalls;
        return measuredClasses();
    };
    return options;
}

// A folder that looks like a pair of the hub's layout (a config.json and no manifest); its weights are
// never read unless the real loader is asked to.
fs::path lookalikePair(const fs::path& folder) {
    fs::create_directories(folder);
    writeFileAtomically(folder / "config.json", "{}");
    return folder;
}

// The classes the pair gives a file, made straight through the classifier.
std::optional<SoundClasses> pairClasses(const fs::path& pair, const fs::path& file) {
    const auto shared = ClapSoundClassifier::load(pair, kPairLabels);
    SoundClassifier::RequestPool pool([shared] { return std::make_unique<ClapSoundClassifier>(shared); });
    return SoundClassifier::classify(file, pool);
}

// An audio window that leans to `label` as far as the pair can tell `labels` apart (random weights give
// every phrase nearly the same embedding): the unit vector from the other labels' mean to the label's.
std::vector<float> leaningTo(const fs::path& pair, const std::vector<std::string>& labels, const std::string& label) {
    const auto text = inference::ClapTextTower::load(pair);
    NativeCLAPTokenizer tokenizer(pair);
    std::vector<double> direction;
    for (const std::string& each : labels) {
        const auto [ids, mask] = tokenizer.encode(ClapSoundClassifier::phrase(each));
        const auto length = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1));
        const std::vector<float> embedding = text.embed(std::span(ids).first(length));
        direction.resize(embedding.size(), 0.0);
        const double weight = each == label ? 1.0 : -1.0 / static_cast<double>(labels.size() - 1);
        for (std::size_t k = 0; k < embedding.size(); ++k) {
            direction[k] += weight * embedding[k];
        }
    }
    double squares = 0;
    for (const double value : direction) {
        squares += value * value;
    }
    std::vector<float> window;
    for (const double value : direction) {
        window.push_back(static_cast<float>(value / std::sqrt(squares)));
    }
    return window;
}

// The classes the pair gives a file heard as `window` (none: heard by the pair itself), with `labels`.
std::optional<SoundClasses> classesHeardAs(const fs::path& pair, const std::vector<std::string>& labels,
                                           const fs::path& file, const std::optional<std::vector<float>>& window) {
    const auto shared = ClapSoundClassifier::load(pair, labels);
    SoundClassifier::RequestPool pool([&] {
        return window ? std::make_unique<ClapSoundClassifier>(shared, *window)
                      : std::make_unique<ClapSoundClassifier>(shared);
    });
    return SoundClassifier::classify(file, pool);
}

void expectNear(const SoundClasses& actual, const SoundClasses& expected) {
    const auto mine = actual.confidences();
    const auto theirs = expected.confidences();
    ASSERT_EQ(mine.size(), theirs.size());
    for (const auto& [label, confidence] : theirs) {
        ASSERT_TRUE(mine.contains(label)) << label;
        EXPECT_NEAR(mine.at(label), confidence, 0.0011) << label;
    }
}

TEST(TaggingModel, withoutAPairOfTheHubsLayoutTheMeasuredClassifierTagsUnderNoName) {
    testing::TemporaryFolder scratch("tagging-none");
    const fs::path shipped = audio_search_test::writeModelFolder(scratch / "AudioSearch");
    for (const std::optional<fs::path>& folder : {std::optional<fs::path>(), std::optional<fs::path>(shipped)}) {
        SCOPED_TRACE(folder ? folder->string() : "no folder");
        std::atomic<int> measuredCalls{0};
        TaggingModel::Options options = measuredOnly(folder, measuredCalls);
        options.load = [](const fs::path&, std::vector<std::string>) -> std::shared_ptr<const ClapSoundClassifier::Shared> {
            ADD_FAILURE() << "no pair to load";
            return nullptr;
        };
        TaggingModel model(std::move(options));
        EXPECT_EQ(model.model(), TaggingModel::kMeasured);
        const auto made = model.classify(scratch / "any.wav");
        ASSERT_TRUE(made);
        EXPECT_EQ(made->classes, measuredClasses());
        EXPECT_EQ(made->model, TaggingModel::kMeasured);
        EXPECT_EQ(measuredCalls, 1);
        EXPECT_FALSE(model.pairLoaded());
    }
}

TEST(TaggingModel, aPairNamesItsClassesByItsWeightsAndItsLabels) {
    testing::TemporaryFolder scratch("tagging-names");
    const fs::path pair = lookalikePair(scratch / "pair");
    std::atomic<int> calls{0};
    const auto nameOf = [&](std::string identity, std::vector<std::string> labels) {
        TaggingModel::Options options = measuredOnly(pair, calls);
        options.pairIdentity = std::move(identity);
        options.labels = std::move(labels);
        return TaggingModel(std::move(options)).model();
    };
    const std::string name = nameOf("clap-hub-aaaa-native1", kPairLabels);
    EXPECT_TRUE(name.starts_with(TaggingModel::pairModelName("clap-hub-aaaa-native1"))) << name;
    EXPECT_EQ(nameOf("clap-hub-aaaa-native1", kPairLabels), name);
    EXPECT_NE(nameOf("clap-hub-bbbb-native1", kPairLabels), name);
    EXPECT_NE(nameOf("clap-hub-aaaa-native1", {"rain", "thunder"}), name);
    EXPECT_EQ(calls, 0); // naming classifies nothing
}

TEST(TaggingModel, aPairThatDoesNotLoadIsTriedOnceAndTheMeasuredClassifierTagsForTheRestOfTheProcess) {
    testing::TemporaryFolder scratch("tagging-broken");
    const fs::path pair = lookalikePair(scratch / "pair");
    std::atomic<int> measuredCalls{0};
    std::atomic<int> loads{0};
    constexpr int kWorkers = 8;
    std::atomic<int> arrived{0}; // workers that have asked for classes
    const auto options = [&] {
        TaggingModel::Options made = measuredOnly(pair, measuredCalls);
        made.pairIdentity = "clap-hub-broken-" + scratch.path().filename().string();
        made.load = [&loads, &arrived](const fs::path&, std::vector<std::string>)
            -> std::shared_ptr<const ClapSoundClassifier::Shared> {
            ++loads;
            // The first load fails only once every worker has asked, so that the others wait on it.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (loads == 1 && arrived < kWorkers && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            throw Failure("The folder holds no model.safetensors.");
        };
        return made;
    };
    const std::size_t diagnostics = diagnosticLines().size();
    {
        TaggingModel model(options());
        const std::string expected = model.model();
        ASSERT_NE(expected, TaggingModel::kMeasured);
        std::vector<std::optional<TaggingModel::Made>> made(kWorkers);
        std::vector<std::thread> workers;
        for (std::size_t i = 0; i < made.size(); ++i) {
            workers.emplace_back([&, i] {
                ++arrived;
                made[i] = model.classify(scratch / "any.wav");
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        EXPECT_EQ(loads, 1);
        EXPECT_EQ(measuredCalls, kWorkers);
        for (const auto& result : made) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->model, TaggingModel::kMeasured); // named by what made them
            EXPECT_EQ(result->classes, measuredClasses());
        }
        const auto lines = diagnosticLines();
        ASSERT_EQ(lines.size(), diagnostics + 1);
        EXPECT_NE(lines.back().find("could not be loaded"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("The folder holds no model.safetensors."), std::string::npos) << lines.back();
    }
    // The next run expects the measured classifier's classes from the start and loads nothing.
    TaggingModel next(options());
    EXPECT_EQ(next.model(), TaggingModel::kMeasured);
    ASSERT_TRUE(next.classify(scratch / "any.wav"));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(diagnosticLines().size(), diagnostics + 1);
}

TEST(TaggingModel, thePairLoadsOnceForEveryWorkerAndGoesWithTheModel) {
    REQUIRE_TAGGING_PAIR();
    const fs::path pair = taggingPair().folder;
    testing::TemporaryFolder scratch("tagging-pair-files");
    std::vector<fs::path> files;
    for (int i = 0; i < 6; ++i) {
        files.push_back(scratch / ("tone" + std::to_string(i) + ".wav"));
        ASSERT_TRUE(test_sounds::writeSound(files.back(), test_sounds::sine(1, 44100 * (1 + i % 3), 44100, 200.0 + 500 * i, 0.5f),
                                            44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }
    std::atomic<int> loads{0};
    std::atomic<int> measuredCalls{0};
    std::weak_ptr<const ClapSoundClassifier::Shared> loaded;
    std::mutex loadedLock;
    TaggingModel::Options options = measuredOnly(pair, measuredCalls);
    options.load = [&](const fs::path& folder, std::vector<std::string> labels) {
        ++loads;
        auto shared = ClapSoundClassifier::load(folder, std::move(labels));
        const std::lock_guard guard(loadedLock);
        loaded = shared;
        return shared;
    };
    std::map<fs::path, std::optional<TaggingModel::Made>> made;
    std::string name;
    {
        auto model = std::make_unique<TaggingModel>(std::move(options));
        name = model->model();
        EXPECT_TRUE(name.starts_with("clap-zero-shot-1 clap-hub-")) << name;
        EXPECT_FALSE(model->pairLoaded()); // not before a file needs it
        std::vector<std::optional<TaggingModel::Made>> results(files.size());
        std::vector<std::thread> workers;
        for (std::size_t i = 0; i < files.size(); ++i) {
            workers.emplace_back([&, i] { results[i] = model->classify(files[i]); });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            made[files[i]] = results[i];
        }
        EXPECT_TRUE(model->pairLoaded());
        EXPECT_FALSE(loaded.expired());
    }
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(measuredCalls, 0);
    EXPECT_TRUE(loaded.expired()); // let go with the model
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto expected = pairClasses(pair, file);
        ASSERT_TRUE(expected); // three labels: one is at a third or more
        ASSERT_TRUE(made[file]);
        EXPECT_EQ(made[file]->model, name);
        expectNear(made[file]->classes, *expected);
        for (const auto& [label, confidence] : made[file]->classes.entries()) {
            EXPECT_NE(std::find(kPairLabels.begin(), kPairLabels.end(), label), kPairLabels.end()) << label;
        }
    }
}

// A sound the index has embedded is tagged from the index's first window, without the audio tower: given
// the window of another sound it gives that sound's classes. A silent file is still silence, whatever the
// window, and a file the index does not hold is heard by the pair itself.
TEST(TaggingModel, aSoundTheIndexHoldsIsTaggedFromItsFirstWindow) {
    REQUIRE_TAGGING_PAIR();
    const fs::path pair = taggingPair().folder;
    testing::TemporaryFolder scratch("tagging-first-window");
    const fs::path tone = scratch / "tone.wav";
    const fs::path silent = scratch / "silent.wav";
    const fs::path unheld = scratch / "unheld.wav";
    constexpr int kRate = 48000;
    ASSERT_TRUE(test_sounds::writeSound(tone, test_sounds::sine(1, kRate, kRate, 440, 0.5f), kRate,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(test_sounds::writeSound(unheld, test_sounds::sine(1, kRate, kRate, 3000, 0.5f), kRate,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(test_sounds::writeSound(silent, test_sounds::silence(1, kRate), kRate,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::vector<std::string> labels = kPairLabels;
    labels.push_back("silence");
    const auto classesWith = [&](const fs::path& file, const std::optional<std::vector<float>>& window) {
        return classesHeardAs(pair, labels, file, window);
    };
    const std::vector<float> thunder = leaningTo(pair, labels, "thunder");
    const auto heardItself = classesWith(tone, std::nullopt);
    const auto heardAsThunder = classesWith(tone, thunder);
    ASSERT_TRUE(heardItself && heardAsThunder);
    const auto thunderOf = [](const SoundClasses& classes) {
        const auto confidences = classes.confidences();
        return confidences.contains("thunder") ? confidences.at("thunder") : 0.0;
    };
    // Far enough apart that the classes below tell which was heard.
    ASSERT_GT(thunderOf(*heardAsThunder), thunderOf(*heardItself) + 0.005);

    std::atomic<int> measuredCalls{0};
    std::atomic<int> asked{0};
    TaggingModel::Options options = measuredOnly(pair, measuredCalls);
    options.labels = labels;
    options.firstWindow = [&](const fs::path& file) -> std::optional<std::vector<float>> {
        ++asked;
        return file == unheld ? std::nullopt : std::optional(thunder);
    };
    TaggingModel model(std::move(options));
    const auto classesOf = [&](const fs::path& file) {
        const auto made = model.classify(file);
        return made ? std::optional(made->classes) : std::nullopt;
    };

    const auto fromWindow = classesOf(tone);
    ASSERT_TRUE(fromWindow);
    expectNear(*fromWindow, *heardAsThunder);
    EXPECT_EQ(classesOf(silent), SoundClasses::fromConfidences({{"silence", 1.0}}));
    const auto unheldClasses = classesOf(unheld);
    ASSERT_TRUE(unheldClasses);
    expectNear(*unheldClasses, *classesWith(unheld, std::nullopt));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(measuredCalls, 0);
}

// The trained pair of the hub's cache hears what a made sound is: a steady tone is a beep, a noise is not, and
// a file with nothing in it is silence.
TEST(TaggingModel, theTrainedPairHearsAToneAsABeepNoiseAsSomethingElseAndNothingAsSilence) {
    std::optional<fs::path> trained;
    for (const std::string_view name : kClapModels) {
        if (!trained) {
            trained = modelHubSnapshot(name);
        }
    }
    if (!trained) {
        ZAV_REQUIRE_TRAINED_MODEL("a CLAP pair (" + std::string(kClapModels[0]) + " or " +
                                  std::string(kClapModels[1]) + ") in the model hub's cache");
    }
    testing::TemporaryFolder scratch("tagging-trained");
    std::atomic<int> measuredCalls{0};
    TaggingModel::Options options = measuredOnly(trained, measuredCalls);
    options.labels.clear(); // the shipped label list
    TaggingModel model(std::move(options));
    const auto top = [&](const std::string& name, const test_sounds::Channels& channels, int rate) {
        const fs::path file = scratch / (name + ".wav");
        EXPECT_TRUE(test_sounds::writeSound(file, channels, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        const auto made = model.classify(file);
        std::pair<std::string, double> best{"", 0.0};
        if (made) {
            EXPECT_EQ(made->model, model.model());
            for (const auto& [label, confidence] : made->classes.entries()) {
                if (confidence > best.second) {
                    best = {label, confidence};
                }
            }
        }
        return best;
    };
    for (const double hz : {440.0, 1000.0}) {
        SCOPED_TRACE(hz);
        const auto [label, confidence] = top("tone", test_sounds::sine(1, 44100 * 3, 44100, hz, 0.5f), 44100);
        EXPECT_EQ(label, "beep");
        EXPECT_GE(confidence, 0.4);
    }
    const auto [noise, confidence] = top("noise", test_sounds::noise(1, 48000 * 3, 0.3f), 48000);
    EXPECT_NE(noise, "");
    EXPECT_NE(noise, "beep");
    EXPECT_NE(noise, "reverse_beeps");
    EXPECT_NE(noise, "silence");
    // Nothing in it, or a hiss 70 dB down: silence, which the pair itself would have called a foghorn.
    for (const float level : {0.0f, 0.0003f}) {
        SCOPED_TRACE(level);
        const auto [quiet, certainty] = top("quiet", test_sounds::noise(1, 48000 * 3, level), 48000);
        EXPECT_EQ(quiet, "silence");
        EXPECT_EQ(certainty, 1.0);
    }
    EXPECT_EQ(measuredCalls, 0);
}

// The library model's tagging run: the sound index's pair tags when there is one, the measured
// classifier otherwise, and a cache one of them made is made again by the other.
class TaggingRunTest : public testing::AnalysisTasksFixture {
protected:
    void reopen(std::optional<fs::path> soundFolder) {
        if (model) {
            model->shutDown();
            queue.runUntil([this] { return backgroundWorkEnded(); });
            pool.waitUntilIdle();
            queue.runPending();
            model.reset();
        }
        soundModelFolder = std::move(soundFolder);
        openModel();
    }
    // The real loader, counting its loads in `loads`.
    void countPairLoadsIn(std::atomic<int>& loads) {
        loadPair = [&loads](const fs::path& folder, std::vector<std::string> labels) {
            ++loads;
            return ClapSoundClassifier::load(folder, std::move(labels));
        };
    }
    std::map<std::string, std::string> storedModels() {
        std::map<std::string, std::string> models;
        for (const auto& [id, entry] : AnalysisCaches::readAnalysisCache(*model->library().classesCacheURL(), library)) {
            models[id] = entry.model;
        }
        return models;
    }
};

TEST_F(TaggingRunTest, theIndexsPairTagsAndTheMeasuredClassifierRemakesItsClassesAndBack) {
    REQUIRE_TAGGING_PAIR();
    const fs::path pair = taggingPair().folder;
    pairLabels = kPairLabels;
    const std::vector<std::string> rels{"Pack/low.wav", "Pack/high.wav"};
    writeSound(rels[0], 0.5f, 44100);
    writeSound(rels[1], 0.2f, 22050);

    const auto expectPairClasses = [&] {
        const auto& classes = model->content().soundClasses;
        ASSERT_EQ(classes.size(), rels.size());
        for (const std::string& rel : rels) {
            SCOPED_TRACE(rel);
            const auto expected = pairClasses(pair, library / rel);
            ASSERT_TRUE(expected);
            expectNear(classes.at(idOf(rel)), *expected);
        }
        EXPECT_EQ(model->pools().soundClasses, classes);
        const auto models = storedModels();
        ASSERT_EQ(models.size(), rels.size());
        for (const auto& [id, name] : models) {
            EXPECT_TRUE(name.starts_with("clap-zero-shot-1 ")) << name;
        }
    };

    std::atomic<int> loads{0};
    countPairLoadsIn(loads);
    reopen(pair);
    takeLibrary(rels);
    settlePass();
    EXPECT_EQ(classified, 0); // the measured classifier heard nothing
    EXPECT_EQ(loads, 1);
    expectPairClasses();
    // A library whose classes are all current loads no pair.
    model->startAnalysisPass();
    settlePass();
    EXPECT_EQ(loads, 1);
    expectPairClasses();

    // Without the pair the measured classifier makes every sound's classes again, and keeps them under
    // no name, as it always did.
    reopen(std::nullopt);
    takeLibrary(rels);
    settlePass();
    EXPECT_EQ(classified, 2);
    for (const std::string& rel : rels) {
        EXPECT_EQ(model->content().soundClasses.at(idOf(rel)), *SoundClasses::fromConfidences({{"dog_bark", 0.8}, {"speech", 0.1}}));
    }
    for (const auto& [id, name] : storedModels()) {
        EXPECT_EQ(name, "") << id;
    }
    // Run again, they are reused.
    model->startAnalysisPass();
    settlePass();
    EXPECT_EQ(classified, 2);

    // With the pair back, the measured classes are made again by the pair.
    reopen(pair);
    takeLibrary(rels);
    settlePass();
    EXPECT_EQ(classified, 2);
    EXPECT_EQ(loads, 2);
    expectPairClasses();
}

// A sound heard without any label at the cut is kept in the classes cache as such, by the model that
// heard it, so that the next pass does not hear it again; it has no classes. A file that could not be
// heard is tried again.
// A tagging run lets a running indexing run finish and then tags each sound the index embedded from the
// index's first window (here a model that embeds every window as one leaning to thunder), without the
// audio tower; the next pass finds the classes current.
TEST_F(TaggingRunTest, theSoundsTheIndexEmbedsAreTaggedFromItsWindowsAfterItsRun) {
    REQUIRE_TAGGING_PAIR();
    const fs::path pair = taggingPair().folder;
    pairLabels = kPairLabels;
    const std::vector<float> thunder = leaningTo(pair, pairLabels, "thunder");
    std::atomic<int> embedded{0};
    adjustSoundLoaders = [&](NativeAudioSearch::Loaders& loaders) {
        loaders.loadHubAudioModel = [&](const fs::path&) -> NativeAudioSearch::Predictor {
            return [&](const ModelFeatures&) {
                ++embedded;
                return audio_search_test::FakeModels::output(thunder);
            };
        };
    };
    const std::vector<std::string> rels{"Pack/low.wav", "Pack/high.wav"};
    writeSound(rels[0], 0.5f, 44100);
    writeSound(rels[1], 0.2f, 22050);
    reopen(pair);
    // The indexing run waits while the user is active (for an hour of the stepped clock), and the pass,
    // measuring done, waits for it rather than tagging.
    model->audioSearch()->holdIndexing(3600);
    measureGate.close();
    takeLibrary(rels);
    ASSERT_TRUE(model->startAudioAnalysis());
    measureGate.open();
    ASSERT_TRUE(queue.runUntil([this] { return measured == 2 && auditIdle(); }));
    EXPECT_FALSE(passEnded());
    EXPECT_EQ(embedded, 0);
    EXPECT_TRUE(model->content().soundClasses.empty());
    EXPECT_FALSE(hasActivity(AnalysisTasks::kListenActivity));
    // Stopped while it waits, the pass ends then (the next pass it leaves pending waits in its turn).
    const Job<void> waiting = model->analysisTask();
    model->smartSearch().cancelAnalysisPass();
    ASSERT_TRUE(queue.runUntil([&] { return waiting.isDone() && auditIdle(); }));
    EXPECT_EQ(embedded, 0);
    EXPECT_TRUE(model->content().soundClasses.empty());
    queue.advance(3601);
    settlePass();
    EXPECT_FALSE(model->content().audioIndexing);
    EXPECT_EQ(embedded, 2);
    EXPECT_EQ(classified, 0);
    const auto& classes = model->content().soundClasses;
    ASSERT_EQ(classes.size(), rels.size());
    for (const std::string& rel : rels) {
        SCOPED_TRACE(rel);
        const auto fromWindow = classesHeardAs(pair, pairLabels, library / rel, thunder);
        const auto heardItself = classesHeardAs(pair, pairLabels, library / rel, std::nullopt);
        ASSERT_TRUE(fromWindow && heardItself);
        ASSERT_GT(fromWindow->confidences().at("thunder"), heardItself->confidences().at("thunder") + 0.005);
        expectNear(classes.at(idOf(rel)), *fromWindow);
    }
    model->startAnalysisPass();
    settlePass();
    EXPECT_EQ(model->content().soundClasses, classes);
    EXPECT_EQ(embedded, 2);
}

// The measured classifier needs nothing of the index: its tagging run does not wait for indexing.
TEST_F(TaggingRunTest, withoutAPairTheTaggingRunDoesNotWaitForIndexing) {
    reopen(std::nullopt); // the program's own sound model
    const std::vector<std::string> rels{"Pack/a.wav", "Pack/b.wav"};
    model->audioSearch()->holdIndexing(3600);
    takeLibrary(rels);
    ASSERT_TRUE(model->startAudioAnalysis());
    settlePass();
    EXPECT_TRUE(model->content().audioIndexing);
    EXPECT_EQ(classified, 2);
    EXPECT_EQ(model->content().soundClasses.size(), rels.size());
}

TEST_F(TaggingRunTest, aSoundHeardWithoutClassesIsKeptAsSuchAndNotHeardAgain) {
    const std::vector<std::string> rels{"Pack/faint.wav", "Pack/loud.wav", "Pack/bad.wav"};
    reopen(std::nullopt);
    takeLibrary(rels);
    settlePass();
    EXPECT_EQ(classified, 3);
    const auto expectNoClassesFor = [&](const std::string& rel, const std::string& madeBy) {
        SCOPED_TRACE(rel);
        EXPECT_FALSE(model->content().soundClasses.contains(idOf(rel)));
        EXPECT_FALSE(model->pools().soundClasses.contains(idOf(rel)));
        const AnalysisEntries stored = AnalysisCaches::readAnalysisCache(*model->library().classesCacheURL(), library);
        const auto entry = stored.find(idOf(rel));
        ASSERT_NE(entry, stored.end());
        EXPECT_EQ(entry->second.payload, nlohmann::json::object());
        EXPECT_EQ(entry->second.model, madeBy);
        EXPECT_FALSE(entry->second.signature.empty());
    };
    expectNoClassesFor(rels[0], "");
    EXPECT_TRUE(model->content().soundClasses.contains(idOf(rels[1])));
    EXPECT_FALSE(storedModels().contains(idOf(rels[2]))) << "not heard: no entry";
    // The next pass hears only the file that could not be heard.
    model->startAnalysisPass();
    settlePass();
    EXPECT_EQ(classified, 4);
    expectNoClassesFor(rels[0], "");
    EXPECT_EQ(model->content().soundClasses.size(), 1u);
    // The store's own pass reads the entry as current and as no classes.
    const auto analyses = AnalysisCaches::computeSoundAnalyses(
        {idOf(rels[0])}, library, {std::nullopt, std::nullopt, model->library().classesCacheURL()}, {},
        [](const fs::path&, SoundAnalysisKinds kinds) {
            EXPECT_FALSE(kinds.classes) << "heard again";
            return SoundAnalysis{};
        });
    EXPECT_TRUE(analyses.classes.empty());

    // The pair: a sound for which none of a thousand labels stands out is kept under the pair's name, and
    // the next pass loads no pair.
    REQUIRE_TAGGING_PAIR();
    const fs::path pair = taggingPair().folder;
    pairLabels.clear();
    for (int i = 0; i < 1000; ++i) {
        pairLabels.push_back("label_" + std::to_string(i));
    }
    for (const std::string& rel : rels) {
        fs::remove(library / rel); // only the tone is heard by the pair
    }
    const std::vector<std::string> tones{"Pack/tone.wav"};
    writeSound(tones[0], 0.5f, 44100);
    {
        const auto shared = ClapSoundClassifier::load(pair, pairLabels);
        SoundClassifier::RequestPool pool([shared] { return std::make_unique<ClapSoundClassifier>(shared); });
        const auto heard = SoundClassifier::listen(library / tones[0], pool);
        ASSERT_TRUE(heard);
        ASSERT_TRUE(heard->packed.empty()) << "a label of the thousand stands out";
    }
    std::atomic<int> loads{0};
    countPairLoadsIn(loads);
    reopen(pair);
    takeLibrary(tones);
    settlePass();
    EXPECT_EQ(loads, 1);
    const auto models = storedModels();
    ASSERT_TRUE(models.contains(idOf(tones[0])));
    const std::string name = models.at(idOf(tones[0]));
    EXPECT_TRUE(name.starts_with("clap-zero-shot-1 ")) << name;
    expectNoClassesFor(tones[0], name);
    EXPECT_TRUE(model->content().soundClasses.empty());
    model->startAnalysisPass();
    settlePass();
    EXPECT_EQ(loads, 1) << "the sound was heard again";
    expectNoClassesFor(tones[0], name);
}

} // namespace
} // namespace zav
