/*
 * Checks the label list, the measuring model on generated signals, and the classifier that wraps a
 * model. The classifier borrows a model from a request pool, hands it one mono signal, gathers the
 * labels reported for each window, averages them and keeps those that reach a cut. Where exact
 * numbers matter, a pool with a scripted model takes the place of the default one, so that
 * averages, padding, failures and reuse can be worked out by hand. The signal tests use the real
 * model and therefore check bounds rather than exact values.
 */
#include "storage/analysis/SoundClassifier.h"

#include "../../TestSounds.h"
#include "AnalysisTestSupport.h"
#include "TestSignals.h"
#include "platform/TestRun.h"
#include "storage/analysis/MeasuredSoundModel.h"
#include "storage/analysis/SoundClassWords.h"

#include <atomic>
#include <barrier>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <thread>
#include <tuple>

namespace zav {
namespace {

using Signal = std::vector<float>;

using analysis_test::scratch;

// A model that records what it hears and answers from a script: per window index, the labels to give.
class ScriptedModel final : public SoundClassificationModel {
public:
    // One record is added for each completed `classify` call, with the length as the model
    // receives it, after any padding or cutting.
    struct Record {
        std::size_t samples = 0;
        SoundWindowLayout layout;
        std::size_t windows = 0;
    };

    // The records are shared because the pool's factory makes the models: a test keeps its own
    // handle and reads them after the calls. The hook lets a test throw or block inside the model.
    explicit ScriptedModel(std::vector<std::vector<SoundClassification>> script,
                           std::shared_ptr<std::vector<Record>> records = {},
                           std::function<void()> onClassify = {})
        : script_(std::move(script))
        , records_(std::move(records))
        , onClassify_(std::move(onClassify)) {}

    const std::vector<std::string>& knownClassifications() const override { return labels_; }

