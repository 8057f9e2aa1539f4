/*
 * Follows a sound that cannot be opened directly to its cached CAF copy: the choice by extension,
 * the cache key, the converter's arguments, the conversion, and the trimming and sweeping of the
 * cache. A request answers either the converted copy or, when no conversion is needed or it fails,
 * the source itself. Tests that need a real conversion are skipped without ffmpeg; others point
 * ZAV_FFMPEG at a script or a missing path, or pass a writer of their own. The conversion cache is
 * shared by the tests, so those that compare its whole content empty it first.
 */
#include "storage/files/FormatBridge.h"

#include "../../KilledCopy.h"
#include "../../ScopedVariable.h"
#include "../../TestSounds.h"
#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/TestRun.h"
#include "storage/app/ApplicationFolders.h"

#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sndfile.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using FormatBridge::Outcome;

// The 1 is widened before the shift, and products such as 4 * kGiB stay in the wide type; four
// gibibytes do not fit into 32 bits.
constexpr std::uintmax_t kGiB = std::uintmax_t{1} << 30;

void setModificationTime(const fs::path& path, std::time_t seconds, long nanoseconds = 0) {
    // The first entry is the access time and the second the modification time; both get the same
    // value.
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// A file of `size` bytes that takes no room on disk.
void makeSparseFile(const fs::path& path, std::uintmax_t size, std::time_t modified) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    // Growing an empty file this way leaves a hole instead of written blocks, which is what makes
    // caches of several gibibytes cheap to set up.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
    // Comes last, because changing the size also sets the modification time.
    setModificationTime(path, modified);
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code ignored;
    // With an error code a missing folder gives an empty set instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Names in the cache folder that are neither a finished entry (64 hex digits) nor expected.
std::vector<std::string> temporaryFilesIn(const fs::path& folder) {
    std::vector<std::string> leftovers;
    for (const auto& name : namesIn(folder)) {
        // 64 digits and ".caf" make 68 characters, and the first character that is no lower-case
        // hex digit has to be the dot at position 64. A temporary "<UUID>.caf" has only 40
        // characters and so counts as left over.
        const bool entry =
            name.size() == 68 && name.ends_with(".caf") && name.find_first_not_of("0123456789abcdef") == 64;
        if (!entry) {
            leftovers.push_back(name);
        }
    }
    return leftovers;
}

struct CafShape {
    int format = 0;
    int rate = 0;
    int channels = 0;
    sf_count_t frames = 0;
};

std::optional<CafShape> readShape(const fs::path& path) {
    // Zeroed because libsndfile expects an empty format when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return std::nullopt;
    }
    sf_close(file);
    return CafShape{info.format, info.samplerate, info.channels, info.frames};
}

class FormatBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A set variable is enough here, whether or not it names a working tool. Tests that really
        // convert look at this flag and skip themselves.
        if (!findExecutable("ffmpeg") && std::getenv("ZAV_FFMPEG") == nullptr) {
            hasConverter_ = false;
        }
        sounds_ = testRunFolder() / ("format-bridge-" + std::to_string(counter_++));
        fs::remove_all(sounds_);
        fs::create_directories(sounds_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(sounds_, ignored);
    }

    // A short stereo sine as Ogg Vorbis at 48 kHz.
    fs::path makeOgg(const std::string& name, double hz = 440) {
        const fs::path path = sounds_ / name;
        // 24000 frames at 48 kHz last half a second, which makes about 22050 frames once converted
        // to 44.1 kHz. The check is an EXPECT because an ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(test_sounds::writeSound(path, test_sounds::sine(2, 24000, 48000, hz, 0.5f), 48000,
                                            SF_FORMAT_OGG | SF_FORMAT_VORBIS));
        return path;
    }

    static inline int counter_ = 0;
    bool hasConverter_ = true;
    fs::path sounds_;
};

