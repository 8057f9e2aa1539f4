#include "ClapPairReference.h"
#include "TemporaryFolder.h"
#include "inference/ClapTowers.h"
#include "search/ClapHubFolder.h"
#include "search/ClapSoundClassifier.h"
#include "storage/analysis/SoundClassifier.h"
#include "storage/analysis/MeasuredSoundModel.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"
#include "search/AudioSearchModelFolder.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "../TestSounds.h"

#include <cstdio>
#include <cstdlib>
#include <sndfile.h>
#include "platform/TextEmbedding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

std::vector<float> readFloats(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::vector<float> values(bytes.size() / 4);
    std::copy_n(bytes.data(), values.size() * 4, reinterpret_cast<char*>(values.data()));
    return values;
}

// The 48 kHz mono samples a test sound gives the front end: a raw file as it stands (from where the
// extractor's crop began), a WAV file as indexing decodes it (its first window, channels mixed).
std::vector<float> windowOf(const nlohmann::json& sound) {
    const fs::path file = sound["file"].get<std::string>();
    if (file.extension() == ".wav") {
        const auto windows = NativeAudioSearch::decodeWindows(file);
        return windows.empty() ? std::vector<float>{} : windows.front();
    }
    std::vector<float> samples = readFloats(file);
    const auto offset = sound["offset"].get<std::size_t>();
    samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(std::min(offset, samples.size())));
    return samples;
}

// The random pair and its reference outputs, made once for every test of this file.
const test::ClapReference& randomPair() {
    static testing::TemporaryFolder scratch("clap-random-pair");
    static const test::ClapReference made = test::ClapReference::run(scratch.path(), std::nullopt);
    return made;
}

// Each pair is compared with what transformers gives for it: the small random pair made here, and the
// trained pair of the hub's cache where it is there.
class ClapPairReferenceTest : public ::testing::TestWithParam<bool> {
protected:
    static void SetUpTestSuite() { scratch = std::make_unique<testing::TemporaryFolder>("clap-reference"); }
    static void TearDownTestSuite() {
        references.clear();
        scratch.reset();
    }

    void SetUp() override {
        const bool trained = GetParam();
        auto found = references.find(trained);
        if (found == references.end()) {
            std::optional<fs::path> folder;
            if (trained) {
                for (const std::string_view name : kClapModels) {
                    if (!folder) {
                        folder = modelHubSnapshot(name);
                    }
                }
                if (!folder) {
                    ZAV_REQUIRE_TRAINED_MODEL("a CLAP pair (" + std::string(kClapModels[0]) + " or " +
                                              std::string(kClapModels[1]) + ") in the model hub's cache");
                }
            }
            found = references.emplace(trained, trained ? test::ClapReference::run(scratch->path() / "trained", folder)
                                                        : randomPair()).first;
        }
        reference = &found->second;
        if (!reference->problem.empty()) {
            if (reference->failed || test::trainedModelsRequired()) {
                FAIL() << reference->problem;
            }
            GTEST_SKIP() << reference->problem;
        }
    }

    static inline std::unique_ptr<testing::TemporaryFolder> scratch;
    static inline std::map<bool, test::ClapReference> references;
    const test::ClapReference* reference = nullptr;
};

TEST_P(ClapPairReferenceTest, theTokenizerGivesTheLibrarysIdsAndMaskFromTheModelsOwnFiles) {
    NativeCLAPTokenizer tokenizer(reference->folder);
    const std::vector<std::string> texts = test::clapReferenceTexts();
    ASSERT_EQ(reference->outputs["ids"].size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto [ids, mask] = tokenizer.encode(texts[i]);
        EXPECT_EQ(ids, reference->outputs["ids"][i].get<std::vector<std::int32_t>>()) << texts[i].substr(0, 60);
        EXPECT_EQ(mask, reference->outputs["masks"][i].get<std::vector<std::int32_t>>()) << texts[i].substr(0, 60);
    }
    // The long texts were cut at 75 text tokens, not before.
    EXPECT_EQ(tokenizer.encode(texts[texts.size() - 2]).second,
              std::vector<std::int32_t>(NativeCLAPTokenizer::sequenceLength, 1));
}

