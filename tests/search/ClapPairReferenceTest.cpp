#include "ClapPairReference.h"
#include "TemporaryFolder.h"
#include "inference/ClapTowers.h"
#include "search/ClapHubFolder.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"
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
            const fs::path place = scratch->path() / (trained ? "trained" : "random");
            found = references.emplace(trained, test::ClapReference::run(place, folder)).first;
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
void expectAgreement(const std::vector<std::vector<float>>& mine, const std::vector<std::vector<double>>& theirs,
                     const std::vector<std::string>& names) {
    ASSERT_EQ(mine.size(), theirs.size());
    std::vector<double> mean(theirs.front().size(), 0.0);
    for (const auto& vector : theirs) {
        for (std::size_t k = 0; k < mean.size(); ++k) {
            mean[k] += vector[k] / static_cast<double>(theirs.size());
        }
    }
    for (std::size_t i = 0; i < mine.size(); ++i) {
        ASSERT_EQ(mine[i].size(), theirs[i].size()) << names[i];
        EXPECT_GE(test::cosine(mine[i], theirs[i]), 0.999) << names[i];
        std::vector<float> mineCentred(mean.size());
        std::vector<double> theirCentred(mean.size());
        for (std::size_t k = 0; k < mean.size(); ++k) {
            mineCentred[k] = static_cast<float>(mine[i][k] - mean[k]);
            theirCentred[k] = theirs[i][k] - mean[k];
        }
        EXPECT_GE(test::cosine(mineCentred, theirCentred), 0.99) << names[i] << " less the mean";
    }
}

TEST_P(ClapPairReferenceTest, bothTowersGiveTheLibrarysEmbeddingsWithinACosineOf0_999) {
    const ClapHubFolder folder = ClapHubFolder::read(reference->folder);
    const NativeCLAPFrontend frontend(folder.filterBank());
    const auto audio = inference::ClapAudioTower::load(reference->folder);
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
    expectAgreement(fromFeatures, theirs, names);
    expectAgreement(fromSamples, theirs, names);

    const auto text = inference::ClapTextTower::load(reference->folder);
    NativeCLAPTokenizer tokenizer(reference->folder);
    const std::vector<std::string> texts = test::clapReferenceTexts();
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
    expectAgreement(mine, theirs, names);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ClapPairReferenceTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "trained" : "randomWeights";
                         });

} // namespace
} // namespace zav
