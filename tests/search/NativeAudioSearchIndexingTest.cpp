#include "NativeAudioSearchFakes.h"

#include "../ScopedVariable.h"
#include "../TestSounds.h"
#include "platform/AudioFileReader.h"
#include "search/NativeSearchEntry.h"
#include "storage/files/FormatBridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_set>

namespace zav {
namespace {

using namespace audio_search_test;
using Kind = NativeAudioSearchFailure::Kind;
namespace ts = test_sounds;

// A sound that exists only as numbers: sample(frame, channel) on demand, with every seek and every frame
// read counted, so that a six-hour sound costs nothing and the windows' positions can be checked.
class SyntheticReader final : public AudioFileReader {
public:
    SyntheticReader(double rate, std::uint32_t channels, std::optional<std::int64_t> frames,
                    std::function<float(std::int64_t, std::uint32_t)> sample)
        : format_{rate, channels, frames}
        , sample_(std::move(sample)) {}

    const AudioFileFormat& format() const override { return format_; }
    std::size_t read(std::span<float* const> channels, std::size_t frameCount) override {
        const std::int64_t end = format_.frameCount.value_or(0);
        const auto count = static_cast<std::size_t>(std::max<std::int64_t>(
            0, std::min<std::int64_t>(static_cast<std::int64_t>(frameCount), end - position_)));
        for (std::size_t i = 0; i < count; ++i) {
            for (std::uint32_t c = 0; c < format_.channelCount; ++c) {
                channels[c][i] = sample_(position_ + static_cast<std::int64_t>(i), c);
            }
        }
        position_ += static_cast<std::int64_t>(count);
        framesRead += count;
        return count;
    }
    void seek(std::int64_t frame) override {
        seeks.push_back(frame);
        position_ = frame;
    }
    std::int64_t position() const override { return position_; }
    std::string_view decoderName() const override { return "synthetic"; }

