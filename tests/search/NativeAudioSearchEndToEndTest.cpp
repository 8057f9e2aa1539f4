/*
 * Writes synthetic sounds to WAV files, indexes them and judges the answers by which sound ranks
 * first and how many windows it has, not by fixed scores. The fixture builds each index over the
 * same folder, queue and thread pool, so a second index finds the cache that the first one left.
 * Tasks advance on the queue only while run() turns it. Without the model folder the tests are
 * skipped.
 */
#include "NativeAudioSearchFakes.h"

#include "../TestSounds.h"

#include <gtest/gtest.h>

#include <algorithm>

// The index with the shipped models, tokenizer and front end: sounds made here are indexed from files,
// found by descriptions and by each other, and read back by a new index from the mapped cache.
namespace zav {
namespace {

using namespace audio_search_test;
namespace ts = test_sounds;

class NativeAudioSearchEndToEndTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so index may stay null
    // in that case.
    void SetUp() override {
        models = NativeAudioSearch::modelResourceDirectory();
        if (!models) {
            GTEST_SKIP() << "the model folder has not been generated";
        }
        folder = freshFolder("end-to-end");
        index = makeIndex();
    }

    // The cache path is the same in each call, so replacing index acts like a restart of the
    // program: the new one knows only what is on disk.
    std::shared_ptr<NativeAudioSearch> makeIndex() {
        NativeAudioSearch::Configuration configuration;
        configuration.cacheURL = folder / "Support" / "audio-search-v1.plist";
        configuration.directory = models;
        configuration.clock = &main;
        configuration.executor = &main;
        configuration.pool = &pool;
        return NativeAudioSearch::create(std::move(configuration));
    }

    // The queue moves only while this thread turns it, so waiting for the job in another way would
    // hang. The 120 seconds are a limit, not a delay: it returns once the job is done. A task that
    // fails makes run throw.
    template <class T>
    T run(Task<T> task) {
        Job<T> job = spawn(main, std::move(task));
        EXPECT_TRUE(main.runUntil([&job] { return job.isDone(); }, std::chrono::seconds(120)));
        return job.result();
    }