TEST_P(ClapPairReferenceTest, theFrontEndGivesTheExtractorsFeaturesWithinATenThousandthOfADecibel) {
    const ClapHubFolder folder = ClapHubFolder::read(reference->folder);
    EXPECT_EQ(folder.scale, reference->outputs["truncation"] == "fusion" ? NativeCLAPFrontend::MelScale::htk
                                                                          : NativeCLAPFrontend::MelScale::slaney);
    const NativeCLAPFrontend frontend(folder.filterBank());
    ASSERT_GE(reference->outputs["sounds"].size(), 7u);
    for (const auto& sound : reference->outputs["sounds"]) {
        const std::string name = sound["name"].get<std::string>();
        const std::vector<float> samples = windowOf(sound);
        ASSERT_FALSE(samples.empty()) << name;
        const std::vector<float> mine = frontend.features(samples);
        const auto theirs = sound["features"].get<std::vector<double>>();
        ASSERT_EQ(mine.size(), theirs.size()) << name;
        double worst = 0;
        std::size_t at = 0;
        for (std::size_t k = 0; k < mine.size(); ++k) {
            if (std::abs(mine[k] - theirs[k]) > worst) {
                worst = std::abs(mine[k] - theirs[k]);
                at = k;
            }
        }
        EXPECT_LE(worst, 1e-4) << name << ": frame " << at / NativeCLAPFrontend::bands << ", band "
                               << at % NativeCLAPFrontend::bands << ": " << mine[at] << " against " << theirs[at];
    }
}

// Embeddings of one model lie close together whatever the input (random weights most of all), so each is
// also compared less the reference's mean over the inputs: what the input itself changes must agree too.
// Returns the lowest cosine.
double expectAgreement(const std::vector<std::vector<float>>& mine, const std::vector<std::vector<double>>& theirs,
                       const std::vector<std::string>& names) {
    EXPECT_EQ(mine.size(), theirs.size());
    if (mine.size() != theirs.size() || theirs.empty()) {
        return 0;
    }
    double worst = 1;
    std::vector<double> mean(theirs.front().size(), 0.0);
    for (const auto& vector : theirs) {
        for (std::size_t k = 0; k < mean.size(); ++k) {
            mean[k] += vector[k] / static_cast<double>(theirs.size());
        }
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
        EXPECT_EQ(mine[i].size(), theirs[i].size()) << names[i];
        const double agreement = test::cosine(mine[i], theirs[i]);
        worst = std::min(worst, agreement);
        EXPECT_GE(agreement, 0.999) << names[i];
        std::vector<float> mineCentred(mean.size());
        std::vector<double> theirCentred(mean.size());
        for (std::size_t k = 0; k < mean.size(); ++k) {
            mineCentred[k] = static_cast<float>(mine[i][k] - mean[k]);
            theirCentred[k] = theirs[i][k] - mean[k];
        }
        EXPECT_GE(test::cosine(mineCentred, theirCentred), 0.99) << names[i] << " less the mean";
    }
    return worst;
}

std::string sevenPlaces(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7f", value);
    return text;
}