    std::vector<std::int64_t> seeks;
    std::size_t framesRead = 0;

private:
    AudioFileFormat format_;
    std::function<float(std::int64_t, std::uint32_t)> sample_;
    std::int64_t position_ = 0;
};

float quiet(std::int64_t frame, std::uint32_t) {
    return static_cast<float>(frame % 1000) / 4000.0f;
}

TEST(NativeAudioSearchIndexingTest, WindowsLieAtTheStartTheMiddleAndTheEnd) {
    const struct {
        const char* what;
        double rate;
        std::uint32_t channels;
        std::int64_t frames;
        std::vector<std::int64_t> starts;
        std::size_t framesPerWindow;
        std::size_t samplesPerWindow; // after resampling to 48 kHz (0: check only the upper bound)
    } cases[] = {
        {"exactly ten seconds", 48000, 1, 480000, {0}, 480000, 480000},
        {"shorter than ten seconds", 48000, 1, 24000, {0}, 24000, 24000},
        {"10.5 seconds", 48000, 1, 504000, {0, 12000, 24000}, 480000, 480000},
        {"one frame longer", 48000, 1, 480001, {0, 1}, 480000, 480000},
        {"44.1 kHz stereo", 44100, 2, 441000 * 3, {0, 441000, 882000}, 441000, 0},
        {"96 kHz, 30 seconds", 96000, 1, 2880000, {0, 960000, 1920000}, 960000, 0},
        {"six hours", 48000, 1, std::int64_t{48000} * 3600 * 6, {0, 518160000, 1036320000}, 480000, 480000},
    };
    for (const auto& c : cases) {
        SyntheticReader reader(c.rate, c.channels, c.frames, quiet);
        const auto windows = NativeAudioSearch::decodeWindows(reader);
        EXPECT_EQ(reader.seeks, c.starts) << c.what;
        EXPECT_EQ(reader.framesRead, c.starts.size() * c.framesPerWindow)
            << c.what << ": only the windows are read, never the whole sound";
        ASSERT_EQ(windows.size(), c.starts.size()) << c.what;
        for (const auto& window : windows) {
            if (c.samplesPerWindow != 0) {
                EXPECT_EQ(window.size(), c.samplesPerWindow) << c.what;
            } else {
                EXPECT_LE(window.size(), 480000u) << c.what;
                EXPECT_GE(window.size(), 479000u) << c.what << ": ten seconds at 48 kHz";
            }
        }
    }
}

TEST(NativeAudioSearchIndexingTest, ChannelsAreAveragedAndClamped) {
    const struct {
        const char* what;
        float left;
        float right;
        float expected;
    } cases[] = {
        {"mean of the channels", 1.0f, 0.6f, 0.8f},
        {"loud float samples are clamped", 1.5f, 1.5f, 1.0f},
        {"and below", -3.0f, -1.0f, -1.0f},
    };
    for (const auto& c : cases) {
        SyntheticReader reader(48000, 2, 4800, [&](std::int64_t, std::uint32_t channel) {
            return channel == 0 ? c.left : c.right;
        });
        const auto window = NativeAudioSearch::readWindow(reader, 0, 4800);
        ASSERT_EQ(window.size(), 4800u);
        EXPECT_FLOAT_EQ(window[17], c.expected) << c.what;
    }
}

TEST(NativeAudioSearchIndexingTest, SoundsThatCannotBeEmbeddedAreUnreadable) {
    const auto kindOf = [](SyntheticReader reader) -> std::optional<Kind> {
        try {
            NativeAudioSearch::decodeWindows(reader);
        } catch (const NativeAudioSearchFailure& failure) {
            return failure.kind();
        }
        return std::nullopt;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(kindOf(SyntheticReader(48000, 1, 0, quiet)), Kind::unreadable) << "no frames";
    EXPECT_EQ(kindOf(SyntheticReader(48000, 1, std::nullopt, quiet)), Kind::unreadable) << "no length";
    EXPECT_EQ(kindOf(SyntheticReader(0, 1, 1000, quiet)), Kind::unreadable) << "no rate";
    EXPECT_EQ(kindOf(SyntheticReader(48000, 1, 1000,
                                     [&](std::int64_t f, std::uint32_t) { return f == 500 ? nan : 0.1f; })),
              Kind::unreadable)
        << "a sample that is not a number";
    EXPECT_EQ(kindOf(SyntheticReader(44100, 2, 1000,
                                     [&](std::int64_t, std::uint32_t c) {
                                         return c == 1 ? std::numeric_limits<float>::infinity() : 0.0f;
                                     })),
              Kind::unreadable)
        << "an infinite sample in one channel";
    // A stated length the data does not reach: the window that finds no frames is refused.
    SyntheticReader lying(48000, 1, 1000, quiet);
    EXPECT_THROW(NativeAudioSearch::readWindow(lying, 5000, 1000), NativeAudioSearchFailure);

    std::stop_source stop;
    stop.request_stop();
    SyntheticReader reader(48000, 1, 1000, quiet);
    EXPECT_THROW(NativeAudioSearch::decodeWindows(reader, stop.get_token()), CancellationError);
}

TEST(NativeAudioSearchIndexingTest, AFileIsResampledToFortyEightKilohertz) {
    const fs::path file = freshFolder("resample") / "tone.wav";
    // 12 seconds of a 441 Hz tone at 44.1 kHz, stereo: ten periods every 441 samples before, 480 after.
    ASSERT_TRUE(ts::writeSound(file, ts::sine(2, 44100 * 12, 44100, 441, 0.5f), 44100,
                               SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto windows = NativeAudioSearch::decodeWindows(file);
    ASSERT_EQ(windows.size(), 3u);
    for (const auto& window : windows) {
        ASSERT_GE(window.size(), 479990u);
        ASSERT_LE(window.size(), 480000u);
        // Count upward zero crossings in the middle: 441 per second at the new rate too.
        std::size_t crossings = 0;
        for (std::size_t i = 48000; i < 48000 * 9; ++i) {
            crossings += window[i - 1] < 0 && window[i] >= 0;
        }
        EXPECT_NEAR(static_cast<double>(crossings), 441.0 * 8, 2.0);
    }
    EXPECT_THROW(NativeAudioSearch::decodeWindows(file.parent_path() / "missing.wav"), AudioFileError);
}

// A library of small sounds and the index over it.
struct Library {
    explicit Library(const std::string& name)
        : harness(name)
        , sounds(harness.folder / "Sounds") {}

    // A quarter-second sound whose level sets its fake embedding.
    NativeAudioSearch::Document add(const std::string& id, float level = 0.3f) {
        const fs::path file = sounds / (id + ".wav");
        EXPECT_TRUE(ts::writeSound(file, ts::sine(1, 12000, 48000, 440 + level * 100, level), 48000,
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        return {id, file};
    }

    // Runs a batch to its end; returns the progress reports.
    std::vector<NativeAudioSearch::IndexProgress> index(std::vector<NativeAudioSearch::Document> documents) {
        auto reports = std::make_shared<std::vector<NativeAudioSearch::IndexProgress>>();
        harness.run(harness.index->indexDocuments(std::move(documents), progressInto(reports)));
        return *reports;
    }

    static NativeAudioSearch::ProgressHandler
    progressInto(std::shared_ptr<std::vector<NativeAudioSearch::IndexProgress>> reports) {
        return [reports](NativeAudioSearch::IndexProgress progress) -> Task<void> {
            reports->push_back(progress);
            co_return;
        };
    }

    std::size_t recordsOnDisk() const {
        if (!fs::exists(harness.binaryCache())) {
            return 0;
        }
        const std::string bytes = readFile(harness.binaryCache());
        const auto decoded = NativeAudioSearch::decodeCache(
            {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        return decoded ? decoded->size() : 0;
    }

    Harness harness;
    fs::path sounds;
};

// Tagging reads a sound's first window by its file, from any thread, for as long as the file is unchanged
// since it was embedded: from the records a run leaves and from another index's mapping of their cache,
// which the windows keep after that index is gone.
TEST(NativeAudioSearchIndexingTest, TheFirstWindowsAreReadByFileWhileTheFileIsUnchanged) {
    Library library("first-windows");
    const auto quiet = library.add("quiet", 0.1f);
    const auto loud = library.add("loud", 0.6f);
    // Twelve seconds, quiet for the first ten: its three windows differ, and the first is the quiet one.
    const NativeAudioSearch::Document rising{"rising", library.sounds / "rising.wav"};
    ts::Channels samples = ts::sine(1, 12 * 48000, 48000, 440, 0.1f);
    for (std::size_t i = 10 * 48000; i < samples[0].size(); ++i) {
        samples[0][i] *= 8;
    }
    ASSERT_TRUE(ts::writeSound(rising.url, samples, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const std::vector<NativeAudioSearch::Document> documents{quiet, loud, rising};
    library.index(documents);

    const auto read = [&](const char* when) {
        SCOPED_TRACE(when);
        NativeAudioSearch& index = *library.harness.index;
        const auto windows = library.harness.run(index.firstWindows());
        EXPECT_EQ(windows->size(), documents.size());
        EXPECT_EQ(windows->modelIdentity(), index.modelIdentity());
        std::vector<std::vector<float>> firsts;
        for (const auto& document : documents) {
            const auto all = library.harness.run(index.windowsOf(document.id));
            const auto first = windows->of(document.url);
            if (!first || all.empty()) {
                ADD_FAILURE() << document.id << " has no first window";
                continue;
            }
            EXPECT_EQ(*first, all.front()) << document.id;
            firsts.push_back(*first);
        }
        EXPECT_EQ(library.harness.run(index.windowsOf("rising")).size(), 3u);
        EXPECT_NE(library.harness.run(index.windowsOf("rising")).back(), windows->of(rising.url));
        if (firsts.size() == documents.size()) {
            EXPECT_NE(firsts[0], firsts[1]); // each sound its own
        }
        EXPECT_FALSE(windows->of(library.sounds / "never-indexed.wav"));
        return windows;
    };
    const auto afterTheRun = read("after the run");
    library.harness.index = library.harness.makeIndex();
    const auto fromTheCache = read("read from the cache");
    EXPECT_TRUE(library.harness.run(library.harness.index->status()).mapped);

    // A file changed since has no first window in either; the others keep theirs, after the index too.
    ASSERT_TRUE(
        ts::writeSound(loud.url, ts::sine(1, 24000, 48000, 440, 0.6f), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    library.harness.index.reset();
    EXPECT_FALSE(afterTheRun->of(loud.url));
    EXPECT_FALSE(fromTheCache->of(loud.url));
    EXPECT_TRUE(afterTheRun->of(quiet.url));
    EXPECT_TRUE(fromTheCache->of(quiet.url));
}

TEST(NativeAudioSearchIndexingTest, ABatchSavesAfterTheFirstSoundAndEveryHundredTwentyEighth) {
    Library library("checkpoints");
    std::vector<NativeAudioSearch::Document> documents;
    for (int i = 0; i < 300; ++i) {
        documents.push_back(library.add("s" + std::to_string(1000 + i)));
    }
    std::vector<std::size_t> onDisk;
    auto reports = std::make_shared<std::vector<NativeAudioSearch::IndexProgress>>();
    NativeAudioSearch::ProgressHandler progress =
        [&onDisk, &library, reports](NativeAudioSearch::IndexProgress p) -> Task<void> {
        reports->push_back(p);
        onDisk.push_back(library.recordsOnDisk());
        co_return;
    };
    library.harness.run(library.harness.index->indexDocuments(documents, progress));

    ASSERT_EQ(reports->size(), 300u);
    for (std::size_t i = 0; i < 300; ++i) {
        const auto& p = (*reports)[i];
        ASSERT_EQ(p.done, static_cast<int>(i + 1));
        ASSERT_EQ(p.total, 300);
        ASSERT_EQ(p.done, p.ready + p.failed);
        const std::size_t expected = i + 1 < 128 ? 1 : i + 1 < 256 ? 128 : 256;
        ASSERT_EQ(onDisk[i], expected) << "after document " << i + 1;
    }
    EXPECT_EQ(reports->back(), (NativeAudioSearch::IndexProgress{300, 300, 300, 0}));
    EXPECT_EQ(library.recordsOnDisk(), 300u) << "and once at the end";
    EXPECT_EQ(library.harness.models.audioPredictions, 300);

    const auto records = library.harness.run(library.harness.index->records());
    EXPECT_TRUE(std::all_of(records.begin(), records.end(), [](const auto& r) {
        return r.second.vectors.isStored();
    })) << "the embeddings left memory for the mapping";
    auto status = library.harness.run(library.harness.index->status());
    EXPECT_FALSE(status.audioModelLoaded) << "a batch drops the audio model at its end";
    EXPECT_FALSE(status.frontendLoaded);

    // An unchanged library is gone through again without decoding anything.
    const auto again = library.index(documents);
    EXPECT_EQ(again.back(), (NativeAudioSearch::IndexProgress{300, 300, 300, 0}));
    EXPECT_EQ(library.harness.models.audioPredictions, 300);
}

TEST(NativeAudioSearchIndexingTest, ADamagedCacheIsDiscardedAndTheNextRunRebuildsIt) {
    Library library("rebuild");
    const std::vector<NativeAudioSearch::Document> documents{library.add("a"), library.add("b", 0.6f)};
    library.index(documents);
    std::string bytes = readFile(library.harness.binaryCache());
    for (const std::size_t cut : {bytes.size() - 1, bytes.size() / 2, std::size_t{30}}) {
        writeFileAtomically(library.harness.binaryCache(), bytes.substr(0, cut));
        library.harness.index = library.harness.makeIndex();
        const int before = library.harness.models.audioPredictions;
        const auto reports = library.index(documents);
        EXPECT_EQ(reports.back(), (NativeAudioSearch::IndexProgress{2, 2, 2, 0}));
        EXPECT_EQ(library.harness.models.audioPredictions, before + 2) << "both sounds embedded again";
        EXPECT_EQ(readFile(library.harness.binaryCache()), bytes) << "the same file as before the damage";
    }
}

TEST(NativeAudioSearchIndexingTest, FilesThatCannotBeEmbeddedCountAsFailedAndTheRunGoesOn) {
    Library library("failures");
    auto good = library.add("good");
    auto missing = library.add("missing");
    auto text = NativeAudioSearch::Document{"text", library.sounds / "text.wav"};
    writeFileAtomically(text.url, "this is not a sound");
    auto nan = NativeAudioSearch::Document{"nan", library.sounds / "nan.wav"};
    auto samples = ts::sine(1, 4800, 48000, 440, 0.5f);
    samples[0][100] = std::numeric_limits<float>::quiet_NaN();
    ASSERT_TRUE(ts::writeSound(nan.url, samples, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    auto empty = NativeAudioSearch::Document{"empty", library.sounds / "empty.wav"};
    ASSERT_TRUE(ts::writeSound(empty.url, ts::silence(1, 0), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));

    // First everything is indexed that can be; then "missing" goes away and loses its record.
    library.index({good, missing});
    EXPECT_EQ(library.harness.run(library.harness.index->records()).size(), 2u);
    fs::remove(missing.url);

    const auto reports = library.index({good, missing, text, nan, empty});
    EXPECT_EQ(reports.back(), (NativeAudioSearch::IndexProgress{5, 5, 1, 4}));
    const auto records = library.harness.run(library.harness.index->records());
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE(records.contains("good"));
    EXPECT_EQ(library.recordsOnDisk(), 1u);
}

TEST(NativeAudioSearchIndexingTest, OnlyTheLibrarysSoundsKeepTheirRecords) {
    Library library("prune");
    const auto a = library.add("a");
    const auto b = library.add("b");
    library.index({a, b});
    library.index({b});
    const auto records = library.harness.run(library.harness.index->records());
    EXPECT_EQ(records.size(), 1u);
    EXPECT_TRUE(records.contains("b"));

    library.index({});
    EXPECT_TRUE(library.harness.run(library.harness.index->records()).empty());
    EXPECT_EQ(fs::file_size(library.harness.binaryCache()), 41u) << "an empty list writes an empty cache";
}

TEST(NativeAudioSearchIndexingTest, AFileTouchedWhileItIsEmbeddedIsNotStored) {
    Library library("touched");
    const auto doc = library.add("moving");
    library.harness.models.beforeAudioPrediction = [&] {
        fs::last_write_time(doc.url, fs::last_write_time(doc.url) + std::chrono::seconds(5));
    };
    const auto reports = library.index({doc});
    EXPECT_EQ(reports.back(), (NativeAudioSearch::IndexProgress{1, 1, 0, 1}));
    EXPECT_TRUE(library.harness.run(library.harness.index->records()).empty());

    // Single-sound indexing passes the failure on.
    EXPECT_EQ(library.harness.failureOf(library.harness.index->indexDocument(doc)), Kind::unreadable);
    library.harness.models.beforeAudioPrediction = nullptr;
    library.harness.run(library.harness.index->indexDocument(doc));
    EXPECT_EQ(library.harness.run(library.harness.index->currentDocumentIDs({doc})),
              std::set<std::string>{"moving"});
}

TEST(NativeAudioSearchIndexingTest, IndexingWaitsWhileTheUserIsActive) {
    Library library("hold");
    const auto doc = library.add("held");
    library.index({doc});
    library.harness.index->holdIndexing(4);

    auto reports = std::make_shared<std::vector<NativeAudioSearch::IndexProgress>>();
    auto job = spawn(library.harness.main,
                     library.harness.index->indexDocuments({doc}, Library::progressInto(reports)));
    library.harness.main.runPending();
    int waits = 0;
    while (reports->empty() && waits < 40) {
        library.harness.main.advance(0.25);
        library.harness.main.runPending();
        ++waits;
    }
    EXPECT_EQ(waits, 16) << "sixteen waits of a quarter second, even for a sound that is already current";
    ASSERT_TRUE(library.harness.main.runUntil([&] { return job.isDone(); }));
    job.result();
    EXPECT_EQ(reports->back(), (NativeAudioSearch::IndexProgress{1, 1, 1, 0}));
}

TEST(NativeAudioSearchIndexingTest, ACancelledRunKeepsWhatItHadDone) {
    Library library("cancel");
    const auto first = library.add("first");
    const auto second = library.add("second");
    auto& harness = library.harness;
    // Hold after the first document, then cancel during the wait.
    bool held = false;
    NativeAudioSearch::ProgressHandler progress = [&](NativeAudioSearch::IndexProgress) -> Task<void> {
        if (!held) {
            held = true;
            harness.index->holdIndexing(60);
        }
        co_return;
    };
    auto job = spawn(harness.main, harness.index->indexDocuments({first, second}, progress));
    harness.main.runPending();
    harness.main.advance(1);
    harness.main.runPending();
    ASSERT_TRUE(held);
    ASSERT_FALSE(job.isDone());
    job.cancel();
    ASSERT_TRUE(harness.main.runUntil([&] { return job.isDone(); }));
    EXPECT_THROW(job.result(), CancellationError);
    EXPECT_EQ(library.recordsOnDisk(), 1u);
    const auto status = harness.run(harness.index->status());
    EXPECT_FALSE(status.audioModelLoaded) << "the audio model is dropped on the way out";
}

TEST(NativeAudioSearchIndexingTest, AWrongModelOutputEndsTheRunAfterSavingWhatWasDone) {
    Library library("invalid");
    std::vector<NativeAudioSearch::Document> documents{library.add("a"), library.add("b"), library.add("c")};
    int predictions = 0;
    library.harness.models.audioOverride = [&](const ModelFeatures&) {
        return FakeModels::output(std::vector<float>(++predictions < 3 ? kDims : 511, 0.1f));
    };
    EXPECT_EQ(library.harness.failureOf(library.harness.index->indexDocuments(documents, {})),
              Kind::invalidModel);
    EXPECT_EQ(library.recordsOnDisk(), 2u);
    EXPECT_FALSE(library.harness.run(library.harness.index->status()).audioModelLoaded);
}

TEST(NativeAudioSearchIndexingTest, AMissingModelFolderEndsTheRunBeforeAnythingChanges) {
    Library library("no-models");
    const auto doc = library.add("a");
    library.index({doc});
    fs::remove(library.harness.modelFolder / "manifest.json");
    library.harness.index = library.harness.makeIndex();
    const auto before = readFile(library.harness.binaryCache());
    EXPECT_EQ(library.harness.failureOf(library.harness.index->indexDocuments({}, {})), Kind::unavailable);
    EXPECT_EQ(library.harness.run(library.harness.index->records()).size(), 1u) << "nothing pruned";
    EXPECT_EQ(readFile(library.harness.binaryCache()), before) << "nothing saved";
}

TEST(NativeAudioSearchIndexingTest, AFailedCheckpointEndsTheRun) {
    Library library("checkpoint-fails");
    const auto doc = library.add("a");
    writeFileAtomically(library.harness.folder / "blocker", "a file where the support folder should be");
    library.harness.cacheURL = library.harness.folder / "blocker" / "audio-search-v1.plist";
    library.harness.index = library.harness.makeIndex();
    auto reports = std::make_shared<std::vector<NativeAudioSearch::IndexProgress>>();
    EXPECT_THROW(
        library.harness.run(library.harness.index->indexDocuments({doc}, Library::progressInto(reports))),
        std::filesystem::filesystem_error);
    EXPECT_TRUE(reports->empty()) << "the save after the first document failed before its progress";
}

TEST(NativeAudioSearchIndexingTest, OneSoundIsIndexedNowUnlessItsRecordIsCurrent) {
    Library library("single");
    const auto doc = library.add("one");
    auto& harness = library.harness;
    harness.run(harness.index->indexDocument(doc));
    EXPECT_EQ(harness.models.audioPredictions, 1);
    EXPECT_EQ(library.recordsOnDisk(), 1u);
    EXPECT_TRUE(harness.run(harness.index->status()).audioModelLoaded) << "the audio model stays loaded";
    harness.run(harness.index->indexDocument(doc));
    EXPECT_EQ(harness.models.audioPredictions, 1) << "a current record is not embedded again";

    // A failure keeps the old record.
    writeFileAtomically(doc.url, "no longer a sound");
    EXPECT_THROW(harness.run(harness.index->indexDocument(doc)), AudioFileError);
    EXPECT_EQ(harness.run(harness.index->records()).size(), 1u);
    EXPECT_TRUE(harness.run(harness.index->currentDocumentIDs({doc})).empty());
}

TEST(NativeAudioSearchIndexingTest, ARecordIsCurrentOnlyForTheSameFileUnchanged) {
    Library library("current");
    const auto doc = library.add("c");
    library.index({doc});
    const auto record = library.harness.run(library.harness.index->records()).at("c");
    EXPECT_EQ(record.path, doc.url.string());
    EXPECT_EQ(record.bytes, static_cast<std::int64_t>(fs::file_size(doc.url)));
    EXPECT_TRUE(NativeAudioSearch::isRecordCurrent(record, doc.url));
    EXPECT_TRUE(NativeAudioSearch::isRecordCurrent(record, doc.url.parent_path() / "." / doc.url.filename()))
        << "paths are compared standardized";

    auto other = record;
    other.bytes += 1;
    EXPECT_FALSE(NativeAudioSearch::isRecordCurrent(other, doc.url));
    other = record;
    other.modified += 1e-6;
    EXPECT_FALSE(NativeAudioSearch::isRecordCurrent(other, doc.url));
    EXPECT_FALSE(NativeAudioSearch::isRecordCurrent(record, library.sounds / "elsewhere.wav"));

    const auto second = library.add("d");
    fs::copy_file(doc.url, library.sounds / "copy.wav");
    EXPECT_EQ(
        library.harness.run(library.harness.index->currentDocumentIDs(
            {doc, second, {"copy", library.sounds / "copy.wav"}, {"gone", library.sounds / "gone.wav"}})),
        std::set<std::string>{"c"});
}

// Indexes ten sounds "s0" … "s9" of rising brightness; the scope holds all of them but "s3", and also
// "later" (indexed by the test later) and "never indexed".
struct TenSounds {
    std::vector<NativeAudioSearch::Document> documents;
    std::unordered_set<std::string> ids;
};
TenSounds indexTenSounds(Library& library) {
    TenSounds made{{}, {"later", "never indexed"}};
    for (int i = 0; i < 10; ++i) {
        const std::string id = "s" + std::to_string(i);
        made.documents.push_back(library.add(id, 0.05f + 0.08f * static_cast<float>(i)));
        if (i != 3) {
            made.ids.insert(id);
        }
    }
    library.index(made.documents);
    return made;
}

// A scope shared between queries gives the answers of a new scope of the same ids, also after the
// records change under it; an answer already given keeps reading its own keys.
TEST(NativeAudioSearchIndexingTest, ASharedScopeAnswersLikeItsIDsAcrossChangesOfTheRecords) {
    Library library("shared-scope");
    TenSounds ten = indexTenSounds(library);
    std::vector<NativeAudioSearch::Document>& documents = ten.documents;
    const std::unordered_set<std::string>& ids = ten.ids;
    auto& harness = library.harness;
    const NativeAudioSearch::SharedScope scope = NativeAudioSearch::SharedScope::of(ids);

    const auto checkSame = [&](const std::string& when) {
        const auto shared = harness.run(harness.index->search("bright", scope));
        const auto handed =
            harness.run(harness.index->search("bright", NativeAudioSearch::SharedScope::of(ids)));
        EXPECT_EQ(shared.z.toMap(), handed.z.toMap()) << when;
        EXPECT_EQ(shared.standing, handed.standing) << when;
        EXPECT_EQ(harness.run(harness.index->similarSounds("s5", scope)),
                  harness.run(harness.index->similarSounds("s5", NativeAudioSearch::SharedScope::of(ids))))
            << when;
        return shared;
    };
    const auto before = checkSame("before");
    ASSERT_EQ(before.z.size(), 9u);
    EXPECT_FALSE(before.zOf("s3")) << "outside the scope";
    EXPECT_FALSE(before.zOf("later")) << "not indexed yet";
    const auto beforeMap = before.z.toMap();
    ASSERT_EQ(beforeMap.size(), 9u);

    // The same scope again (its bits kept), then after a sound of the scope was indexed.
    EXPECT_EQ(checkSame("again").z.toMap(), beforeMap);
    harness.run(harness.index->indexDocument(library.add("later", 0.9f)));
    const auto after = checkSame("after indexing");
    EXPECT_EQ(after.z.size(), 10u);
    EXPECT_TRUE(after.zOf("later"));
    EXPECT_FALSE(after.zOf("s3"));
    for (const auto& [id, z] : beforeMap) {
        EXPECT_EQ(before.zOf(id), z) << "an earlier answer still reads its own keys: " << id;
    }

    // An answer set by hand after the search keeps every value it had.
    NativeAudioSearch::Assessment edited = after;
    edited.z["extra"] = 1.5;
    EXPECT_EQ(edited.z.size(), 11u);
    EXPECT_EQ(edited.zOf("extra"), 1.5);
    EXPECT_EQ(edited.zOf("later"), after.zOf("later"));
    EXPECT_EQ(after.z.size(), 10u) << "the copy changed alone";

    // A removed sound leaves the scope's answers too.
    std::erase_if(documents, [](const auto& document) { return document.id == "s7"; });
    documents.push_back(library.add("later", 0.9f));
    library.index(documents);
    const auto removed = checkSame("after removing");
    EXPECT_FALSE(removed.zOf("s7"));
    EXPECT_EQ(removed.z.size(), 9u);
}

// The ranking reads z-scores by each entry's position once the answer is bound to the entries; every
// entry must read what its id reads, whatever the order of the entries, the state of the records, or
// whether the sound has a z-score at all.
TEST(NativeAudioSearchIndexingTest, ZScoresReadByEntryPositionEqualThoseReadByID) {
    Library library("entry-positions");
    TenSounds ten = indexTenSounds(library);
    std::vector<NativeAudioSearch::Document>& documents = ten.documents;
    const std::unordered_set<std::string>& ids = ten.ids;
    auto& harness = library.harness;
    const NativeAudioSearch::SharedScope scope = NativeAudioSearch::SharedScope::of(ids);

    // Entries in an order of their own: the indexed sounds, one twice, a sound outside the scope, sounds
    // never indexed, and enough unknown ones that the positions are looked up in parallel chunks.
    using Entries = std::vector<NativeSearchEntry>;
    const auto makeEntries = [](std::vector<std::string> order) {
        for (int i = 0; i < 20'000; ++i) {
            order.push_back("unknown-" + std::to_string(i));
        }
        auto list = std::make_shared<Entries>(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            (*list)[i].item.id = order[i];
        }
        return std::shared_ptr<const Entries>(std::move(list));
    };
    const std::vector<std::string> firstOrder{"s9", "later", "s1", "s3", "s0", "s5", "never indexed",
                                              "s2", "s8",    "s4", "s7", "s6", "s5"};

    // Binds a copy of `answer` to `entries` and compares every entry's value both ways; returns the copy.
    const auto checkEvery = [](const NativeAudioSearch::Assessment& answer,
                               const std::shared_ptr<const Entries>& entries, const std::string& when,
                               std::size_t expectedValues) {
        NativeAudioSearch::Assessment bound = answer;
        bound.readFor(entries, &ThreadPool::shared());
        EXPECT_TRUE(bound.positions) << when;
        std::size_t values = 0;
        for (std::size_t i = 0; i < entries->size(); ++i) {
            const NativeSearchEntry& entry = (*entries)[i];
            if (bound.positions) {
                EXPECT_EQ(bound.positions->indexOf(&entry), i) << when;
                EXPECT_EQ(bound.positions->indexOfElement(&entry), i) << when;
            }
            const std::optional<double> byPosition = bound.zOf(entry);
            EXPECT_EQ(byPosition, answer.zOf(entry.id())) << when << ": " << entry.id();
            values += byPosition ? 1 : 0;
        }
        EXPECT_EQ(values, expectedValues) << when;
        return bound;
    };

    auto entries = makeEntries(firstOrder);
    const auto first = harness.run(harness.index->search("bright", scope));
    ASSERT_EQ(first.z.size(), 9u);
    // s5 is listed twice; s3 is outside the scope; "later" and "never indexed" have no record.
    const auto firstBound = checkEvery(first, entries, "first", 10);
    EXPECT_FALSE(firstBound.zOf((*entries)[3])) << "outside the scope";
    EXPECT_FALSE(firstBound.zOf((*entries)[1])) << "not indexed";

    // Another answer from the same records finds the positions made for these entries.
    const auto again = checkEvery(harness.run(harness.index->search("bright", scope)), entries, "again", 10);
    EXPECT_EQ(&again.positions->positions(), &firstBound.positions->positions())
        << "made once per entry list and key table";

    // An entry that is not one of the bound list's (a copy) is read by its id.
    const NativeSearchEntry copy = (*entries)[0];
    EXPECT_FALSE(firstBound.positions->indexOf(&copy));
    EXPECT_FALSE(firstBound.positions->indexOfElement(&copy));
    EXPECT_EQ(firstBound.zOf(copy), first.zOf("s9"));

    // A sound of the scope indexed: new records, new positions; the earlier bound answer still reads
    // its own values.
    harness.run(harness.index->indexDocument(library.add("later", 0.9f)));
    const auto afterIndexing = harness.run(harness.index->search("bright", scope));
    const auto laterBound = checkEvery(afterIndexing, entries, "after indexing", 11);
    EXPECT_NE(&laterBound.positions->keys(), &firstBound.positions->keys());
    EXPECT_TRUE(laterBound.zOf((*entries)[1]));
    for (const auto& entry : *entries) {
        EXPECT_EQ(firstBound.zOf(entry), first.zOf(entry.id())) << entry.id();
    }

    // The entries rebuilt in another order (the old list let go first, so the new one may take its
    // place in memory): positions made again for the new list.
    entries.reset();
    std::vector<std::string> reordered(firstOrder.rbegin(), firstOrder.rend());
    entries = makeEntries(reordered);
    checkEvery(afterIndexing, entries, "reordered", 11);

    // A removed sound has no z-score by position either.
    std::erase_if(documents, [](const auto& document) { return document.id == "s7"; });
    documents.push_back(library.add("later", 0.9f));
    library.index(documents);
    const auto removed = harness.run(harness.index->search("bright", scope));
    const auto removedBound = checkEvery(removed, entries, "after removing", 10);
    const NativeSearchEntry& removedEntry =
        *std::find_if(entries->begin(), entries->end(), [](const auto& entry) { return entry.id() == "s7"; });
    EXPECT_FALSE(removedBound.zOf(removedEntry));

    // An answer changed by hand is kept by id: nothing to bind, read by id.
    NativeAudioSearch::Assessment edited = removedBound;
    edited.z["s7"] = 1.5;
    EXPECT_EQ(edited.zOf(removedEntry), 1.5) << "bound to positions of a table the answer no longer uses";
    edited.readFor(entries, &ThreadPool::shared());
    EXPECT_FALSE(edited.positions);
    EXPECT_EQ(edited.zOf(removedEntry), 1.5);
    EXPECT_EQ(edited.zOf((*entries)[1]), removed.zOf((*entries)[1].id()));
}

// Between the sounds of a batch the records change one at a time (a sound re-embedded, a sound added
// before, among and after the others), and what the queries read of them follows each change in place.
// A query after each change answers exactly as a new index of the same records: the same z-scores by id
// and by position, the same sounds standing out, the same similar sounds, with a scope kept throughout.
TEST(NativeAudioSearchIndexingTest, QueriesBetweenTheSoundsOfABatchAnswerAsANewIndexOfTheSameRecords) {
    Library library("batch-queries");
    auto& harness = library.harness;
    harness.models.textVectors["bright"] = axis(2); // scores that follow each sound's level
    std::vector<NativeAudioSearch::Document> documents;
    std::unordered_set<std::string> ids;
    const auto addSound = [&](const std::string& id, int i, bool inScope) {
        documents.push_back(library.add(id, 0.05f + 0.04f * static_cast<float>(i % 19)));
        if (inScope) {
            ids.insert(id);
        }
    };
    // Three first bytes, and more than two 64-bit words of scope bits.
    for (int i = 0; i < 150; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%c%03d", i < 10 ? 'a' : i < 140 ? 'k' : 'z', i);
        addSound(id, i, i % 5 != 2);
    }
    library.index(documents);
    ids.insert({"0first", "k063x", "k127x", "zzz"}); // to be added, with "k100x" outside the scope
    const NativeAudioSearch::SharedScope scope = NativeAudioSearch::SharedScope::of(ids);
    ASSERT_EQ(harness.run(harness.index->search("bright", scope)).z.size(), 120u);

    // The next batch: the first sound (current), then three sounds whose files changed and five new ones.
    std::vector<NativeAudioSearch::Document> batch{documents[0]};
    for (const int changed : {64, 5, 149}) {
        batch.push_back(library.add(documents[static_cast<std::size_t>(changed)].id, 0.93f - 0.01f * changed));
    }
    int added = 0;
    for (const char* id : {"0first", "k063x", "k100x", "k127x", "zzz"}) {
        batch.push_back(library.add(id, 0.2f + 0.15f * static_cast<float>(added++)));
    }
    batch.insert(batch.end(), documents.begin() + 1, documents.end());

    // Entries in an order of their own, to read the answers by position.
    auto entries = std::make_shared<std::vector<NativeSearchEntry>>();
    for (auto at = batch.rbegin(); at != batch.rend(); ++at) {
        entries->emplace_back().item.id = at->id;
    }
    const std::shared_ptr<const std::vector<NativeSearchEntry>> list = entries;

    int checked = 0;
    int fresh = 0;
    NativeAudioSearch::ProgressHandler compare = [&](NativeAudioSearch::IndexProgress progress) -> Task<void> {
        if (progress.done > 10) {
            co_return;
        }
        auto answering = harness.index->search("bright", scope);
        const NativeAudioSearch::Assessment answer = co_await answering;
        auto finding = harness.index->similarSounds("k010", scope);
        const auto similar = co_await finding;
        auto reading = harness.index->records();
        const NativeAudioSearch::Records records = co_await reading;
        NativeAudioSearch::Records copied;
        for (const auto& [key, record] : records) {
            auto windowing = harness.index->windowsOf(key);
            copied[key] = memoryRecord(co_await windowing, record.path);
        }

        Harness made("batch-queries-" + std::to_string(++fresh));
        made.models.textVectors["bright"] = axis(2);
        made.installCache(copied);
        const auto expected = made.run(made.index->search("bright", NativeAudioSearch::SharedScope::of(ids)));
        const std::string when = "after sound " + std::to_string(progress.done);
        EXPECT_EQ(answer.z.toMap(), expected.z.toMap()) << when;
        EXPECT_EQ(answer.standing, expected.standing) << when;
        EXPECT_EQ(similar, made.run(made.index->similarSounds("k010", NativeAudioSearch::SharedScope::of(ids))))
            << when;
        NativeAudioSearch::Assessment bound = answer;
        bound.readFor(list, &ThreadPool::shared());
        EXPECT_TRUE(bound.positions) << when;
        for (const NativeSearchEntry& entry : *list) {
            EXPECT_EQ(bound.zOf(entry), expected.zOf(entry.id())) << when << ": " << entry.id();
        }
        ++checked;
    };
    harness.run(harness.index->indexDocuments(batch, compare));
    EXPECT_EQ(checked, 10);
    const auto last = harness.run(harness.index->search("bright", scope));
    EXPECT_EQ(last.z.size(), 124u);
    EXPECT_TRUE(last.zOf("zzz") && last.zOf("0first") && !last.zOf("k100x"));
}

// A sound embedded again whose checkpoint then failed stays in the records with its new windows: the
// queries after it score those, as a new index of the same records does.
TEST(NativeAudioSearchIndexingTest, ASoundEmbeddedAgainIsScoredAnewWhenItsCheckpointFailed) {
    Library library("failed-save-queries");
    TenSounds ten = indexTenSounds(library);
    auto& harness = library.harness;
    harness.models.textVectors["bright"] = axis(2); // scores that follow each sound's level
    const NativeAudioSearch::SharedScope scope = NativeAudioSearch::SharedScope::of(ten.ids);
    const auto before = harness.run(harness.index->search("bright", scope));

    const auto changed = library.add("s5", 0.97f);
    fs::remove_all(harness.binaryCache().parent_path());
    writeFileAtomically(harness.binaryCache().parent_path(), "a file where the cache folder was");
    EXPECT_THROW(harness.run(harness.index->indexDocument(changed)), std::filesystem::filesystem_error);

    NativeAudioSearch::Records copied;
    for (const auto& [key, record] : harness.run(harness.index->records())) {
        copied[key] = memoryRecord(harness.run(harness.index->windowsOf(key)), record.path);
    }
    Harness made("failed-save-queries-new");
    made.models.textVectors["bright"] = axis(2);
    made.installCache(copied);
    const auto expected = made.run(made.index->search("bright", NativeAudioSearch::SharedScope::of(ten.ids)));
    const auto after = harness.run(harness.index->search("bright", scope));
    EXPECT_NE(after.zOf("s5"), before.zOf("s5"));
    EXPECT_EQ(after.z.toMap(), expected.z.toMap());
    EXPECT_EQ(after.standing, expected.standing);
}

TEST(NativeAudioSearchIndexingTest, OggSoundsGetTheBridgesCopiesMadeInProcessSideBySide) {
    Library library("ogg-copies");
    // No converter tool at all: the copies come from the decoders linked into the program.
    ScopedVariable noConverter("ZAV_FFMPEG", "/nonexistent/ffmpeg");
    std::vector<NativeAudioSearch::Document> documents;
    for (int s = 0; s < 5; ++s) {
        const fs::path file = library.sounds / ("take " + std::to_string(s) + ".ogg");
        ASSERT_TRUE(ts::writeSound(file, ts::sine(2, 22050 + 4410 * s, 22050, 300.0 + 50 * s, 0.4f), 22050,
                                   SF_FORMAT_OGG | SF_FORMAT_VORBIS));
        documents.push_back({"ogg-" + std::to_string(s), file});
    }
    documents.push_back(library.add("wave"));
    EXPECT_EQ(library.index(documents).back(), (NativeAudioSearch::IndexProgress{6, 6, 6, 0}));
    for (std::size_t s = 0; s < 5; ++s) {
        // The copy is the bridge's cache entry, as the converter would have written it: 16-bit
        // little-endian CAF at 44.1 kHz with the source's channels and length.
        const fs::path copy = FormatBridge::conversionCacheURL(documents[s].url);
        EXPECT_EQ(FormatBridge::playableURLNow(documents[s].url).url, copy);
        SF_INFO info{};
        SNDFILE* file = sf_open(copy.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << copy;
        sf_close(file);
        EXPECT_EQ(info.format, SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_EQ(info.channels, 2);
        EXPECT_NEAR(static_cast<double>(info.frames), (22050.0 + 4410.0 * static_cast<double>(s)) * 2, 64);
    }
    EXPECT_FALSE(fs::exists(FormatBridge::conversionCacheURL(documents[5].url))) << "a WAV needs no copy";
}

} // namespace
} // namespace zav