TEST(FormatBridgeNames, onlyTheSixFormatsAreConvertedWhateverTheirCase) {
    // Only the last extension decides: "x.tar.wv" is converted and "a.ogg.wav" is not. A name like
    // ".flac" is all stem and has no extension, and the extension of a folder does not count for
    // the file in it.
    const std::pair<const char*, bool> cases[] = {
        {"a.ogg", true},      {"a.OGG", true},   {"a.Oga", true},         {"a.opus", true},
        {"a.flac", true},     {"a.FLAC", true},  {"a.webm", true},        {"a.wv", true},
        {"x.tar.wv", true},   {"a.wav", false},  {"a.mp3", false},        {"a.m4a", false},
        {"a.caf", false},     {"a.aiff", false}, {"no extension", false}, {".flac", false},
        {"a.ogg.wav", false}, {"a.oggx", false}, {"a.", false},           {"folder.ogg/a", false},
    };
    for (const auto& [name, converted] : cases) {
        EXPECT_EQ(FormatBridge::needsConversion(name), converted) << name;
    }
}

TEST(FormatBridgeNames, secondsAreWrittenInShortestRoundTripDecimalsWithAPointZeroForWholeNumbers) {
    // The value 1e16 is there because its shortest form would use an exponent, where the full
    // digits and a point zero are wanted.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {1700000000.0, "1700000000.0"},
        {1700000000.5, "1700000000.5"},
        {1700000000.25, "1700000000.25"},
        {0.1, "0.1"},
        {1e16, "10000000000000000.0"},
        {-1.5, "-1.5"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(FormatBridge::cacheSecondsText(seconds), text) << seconds;
    }
    // A double needs 17 significant digits at most to read back exactly. Ten stand before the
    // point here, so no more than seven follow, which gives at most 18 characters against the 20
    // of the full text.
    const double precise = 1700000000.0 + 123456789e-9;
    const std::string text = FormatBridge::cacheSecondsText(precise);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), precise) << text;
    EXPECT_EQ(text.find('e'), std::string::npos) << text;
    EXPECT_LT(text.size(), std::string("1700000000.123456789").size()) << "the shortest text, not all digits";
}

TEST_F(FormatBridgeTest, theCacheKeyAndEntryFollowThePathSizeAndTime) {
    const fs::path sound = sounds_ / "rain.ogg";
    writeFileAtomically(sound, "12345");
    setModificationTime(sound, 1700000000, 250000000);
    const std::string key = FormatBridge::conversionCacheKey(sound);
    // The parts are the path, the size of 5 bytes and the time, where 250000000 nanoseconds become
    // .25.
    EXPECT_EQ(key, sound.string() + "|5|1700000000.25");
    // A missing file has a key too, with zeros for size and time, instead of an error.
    EXPECT_EQ(FormatBridge::conversionCacheKey(sounds_ / "gone.ogg"),
              (sounds_ / "gone.ogg").string() + "|0|0.0");

    const fs::path folder = cachesFolder() / "com.zavlib.mac" / "converted";
    EXPECT_EQ(FormatBridge::conversionCacheFolder(), folder);
    EXPECT_EQ(folder.string().rfind(testRunFolder().string(), 0), 0u)
        << "tests keep their cache to themselves";
    // Removed so that the folder found below can only have come from asking for the entry.
    fs::remove_all(folder);
    const fs::path entry = FormatBridge::conversionCacheURL(sound);
    EXPECT_EQ(entry, folder / (hexEncodeDigest(sha256(key)) + ".caf"));
    EXPECT_TRUE(fs::is_directory(folder)) << "asking for an entry creates the folder";

    // Touching, rewriting or renaming the source gives another entry.
    setModificationTime(sound, 1700000001, 250000000);
    const fs::path touched = FormatBridge::conversionCacheURL(sound);
    writeFileAtomically(sound, "123456");
    // Puts the time back to that of the touched file, so the size, now 6 instead of 5, is all that
    // differs.
    setModificationTime(sound, 1700000001, 250000000);
    const fs::path rewritten = FormatBridge::conversionCacheURL(sound);
    // Renaming keeps size and time, so here the path alone makes the difference.
    fs::rename(sound, sounds_ / "renamed.ogg");
    const fs::path renamed = FormatBridge::conversionCacheURL(sounds_ / "renamed.ogg");
    // A set drops duplicates, so a size of four means that no two of the entries are equal.
    EXPECT_EQ((std::set<fs::path>{entry, touched, rewritten, renamed}).size(), 4u);
}

