/*
 * Tests makeChannelCopy, which extracts one channel of a sound into a mono file in a cache folder,
 * and channelCopyKey, from which the file's name is derived. The answer has three forms: the
 * source path when no copy is needed or the source cannot be opened as a sound, the path of the
 * copy, or none when the channel does not exist or the copy could not be put in place. Tests pass
 * their own AudioFileOpener to make reads fail or to line up two threads.
 */
#include "player/ChannelCopy.h"
#include "PlayerTestSupport.h"
#include "platform/Sha256.h"

#include <gtest/gtest.h>

#include <barrier>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

namespace zav {
namespace {

using player_test::filesIn;
using player_test::ScratchFolder;
using player_test::setModificationTime;
using namespace test_sounds;

// Gives each test its own scratch folder with a stereo float file. `scratch` has to stay declared
// before `copies`, whose initializer uses it. The cache folder is not created here, so making it
// is left to the code under test.
class ChannelCopy : public ::testing::Test {
protected:
    void SetUp() override {
        // The two channels come from different noise calls, so a copy of the wrong one can be told
        // apart.
        stereo = scratch / "stereo.wav";
        ASSERT_TRUE(writeSound(stereo, {noise(1, 20'000, 0.5f, 1)[0], noise(1, 20'000, 0.5f, 2)[0]}, 44'100,
                               SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    }
    ScratchFolder scratch;
    std::filesystem::path copies = scratch / "caches" / "com.zavlib.mac" / "channels";
    std::filesystem::path stereo;
};

TEST_F(ChannelCopy, theKeyNamesChannelPathSizeAndTimeInShortestForm) {
    // The time is given as seconds and nanoseconds: 250,000,000 ns is a quarter second, hence
    // ".25". A whole second still gets ".0", as below.
    setModificationTime(stereo, 1'700'000'000, 250'000'000);
    const auto size = std::filesystem::file_size(stereo);
    EXPECT_EQ(channelCopyKey(stereo, 1),
              "ch1|" + stereo.string() + "|" + std::to_string(size) + "|1700000000.25");
    setModificationTime(stereo, 1'700'000'000, 0);
    EXPECT_EQ(channelCopyKey(stereo, 0),
              "ch0|" + stereo.string() + "|" + std::to_string(size) + "|1700000000.0");
    // A missing file gives a key with size 0 and time 0.0 instead of an error.
    EXPECT_EQ(channelCopyKey("/no/such/sound.wav", 3), "ch3|/no/such/sound.wav|0|0.0");
}

TEST_F(ChannelCopy, theSourceItselfWhenNoCopyIsNeeded) {
    const auto mono = scratch / "mono.wav";
    ASSERT_TRUE(
        writeSound(mono, sine(1, 4'800, 48'000, 440, 0.5f), 48'000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const auto text = scratch / "notes.wav";
    writeBytes(text, "these are not sounds");
    struct Case {
        std::filesystem::path source;
        std::optional<int> channel;
    };
    // For a mono source the channel number does not matter: 5 gives the source just as 0 does.
    // With two channels the same number would be out of range and give none.
    for (const Case& c : {Case{stereo, std::nullopt}, Case{mono, 0}, Case{mono, 5}, Case{text, 1},
                          Case{scratch / "missing.wav", 1}}) {
        EXPECT_EQ(makeChannelCopy(c.source, c.channel, copies), c.source) << c.source;
    }
    EXPECT_EQ(filesIn(copies), 0u) << "no copy was written";
}

TEST_F(ChannelCopy, aChannelOutOfRangeGivesNone) {
    // The source has channels 0 and 1, so 2 is the first number past the end.
    for (const int channel : {2, -1, 1'000'000}) {
        EXPECT_EQ(makeChannelCopy(stereo, channel, copies), std::nullopt) << channel;
    }
    EXPECT_EQ(filesIn(copies), 0u) << "no temporary file is left behind";
}

TEST_F(ChannelCopy, aCopyHoldsTheChannelAsMonoFloatAtTheSourceRate) {
    const auto copy = makeChannelCopy(stereo, 1, copies);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->parent_path(), copies);
    // The name is the hex SHA-256 of the key. The key is computed again after the copy was made,
    // so this holds only if copying leaves the source's size and time alone.
    EXPECT_EQ(copy->filename().string(), hexEncodeDigest(sha256(channelCopyKey(stereo, 1))) + ".wav");
    SF_INFO info{};
    SNDFILE* file = sf_open(copy->c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    sf_close(file);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 44'100);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Source and copy both store floats, so the samples can be compared exactly, without a
    // tolerance.
    EXPECT_EQ(player_test::readAll(*copy)[0], player_test::readAll(stereo)[1]) << "sample for sample";
}

TEST_F(ChannelCopy, anExistingCopyIsReusedUnexaminedAndAChangedSourceGetsANewName) {
    const auto first = makeChannelCopy(stereo, 0, copies);
    ASSERT_TRUE(first);
    // These bytes are no sound, so getting the same path back with the content untouched shows
    // that an existing file is neither opened nor rewritten.
    writeBytes(*first, "whatever is there is the answer");
    EXPECT_EQ(makeChannelCopy(stereo, 0, copies), first);
    EXPECT_EQ(readBytes(*first), "whatever is there is the answer");

    // The samples stay the same; the new time alone changes the key and so the name. The old copy
    // is not removed, which leaves two files.
    setModificationTime(stereo, 1'600'000'000, 0);
    const auto second = makeChannelCopy(stereo, 0, copies);
    ASSERT_TRUE(second);
    EXPECT_NE(*second, *first);
    EXPECT_EQ(player_test::readAll(*second)[0], player_test::readAll(stereo)[0]);
    EXPECT_EQ(filesIn(copies), 2u);
}

TEST_F(ChannelCopy, aSixChannelSoundGivesItsFifthChannel) {
    const auto wide = scratch / "wide.wav";
    Channels channels;
    for (int c = 0; c < 6; ++c) {
        // The channels run from 200 to 700 Hz in steps of 100, so only index 4, at 600 Hz, matches
        // the expected samples.
        channels.push_back(sine(1, 9'000, 48'000, 200.0 + 100 * c, 0.5f)[0]);
    }
    ASSERT_TRUE(writeSound(wide, channels, 48'000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    const auto copy = makeChannelCopy(wide, 4, copies);
    ASSERT_TRUE(copy);
    EXPECT_EQ(player_test::readAll(*copy)[0], channels[4]);
}

TEST_F(ChannelCopy, aTailThatCannotBeDecodedGivesAShorterCopy) {
    // The header states 10,000 stereo frames; the data holds 6,000.
    const auto cut = scratch / "cut.wav";
    // A stereo frame takes 4 bytes here, so the header promises 40,000 bytes of data and 24,000
    // follow.
    writeBytes(cut, wavBytes(2, 48'000, 10'000 * 4, 6'000 * 4));
    const auto copy = makeChannelCopy(cut, 1, copies);
    ASSERT_TRUE(copy);
    EXPECT_EQ(player_test::readAll(*copy)[0].size(), 6'000u);
}

// A reader whose data cannot be decoded from `failAt` on: every read that reaches it fails.
class FailingReader final : public AudioFileReader {
public:
    FailingReader(std::unique_ptr<AudioFileReader> inner, std::int64_t failAt)
        : inner_(std::move(inner))
        , failAt_(failAt) {}
    const AudioFileFormat& format() const override { return inner_->format(); }
    std::size_t read(std::span<float* const> channels, std::size_t frames) override {
        // A read that ends exactly at failAt_ still succeeds; one that would go a single frame
        // further fails as a whole and delivers nothing.
        if (inner_->position() + static_cast<std::int64_t>(frames) > failAt_) {
            ++failures;
            // The position moves by at most one frame and not past failAt_. A caller that retries
            // with fewer frames without seeking back first would lose that frame, and the
            // comparison with the source would fail.
            inner_->seek(std::min(failAt_, inner_->position() + 1)); // a failed read may move on
            throw AudioFileError("This sound file could not be decoded", "/x", "damaged");
        }
        return inner_->read(channels, frames);
    }
    void seek(std::int64_t frame) override { inner_->seek(frame); }
    std::int64_t position() const override { return inner_->position(); }
    std::string_view decoderName() const override { return "failing"; }
    int failures = 0;

private:
    std::unique_ptr<AudioFileReader> inner_;
    std::int64_t failAt_;
};

TEST_F(ChannelCopy, readsThatFailAreHalvedDownToOneFrameAndTheCopyEndsWhereReadingFailed) {
    // With failAt 1 only a one-frame read from the start succeeds, so halving must go all the way
    // down. With 0 no frame can be read, and the answer is still a copy, an empty one.
    for (const std::int64_t failAt : {0, 1, 8'191, 8'192, 12'345}) {
        const AudioFileOpener open =
            [&](const std::filesystem::path& path) -> std::unique_ptr<AudioFileReader> {
            return std::make_unique<FailingReader>(openAudioFile(path), failAt);
        };
        // Source and channel are the same in each round, so the copy's name is too. In a shared
        // folder the later rounds would simply be handed the first round's copy.
        ScratchFolder folder;
        const auto copy = makeChannelCopy(stereo, 1, folder.path(), open);
        ASSERT_TRUE(copy) << failAt;
        const auto samples = player_test::readAll(*copy)[0];
        EXPECT_EQ(samples.size(), static_cast<std::size_t>(failAt)) << failAt;
        const auto source = player_test::readAll(stereo)[1];
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), source.begin())) << failAt;
    }
}

TEST_F(ChannelCopy, ofTwoSimultaneousRequestsOneWritesTheCopyAndTheOtherGetsNone) {
    // Both pass the check for an existing copy before either has written.
    std::barrier bothChecked(2);
    const AudioFileOpener open = [&](const std::filesystem::path& path) {
        // The count is kept per thread, so each thread passes its first open freely and waits at
        // its second, by which time it has looked for an existing copy.
        thread_local int opens = 0;
        if (++opens == 2) {
            bothChecked.arrive_and_wait();
        }
        return openAudioFile(path);
    };
    std::optional<std::filesystem::path> answers[2];
    std::thread first([&] { answers[0] = makeChannelCopy(stereo, 1, copies, open); });
    std::thread second([&] { answers[1] = makeChannelCopy(stereo, 1, copies, open); });
    // Each thread writes its own element, and joining both before the answers are read is what
    // makes that reading free of a data race.
    first.join();
    second.join();
    EXPECT_NE(answers[0].has_value(), answers[1].has_value()) << "exactly one answer is the copy";
    EXPECT_EQ(filesIn(copies), 1u) << "the loser's temporary file is gone";
    const auto copy = answers[0] ? answers[0] : answers[1];
    ASSERT_TRUE(copy);
    EXPECT_EQ(player_test::readAll(*copy)[0], player_test::readAll(stereo)[1]);
    // This call uses the default opener, so it cannot get stuck at the barrier.
    EXPECT_EQ(makeChannelCopy(stereo, 1, copies), copy) << "the next request finds it";
}

TEST_F(ChannelCopy, aCachesPathThatIsAFileGivesNoneAndIsLeftAlone) {
    const auto blocked = scratch / "blocked";
    writeBytes(blocked, "a file where the folder should be");
    // The file stands first where the cache folder itself should be, then where its parent should
    // be. In both cases creating the folder fails, and the answer is none instead of an exception.
    EXPECT_EQ(makeChannelCopy(stereo, 1, blocked), std::nullopt);
    EXPECT_EQ(makeChannelCopy(stereo, 1, blocked / "channels"), std::nullopt);
    EXPECT_EQ(readBytes(blocked), "a file where the folder should be");
}

} // namespace
} // namespace zav
