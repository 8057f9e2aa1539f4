/*
 * Synthesises sounds in memory, turns them and short descriptions into vectors, and checks which
 * vectors lie closest together. Free functions make or reshape 48 kHz samples from formulas and
 * fixed seeds. The fixture finds the model folder first, then loads the front end, the tokenizer
 * and the two models when a test asks for them. Sounds and texts take separate paths that meet in
 * embedding(), which checks the 512 values and scales them to length 1, so that dot() of two
 * results is their cosine. The tests cover the folder and its filter bank, search by description,
 * nearest sounds, and how words are tokenized and related.
 */
#include "platform/CompiledModel.h"
#include "search/AudioSearchModelFolder.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

// The shipped model pair, end to end: sounds made here go through the front end and the audio model,
// descriptions through the tokenizer and the text model, and they are compared as the index compares
// them (dot products of normalised embeddings).
namespace zav {
namespace {

constexpr double rate = 48'000;

using Sound = std::vector<float>;

// Sums sine partials given as pairs of frequency and amplitude. Nothing clips the sum, so the
// amplitudes should add up to 1 or less: 0.4, 0.15 and 0.08 peak at no more than 0.63. Ten seconds
// are 480,000 samples.
Sound tone(std::vector<std::pair<double, double>> partials, double seconds = 10) {
    Sound sound(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < sound.size(); ++i) {
        double value = 0;
        for (const auto& [hz, amplitude] : partials) {
            value += amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
        }
        sound[i] = static_cast<float>(value);
    }
    return sound;
}

// The seed makes a run repeatable: equal seeds give equal samples, and different seeds give
// unrelated noise of the same character. The standard leaves the distribution's algorithm open, so
// another standard library may give other samples.
Sound whiteNoise(float amplitude, unsigned seed, double seconds = 10) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    Sound sound(static_cast<std::size_t>(seconds * rate));
    for (float& sample : sound) {
        sample = uniform(generator);
    }
    return sound;
}

// Single non-zero samples on silence, the first at 0. A period of 0.25 s is a step of 12,000
// samples, so ten seconds hold 40 clicks. The period must cover at least one sample, because a
// step of 0 would never end the loop.
Sound clicks(double period, float amplitude, double seconds = 10) {
    Sound sound(static_cast<std::size_t>(seconds * rate), 0.0f);
    for (std::size_t i = 0; i < sound.size(); i += static_cast<std::size_t>(period * rate)) {
        sound[i] = amplitude;
    }
    return sound;
}

// The pitch rises by equal ratios in equal times: from 200 to 4,000 Hz over 2 s it passes about
// 894 Hz after one second, not 2,100.
Sound risingSweep(double from, double to, double seconds) {
    Sound sound(static_cast<std::size_t>(seconds * rate));
    double phase = 0;
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double hz =
            from * std::pow(to / from, static_cast<double>(i) / static_cast<double>(sound.size()));
        // The phase is summed step by step because the frequency changes at every sample; sin(2 *
        // pi * hz * t) with a moving hz would sweep at the wrong speed.
        phase += 2 * std::numbers::pi * hz / rate;
        sound[i] = static_cast<float>(0.3 * std::sin(phase));
    }
    return sound;
}

// Noise through two gentle one-pole low-passes near 75 Hz.
Sound rumble(unsigned seed) {
    Sound sound = whiteNoise(0.5f, seed);
    // The filter state is kept in double between samples. A coefficient of 0.01 puts each corner
    // at about 0.01 * 48,000 / (2 * pi) = 76 Hz, and the factor 6 below makes up for some of the
    // level the two stages remove.
    double first = 0, second = 0;
    for (float& sample : sound) {
        first += 0.01 * (sample - first);
        second += 0.01 * (first - second);
        sample = static_cast<float>(second * 6);
    }
    return sound;
}

// Noise through a first difference: its power rises with frequency.
Sound hiss(unsigned seed) {
    Sound sound = whiteNoise(0.1f, seed);
    float previous = 0;
    for (float& sample : sound) {
        // The input sample has to be kept before it is overwritten in place, or the next
        // difference would be taken from an output. Inputs within 0.1 of zero give outputs within
        // 0.2.
        const float current = sample;
        sample = current - previous;
        previous = current;
    }
    return sound;
}

// The sound switched on for the first `on` seconds of every `period`.
Sound gated(Sound sound, double on, double period) {
    // With 0.15 s on in every 0.5 s, samples 0 to 7,199 of each 24,000 stay and the rest become 0.
    // The length is unchanged and the sound runs on under the gaps.
    for (std::size_t i = 0; i < sound.size(); ++i) {
        if (std::fmod(static_cast<double>(i) / rate, period) >= on) {
            sound[i] = 0;
        }
    }
    return sound;
}