// The towers as the program loads them, their big weights in half precision, and in single precision.
TEST_P(ClapPairReferenceTest, bothTowersGiveTheLibrarysEmbeddingsWithinACosineOf0_999) {
    const ClapHubFolder folder = ClapHubFolder::read(reference->folder);
    const NativeCLAPFrontend frontend(folder.filterBank());
    NativeCLAPTokenizer tokenizer(reference->folder);
    const std::vector<std::string> texts = test::clapReferenceTexts();
    for (const inference::Precision precision : {inference::Precision::half, inference::Precision::single}) {
        const std::string kind = precision == inference::Precision::half ? "half" : "single";
        SCOPED_TRACE("weights in " + kind + " precision");
        const auto audio = inference::ClapAudioTower::load(reference->folder, precision);
        std::vector<std::vector<float>> fromFeatures;
        std::vector<std::vector<float>> fromSamples;
        std::vector<std::vector<double>> theirs;
        std::vector<std::string> names;
        for (const auto& sound : reference->outputs["sounds"]) {
            names.push_back(sound["name"].get<std::string>());
            // The tower on the extractor's own features (the tower alone), and through our front end.
            fromFeatures.push_back(audio.embed(sound["features"].get<std::vector<float>>()));
            fromSamples.push_back(audio.embed(frontend.features(windowOf(sound))));
            theirs.push_back(sound["audio"].get<std::vector<double>>());
        }
        RecordProperty("audio_worst_cosine_" + kind, sevenPlaces(expectAgreement(fromFeatures, theirs, names)));
        expectAgreement(fromSamples, theirs, names);

        const auto text = inference::ClapTextTower::load(reference->folder, precision);
        std::vector<std::vector<float>> mine;
        theirs.clear();
        names.clear();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto [ids, mask] = tokenizer.encode(texts[i]);
            const auto length = static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1));
            mine.push_back(text.embed(std::span(ids).first(length)));
            theirs.push_back(reference->outputs["text"][i].get<std::vector<double>>());
            names.push_back(texts[i].substr(0, 60));
        }
        RecordProperty("text_worst_cosine_" + kind, sevenPlaces(expectAgreement(mine, theirs, names)));
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, ClapPairReferenceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "trained" : "randomWeights";
                         });

// The index on a pair of the hub's layout, and the choice of the pair: the random pair stands for the
// trained one, which costs the same and answers the same way.
class ClapPairIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        const test::ClapReference& pair = randomPair();
        if (!pair.problem.empty()) {
            if (pair.failed || test::trainedModelsRequired()) {
                FAIL() << pair.problem;
            }
            GTEST_SKIP() << pair.problem;
        }
        models = pair.folder;
    }

    std::shared_ptr<NativeAudioSearch> makeIndex(std::optional<fs::path> directory) {
        NativeAudioSearch::Configuration configuration;
        configuration.cacheURL = folder / "Support" / "audio-search-v1.plist";
        configuration.directory = std::move(directory);
        configuration.clock = &main;
        configuration.executor = &main;
        configuration.pool = &pool;
        return NativeAudioSearch::create(std::move(configuration));
    }

    template <class T>
    T run(Task<T> task) {
        Job<T> job = spawn(main, std::move(task));
        EXPECT_TRUE(main.runUntil([&job] { return job.isDone(); }, std::chrono::seconds(300)));
        return job.result();
    }

    NativeAudioSearch::Document write(const std::string& id, const test_sounds::Channels& channels, int rate) {
        const fs::path file = folder / "Sounds" / (id + ".wav");
        EXPECT_TRUE(test_sounds::writeSound(file, channels, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        return {id, file};
    }

    // Points the model hub's cache at `cache` for one test.
    struct HubCache {
        explicit HubCache(const fs::path& cache) {
            if (const char* old = std::getenv("HF_HUB_CACHE")) {
                before = old;
            }
            ::setenv("HF_HUB_CACHE", cache.c_str(), 1);
        }
        ~HubCache() {
            if (before) {
                ::setenv("HF_HUB_CACHE", before->c_str(), 1);
            } else {
                ::unsetenv("HF_HUB_CACHE");
            }
        }
        std::optional<std::string> before;
    };

    testing::TemporaryFolder scratch{"clap-pair-index"};
    fs::path folder = scratch.path();
    fs::path models;
    ManualMainQueue main;
    ThreadPool pool{4};
};

TEST_F(ClapPairIndexTest, anIndexOnAPairEmbedsWithItsTowersOnThePoolAndKeepsACacheOfItsOwn) {
    const std::vector<NativeAudioSearch::Document> documents{
        write("tone", test_sounds::sine(1, 48000 * 3, 48000, 3000, 0.5f), 48000),
        write("hum-long", test_sounds::sine(2, 44100 * 12, 44100, 90, 0.4f), 44100),
        write("noise", test_sounds::noise(1, 48000 * 2, 0.3f), 48000),
    };
    auto index = makeIndex(models);
    run(index->indexDocuments(documents, nullptr));
    EXPECT_EQ(run(index->windowsOf("hum-long")).size(), 3u);
    // Each window is the tower's embedding of the front end's features of that window.
    const NativeCLAPFrontend frontend(ClapHubFolder::read(models).filterBank());
    const auto audio = inference::ClapAudioTower::load(models);
    for (const auto& document : documents) {
        const auto windows = NativeAudioSearch::decodeWindows(document.url);
        const auto stored = run(index->windowsOf(document.id));
        ASSERT_EQ(stored.size(), windows.size()) << document.id;
        for (std::size_t w = 0; w < windows.size(); ++w) {
            const std::vector<float> expected = audio.embed(frontend.features(windows[w]));
            EXPECT_GE(test::cosine(stored[w], std::vector<double>(expected.begin(), expected.end())), 0.99999)
                << document.id << " window " << w;
        }
    }
    // A description is the text tower's vector of the tokenizer's ids.
    const auto text = inference::ClapTextTower::load(models);
    NativeCLAPTokenizer tokenizer(models);
    const auto [ids, mask] = tokenizer.encode("a low hum");
    const std::vector<float> expected = text.embed(std::span(ids).first(
        static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1))));
    EXPECT_GE(test::cosine(run(index->textEmbedding("a low hum")), std::vector<double>(expected.begin(), expected.end())),
              0.99999);
    // Every record is scored for a description.
    EXPECT_EQ(run(index->searchBatch({"a low hum"})).size(), 3u);

    // The shipped model's index does not read the pair's embeddings from the same cache file, and the
    // pair's reads them back.
    if (const auto shipped = NativeAudioSearch::modelResourceDirectory()) {
        EXPECT_TRUE(run(makeIndex(shipped)->records()).empty());
    }
    EXPECT_EQ(run(makeIndex(models)->records()).size(), 3u);
}