TEST(FormatBridgeArguments, namesCannotBeReadAsOptionsOrProtocols) {
    // The path holds a space, an option and a protocol name, and still arrives as one argument
    // behind "file:". The -f before -i fixes how the source is read; the later one sets the format
    // of the copy.
    const auto arguments = FormatBridge::converterArguments("/s/-y http:evil.OGG", "/c/1.caf");
    const std::vector<std::string> expected = {
        "-nostdin",
        "-hide_banner",
        "-loglevel",
        "error",
        "-y",
        "-protocol_whitelist",
        "file",
        "-f",
        "ogg",
        "-i",
        "file:/s/-y http:evil.OGG",
        "-map",
        "0:a:0",
        "-vn",
        "-sn",
        "-dn",
        "-c:a",
        "pcm_s16le",
        "-ar",
        "44100",
        "-f",
        "caf",
        "file:/c/1.caf",
    };
    ASSERT_TRUE(arguments);
    EXPECT_EQ(*arguments, expected);

    // The extension is mapped to the name of its container: oga and opus are both read as ogg, and
    // webm as matroska.
    const std::pair<const char*, const char*> demuxers[] = {
        {"a.oga", "ogg"}, {"a.opus", "ogg"}, {"a.flac", "flac"}, {"a.webm", "matroska"}, {"a.WV", "wv"},
    };
    for (const auto& [name, demuxer] : demuxers) {
        const auto forName = FormatBridge::converterArguments(fs::path("/s") / name, "/c/1.caf");
        ASSERT_TRUE(forName) << name;
        // Position 8 is the value of the first -f, as in the full list above; position 10, used
        // further down, is the source.
        EXPECT_EQ((*forName)[8], demuxer) << name;
    }
    // A relative name becomes an absolute file URL.
    const auto relative = FormatBridge::converterArguments("-i.ogg", "out.caf");
    ASSERT_TRUE(relative);
    EXPECT_EQ((*relative)[10], "file:" + (fs::current_path() / "-i.ogg").string());
    EXPECT_EQ(relative->back(), "file:" + (fs::current_path() / "out.caf").string());
}

TEST(FormatBridgeArguments, aSourceWhoseFormatIsNotNamedIsNeverGivenToTheTool) {
    // Left to guess, the tool would read a playlist (HLS, concat list) and copy the local files it names.
    const fs::path folder = testRunFolder() / "unnamed-formats";
    fs::create_directories(folder);
    const fs::path launched = folder / "launched";
    const fs::path converter = folder / "recording-converter";
    // The script leaves a mark when it is started and reports success, so an attempt to run it
    // cannot go unnoticed.
    writeFileAtomically(converter, "#!/bin/sh\ntouch '" + launched.string() + "'\nexit 0\n");
    // Without the right to execute it, the script could not start and the missing mark would prove
    // nothing.
    fs::permissions(converter, fs::perms::owner_all);
    ScopedVariable recording("ZAV_FFMPEG", converter.string());
    for (const char* name : {"list.m3u8", "list.ffconcat", "a.txt", "no extension", "a.wav", "a.ogg.m3u"}) {
        const fs::path source = folder / name;
        writeFileAtomically(source, "#EXTM3U\n#EXTINF:1,\n/etc/passwd\n");
        EXPECT_FALSE(FormatBridge::converterArguments(source, folder / "out.caf")) << name;
        EXPECT_FALSE(FormatBridge::convertNow(source, folder / "out.caf")) << name;
    }
    // No mark means the request was turned down before the tool was launched, and not that the
    // tool ran and failed.
    EXPECT_FALSE(fs::exists(launched));
    EXPECT_FALSE(fs::exists(folder / "out.caf"));
}