    // The rate is ignored, since the layout is already given in frames.
    void classify(std::span<const float> mono, double, SoundWindowLayout layout,
                  const std::function<void(const SoundClassificationResult&)>& observer) override {
        // The hook runs before the first window, so if it throws, no result has been observed and
        // no record is kept.
        if (onClassify_) {
            onClassify_();
        }
        std::size_t windows = 0;
        // Only windows that fit completely are reported. With 2500 samples, a window of 1000 and a
        // hop of 500 they start at 0, 500, 1000 and 1500; one at 2000 would need 3000 samples.
        for (std::size_t start = 0; start + layout.windowFrames <= mono.size(); start += layout.hopFrames) {
            SoundClassificationResult result;
            // Windows beyond the script are still reported, with no labels. They count in the
            // average, so a short script dilutes its own confidences.
            if (windows < script_.size()) {
                result.classifications = script_[windows];
            }
            observer(result);
            ++windows;
        }
        if (records_) {
            records_->push_back({mono.size(), layout, windows});
        }
    }

private:
    // Held as a member because `knownClassifications` returns a reference to it.
    std::vector<std::string> labels_{"scripted"};
    std::vector<std::vector<SoundClassification>> script_;
    std::shared_ptr<std::vector<Record>> records_;
    std::function<void()> onClassify_;
};

// ---- The label list ------------------------------------------------------------------------------------

TEST(SoundClassLabels, TheShippedListHoldsEveryLabelTheWordTablesRelyOnAndEveryLabelTheModelSpeaks) {
    const auto labels = readSoundClassLabels(soundClassLabelsPath());
    ASSERT_TRUE(labels) << soundClassLabelsPath();
    const std::set<std::string> known(labels->begin(), labels->end());
    // A set drops repeats, so equal sizes mean that the list names each label once.
    EXPECT_EQ(known.size(), labels->size());
    // A table entry whose label is not on the list could not be reached through the model, so a
    // misspelt label shows up here.
    for (const auto& [label, word] : SoundClassWords::labelWords()) {
        EXPECT_TRUE(known.contains(label)) << label;
    }
    for (const auto& label : SoundClassWords::labelsWithoutWords()) {
        EXPECT_TRUE(known.contains(label)) << label;
    }
    for (const auto& [label, category] : SoundClassWords::labelCategories()) {
        EXPECT_TRUE(known.contains(label)) << label;
    }
    // The model keeps back labels that are not on its list, so a missing one would silence it
    // without any error.
    for (const auto& label : MeasuredSoundModel::spokenLabels()) {
        EXPECT_TRUE(known.contains(label)) << label;
    }
    // Compared as a vector, so the order of the list has to match as well.
    EXPECT_EQ(SoundClassifier::knownClassifications(), labels);
}

TEST(SoundClassLabels, ListFilesSkipCommentsBlanksAndRepeats) {
    const auto file = scratch("labels.txt");
    // The text holds a comment, a blank line, a label with spaces and a carriage return around it,
    // a repeat, and a comment behind a tab.
    test_sounds::writeBytes(file, "# comment\n\n  rain \r\nwind\nrain\n\t# also a comment\n");
    EXPECT_EQ(readSoundClassLabels(file), (std::vector<std::string>{"rain", "wind"}));
    const auto empty = scratch("empty.txt");
    test_sounds::writeBytes(empty, "# nothing here\n");
    // A file that holds only comments gives none, just like a missing file, so a caller cannot
    // mistake it for a usable empty list.
    EXPECT_FALSE(readSoundClassLabels(empty));
    EXPECT_FALSE(readSoundClassLabels(scratch("missing.txt")));
}

// ---- The shipped model on generated signals -------------------------------------------------------------

struct SignalCase {
    const char* name;
    // The rate is left open so that the same signal can be generated at each sample rate under
    // test.
    std::function<Signal(double rate)> make;
    std::optional<std::string> label; // the label it must give (none: it must give no label at all)
};

std::vector<SignalCase> signalCases() {
    namespace s = test_signals;
    // All signals last at least 3 s, which makes five or more windows, so a label has to hold up
    // over an average and not in one lucky window. The last two cases are sounds for which the
    // model should stay quiet instead of picking the nearest label.
    return {
        {"digital silence", [](double r) { return s::silence(3, r); }, "silence"},
        {"white noise", [](double r) { return s::whiteNoise(4, r); }, "noise"},
        {"pink noise", [](double r) { return s::pinkNoise(4, r); }, "noise"},
        {"a steady 1 kHz tone", [](double r) { return s::sine(1000, 3, r); }, "beep"},
        {"beeps of 150 ms", [](double r) { return s::beeps(880, 0.15, 0.15, 3, r); }, "beep"},
        {"knocks on wood", [](double r) { return s::knocks(3, r); }, "knock"},
        {"low thumps", [](double r) { return s::thumps(3, r); }, "thump_thud"},
        {"clicks", [](double r) { return s::clicks(0.3, 3, r); }, "click"},
        {"speech-like syllables", [](double r) { return s::speechLike(5, r); }, "speech"},
        {"music-like chords", [](double r) { return s::musicLike(5, r); }, "music"},
        {"a 60 Hz hum", [](double r) { return s::sine(60, 3, r); }, std::nullopt},
        {"a long ringing bell",
         [](double r) {
             return s::hits({{800, 0.5}, {2130, 0.2}}, 0.8, 5, 3, r);
         },
         std::nullopt},
    };
}

TEST(MeasuredSoundModel, SpeaksRightAboutGeneratedSignalsAndAbstainsOtherwise) {
    // A label must not depend on the sample rate, so each signal is generated anew for all three.
    for (const double rate : {48000.0, 44100.0, 16000.0}) {
        for (const SignalCase& c : signalCases()) {
            const Signal mono = c.make(rate);
            const auto classes = SoundClassifier::classifyChannels({mono}, mono.size(), rate);
            const std::string where = std::string(c.name) + " at " + std::to_string(static_cast<int>(rate));
            // No result means that no label reached the cut, which is how abstaining looks from
            // outside.
            if (!c.label) {
                EXPECT_FALSE(classes) << where << ": " << (classes ? classes->propertyList().dump() : "");
                continue;
            }
            ASSERT_TRUE(classes) << where;
            const auto confidences = classes->confidences();
            ASSERT_TRUE(confidences.contains(*c.label)) << where << ": " << classes->propertyList().dump();
            EXPECT_GE(confidences.at(*c.label), 0.7) << where;
            for (const auto& [label, confidence] : confidences) {
                if (label != *c.label) {
                    // Other labels may be heard faintly, but they must stay under 0.2, the level
                    // below which `SoundClasses::inferredCategory` leaves a label out.
                    EXPECT_LT(confidence, 0.2) << where << " also heard " << label;
                }
            }
        }
    }
}

TEST(MeasuredSoundModel, GivesOnlyLabelsOfItsList) {
    // The list leaves out "noise", which is what white noise would be called. The model must drop
    // that label and still report each window, with no labels in it.
    MeasuredSoundModel model({"silence", "beep"});
    const Signal noise = test_signals::whiteNoise(3, 48000);
    std::size_t windows = 0;
    model.classify(noise, 48000, {48000, 24000}, [&](const SoundClassificationResult& result) {
        ++windows;
        EXPECT_TRUE(result.classifications.empty());
    });
    // 3 s are 144000 samples, and (144000 - 48000) ÷ 24000 + 1 = 5.
    EXPECT_EQ(windows, 5u);
}

TEST(MeasuredSoundModel, SurvivesSamplesThatAreNotFiniteAndSoundsTooShortForAWindow) {
    MeasuredSoundModel model(*readSoundClassLabels(soundClassLabelsPath()));
    Signal damaged = test_signals::whiteNoise(2, 16000);
    for (std::size_t i = 0; i < damaged.size(); i += 101) {
        damaged[i] = std::numeric_limits<float>::quiet_NaN();
    }
    // Index 7 is not a multiple of 101, so the infinity is added to the NaNs and does not replace
    // one.
    damaged[7] = -std::numeric_limits<float>::infinity();
    std::size_t windows = 0;
    model.classify(damaged, 16000, {16000, 8000}, [&](const SoundClassificationResult& result) {
        ++windows;
        for (const auto& c : result.classifications) {
            // A NaN confidence fails both comparisons, so this catches it as well as values out of
            // range.
            EXPECT_TRUE(c.confidence > 0 && c.confidence <= 1) << c.identifier;
        }
    });
    // 32000 samples with a window of 16000 and a hop of 8000 make three windows, so the damaged
    // ones are reported and not skipped.
    EXPECT_EQ(windows, 3u);
    // 100 samples do not fill one window, so the observer must not be called at all.
    model.classify(Signal(100, 0.5f), 16000, {16000, 8000},
                   [&](const SoundClassificationResult&) { ADD_FAILURE(); });
    // The smallest possible window, one sample at 1 Hz. Any answer will do, as long as the call
    // returns.
    model.classify(Signal(1, 0.5f), 1, {1, 1}, [&](const SoundClassificationResult&) {});
}

// ---- Classification around the model -------------------------------------------------------------------

TEST(SoundClassifier, AveragesOverWindowsAndKeepsLabelsFromTwoHundredths) {
    // 2.5 s at 1 kHz: windows of 1 s every 0.5 s start at 0, 0.5, 1.0 and 1.5, four in all.
    const std::vector<std::vector<SoundClassification>> script{
        {{"kept", 0.08}, {"dropped", 0.079}, {"steady", 0.5}},
        {{"steady", 0.5}},
        {{"steady", 0.5}},
        {{"steady", 0.7}}};
    // The factory makes a new model whenever the pool has no free one, and each gets its own copy
    // of the script.
    SoundClassifier::RequestPool pool([&] { return std::make_unique<ScriptedModel>(script); });
    const auto classes = SoundClassifier::classifyChannels({Signal(2500, 0.1f)}, 2500, 1000, pool);
    ASSERT_TRUE(classes);
    // `kept` is heard in one window of four: 0.08 ÷ 4 = 0.02, just at the cut. `dropped` gives
    // 0.079 ÷ 4 = 0.01975, which would round to 0.020 when packed, so the cut has to be applied
    // before the rounding. `steady` gives (3 × 0.5 + 0.7) ÷ 4 = 0.55.
    EXPECT_EQ(classes->confidences(), (std::map<std::string, double>{{"kept", 0.02}, {"steady", 0.55}}));

    SoundClassifier::RequestPool quiet([] {
        return std::make_unique<ScriptedModel>(
            std::vector<std::vector<SoundClassification>>{{{"faint", 0.01}}});
    });
    // 0.01 ÷ 4 = 0.0025 is under the cut, and with no label left the whole result is none.
    EXPECT_FALSE(SoundClassifier::classifyChannels({Signal(2500, 0.1f)}, 2500, 1000, quiet));
}

TEST(SoundClassifier, ShortSoundsArePaddedToOneAndAHalfTwentiethSecondsAndLongOnesCutToFifteen) {
    auto records = std::make_shared<std::vector<ScriptedModel::Record>>();
    SoundClassifier::RequestPool pool([records] {
        return std::make_unique<ScriptedModel>(
            std::vector<std::vector<SoundClassification>>{{{"scripted", 1}}}, records);
    });
    const int rate = 8000;
    const auto shortFile = scratch("short.wav");
    // Two channels of 2400 frames, which is 0.3 s.
    ASSERT_TRUE(test_sounds::writeSound(shortFile, test_sounds::sine(2, rate * 3 / 10, rate, 440, 0.5f), rate,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(SoundClassifier::classify(shortFile, pool));
    const auto longFile = scratch("long.wav");
    ASSERT_TRUE(test_sounds::writeSound(longFile, test_sounds::noise(1, rate * 60, 0.3f), rate,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // The script covers only the first of 29 windows, so the average is 1 ÷ 29, about 0.034. That
    // is still above the cut, which is why a result is expected.
    ASSERT_TRUE(SoundClassifier::classify(longFile, pool));
    ASSERT_EQ(records->size(), 2u);
    // 0.3 s is filled up to 1.05 s, 8400 samples. That is not twice as many, since the two
    // channels reach the model as one.
    EXPECT_EQ((*records)[0].samples, static_cast<std::size_t>(rate * 1.05)); // 0.3 s and silence
    // A second window would start at 4000 and need 12000 samples, so the 400 spare ones add none.
    EXPECT_EQ((*records)[0].windows, 1u);
    EXPECT_EQ((*records)[0].layout.windowFrames, static_cast<std::size_t>(rate));
    EXPECT_EQ((*records)[0].layout.hopFrames, static_cast<std::size_t>(rate / 2));
    EXPECT_EQ((*records)[1].samples, static_cast<std::size_t>(rate * 15));
    // 15 s are 120000 samples, and (120000 - 8000) ÷ 4000 + 1 = 29.
    EXPECT_EQ((*records)[1].windows, 29u);
}

TEST(SoundClassifier, UnusableFilesGiveNone) {
    const auto missing = scratch("missing.wav");
    EXPECT_FALSE(SoundClassifier::classify(missing));
    const auto text = scratch("text.wav");
    // The text starts with the four letters that open a WAV file, so a check of those alone would
    // let it through.
    test_sounds::writeBytes(text, "RIFF but not really");
    EXPECT_FALSE(SoundClassifier::classify(text));
    const auto empty = scratch("empty.wav");
    // A header that honestly states no data. The file is well formed, but there is not one frame
    // to hear.
    test_sounds::writeBytes(empty, test_sounds::wavBytes(2, 44100, 0, 0));
    EXPECT_FALSE(SoundClassifier::classify(empty));
    // A header that promises data the file does not hold.
    const auto hollow = scratch("hollow.wav");
    test_sounds::writeBytes(hollow, test_sounds::wavBytes(1, 44100, 4000000, 0));
    EXPECT_FALSE(SoundClassifier::classify(hollow));
}

TEST(SoundClassifier, OneSampleAndSilentFilesAreHeardAsSilence) {
    const auto one = scratch("one.wav");
    ASSERT_TRUE(test_sounds::writeSound(one, {{0.0f}}, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const auto classes = SoundClassifier::classify(one);
    ASSERT_TRUE(classes);
    // The single sample is padded with silence to fill one window, and full confidence in that
    // window is the whole average. No other label may appear.
    EXPECT_EQ(classes->confidences(), (std::map<std::string, double>{{"silence", 1.0}}));
}

TEST(SoundClassifier, AModelThatCannotBeMadeOrThatThrowsGivesNoneAndTheRequestGoesBack) {
    SoundClassifier::RequestPool none([] { return nullptr; });
    EXPECT_FALSE(SoundClassifier::classifyChannels({Signal(48000, 0.1f)}, 48000, 48000, none));
    EXPECT_FALSE(SoundClassifier::knownClassifications(none));
    // A factory that returns null must leave nothing behind: a null put back into the pool would
    // be handed to a later caller.
    EXPECT_EQ(none.freeCount(), 0u);

    SoundClassifier::RequestPool throwing([] {
        return std::make_unique<ScriptedModel>(std::vector<std::vector<SoundClassification>>{}, nullptr,
                                               [] { throw std::runtime_error("broken model"); });
    });
    // The model's exception must not reach the caller; it becomes an empty result.
    EXPECT_FALSE(SoundClassifier::classifyChannels({Signal(48000, 0.1f)}, 48000, 48000, throwing));
    // The model goes back to the pool even after it has thrown. Otherwise each failure would cost
    // one model.
    EXPECT_EQ(throwing.freeCount(), 1u);
}

// `listen` keeps a sound heard without any label at the cut (empty classes) apart from one that could not
// be heard (none); `classify` gives none for both.
TEST(SoundClassifier, ListeningTellsASoundHeardWithoutClassesFromOneThatCouldNotBeHeard) {
    // Two seconds: three windows, each with labels just under the cut.
    SoundClassifier::RequestPool faint([] {
        // The parentheses repeat the same list of labels three times, once for each window. The
        // average therefore stays at 0.019, under the cut of 0.02.
        return std::make_unique<ScriptedModel>(
            std::vector<std::vector<SoundClassification>>(3, {{"faint", 0.019}, {"fainter", 0.001}}));
    });
    SoundClassifier::RequestPool throwing([] {
        return std::make_unique<ScriptedModel>(std::vector<std::vector<SoundClassification>>{}, nullptr,
                                               [] { throw std::runtime_error("broken model"); });
    });
    SoundClassifier::RequestPool none([] { return nullptr; });
    const auto sound = scratch("faint.wav");
    ASSERT_TRUE(test_sounds::writeSound(sound, test_sounds::sine(1, 16000, 8000, 440, 0.5f), 8000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const auto text = scratch("faint-text.wav");
    test_sounds::writeBytes(text, "RIFF but not really");
    const auto empty = scratch("faint-empty.wav");
    test_sounds::writeBytes(empty, test_sounds::wavBytes(2, 44100, 0, 0));

    const auto heard = SoundClassifier::listen(sound, faint);
    ASSERT_TRUE(heard);
    EXPECT_TRUE(heard->packed.empty());
    // The stored form is an empty object and not null. `SoundClasses::fromPropertyList` gives none
    // for an empty object, so the difference between heard and not heard is lost if it is read
    // back that way.
    EXPECT_TRUE(heard->propertyList().is_object());
    EXPECT_TRUE(heard->propertyList().empty());
    EXPECT_FALSE(SoundClassifier::classify(sound, faint));
    // The first two files can be decoded and fail at the model; the last two have a working model
    // and fail for want of sound. Pointers are used so that the tuples refer to the pools
    // themselves.
    for (const auto& [file, pool, what] : {std::tuple{sound, &throwing, "a model that throws"},
                                          std::tuple{sound, &none, "no model"},
                                          std::tuple{text, &faint, "no sound"},
                                          std::tuple{empty, &faint, "no frame"}}) {
        EXPECT_FALSE(SoundClassifier::listen(file, *pool)) << what;
    }
    // A label at the cut in every window is kept by both.
    SoundClassifier::RequestPool atTheCut([] {
        return std::make_unique<ScriptedModel>(
            std::vector<std::vector<SoundClassification>>(3, {{"kept", 0.02}}));
    });
    const auto kept = SoundClassifier::listen(sound, atTheCut);
    ASSERT_TRUE(kept);
    // Once a label is left, the two functions agree; they part only when none is.
    EXPECT_EQ(kept, SoundClassifier::classify(sound, atTheCut));
    EXPECT_FALSE(kept->packed.empty());
}

TEST(SoundClassifier, ConcurrentClassificationsEachGetARequestAndThePoolKeepsThem) {
    // Both classifications wait for each other inside the model, so both hold a request at once.
    std::barrier meeting(2);
    std::atomic<bool> meet{true};
    std::atomic<int> made{0};
    // The factory and the hook refer to `meeting`, `meet` and `made`, so these are declared before
    // the pool and outlive it and its models.
    SoundClassifier::RequestPool pool([&] {
        ++made;
        return std::make_unique<ScriptedModel>(
            std::vector<std::vector<SoundClassification>>{{{"scripted", 0.5}}}, nullptr, [&] {
                // Each thread stops here until the other arrives, so neither can finish and return
                // its model for the other to use. A pool that let only one caller in at a time
                // would hang here.
                if (meet) {
                    meeting.arrive_and_wait();
                }
            });
    });
    std::vector<std::optional<SoundClasses>> results(2);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            // 1100 samples at 1 kHz are 1.1 s, enough to need no padding, and they hold one full
            // window, so the scripted 0.5 is the average. Each thread writes only its own slot of
            // `results`.
            results[i] = SoundClassifier::classifyChannels({Signal(1100, 0.1f)}, 1100, 1000, pool);
        });
    }
    // Joining first makes the results complete before they are read, and keeps the captured locals
    // alive while the threads use them.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(results[0] && results[1]);
    // Two models for two overlapping calls, and below both are back in the pool.
    EXPECT_EQ(made.load(), 2);
    EXPECT_EQ(pool.freeCount(), 2u);

    // Later classifications reuse them.
    meet = false;
    // The barrier had to be switched off first, because a single caller would wait for ever for a
    // second one.
    EXPECT_TRUE(SoundClassifier::classifyChannels({Signal(1100, 0.1f)}, 1100, 1000, pool));
    // The count stays at two, so this call was served by a model from the pool.
    EXPECT_EQ(made.load(), 2);
    EXPECT_EQ(pool.freeCount(), 2u);
}

} // namespace
} // namespace zav