TEST_F(ClapPairIndexTest, thePairInTheHubsCacheSearchesBySoundAndWithoutItTheProgramsOwnModelDoes) {
    setClapModelFolder(std::nullopt);
    {
        const HubCache empty(folder / "empty-cache");
        const AudioSearchModelChoice choice = audioSearchModelChoice();
        EXPECT_FALSE(choice.trained);
        EXPECT_EQ(choice.folder, NativeAudioSearch::modelResourceDirectory());
        EXPECT_EQ(choice.explanation,
                  "Search by sound uses the program's own sound model: no CLAP pair (laion/clap-htsat-unfused or "
                  "laion/clap-htsat-fused) is in the model hub's cache (scripts/fetch-models fetches one where the "
                  "hub serves it).");
        // And the index it makes answers as before.
        EXPECT_EQ(NativeAudioSearch::isHubFolder(*choice.folder), false);
    }
    // A cache laid out as the hub's, holding the second name.
    const fs::path cache = folder / "hub";
    const fs::path snapshot = cache / "models--laion--clap-htsat-fused" / "snapshots" / "0123abcd";
    fs::create_directories(snapshot);
    for (const char* name : {"config.json", "model.safetensors", "vocab.json", "merges.txt", "preprocessor_config.json"}) {
        fs::create_symlink(models / name, snapshot / name);
    }
    fs::create_directories(cache / "models--laion--clap-htsat-fused" / "refs");
    std::ofstream(cache / "models--laion--clap-htsat-fused" / "refs" / "main") << "0123abcd";
    {
        const HubCache hub(cache);
        const AudioSearchModelChoice choice = audioSearchModelChoice();
        EXPECT_TRUE(choice.trained);
        EXPECT_EQ(choice.folder, snapshot);
        EXPECT_FALSE(choice.checked) << "nothing has loaded it yet";
        EXPECT_EQ(choice.explanation,
                  "Search by sound uses the trained CLAP pair laion/clap-htsat-fused from the model hub's cache, "
                  "which also makes the sound classes.");
        EXPECT_NE(audioSearchModelIdentity(choice.folder), NativeAudioSearch::kModelIdentity);
        // A damaged pair is named, and the program's own model answers.
        fs::remove(snapshot / "merges.txt");
        const AudioSearchModelChoice damaged = audioSearchModelChoice();
        EXPECT_FALSE(damaged.trained);
        EXPECT_NE(damaged.explanation.find("holds no merges.txt"), std::string::npos) << damaged.explanation;
    }
    // A folder chosen in Settings comes first.
    setClapModelFolder(models);
    EXPECT_EQ(audioSearchModelChoice().folder, models);
    setClapModelFolder(std::nullopt);
}