    // The id is also the file name, so ids must differ within a test or a later sound would
    // overwrite an earlier one.
    NativeAudioSearch::Document write(const std::string& id, const ts::Channels& channels, int rate) {
        const fs::path file = folder / "Sounds" / (id + ".wav");
        EXPECT_TRUE(ts::writeSound(file, channels, rate, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        return {id, file};
    }

    // Needs at least one score, since the result of max_element is dereferenced at once.
    static std::string best(const std::unordered_map<std::string, double>& z) {
        return std::max_element(z.begin(), z.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    }

    // The queue and the pool stand before index because members are destroyed in reverse order:
    // the index holds pointers to both, so the fixture must let go of it first.
    ManualMainQueue main;
    ThreadPool pool{4};
    std::optional<fs::path> models;
    fs::path folder;
    std::shared_ptr<NativeAudioSearch> index;
};

TEST_F(NativeAudioSearchEndToEndTest, SoundsAreFoundByDescriptionAndByEachOther) {
    std::vector<NativeAudioSearch::Document> documents{
        write("tone4k", ts::sine(1, 48000 * 3, 48000, 4000, 0.5f), 48000),
        write("tone4k-long", ts::sine(2, 44100 * 12, 44100, 4000, 0.4f), 44100),
        write("tone4200", ts::sine(1, 48000 * 3, 48000, 4200, 0.5f), 48000),
        write("hum", ts::sine(1, 48000 * 3, 48000, 100, 0.5f), 48000),
        write("noise", ts::noise(1, 48000 * 3, 0.5f), 48000),
        write("clicks", ts::clicks(1, 48000 * 3, {4800, 24000, 48000, 96000}, 0.9f), 48000),
        write("tone500", ts::sine(1, 22050 * 2, 22050, 500, 0.5f), 22050),
        write("tone1k", ts::sine(1, 48000 * 2, 48000, 1000, 0.5f), 48000),
        write("noise-quiet", ts::noise(1, 48000 * 2, 0.1f, 9), 48000),
    };
    // Held by a shared pointer, so a copy of the handler appends to the same vector that is
    // examined below.
    auto reports = std::make_shared<std::vector<NativeAudioSearch::IndexProgress>>();
    NativeAudioSearch::ProgressHandler progress =
        [reports](NativeAudioSearch::IndexProgress p) -> Task<void> {
        reports->push_back(p);
        co_return;
    };
    run(index->indexDocuments(documents, progress));
    ASSERT_FALSE(reports->empty());
    // The nines are the nine documents above and have to change with that list.
    EXPECT_EQ(reports->back(), (NativeAudioSearch::IndexProgress{9, 9, 9, 0}));
    const auto records = run(index->records());
    EXPECT_EQ(run(index->windowsOf("tone4k-long")).size(), 3u) << "a 12-second sound has three windows";
    EXPECT_EQ(run(index->windowsOf("tone4k")).size(), 1u);

    std::unordered_set<std::string> all;
    for (const auto& document : documents) {
        all.insert(document.id);
    }
    const auto scope = NativeAudioSearch::SharedScope::of(all);
    const auto high = run(index->search("high tone", scope));
    // The prefix admits tone4k, tone4k-long and tone4200 but neither tone500 nor tone1k; which of
    // the three close tones wins is left open.
    EXPECT_TRUE(best(high.z.toMap()).starts_with("tone4")) << best(high.z.toMap());
    EXPECT_EQ(best(run(index->search("low hum", scope)).z.toMap()), "hum");
    EXPECT_TRUE(best(run(index->search("noise", scope)).z.toMap()).starts_with("noise"));

    const auto similar = run(index->similarSounds("tone4k", scope));
    ASSERT_FALSE(similar.empty());
    EXPECT_TRUE(similar.front().first == "tone4200" || similar.front().first == "tone4k-long")
        << similar.front().first;
    // A sound that is not in the list ranks behind all that are. If tone4200 were missing, its
    // rank would be the list's size, and the comparison below would fail as it should.
    const auto rank = [&](const std::string& key) {
        const auto found =
            std::find_if(similar.begin(), similar.end(), [&](const auto& s) { return s.first == key; });
        return found == similar.end() ? similar.size() : static_cast<std::size_t>(found - similar.begin());
    };
    EXPECT_LT(rank("tone4200"), rank("hum")) << "a shifted copy is closer than an unrelated sound";

    // A new index reads the same records from the mapped file and answers the same.
    index = makeIndex();
    EXPECT_EQ(run(index->currentDocumentIDs(documents)).size(), documents.size());
    EXPECT_EQ(run(index->records()), records);
    const auto again = run(index->search("high tone", scope));
    EXPECT_EQ(again.z.size(), high.z.size());
    for (const auto& [key, z] : high.z.toMap()) {
        EXPECT_NEAR(again.z.at(key), z, 1e-9) << key;
    }
}

TEST_F(NativeAudioSearchEndToEndTest, ASixHourFileIsIndexedFromThreeWindows) {
    // A 16-bit mono WAV of six hours at 8 kHz: a sparse file, so only the windows' pages are ever touched.
    const std::uint32_t rate = 8000;
    // 8000 samples a second of two bytes over 21600 seconds make 345,600,000 bytes, which fits in
    // 32 bits.
    const std::uint32_t dataBytes = rate * 2 * 3600 * 6;
    const fs::path file = folder / "Sounds" / "long.wav";
    fs::create_directories(file.parent_path());
    ts::writeBytes(file, ts::wavBytes(1, rate, dataBytes, 4096));
    // Extends the file to the length its header announces, 44 header bytes plus the data; the
    // added part reads as zeros, that is, as silence.
    fs::resize_file(file, 44 + static_cast<std::uintmax_t>(dataBytes));

    run(index->indexDocument({"long", file}));
    EXPECT_EQ(run(index->windowsOf("long")).size(), 3u);
    EXPECT_EQ(run(index->currentDocumentIDs({{"long", file}})), std::set<std::string>{"long"});
}

TEST_F(NativeAudioSearchEndToEndTest, AShortAndAZeroLengthFile) {
    // 100 samples at 48 kHz last about two milliseconds.
    const auto blip = write("blip", ts::sine(1, 100, 48000, 1000, 0.5f), 48000);
    run(index->indexDocument(blip));
    EXPECT_EQ(run(index->windowsOf("blip")).size(), 1u)
        << "a sound of 100 samples is repeated to fill its window";

    const auto empty = write("empty", ts::silence(1, 0), 48000);
    // Writing a file without samples succeeds, so the failure comes from indexing it, and it must
    // leave no record behind.
    EXPECT_ANY_THROW(run(index->indexDocument(empty)));
    EXPECT_EQ(run(index->records()).count("empty"), 0u);
}

} // namespace
} // namespace zav