// Works on its own copy. A rising sweep becomes a falling one with the same frequencies for the
// same time, so only their order tells the two apart.
Sound reversed(Sound sound) {
    std::reverse(sound.begin(), sound.end());
    return sound;
}

// Loudness that rises and falls `hz` times a second (between 0.2 and 1).
Sound tremolo(Sound sound, double hz) {
    for (std::size_t i = 0; i < sound.size(); ++i) {
        const double gain = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
        sound[i] = static_cast<float>(sound[i] * gain);
    }
    return sound;
}

// Played faster by `ratio` (a varispeed pitch shift), read with linear interpolation.
Sound pitchShifted(const Sound& sound, double ratio) {
    // The copy gets shorter as it gets higher: at a ratio of about 1.1225 (two semitones), 480,000
    // samples become 427,631, or 8.9 s.
    Sound shifted(static_cast<std::size_t>(static_cast<double>(sound.size()) / ratio));
    for (std::size_t i = 0; i < shifted.size(); ++i) {
        const double position = static_cast<double>(i) * ratio;
        const auto index = static_cast<std::size_t>(position);
        const double fraction = position - static_cast<double>(index);
        // The last sample has no neighbour and stands in for it. A ratio below 1 reaches this: at
        // 0.5, four samples become eight, and the eighth is read at position 3.5.
        const float next = index + 1 < sound.size() ? sound[index + 1] : sound[index];
        shifted[i] = static_cast<float>(sound[index] * (1 - fraction) + next * fraction);
    }
    return shifted;
}

// Runs over the length of `a`, so `b` must be at least as long. The products are summed in double
// to keep rounding small over 512 terms.
double dot(const std::vector<float>& a, const std::vector<float>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += static_cast<double>(a[i]) * b[i];
    }
    return sum;
}

// A vector of almost no length is returned as it came, since dividing by its norm would give NaN
// or meaningless large values. The zero vector therefore stays zero, and its product with any
// embedding is 0.
std::vector<float> normalised(std::vector<float> values) {
    const double norm = std::sqrt(dot(values, values));
    if (norm > 1e-8) {
        for (float& value : values) {
            value = static_cast<float>(value / norm);
        }
    }
    return values;
}

// GoogleTest makes a new fixture object for each test, so nothing loaded here is shared between
// tests. Each accessor loads its part on first use, which spares a test the models it does not
// touch.
class AudioSearchModelTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with an empty folder
    // path.
    void SetUp() override {
        const auto found = audioSearchModelFolder();
        ASSERT_TRUE(found.has_value()) << "the build generates the model folder";
        folder = *found;
    }

    // The last step for both models. The size and finiteness checks are not fatal: a bad vector is
    // reported and the test goes on. A missing "embedding" output makes at() throw.
    std::vector<float> embedding(const CompiledModel& model, ModelFeatures inputs) {
        const ModelFeatures outputs = model.predict(inputs);
        const auto& values = std::get<std::vector<float>>(outputs.at("embedding").values);
        EXPECT_EQ(values.size(), 512u);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); }));
        return normalised(values);
    }

    // The shape must agree with the number of values the front end returns: 1 * 1 * 1001 * 64 =
    // 64,064.
    std::vector<float> soundEmbedding(const Sound& sound) {
        ModelFeatures inputs;
        inputs.emplace("features", MultiArray{{1, 1, 1001, 64}, frontend().features(sound)});
        return embedding(audio(), std::move(inputs));
    }

    // The ids and the mask come from one encode() call and belong together position by position,
    // 77 of each. They are moved into the arrays, so neither may be read afterwards.
    std::vector<float> textEmbedding(const std::string& text) {
        auto [ids, mask] = tokenizer().encode(text);
        ModelFeatures inputs;
        inputs.emplace("ids", MultiArray{{1, 77}, std::move(ids)});
        inputs.emplace("mask", MultiArray{{1, 77}, std::move(mask)});
        return embedding(textModel(), std::move(inputs));
    }

    // The reference stays valid as long as the fixture, because the pointer is set once and not
    // replaced.
    const CompiledModel& audio() {
        if (!audioModel_) {
            audioModel_ =
                std::make_unique<CompiledModel>(CompiledModel::load(folder / "clap-audio.mlmodelc"));
        }
        return *audioModel_;
    }
    const CompiledModel& textModel() {
        if (!textModel_) {
            textModel_ = std::make_unique<CompiledModel>(CompiledModel::load(folder / "clap-text.mlmodelc"));
        }
        return *textModel_;
    }
    const NativeCLAPFrontend& frontend() {
        if (!frontend_) {
            frontend_ = std::make_unique<NativeCLAPFrontend>(folder / "mel-slaney.f32");
        }
        return *frontend_;
    }
    NativeCLAPTokenizer& tokenizer() {
        if (!tokenizer_) {
            tokenizer_ = std::make_unique<NativeCLAPTokenizer>(folder);
        }
        return *tokenizer_;
    }

    std::filesystem::path folder;