// A copy of a pair with its weights damaged as a download or a disk may leave them.
enum class Damage { cutShort, headerRunsPastTheEnd, audioTensorMissing };

fs::path damagedCopy(const fs::path& pair, const fs::path& copy, Damage damage) {
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(pair)) {
        fs::copy(entry.path(), copy / entry.path().filename(), fs::copy_options::copy_symlinks);
    }
    const fs::path weights = copy / "model.safetensors";
    std::fstream file(weights, std::ios::in | std::ios::out | std::ios::binary);
    std::uint64_t headerLength = 0;
    file.read(reinterpret_cast<char*>(&headerLength), 8);
    switch (damage) {
    case Damage::cutShort:
        file.close();
        fs::resize_file(weights, fs::file_size(weights) / 2);
        break;
    case Damage::headerRunsPastTheEnd: {
        const std::uint64_t lie = fs::file_size(weights);
        file.seekp(0);
        file.write(reinterpret_cast<const char*>(&lie), 8);
        break;
    }
    case Damage::audioTensorMissing: {
        // One tensor of the audio tower under another name of the same length: the header still reads,
        // the text tower still loads.
        std::string header(headerLength, '\0');
        file.read(header.data(), static_cast<std::streamsize>(headerLength));
        const std::size_t at = header.find("\"audio_model.audio_encoder.patch_embed.proj.weight\"");
        EXPECT_NE(at, std::string::npos);
        header[at + 1] = 'X';
        file.seekp(8);
        file.write(header.data(), static_cast<std::streamsize>(header.size()));
        break;
    }
    }
    return weights;
}

// Lays out a snapshot as the model hub's cache `cache` holds it under `name` (the second pair's, unless
// told), and gives its folder.
fs::path hubSnapshot(const fs::path& cache, const std::string& name = "clap-htsat-fused") {
    const fs::path model = cache / ("models--laion--" + name);
    fs::create_directories(model / "refs");
    std::ofstream(model / "refs" / "main") << "0123abcd";
    return model / "snapshots" / "0123abcd";
}