TEST_F(FormatBridgeTest, formatsOpenedDirectlyAreNativeWithoutTouchingTheDisk) {
    // Asking for a cache entry creates this folder, so its absence at the end shows that the cache
    // was not even asked.
    fs::remove_all(FormatBridge::conversionCacheFolder());
    for (const char* name : {"/nowhere/a.wav", "/nowhere/b.mp3", "/nowhere/no extension", "/nowhere/d.m4a"}) {
        // None of these files exists. The name alone settles the answer, and a missing source is
        // not an error here.
        EXPECT_EQ(FormatBridge::playableURLNow(name), Outcome::native(name));
    }
    EXPECT_FALSE(fs::exists(FormatBridge::conversionCacheFolder()));
}

TEST_F(FormatBridgeTest, anOggIsConvertedOnceToSixteenBitCafAndReusedUntilTouched) {
    if (!hasConverter_) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    // The spaces, the "-i", the colon and the upper-case extension all have to come through a real
    // run of the tool, not just through the argument list.
    const fs::path sound = makeOgg("Field -i recording: 1.OGG");
    const Outcome first = FormatBridge::playableURLNow(sound);
    ASSERT_EQ(first.kind, Outcome::Kind::converted);
    EXPECT_EQ(first.url, FormatBridge::conversionCacheURL(sound));
    const auto shape = readShape(first.url);
    ASSERT_TRUE(shape);
    // Compared as a whole, so the byte order, the container and the sample width all have to be
    // right.
    EXPECT_EQ(shape->format, SF_ENDIAN_LITTLE | SF_FORMAT_CAF | SF_FORMAT_PCM_16);
    EXPECT_EQ(shape->rate, 44100);
    EXPECT_EQ(shape->channels, 2);
    // Some room is left because decoding and resampling may add or drop a few frames at the ends.
    EXPECT_NEAR(static_cast<double>(shape->frames), 22050, 200);

    {
        // The second request finds the copy: with no converter at all it still answers the copy.
        ScopedVariable noConverter("ZAV_FFMPEG", "/nonexistent/ffmpeg");
        EXPECT_EQ(FormatBridge::playableURLNow(sound), first);
    }

    // The file was written a moment ago, so five seconds from now is sure to differ from its
    // present time and to change the key.
    setModificationTime(sound, std::time(nullptr) + 5);
    const Outcome touched = FormatBridge::playableURLNow(sound);
    ASSERT_EQ(touched.kind, Outcome::Kind::converted);
    EXPECT_NE(touched.url, first.url);
    EXPECT_TRUE(fs::exists(first.url)) << "old entries stay until the cache is trimmed";
    EXPECT_TRUE(temporaryFilesIn(FormatBridge::conversionCacheFolder()).empty());
}