private:
    // Null until the accessor of the same kind is first called.
    std::unique_ptr<CompiledModel> audioModel_;
    std::unique_ptr<CompiledModel> textModel_;
    std::unique_ptr<NativeCLAPFrontend> frontend_;
    std::unique_ptr<NativeCLAPTokenizer> tokenizer_;
};

// The variable belongs to the whole process, so it is put back at the end. The checks are EXPECTs
// for that reason: a failing ASSERT would return before the restore and the removal.
TEST_F(AudioSearchModelTest, ShippedFolderAmongTheResourcesWinsOverTheGeneratedOne) {
    const char* previous = std::getenv("ZAV_RESOURCES_DIR");
    // Copied before setenv, which may invalidate the text that getenv points to.
    const std::string saved = previous != nullptr ? previous : "";
    const auto resources =
        std::filesystem::temp_directory_path() / ("audio-search-resources-" + std::to_string(::getpid()));
    // The folder is made without a manifest first, so that the next check shows that the folder's
    // existence alone does not select it.
    std::filesystem::create_directories(resources / "AudioSearch");
    ::setenv("ZAV_RESOURCES_DIR", resources.c_str(), 1);

    // A resource folder without a model folder: the one the build generated.
    EXPECT_EQ(audioSearchModelFolder(), folder);
    // Once it holds a manifest, the shipped folder is the model folder.
    std::ofstream(resources / "AudioSearch" / "manifest.json") << "{}";
    EXPECT_EQ(audioSearchModelFolder(), resources / "AudioSearch");

    // The pointer is only compared with null here, which tells a variable that was unset from one
    // that was set to an empty text.
    if (previous != nullptr) {
        ::setenv("ZAV_RESOURCES_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("ZAV_RESOURCES_DIR");
    }
    std::filesystem::remove_all(resources);
}

TEST_F(AudioSearchModelTest, FolderHoldsTheManifestValuesAndTheDeclaredModelShapes) {
    std::ifstream stream(folder / "manifest.json");
    const auto manifest = nlohmann::json::parse(stream);
    EXPECT_EQ(manifest.at("revision"), "8fa0f1c6d0433df6e97c127f64b2a1d6c0dcda8a");
    // Checked separately because the JSON library compares numbers by value, so 512.0 would also
    // equal 512.
    EXPECT_TRUE(manifest.at("dimensions").is_number_integer());
    EXPECT_EQ(manifest.at("dimensions"), 512);
    EXPECT_EQ(manifest.at("frontend"), "transformers-4.46.3/rand_trunc/repeatpad/slaney");
    // One 4-byte float for each of 513 bins and 64 bands: 513 * 64 * 4 = 131,328 bytes.
    EXPECT_EQ(std::filesystem::file_size(folder / "mel-slaney.f32"), 131'328u);

    using Shapes = std::map<std::string, std::vector<std::int64_t>>;
    // Whole maps are compared, so a renamed, additional or missing input fails as a wrong shape
    // does.
    EXPECT_EQ(audio().inputShapes(), (Shapes{{"features", {1, 1, 1001, 64}}}));
    EXPECT_EQ(audio().outputShapes(), (Shapes{{"embedding", {1, 512}}}));
    EXPECT_EQ(textModel().inputShapes(), (Shapes{{"ids", {1, 77}}, {"mask", {1, 77}}}));
    EXPECT_EQ(textModel().outputShapes(), (Shapes{{"embedding", {1, 512}}}));
}

TEST_F(AudioSearchModelTest, MelFilterBankIsSlaneyShapedOverFiftyHertzToFourteenKilohertz) {
    const auto& filters = frontend().filters();
    // A transform of 1,024 points gives 513 bins from 0 to 24 kHz, 46.875 Hz apart.
    const double binHz = 48'000.0 / 1'024;
    for (std::size_t band = 0; band < 64; ++band) {
        // The start values are the wrong way round on purpose: a band without any weight keeps
        // first = 513 and last = 0, which the check after the loop catches.
        std::size_t first = 513, last = 0, peak = 0;
        double area = 0;
        for (std::size_t bin = 0; bin < 513; ++bin) {
            const float weight = filters[bin * 64 + band];
            ASSERT_GE(weight, 0.0f);
            if (weight > 0) {
                first = std::min(first, bin);
                last = bin;
                area += weight * binHz;
                if (weight > filters[peak * 64 + band]) {
                    peak = bin;
                }
            }
        }
        ASSERT_LE(first, last) << "band " << band << " covers no bin";
        // Each band's centre rises, and the triangles have (about) unit area: the equal-area norm.
        EXPECT_GT(static_cast<double>(first) * binHz, 45.0);
        // In whole bins, the two limits let bin 1 (46.9 Hz) and bin 299 (14,015.6 Hz) carry
        // weight, but not bin 0 or bin 300 (14,062.5 Hz).
        EXPECT_LT(static_cast<double>(last) * binHz, 14'050.0);
        // The area is a sum in steps of 46.875 Hz, which is coarse for narrow triangles, so the
        // first nine bands are left out.
        if (band > 8) {
            EXPECT_NEAR(area, 1.0, 0.1) << "band " << band;
        }
    }
}

TEST_F(AudioSearchModelTest, DescriptionsFindTheSoundsTheyDescribe) {
    const std::vector<std::pair<std::string, Sound>> sounds = {
        {"4 kHz tone", tone({{4000, 0.5}})},
        {"100 Hz hum", tone({{100, 0.4}, {200, 0.15}, {300, 0.08}})},
        {"white noise", whiteNoise(0.3f, 11)},
        {"clicks", clicks(0.25, 0.8f)},
        {"rising sweep", risingSweep(200, 4000, 2)},
        {"700 Hz tone", tone({{700, 0.3}})},
        {"silence", Sound(480'000, 0.0f)},
        {"falling sweep", reversed(risingSweep(200, 4000, 2))},
        {"rumble", rumble(9)},
        {"beeps", gated(tone({{2000, 0.3}}), 0.15, 0.5)},
        {"hiss", hiss(4)},
    };
    // Filled in the order of `sounds`, since the search below uses one index for both. Each sound
    // is embedded once, not once per description.
    std::vector<std::vector<float>> embeddings;
    for (const auto& [name, sound] : sounds) {
        embeddings.push_back(soundEmbedding(sound));
    }
    // The second text must match a sound's name exactly. "High tone" beside "high tone" covers
    // capitals, and several descriptions may lead to one sound.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"high tone", "4 kHz tone"}, {"low hum", "100 Hz hum"},        {"noise", "white noise"},
        {"click", "clicks"},         {"rising sweep", "rising sweep"}, {"High tone", "4 kHz tone"},
        {"a low hum", "100 Hz hum"}, {"static noise", "white noise"},  {"sharp clicks", "clicks"},
        {"silence", "silence"},      {"falling", "falling sweep"},     {"rumble", "rumble"},
        {"beep", "beeps"},           {"short beep", "beeps"},          {"hiss", "hiss"},
        {"bright hiss", "hiss"},     {"whistle", "4 kHz tone"},        {"steady tone", "700 Hz tone"},
    };
    for (const auto& [description, expected] : cases) {
        const std::vector<float> query = textEmbedding(description);
        std::size_t best = 0;
        for (std::size_t i = 1; i < sounds.size(); ++i) {
            // Only a greater product replaces the best, so on a tie the earlier sound stays.
            if (dot(query, embeddings[i]) > dot(query, embeddings[best])) {
                best = i;
            }
        }
        EXPECT_EQ(sounds[best].first, expected) << "\"" << description << "\" found " << sounds[best].first;
    }
}

TEST_F(AudioSearchModelTest, NearestSoundIsTheOwnPitchShiftedCopy) {
    const Sound harmonicTone = tremolo(tone({{440, 0.3}, {880, 0.15}, {1320, 0.08}}), 3);
    const Sound bandNoise = [] {
        // Noise through a resonance near 1.5 kHz (a two-pole filter), in bursts.
        Sound sound = whiteNoise(0.3f, 5);
        double y1 = 0, y2 = 0;
        // The pole radius r sets how narrow the resonance is, here about (1 - r) * 48,000 / pi =
        // 76 Hz wide, and w is its angle per sample. A radius of 1 or more would not die away.
        const double r = 0.995, w = 2 * std::numbers::pi * 1500 / rate;
        for (std::size_t i = 0; i < sound.size(); ++i) {
            const double y = sound[i] * (1 - r) + 2 * r * std::cos(w) * y1 - r * r * y2;
            // y2 must take the old y1 before y1 takes the new output; the other way round both
            // would hold the same value.
            y2 = y1, y1 = y;
            // Only the output is muted. The filter keeps running through the 0.4 s gaps, so each
            // burst starts with the resonance already sounding.
            const bool on = std::fmod(static_cast<double>(i) / rate, 0.8) < 0.4;
            sound[i] = on ? static_cast<float>(y * 8) : 0.0f;
        }
        return sound;
    }();
    const std::vector<std::pair<std::string, Sound>> originals = {{"harmonic tone", harmonicTone},
                                                                  {"noise bursts", bandNoise}};
    const std::vector<std::pair<std::string, Sound>> others = {
        {"100 Hz hum", tone({{100, 0.4}, {200, 0.15}})},
        {"4 kHz tone", tone({{4000, 0.3}})},
        {"white noise", whiteNoise(0.3f, 3)},
        {"clicks", clicks(0.5, 0.8f)},
        {"rising sweep", risingSweep(300, 3000, 3)},
    };
    for (const auto& [name, original] : originals) {
        const std::vector<float> reference = soundEmbedding(original);
        const double copy = dot(reference, soundEmbedding(pitchShifted(original, std::pow(2.0, 2.0 / 12))));
        for (const auto& [otherName, other] : others) {
            EXPECT_GT(copy, dot(reference, soundEmbedding(other))) << name << " is closer to " << otherName;
        }
        // The other originals are unrelated too.
        for (const auto& [otherName, other] : originals) {
            // An original compared with itself would score about 1, which no shifted copy could
            // beat.
            if (otherName != name) {
                EXPECT_GT(copy, dot(reference, soundEmbedding(other)))
                    << name << " is closer to " << otherName;
            }
        }
    }
}

TEST_F(AudioSearchModelTest, EveryDescriptiveWordIsOneTokenAndUnknownWordsStillEncode) {
    // The leading space stands for a word that follows another one: the space is part of the
    // encoded bytes, so " tone" and "tone" are different tokens.
    for (const std::string word :
         {"high", " tone", "Low", " hum", "noise", " rising", "silence", " whistle"}) {
        const auto tokens = tokenizer().bpe(tokenizer().byteEncode(word));
        // Fatal because front() below needs a token to be there.
        ASSERT_EQ(tokens.size(), 1u) << word;
        EXPECT_TRUE(tokenizer().id(tokens.front()).has_value()) << word;
    }
    // A word outside the lexicon falls back to smaller pieces that are all in the vocabulary.
    const auto [ids, mask] = tokenizer().encode("zyzzyva \xE2\x9C\x93");
    EXPECT_EQ(std::count(ids.begin(), ids.end(), NativeCLAPTokenizer::unknownID), 0);
    EXPECT_GT(std::count(mask.begin(), mask.end(), 1), 4);
    // Its embedding is still a valid vector (all-zero profile words give the zero vector unchanged).
    const std::vector<float> unknown = textEmbedding("zyzzyva");
    EXPECT_TRUE(std::all_of(unknown.begin(), unknown.end(), [](float v) { return std::isfinite(v); }));
}

TEST_F(AudioSearchModelTest, WordsOutsideTheLexiconReachItsWordsThroughWordNet) {
    // Embeds both texts anew at each call. The vectors have length 1 or are zero, so the product
    // is their cosine, or 0 when either word is unknown.
    const auto cosine = [&](const std::string& a, const std::string& b) {
        return dot(textEmbedding(a), textEmbedding(b));
    };
    // Each typed word, as the first word and after another, is close to the lexicon word WordNet puts
    // it under or beside, and closer to it than to an unrelated one.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"thunder", "boom", "whistle"},
        {"roar", "boom", "beep"},
        {"explosion", "noise", "hum"},
        {"rustle", "noise", "tone"},
    };
    for (const auto& [typed, near, far] : cases) {
        EXPECT_GT(cosine(typed, near), 0.5) << typed << " and " << near;
        EXPECT_GT(cosine(typed, near), cosine(typed, far)) << typed;
        // After "a " the word is encoded with its leading space, so this reaches it through other
        // tokens than the line above.
        EXPECT_GT(cosine("a " + typed, near), 0.5) << "a " << typed;
    }
    // A sentence mixes its words; a word WordNet does not link leaves every sound at 0.
    EXPECT_GT(cosine("loud thunder", "loud boom"), 0.85);
    const std::vector<float> unknown = textEmbedding("zyzzyva");
    // Exact zeros can be expected because normalised() leaves a zero vector alone.
    EXPECT_TRUE(std::all_of(unknown.begin(), unknown.end(), [](float v) { return v == 0.0f; }));
}

} // namespace
} // namespace zav