TEST_F(ClapPairIndexTest, aPairThatDoesNotLoadIsNamedByItsFileWithTheNextStepAndTheProgramsOwnModelAnswers) {
    const struct {
        Damage damage;
        const char* why;
    } damages[] = {
        {Damage::cutShort, "lies outside the file"},
        {Damage::headerRunsPastTheEnd, "its header runs past the end"},
        {Damage::audioTensorMissing, "no tensor audio_model.audio_encoder.patch_embed.proj.weight"},
    };
    int made = 0;
    for (const auto& [damage, why] : damages) {
        for (const bool chosen : {true, false}) {
            const fs::path cache = folder / ("hub-" + std::to_string(made));
            const fs::path pair = chosen ? folder / ("chosen-" + std::to_string(made)) / "my-pair" : hubSnapshot(cache);
            ++made;
            const fs::path weights = damagedCopy(models, pair, damage);
            const HubCache hub(cache);
            setClapModelFolder(chosen ? std::optional<fs::path>(pair) : std::nullopt);
            const std::string label = std::string(why) + (chosen ? " (chosen)" : " (hub)");
            // The files are all there: the pair is the one to try, not yet one in use.
            const AudioSearchModelChoice before = audioSearchModelChoice();
            EXPECT_TRUE(before.trained) << label;
            EXPECT_FALSE(before.checked) << label;

            const AudioSearchModelChoice after = checkClapPair();
            EXPECT_FALSE(after.trained) << label;
            EXPECT_EQ(after.folder, NativeAudioSearch::modelResourceDirectory()) << label;
            // One sentence: the file at fault and what is wrong with it, then the way to another copy.
            const std::string& said = after.explanation;
            EXPECT_TRUE(said.starts_with("Search by sound uses the program's own sound model: The model file " +
                                         weights.string() + " is damaged ("))
                << said;
            EXPECT_NE(said.find(why), std::string::npos) << said;
            EXPECT_TRUE(said.ends_with(chosen ? "). Choose another model folder, or use the hub's model."
                                              : "). Run scripts/fetch-models to fetch it again, or choose a model folder."))
                << said;
            EXPECT_EQ(audioSearchModelChoice().explanation, after.explanation) << label;
            EXPECT_TRUE(clapPairFailed(pair)) << label;
            // An index made on the pair before the check reads none of its weights again.
            int loads = 0;
            NativeAudioSearch::Configuration configuration;
            configuration.cacheURL = folder / "Support" / "audio-search-v1.plist";
            configuration.directory = pair;
            configuration.clock = &main;
            configuration.executor = &main;
            configuration.loaders.loadHubTextModel = [&loads](const fs::path&) -> NativeAudioSearch::Predictor {
                ++loads;
                throw std::runtime_error("loaded");
            };
            const auto index = NativeAudioSearch::create(std::move(configuration));
            try {
                run(index->textEmbedding("a low hum"));
                ADD_FAILURE() << label << ": the damaged pair answered";
            } catch (const NativeAudioSearchFailure& failure) {
                EXPECT_EQ(failure.kind(), NativeAudioSearchFailure::Kind::unavailable) << label;
            }
            EXPECT_EQ(loads, 0) << label;
        }
    }
    setClapModelFolder(std::nullopt);
}

// Both names in the hub's cache, the first one damaged: the second one, which loads, searches by sound,
// and Settings names it with what was wrong with the first.
TEST_F(ClapPairIndexTest, aDamagedFirstNameInTheHubsCacheGivesWayToTheNextNameThatLoads) {
    const struct {
        std::optional<Damage> damage; // none: a file of the folder is missing
        const char* why;
    } damages[] = {
        {Damage::cutShort, "lies outside the file"},
        {Damage::headerRunsPastTheEnd, "its header runs past the end"},
        {Damage::audioTensorMissing, "no tensor audio_model.audio_encoder.patch_embed.proj.weight"},
        {std::nullopt, "holds no merges.txt of a CLAP model."},
    };
    setClapModelFolder(std::nullopt);
    int made = 0;
    for (const auto& [damage, why] : damages) {
        SCOPED_TRACE(why);
        const fs::path cache = folder / ("both-" + std::to_string(made++));
        const fs::path first = hubSnapshot(cache, "clap-htsat-unfused");
        const fs::path second = hubSnapshot(cache);
        fs::create_directories(second);
        for (const char* name : {"config.json", "model.safetensors", "vocab.json", "merges.txt", "preprocessor_config.json"}) {
            fs::create_symlink(models / name, second / name);
        }
        fs::path weights;
        if (damage) {
            weights = damagedCopy(models, first, *damage);
        } else {
            fs::create_directories(first);
            for (const auto& entry : fs::directory_iterator(models)) {
                if (entry.path().filename() != "merges.txt") {
                    fs::copy(entry.path(), first / entry.path().filename());
                }
            }
        }
        const HubCache hub(cache);
        const std::string inUse = "Search by sound uses the trained CLAP pair laion/clap-htsat-fused from the model "
                                  "hub's cache, which also makes the sound classes. ";
        const std::string fault = damage ? "The model file " + weights.string() + " is damaged ("
                                         : "The folder " + first.string() + " holds no merges.txt";
        // Before anything loaded, a first name with all its files is the one to try.
        EXPECT_EQ(audioSearchModelChoice().folder, damage ? first : second);

        const AudioSearchModelChoice after = checkClapPair();
        EXPECT_TRUE(after.trained);
        EXPECT_TRUE(after.checked);
        EXPECT_EQ(after.folder, second);
        EXPECT_EQ(after.model, "laion/clap-htsat-fused");
        EXPECT_TRUE(after.explanation.starts_with(inUse + fault)) << after.explanation;
        EXPECT_NE(after.explanation.find(why), std::string::npos) << after.explanation;
        // The sentence of the damaged one is said once, without the next step that would send the person
        // to another copy.
        EXPECT_EQ(after.explanation.find("Run scripts/fetch-models"), std::string::npos) << after.explanation;
        const AudioSearchModelChoice again = audioSearchModelChoice();
        EXPECT_EQ(again.folder, second);
        EXPECT_TRUE(again.checked);
        EXPECT_EQ(again.explanation, after.explanation);
        EXPECT_FALSE(clapPairFailed(second));
        EXPECT_EQ(clapPairFailed(first), damage.has_value());
    }
    // The index's own load finds the first name out as well: the next index is made on the second.
    const fs::path cache = folder / "both-by-the-index";
    const fs::path first = hubSnapshot(cache, "clap-htsat-unfused");
    const fs::path second = hubSnapshot(cache);
    fs::create_directories(second);
    for (const char* name : {"config.json", "model.safetensors", "vocab.json", "merges.txt", "preprocessor_config.json"}) {
        fs::create_symlink(models / name, second / name);
    }
    const fs::path weights = damagedCopy(models, first, Damage::headerRunsPastTheEnd);
    const HubCache hub(cache);
    ASSERT_EQ(audioSearchModelChoice().folder, first);
    EXPECT_THROW(run(makeIndex(first)->textEmbedding("a low hum")), Failure);
    const AudioSearchModelChoice choice = audioSearchModelChoice();
    EXPECT_TRUE(choice.trained);
    EXPECT_EQ(choice.folder, second);
    EXPECT_NE(choice.explanation.find(weights.string() + " is damaged ("), std::string::npos) << choice.explanation;
    EXPECT_EQ(run(makeIndex(choice.folder)->textEmbedding("a low hum")).size(), NativeAudioSearch::kDimensions);
}