TEST_F(FormatBridgeTest, aMissingOrFailingConverterGivesTheSourceAndLeavesNothingBehind) {
    const fs::path sound = makeOgg("missing converter.ogg");
    ::setenv("ZAV_LOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();
    Outcome missing;
    {
        ScopedVariable noConverter("ZAV_FFMPEG", "/nonexistent/ffmpeg");
        missing = FormatBridge::playableURLNow(sound);
    }
    const std::string launchLog = ::testing::internal::GetCapturedStderr();
    // A tool that cannot be launched is no exception for the caller: the answer is the source, and
    // the reason goes to the log.
    EXPECT_EQ(missing, Outcome::native(sound));
    EXPECT_NE(launchLog.find("[com.zavlib.mac:formats] ffmpeg would not launch: No such file or directory"),
              std::string::npos)
        << launchLog;

    if (hasConverter_) {
        const fs::path damaged = sounds_ / "not really.flac";
        // The name passes the check by extension but the bytes are no FLAC, so the tool does start
        // and then ends with an error. That is a different path from the failed launch above.
        writeFileAtomically(damaged, std::string(4096, 'x'));
        ::testing::internal::CaptureStderr();
        const Outcome failed = FormatBridge::playableURLNow(damaged);
        const std::string failureLog = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(failed, Outcome::native(damaged));
        EXPECT_NE(failureLog.find("ffmpeg failed with status "), std::string::npos) << failureLog;
    }
    ::unsetenv("ZAV_LOG_STDERR");
    EXPECT_TRUE(temporaryFilesIn(FormatBridge::conversionCacheFolder()).empty());
    // An entry left by a failed attempt would be taken for a finished copy by the next request.
    EXPECT_FALSE(fs::exists(FormatBridge::conversionCacheURL(sound)));
}

TEST_F(FormatBridgeTest, concurrentRequestsForOneNewSoundAllGetTheOneCopy) {
    if (!hasConverter_) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const fs::path sound = makeOgg("together.ogg", 660);
    constexpr int count = 4;
    // Sized before the threads start, so each can store into its own slot without a lock and
    // nothing moves under them.
    std::vector<Outcome> outcomes(count);
    std::vector<std::thread> threads;
    for (int index = 0; index < count; ++index) {
        // The index is captured by value, because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, index] { outcomes[index] = FormatBridge::playableURLNow(sound); });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& outcome : outcomes) {
        EXPECT_EQ(outcome, Outcome::converted(FormatBridge::conversionCacheURL(sound)));
    }
    // Holds whichever request made the copy: the others may not leave a half-made one behind
    // either.
    EXPECT_TRUE(temporaryFilesIn(FormatBridge::conversionCacheFolder()).empty());
}

TEST_F(FormatBridgeTest, aTaskAwaitsTheConversionAndCancellingItStopsTheConverter) {
    if (!hasConverter_) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    ManualMainQueue main;
    const fs::path sound = makeOgg("awaited.ogg", 880);
    auto job = spawn(main, FormatBridge::playableURL(sound));
    ASSERT_TRUE(main.runUntil([&] { return job.isDone(); }, std::chrono::seconds(60)));
    EXPECT_EQ(job.result(), Outcome::converted(FormatBridge::conversionCacheURL(sound)));

    // The file does not exist and needs no conversion, so the task ends with the source and
    // without any tool.
    auto direct = spawn(main, FormatBridge::playableURL(sounds_ / "plain.wav"));
    ASSERT_TRUE(main.runUntil([&] { return direct.isDone(); }));
    EXPECT_EQ(direct.result(), Outcome::native(sounds_ / "plain.wav"));

    // A converter that never ends is stopped by cancelling the task.
    const fs::path hanging = sounds_ / "hanging-converter";
    // With exec the sleep takes the place of the shell, so stopping the started process stops the
    // sleep itself and leaves no child behind.
    writeFileAtomically(hanging, "#!/bin/sh\nexec sleep 60\n");
    fs::permissions(hanging, fs::perms::owner_all);
    ScopedVariable slowConverter("ZAV_FFMPEG", hanging.string());
    const fs::path other = makeOgg("cancelled.ogg", 990);
    auto cancelled = spawn(main, FormatBridge::playableURL(other));
    // Gives the task its first turn, so that the cancellation meets a request that has begun.
    main.runPending();
    cancelled.cancel();
    ASSERT_TRUE(main.runUntil([&] { return cancelled.isDone(); }));
    // A cancelled conversion answers the source, just as a failed one does, instead of throwing.
    EXPECT_EQ(cancelled.result(), Outcome::native(other));
    EXPECT_TRUE(temporaryFilesIn(FormatBridge::conversionCacheFolder()).empty());
}

TEST_F(FormatBridgeTest, trimmingDeletesTheOldestCafFilesUntilWithinFourGibibytes) {
    struct File {
        std::string name;
        std::uintmax_t size;
        std::time_t age; // seconds before now; older first to go
    };
    struct Case {
        const char* story;
        std::vector<File> files;
        std::set<std::string> survivors;
        // The bytes left in files that count as copies; files with other extensions are not part
        // of it.
        std::uintmax_t total;
    };
    // In the case that goes on deleting, 5.5 GiB are above the limit of 4; without "a.caf" 4.5 are
    // left, still too much, and without "b.caf" 3.5, where it stops. Reaching exactly 4 is enough,
    // as the first two cases show. "OLD.CAF" and ".caf" do not count: the extension has to be
    // lower case, and the second name has none.
    const Case cases[] = {
        {"five gibibytes lose the oldest one",
         {{"a.caf", kGiB, 50},
          {"b.caf", kGiB, 40},
          {"c.caf", kGiB, 30},
          {"d.caf", kGiB, 20},
          {"e.caf", kGiB, 10}},
         {"b.caf", "c.caf", "d.caf", "e.caf"},
         4 * kGiB},
        {"exactly the limit is left alone",
         {{"a.caf", 2 * kGiB, 50}, {"b.caf", 2 * kGiB, 40}},
         {"a.caf", "b.caf"},
         4 * kGiB},
        {"other extensions are neither counted nor deleted",
         {{"old.wav", 3 * kGiB, 90},
          {"OLD.CAF", 3 * kGiB, 80},
          {".caf", kGiB, 70},
          {"a.caf", 3 * kGiB, 20},
          {"b.caf", kGiB, 10}},
         {"old.wav", "OLD.CAF", ".caf", "a.caf", "b.caf"},
         4 * kGiB},
        {"one big old file makes room for many",
         {{"big.caf", 3 * kGiB, 90}, {"a.caf", kGiB, 30}, {"b.caf", kGiB, 20}, {"c.caf", kGiB / 2, 10}},
         {"a.caf", "b.caf", "c.caf"},
         2 * kGiB + kGiB / 2},
        {"deleting goes on while still above the limit",
         {{"a.caf", kGiB, 60},
          {"b.caf", kGiB, 50},
          {"c.caf", kGiB, 40},
          {"d.caf", kGiB, 30},
          {"e.caf", kGiB, 20},
          {"f.caf", kGiB / 2, 10}},
         {"c.caf", "d.caf", "e.caf", "f.caf"},
         3 * kGiB + kGiB / 2},
        {"newest first by date, not by name",
         {{"z.caf", 3 * kGiB, 90}, {"a.caf", 3 * kGiB, 10}},
         {"a.caf"},
         3 * kGiB},
    };
    // Read once, so all ages in the table are measured from the same moment.
    const std::time_t now = std::time(nullptr);
    for (const auto& item : cases) {
        const fs::path folder = sounds_ / "cache";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& file : item.files) {
            makeSparseFile(folder / file.name, file.size, now - file.age);
        }
        EXPECT_EQ(FormatBridge::trimConversionCache(folder, FormatBridge::kConversionCacheLimit), item.total)
            << item.story;
        EXPECT_EQ(namesIn(folder), item.survivors) << item.story;
    }
    // A missing folder is no error: nothing is left in it, so the total is 0.
    EXPECT_EQ(FormatBridge::trimConversionCache(sounds_ / "no such folder", 0), 0u);
}