TEST_F(ClapPairIndexTest, theIndexsFirstFailedLoadIsRememberedSoThatTheNextSearchUsesTheProgramsOwnModel) {
    const fs::path cache = folder / "hub";
    const fs::path snapshot = hubSnapshot(cache);
    const fs::path weights = damagedCopy(models, snapshot, Damage::cutShort);
    const HubCache hub(cache);
    setClapModelFolder(std::nullopt);
    ASSERT_EQ(audioSearchModelChoice().folder, snapshot);
    const auto index = makeIndex(snapshot);
    // The first query tries the pair, and fails with the sentence naming the file.
    try {
        run(index->textEmbedding("a low hum"));
        ADD_FAILURE() << "the damaged pair answered";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message().find(weights.string() + " is damaged"), std::string::npos) << failure.message();
    }
    // From then on the choice is the program's own model, said with the next step.
    const AudioSearchModelChoice choice = audioSearchModelChoice();
    EXPECT_FALSE(choice.trained);
    EXPECT_EQ(choice.folder, NativeAudioSearch::modelResourceDirectory());
    EXPECT_TRUE(choice.explanation.ends_with(" Run scripts/fetch-models to fetch it again, or choose a model folder."))
        << choice.explanation;
    // The pair's index stops reading the weights: the next query fails at the folder check.
    try {
        run(index->textEmbedding("a bright bell"));
        ADD_FAILURE() << "the damaged pair answered";
    } catch (const NativeAudioSearchFailure& failure) {
        EXPECT_EQ(failure.kind(), NativeAudioSearchFailure::Kind::unavailable);
    }
    // Fetching the weights again asks for a new check, and the pair that loads is named.
    fs::remove(weights);
    fs::copy_file(models / "model.safetensors", weights);
    EXPECT_FALSE(clapPairFailed(snapshot));
    EXPECT_TRUE(audioSearchModelChoice().trained);
    const AudioSearchModelChoice checked = checkClapPair();
    EXPECT_TRUE(checked.trained);
    EXPECT_TRUE(checked.checked);
    EXPECT_EQ(checked.folder, snapshot);
    EXPECT_EQ(checked.explanation,
              "Search by sound uses the trained CLAP pair laion/clap-htsat-fused from the model hub's cache, "
              "which also makes the sound classes.");
    EXPECT_EQ(run(makeIndex(snapshot)->textEmbedding("a low hum")).size(), NativeAudioSearch::kDimensions);
}