// The real conversion cache, emptied, then holding two 2 GiB copies: "old.caf" and the younger "newer.caf".
fs::path cacheHoldingTwoOldCopies() {
    const fs::path folder = FormatBridge::conversionCacheFolder();
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::time_t now = std::time(nullptr);
    // Together the two files come to exactly 4 GiB, which is still within the limit. The smallest
    // further copy pushes the cache over it.
    makeSparseFile(folder / "old.caf", 2 * kGiB, now - 100);
    makeSparseFile(folder / "newer.caf", 2 * kGiB, now - 50);
    return folder;
}

TEST_F(FormatBridgeTest, aNewCopyTrimsTheRealCacheOldestFirst) {
    if (!hasConverter_) {
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const fs::path folder = cacheHoldingTwoOldCopies();

    ::setenv("ZAV_LOG_STDERR", "1", 1);
    ::testing::internal::CaptureStderr();
    const Outcome outcome = FormatBridge::playableURLNow(makeOgg("pushes over.ogg"));
    const std::string log = ::testing::internal::GetCapturedStderr();
    ::unsetenv("ZAV_LOG_STDERR");

    ASSERT_EQ(outcome.kind, Outcome::Kind::converted);
    // The new copy takes the total just past 4 GiB, so the oldest file goes. The 2 GiB left and
    // the short copy are logged as 2048 MB.
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"newer.caf", outcome.url.filename().string()}));
    EXPECT_NE(log.find("[com.zavlib.mac:formats] conversion cache trimmed to 2048 MB"), std::string::npos)
        << log;
    // The cache is shared, so the big file would otherwise count in the trims of later tests.
    fs::remove_all(folder);
}

TEST_F(FormatBridgeTest, copiesMadeForACallerWhoTrimsLeaveTheCacheUntilTheCallerTrimsIt) {
    const fs::path folder = cacheHoldingTwoOldCopies();
    const fs::path source = sounds_ / "made here.ogg";
    std::ofstream(source) << "not decoded: the writer below makes the copy";
    int writes = 0;
    // Stands in for the tool, so this test runs without ffmpeg. The writer fills the temporary
    // path it is given, and its true lets that file become the entry.
    const FormatBridge::CopyWriter write = [&](const fs::path& temporary) {
        ++writes;
        std::ofstream(temporary) << "a copy";
        return true;
    };

    bool added = false;
    const Outcome made = FormatBridge::playableURLNow(source, write, FormatBridge::Trimming::byCaller, &added);
    ASSERT_EQ(made.kind, Outcome::Kind::converted);
    EXPECT_TRUE(added);
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"old.caf", "newer.caf", made.url.filename().string()}))
        << "nothing trimmed yet, though the cache is past its limit";

    added = false;
    // The same writer is passed again but must not be called, since the entry is found first; the
    // count of writes stays at 1.
    EXPECT_EQ(FormatBridge::playableURLNow(source, write, FormatBridge::Trimming::byCaller, &added), made);
    EXPECT_FALSE(added) << "the entry was there";
    EXPECT_EQ(writes, 1);

    // Works on the real cache with its own limit. The six bytes of the new copy are enough to
    // exceed it, so "old.caf" goes and 2 GiB remain.
    FormatBridge::trimConversionCache();
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"newer.caf", made.url.filename().string()}))
        << "the caller's trim keeps the limit rule: oldest first";
    fs::remove_all(folder);
}