TEST_F(ClapPairIndexTest, aChosenPairThatLoadsIsNamedWithItsFolderOnceChecked) {
    setClapModelFolder(models);
    const AudioSearchModelChoice checked = checkClapPair();
    EXPECT_TRUE(checked.trained);
    EXPECT_TRUE(checked.checked);
    EXPECT_EQ(checked.model, models.filename().string());
    EXPECT_EQ(checked.explanation, "Search by sound uses the trained CLAP pair " + models.filename().string() +
                                       " from the folder " + models.string() + ", which also makes the sound classes.");
    EXPECT_TRUE(audioSearchModelChoice().checked) << "remembered";
    setClapModelFolder(std::nullopt);
}

TEST(ClapSoundClassifierMapping, confidencesAreTheContrastiveSoftmaxOfTheScaledCosines) {
    const std::vector<std::vector<float>> labels{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<float> audio{0.8f, 0.6f, 0.0f};
    const std::vector<double> scaled = ClapSoundClassifier::confidences(audio, labels, 10);
    const double a = std::exp(8.0), b = std::exp(6.0), c = 1.0;
    EXPECT_NEAR(scaled[0], a / (a + b + c), 1e-6);
    EXPECT_NEAR(scaled[1], b / (a + b + c), 1e-6);
    EXPECT_NEAR(scaled[2], c / (a + b + c), 1e-6);
    // A lower temperature spreads the same cosines more evenly.
    EXPECT_LT(ClapSoundClassifier::confidences(audio, labels, 1)[0], scaled[0]);
    EXPECT_EQ(ClapSoundClassifier::phrase("dog_bark"), "the sound of dog bark");
}

TEST_F(ClapPairIndexTest, classesFromThePairAreItsZeroShotConfidencesOfTheFirstTenSeconds) {
    const auto labels = readSoundClassLabels(soundClassLabelsPath());
    ASSERT_TRUE(labels.has_value());
    const auto shared = ClapSoundClassifier::load(models, *labels);
    SoundClassifier::RequestPool pool([shared] { return std::make_unique<ClapSoundClassifier>(shared); });
    const auto channels = test_sounds::sine(2, 44100 * 4, 44100, 700, 0.5f);
    const auto classes = SoundClassifier::classifyChannels(channels, 44100 * 4, 44100, pool);
    // Every window was given the same confidences: their average is the pair's own for the sound.
    ClapSoundClassifier model(shared);
    std::vector<float> mono(channels[0].size());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = (channels[0][i] + channels[1][i]) / 2;
    }
    std::vector<SoundClassificationResult> windows;
    model.classify(mono, 44100, {44100, 22050}, [&](const SoundClassificationResult& result) { windows.push_back(result); });
    ASSERT_EQ(windows.size(), 7u);
    double total = 0;
    for (const auto& entry : windows.front().classifications) {
        total += entry.confidence;
    }
    EXPECT_NEAR(total, 1.0, 1e-9);
    for (const auto& window : windows) {
        ASSERT_EQ(window.classifications.size(), windows.front().classifications.size());
        EXPECT_EQ(window.classifications.front().confidence, windows.front().classifications.front().confidence);
    }
    // The classes are the labels at 0.02 or more (random weights may leave none standing out).
    std::map<std::string, double> expected;
    for (const auto& entry : windows.front().classifications) {
        if (entry.confidence >= 0.02) {
            expected[entry.identifier] = std::round(entry.confidence * 1000) / 1000;
        }
    }
    ASSERT_EQ(classes.has_value(), !expected.empty());
    if (classes) {
        for (const auto& [label, confidence] : classes->entries()) {
            EXPECT_NEAR(confidence, expected[label], 0.0011) << label;
        }
        EXPECT_EQ(classes->entries().size(), expected.size());
    }
}

} // namespace
} // namespace zav