// A conversion writes its copy into a fresh "<UUID>.caf" it holds locked: the start's sweep leaves the copy
// of one still running (in this process or another), and after a kill in the middle takes what was left,
// and nothing else in the cache: finished entries, and files that only look like a temporary copy.
TEST_F(FormatBridgeTest, aKilledConversionsCopyGoesAtTheNextStartAndOnesBeingWrittenStay) {
    const fs::path folder = FormatBridge::conversionCacheFolder();
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The path is sent from inside the writer, before it returns, so the file named by path(0) is
    // still a temporary copy and not yet an entry.
    const auto halfACopy = [](const fs::path& source, const test::ProcessAtWork::Answer& answer) {
        FormatBridge::playableURLNow(source, [&answer](const fs::path& temporary) {
            std::ofstream(temporary) << std::string(8192, 'c');
            answer({temporary.string()});
            return true;
        });
    };
    const test::ProcessAtWork killed([&](const auto& answer) { halfACopy(sounds_ / "killed.ogg", answer); },
                                     test::ProcessAtWork::Ending::killed);
    // Has to stay in scope until the last check: once dropped, it no longer holds its file.
    const test::ProcessAtWork running([&](const auto& answer) { halfACopy(sounds_ / "running.ogg", answer); },
                                      test::ProcessAtWork::Ending::heldUntilDropped);
    ASSERT_TRUE(fs::exists(killed.path(0)));
    ASSERT_TRUE(fs::exists(running.path(0)));
    EXPECT_TRUE(FormatBridge::isConversionTemporaryName(killed.path(0).filename().string()));

    // None of the sources in this test exists. Their keys all end in zero size and time, and the
    // paths alone keep their entries apart.
    const fs::path finished = FormatBridge::conversionCacheURL(sounds_ / "finished.ogg");
    std::ofstream(finished) << "a whole copy";
    // Each name misses the pattern in one point: lower-case digits, an upper-case extension, or
    // something after the extension.
    const std::vector<std::string> lookAlikes = {"2b0d2f0a-1c9e-4b7e-9a51-0c3d5e7f9a1b.caf",
                                                 "2B0D2F0A-1C9E-4B7E-9A51-0C3D5E7F9A1B.CAF",
                                                 "2B0D2F0A-1C9E-4B7E-9A51-0C3D5E7F9A1B.caf.old"};
    for (const std::string& name : lookAlikes) {
        std::ofstream(folder / name) << "not a conversion's";
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        // Every file is made old, so whatever stays does so because of its name or its lock and
        // not because it is new.
        test::ageLeftover(entry.path());
    }

    // This process's own conversion, under way while the sweep runs.
    bool sweptWhileWriting = false;
    const Outcome made = FormatBridge::playableURLNow(sounds_ / "here.ogg", [&](const fs::path& temporary) {
        std::ofstream(temporary) << "being written";
        // Done after the writing, which would set the time to the present again.
        test::ageLeftover(temporary);
        // Runs while this conversion still holds its file. Of the three temporary copies present,
        // two are in use, which leaves 1 to remove.
        EXPECT_EQ(FormatBridge::removeUnfinishedConversions(), 1u) << "only the killed conversion's copy";
        // Noted here because the temporary name is gone once the writer has returned and the copy
        // has become an entry.
        sweptWhileWriting = fs::exists(temporary);
        return true;
    });
    EXPECT_TRUE(sweptWhileWriting) << "the copy being written stays";
    ASSERT_EQ(made.kind, Outcome::Kind::converted);
    // The same bytes under the final name show that the sweep did not disturb the conversion it
    // ran into.
    EXPECT_EQ(readFile(made.url), "being written");

    EXPECT_FALSE(fs::exists(killed.path(0)));
    EXPECT_TRUE(fs::exists(running.path(0))) << "another copy's conversion still holds its file";
    std::set<std::string> expected(lookAlikes.begin(), lookAlikes.end());
    expected.insert({finished.filename().string(), made.url.filename().string(),
                     running.path(0).filename().string()});
    // The whole listing is compared, so a file removed by mistake would show as well as one
    // wrongly left.
    EXPECT_EQ(namesIn(folder), expected);
    fs::remove_all(folder);
}

TEST(FormatBridgeNames, aTemporaryCopyIsAnUpperCaseUuidAndCaf) {
    // The last row has the form of a finished entry, 64 lower-case hex digits and ".caf", which a
    // sweep for temporary copies must not match. The row that starts with "x" shows that the whole
    // name has to fit and not just its end.
    const std::pair<const char*, bool> cases[] = {
        {"2B0D2F0A-1C9E-4B7E-9A51-0C3D5E7F9A1B.caf", true},
        {"2b0d2f0a-1c9e-4b7e-9a51-0c3d5e7f9a1b.caf", false},
        {"2B0D2F0A-1C9E-4B7E-9A51-0C3D5E7F9A1B.CAF", false},
        {"2B0D2F0A-1C9E-4B7E-9A51-0C3D5E7F9A1B", false},
        {"x2B0D2F0A-1C9E-4B7E-9A51-0C3D5E7F9A1B.caf", false},
        {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855.caf", false},
    };
    for (const auto& [name, temporary] : cases) {
        EXPECT_EQ(FormatBridge::isConversionTemporaryName(name), temporary) << name;
    }
}

} // namespace
} // namespace zav
