/*
 * Checks how sounds become files that an editor can import: as numbered copies in a folder, as
 * copies in a cache found by content, or as the source files themselves. Most tests write real WAV
 * files into a temporary folder, run prepareEditorAssets on a manually turned queue, and compare
 * the returned assets with what is on disk. Races, failing renders and cancellation are forced by
 * calling prepareEditorWAV directly, mostly with a substitute renderer that misbehaves at a chosen
 * moment. The last tests fix the naming rules on which the expected paths rest.
 */
#include "delivery/PreparedEditorAssets.h"

#include "../TestSounds.h"
#include "DeliveryTestSupport.h"
#include "PartialFileNames.h"
#include "platform/AudioFileReader.h"
#include "platform/Failure.h"
#include "platform/ManualMainQueue.h"
#include "platform/SafeFileStem.h"
#include "platform/Sha256.h"
#include "platform/StateFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TemporaryFolder;

// Every entry of a folder, by name, sorted.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    // The iterator throws when the folder is missing, so an empty result means a folder that
    // exists and holds nothing. Subfolders are listed but not entered.
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string bytesOf(const fs::path& file) {
    // Binary mode keeps the bytes as they are, since they are hashed and compared.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether any partial render is left anywhere under `folder`: a preparation's (".preparing-", a UUID and
// ".wav") or its renderer's (a UUID and ".wav").
bool hasPreparingFile(const fs::path& folder) {
    // The walk enters subfolders because cached copies lie in a folder per digest. A missing
    // folder throws instead of passing as one without leftovers.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (test::isPreparingTemporary(name) || test::isRenderTemporary(name)) {
            return true;
        }
    }
    return false;
}

// Holds a temporary folder, the queue that drives the tasks, and a record of renders that
// accumulates over a whole test, so counts checked after a second preparation include the first.
class PreparedEditorAssetsTest : public ::testing::Test {
protected:
    // A stereo 48 kHz sine of `frames` frames written as 16-bit WAV.
    fs::path sine(const std::string& name, std::int64_t frames = 4800, double hz = 440) {
        const fs::path file = sounds_ / name;
        // The default 4800 frames at 48 kHz last 0.1 s. Tests give sounds different lengths so
        // that a copy can be traced to its source by its frame count.
        EXPECT_TRUE(test_sounds::writeSound(file, test_sounds::sine(2, frames, 48000, hz, 0.5f), 48000,
                                            SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        return file;
    }

    template <class T>
    T run(Task<T> task) {
        // The task advances only while its queue is turned, which goes on until the job ends or 60
        // s pass. EXPECT is used because ASSERT cannot stand in a function that returns a value. A
        // failure of the task comes out of result(), which failureOf relies on.
        Job<T> job = spawn(main_, std::move(task));
        EXPECT_TRUE(main_.runUntil([&] { return job.isDone(); }, 60s));
        return job.result();
    }

    // The failure sentence a preparation ends with; empty when it succeeds or throws something else.
    std::string failureOf(Task<std::vector<NativeEditorAsset>> task) {
        // Audio file errors are reported by kind, because their wording is not what these tests
        // fix; a Failure is reported by its exact sentence. Only these two types are caught.
        try {
            run(std::move(task));
        } catch (const AudioFileError&) {
            return "audio file error";
        } catch (const Failure& failure) {
            return failure.message();
        }
        return {};
    }

    EditorAssetServices countingServices() {
        EditorAssetServices services;
        // Counts and records each render, then passes it on to the real renderer, so the files are
        // still genuine. The counter is atomic and the list is locked, so renders may run on
        // another thread. The count goes up before rendering and so includes attempts that fail.
        services.render = [this](const fs::path& source, const fs::path& destination, std::stop_token stop) {
            ++renders_;
            {
                const std::lock_guard lock(renderedTo_.mutex);
                renderedTo_.files.push_back(destination);
            }
            neutralWAVRenderer()(source, destination, stop);
        };
        return services;
    }

    TemporaryFolder root_{"prepared-assets"};
    fs::path sounds_ = root_ / "sounds";
    ManualMainQueue main_;
    std::atomic<int> renders_{0};
    // Where the renders wrote, in the order they began.
    struct {
        std::mutex mutex;
        std::vector<fs::path> files;
    } renderedTo_;
};

TEST_F(PreparedEditorAssetsTest, NoSoundsIsRefusedBeforeAnythingIsMade) {
    const fs::path folder = root_ / "transfer";
    // Tried without and with a cache, because each way has its own folder that must not be created
    // for an empty list.
    EXPECT_EQ(failureOf(prepareEditorAssets({}, folder, true, std::nullopt)), "Select a sound first");
    EXPECT_EQ(failureOf(prepareEditorAssets({}, folder, true, root_ / "cache")), "Select a sound first");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(root_ / "cache"));
}

TEST_F(PreparedEditorAssetsTest, NumberedCopiesAreWholeWAVCopiesInOrderWithTheirMeasurements) {
    // Neither level of this path exists yet, so the preparation has to make the parent folder as
    // well.
    const fs::path folder = root_ / "deep" / "transfer";
    // Three different lengths make a swapped order visible. The titles cover a dropped extension,
    // a slash that must not become a path separator, and a title with no usable character, which
    // gets the stem "Project".
    const std::vector<NativeEditorAudio> sounds = {
        {"Door slam.wav", sine("a.wav", 4800)},
        {"Wind / gust", sine("b.wav", 2400, 220)},
        {"***", sine("c.wav", 1000, 880)},
    };
    const auto assets = run(prepareEditorAssets(sounds, folder, true, std::nullopt, {}, countingServices()));

    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(namesIn(folder),
              (std::vector<std::string>{"01-Door-slam.wav", "02-Wind-gust.wav", "03-Project.wav"}));
    const std::vector<std::int64_t> frames = {4800, 2400, 1000};
    for (std::size_t index = 0; index < assets.size(); ++index) {
        EXPECT_EQ(assets[index].title, sounds[index].title);
        EXPECT_EQ(assets[index].url.parent_path(), folder);
        EXPECT_EQ(assets[index].frames, frames[index]);
        EXPECT_EQ(assets[index].sampleRate, 48000);
        EXPECT_EQ(assets[index].channels, 2);
        // The copy is a 16-bit WAV of the same sound.
        const auto reader = openAudioFile(assets[index].url);
        // The frame count is read from the file a second time, so the returned measurement is not
        // merely compared with itself.
        EXPECT_EQ(reader->format().frameCount, frames[index]);
    }
    EXPECT_EQ(renders_.load(), 3);
    ASSERT_EQ(renderedTo_.files.size(), 3u);
    // The renderer must be given a temporary name, never the final one, so a half-written copy
    // cannot be taken for a finished one. The temporary file lies in the destination folder, which
    // keeps the final move within one file system.
    for (const fs::path& partial : renderedTo_.files) {
        EXPECT_EQ(partial.parent_path(), folder);
        EXPECT_TRUE(test::isPreparingTemporary(partial.filename().string())) << partial;
    }
    EXPECT_FALSE(hasPreparingFile(folder));
}

TEST_F(PreparedEditorAssetsTest, HooksHearOfEveryCopyOnlyWhenCopiesAreMade) {
    std::vector<NativeEditorAudio> sounds;
    for (int index = 0; index < 4; ++index) {
        sounds.push_back({"Hit " + std::to_string(index), sine("hit" + std::to_string(index) + ".wav", 800)});
    }

    std::vector<std::int64_t> progress;
    // One argument takes either hook, and the named type says which is meant; the empty braces in
    // other tests pass none.
    run(prepareEditorAssets(sounds, root_ / "p", true, std::nullopt,
                            EditorAssetProgressHook{[&](std::int64_t value) { progress.push_back(value); }}));
    // After each copy the hook hears half the number of copies made, rounded down: 1/2, 2/2, 3/2
    // and 4/2 give 0, 1, 1, 2.
    EXPECT_EQ(progress, (std::vector<std::int64_t>{0, 1, 1, 2}));

    // The copy hook runs right after each copy is written, before it is read back.
    std::vector<std::pair<std::size_t, fs::path>> copies;
    // Existence is noted inside the hook, because after the run every copy exists and a check
    // there would prove nothing about the moment of the call.
    std::vector<bool> existedWhenCalled;
    const auto assets =
        run(prepareEditorAssets(sounds, root_ / "c", true, std::nullopt,
                                EditorAssetCopyHook{[&](std::size_t index, const fs::path& copy) {
                                    copies.emplace_back(index, copy);
                                    existedWhenCalled.push_back(fs::is_regular_file(copy));
                                }}));
    ASSERT_EQ(copies.size(), 4u);
    for (std::size_t index = 0; index < copies.size(); ++index) {
        EXPECT_EQ(copies[index].first, index);
        EXPECT_EQ(copies[index].second, assets[index].url);
        EXPECT_TRUE(existedWhenCalled[index]);
    }

    // Handing over the own files makes no copy and calls no hook.
    progress.clear();
    copies.clear();
    run(prepareEditorAssets(sounds, root_ / "none", false, std::nullopt,
                            EditorAssetProgressHook{[&](std::int64_t value) { progress.push_back(value); }}));
    run(prepareEditorAssets(sounds, root_ / "none", false, std::nullopt,
                            EditorAssetCopyHook{[&](std::size_t index, const fs::path& copy) {
                                copies.emplace_back(index, copy);
                            }}));
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(copies.empty());
}

TEST_F(PreparedEditorAssetsTest, OwnFilesAreCheckedAndHandedOverUnchanged) {
    const fs::path folder = root_ / "never-made";
    const fs::path hit = sine("hit.wav", 1234);
    const std::string before = bytesOf(hit);
    // A folder is passed although no copies are wanted; the check below shows that it is not
    // created.
    const auto assets = run(prepareEditorAssets({{"Hit", hit}}, folder, false, std::nullopt));
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0], (NativeEditorAsset{"Hit", hit, 1234, 48000, 2}));
    EXPECT_EQ(bytesOf(hit), before);
    EXPECT_FALSE(fs::exists(folder));

    // Bad files, without and with copies: a text file named ".wav" is no audio; a 0-frame WAV is empty.
    testing::writeText(sounds_ / "notes.wav", "these are not samples\n");
    // This file is a valid WAV that opens without error but has no frames, so it takes another
    // path than the text file and gets its own sentence.
    ASSERT_TRUE(test_sounds::writeSound(sounds_ / "empty.wav", test_sounds::silence(2, 0), 48000,
                                        SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    struct Case {
        std::string file;
        bool convert;
        std::string expected;
    };
    // Without conversion the source itself is opened and measured, so text, emptiness and absence
    // all have to be noticed there. The converted case must also fail without leaving its
    // temporary file.
    const std::vector<Case> cases = {
        {"notes.wav", false, "audio file error"},
        {"notes.wav", true, "audio file error"},
        {"empty.wav", false, "The prepared audio is empty"},
        {"missing.wav", false, "audio file error"},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.file + (bad.convert ? " converted" : " as it is"));
        EXPECT_EQ(failureOf(prepareEditorAssets({{"Bad", sounds_ / bad.file}}, root_ / "bad", bad.convert,
                                                std::nullopt)),
                  bad.expected);
    }
    EXPECT_FALSE(hasPreparingFile(root_ / "bad"));
}

TEST_F(PreparedEditorAssetsTest, CopiesAlreadyWrittenStayAfterALaterSoundFails) {
    testing::writeText(sounds_ / "notes.wav", "not audio");
    const fs::path folder = root_ / "transfer";
    // Sounds are prepared in order and a failure does not undo earlier ones, so a caller that
    // wants an all-or-nothing folder has to clear it itself. The one-name listing also shows that
    // the second sound left no partial file.
    EXPECT_EQ(failureOf(prepareEditorAssets({{"First", sine("first.wav")}, {"Second", sounds_ / "notes.wav"}},
                                            folder, true, std::nullopt)),
              "audio file error");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"01-First.wav"});
}

TEST_F(PreparedEditorAssetsTest, CachedCopiesAreFoundByContentAndRenderedOnce) {
    const fs::path cache = root_ / "cache";
    const fs::path folder = root_ / "folder";
    const fs::path boom = sine("boom.wav", 4000);
    const fs::path sameAudio = root_ / "elsewhere" / "boom copy.wav";
    fs::create_directories(sameAudio.parent_path());
    // The same bytes under another path and file name: neither may influence where the cached copy
    // is found.
    fs::copy_file(boom, sameAudio);

    const auto first =
        run(prepareEditorAssets({{"Boom", boom}}, folder, true, cache, {}, countingServices()));
    const auto again =
        run(prepareEditorAssets({{"Boom", sameAudio}}, folder, true, cache, {}, countingServices()));
    ASSERT_EQ(first.size(), 1u);
    // Equality covers the path too, so the second call returned the very same cached file. The
    // render count of 1 shows that it was not made again.
    EXPECT_EQ(again, first);
    EXPECT_EQ(renders_.load(), 1);

    // The digest folder is named by SHA-256 of the prefix and the source's bytes.
    const std::string digest = hexEncodeDigest(sha256("resolve-wav-v1" + bytesOf(boom)));
    EXPECT_EQ(first[0].url, cache / digest / "Boom.wav");
    EXPECT_EQ(hexEncodeDigest(editorCopyDigest(boom)), digest);

    // The same audio under another title is a second file in the same folder.
    const auto other =
        run(prepareEditorAssets({{"Boom, far", boom}}, folder, true, cache, {}, countingServices()));
    // The title is not part of the digest but names the file. The lookup is for the complete path,
    // so this title misses "Boom.wav" and costs a second render.
    EXPECT_EQ(other[0].url, cache / digest / "Boom-far.wav");
    EXPECT_EQ(renders_.load(), 2);

    // The folder for numbered copies is made but stays empty.
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(namesIn(folder).empty());
}

TEST_F(PreparedEditorAssetsTest, AnEmptyCachedCopyIsRenderedAgainAndReplaced) {
    const fs::path cache = root_ / "cache";
    const fs::path boom = sine("boom.wav", 4000);
    // The empty file is planted exactly where the preparation will look, so a mere test for
    // existence would accept it.
    const fs::path copy = cache / hexEncodeDigest(editorCopyDigest(boom)) / "Boom.wav";
    ASSERT_TRUE(
        test_sounds::writeSound(copy, test_sounds::silence(2, 0), 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16));

    const auto assets =
        run(prepareEditorAssets({{"Boom", boom}}, root_ / "f", true, cache, {}, countingServices()));
    EXPECT_EQ(renders_.load(), 1);
    EXPECT_EQ(assets[0].url, copy);
    // The planted file had 0 frames; 4000 shows that the new render took its place under the same
    // path.
    EXPECT_EQ(assets[0].frames, 4000);
    EXPECT_FALSE(hasPreparingFile(cache));
}

// Another preparation of the same audio may finish while this one renders. A good copy that appeared
// meanwhile is kept (the late render is dropped); a bad file in the way is replaced.
TEST_F(PreparedEditorAssetsTest, ALateRenderNeverReplacesAGoodCopyThatAppearedMeanwhile) {
    const fs::path source = sine("source.wav", 3000);
    // The lengths tell which file survived: 3000 frames for our own render, 1500 for the copy that
    // appeared meanwhile.
    const fs::path theirs = sine("theirs.wav", 1500, 1000);
    struct Case {
        std::string name;
        bool appearedCopyIsGood;
        std::int64_t expectedFrames;
    };
    for (const Case& race : std::vector<Case>{{"good copy", true, 1500}, {"broken file", false, 3000}}) {
        SCOPED_TRACE(race.name);
        const fs::path folder = root_ / race.name;
        const fs::path copy = folder / numberedCopyName(0, "Race");
        // The other file is put in place after our render is complete but before the renderer
        // returns. That is the gap between rendering and moving the result into place, reached
        // every time without a second thread.
        const EditorWAVRenderer render = [&](const fs::path& from, const fs::path& to, std::stop_token stop) {
            neutralWAVRenderer()(from, to, stop);
            if (race.appearedCopyIsGood) {
                fs::copy_file(theirs, copy);
            } else {
                testing::writeText(copy, "half written");
            }
        };
        fs::create_directories(folder);
        EXPECT_EQ(prepareEditorWAV(source, std::nullopt, "Race", folder, 0, {}, render), copy);
        EXPECT_EQ(measureAudioFile(copy).frames, race.expectedFrames);
        // One name alone means that the dropped render was deleted as well, not just left unused.
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"01-Race.wav"});
    }
}

TEST_F(PreparedEditorAssetsTest, NoTemporaryFileIsLeftAfterAnyFailure) {
    const fs::path source = sine("source.wav", 2000);
    const fs::path folder = root_ / "out";
    fs::create_directories(folder);

    // The renderer fails after writing part of its file.
    const EditorWAVRenderer failing = [](const fs::path&, const fs::path& to, std::stop_token) {
        // Writing before throwing matters: a renderer that failed without a file would leave
        // nothing to clean up.
        testing::writeText(to, "partial");
        throw Failure("This selection is too short for these effects.");
    };
    EXPECT_THROW(prepareEditorWAV(source, std::nullopt, "Fail", folder, 0, {}, failing), Failure);

    // Cancelled during the render, and before hashing the source for the cache.
    std::stop_source stop;
    const EditorWAVRenderer cancelling = [&](const fs::path& from, const fs::path& to,
                                             std::stop_token token) {
        // The render finishes normally and the stop is requested only afterwards, so the
        // cancellation has to be noticed between the render and the final move.
        neutralWAVRenderer()(from, to, token);
        stop.request_stop();
    };
    EXPECT_THROW(prepareEditorWAV(source, std::nullopt, "Stop", folder, 1, stop.get_token(), cancelling),
                 CancellationError);
    // The same stop source is already stopped, so this call meets a cancelled token from its
    // start, this time on the way through the cache.
    EXPECT_THROW(prepareEditorWAV(source, root_ / "cache", "Stop", folder, 1, stop.get_token()),
                 CancellationError);

    // The copy's place holds a folder that cannot be replaced by a file.
    fs::create_directories(folder / "03-Blocked.wav" / "inside");
    EXPECT_THROW(prepareEditorWAV(source, std::nullopt, "Blocked", folder, 2), fs::filesystem_error);
    EXPECT_TRUE(fs::is_directory(folder / "03-Blocked.wav" / "inside"));

    EXPECT_FALSE(hasPreparingFile(root_.path()));
    // Neither "01-Fail.wav" nor "02-Stop.wav" exists, so failed and cancelled preparations leave
    // no finished copy either.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"03-Blocked.wav"});
}

TEST(EditorCopyNames, NumbersAreAtLeastTwoDigits) {
    // The index counts from 0 and the number from 1. Padding to two digits makes names sort in
    // drop order up to 99; "100-Hit.wav" already sorts before "99-Hit.wav".
    EXPECT_EQ(numberedCopyName(0, "Hit"), "01-Hit.wav");
    EXPECT_EQ(numberedCopyName(8, "Hit"), "09-Hit.wav");
    EXPECT_EQ(numberedCopyName(9, "Hit"), "10-Hit.wav");
    EXPECT_EQ(numberedCopyName(99, "Hit"), "100-Hit.wav");
}

TEST(EditorCopyNames, StemsAreSafeShortAndNeverEmpty) {
    // The limit is 80 characters, not bytes: the check with 79 letters, an "e" and its combining
    // accent keeps all 82 bytes and drops only "xyz".
    const std::string longTitle(300, 'a');
    const std::string accented = "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 vu"; // Café déjà vu
    struct Case {
        std::string title;
        std::string stem;
    };
    // A run of spaces, punctuation or line breaks becomes one dash, and dashes at the ends go.
    // Underscores inside a name stay. Only the last extension is removed: "Take 2.final.aiff"
    // loses ".aiff", and its inner dot turns into a dash. A title with nothing left becomes
    // "Project".
    const std::vector<Case> cases = {
        {"Door slam.wav", "Door-slam"},
        {"  Door   slam  ", "Door-slam"},
        {"", "Project"},
        {"   \n\t", "Project"},
        {"!!! ??? ***", "Project"},
        {"---___", "Project"},
        {"a/b\\c:d", "a-b-c-d"},
        {"Line one\nLine two", "Line-one-Line-two"},
        {"snake_case-name", "snake_case-name"},
        {"--Hit--", "Hit"},
        {accented, "Caf\xC3\xA9-d\xC3\xA9j\xC3\xA0-vu"},
        {longTitle, std::string(80, 'a')},
        {"Take 2.final.aiff", "Take-2-final"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.title);
        EXPECT_EQ(editorCopyStem(item.title), item.stem);
    }
    // A letter with a combining mark (U+0301) is one character and stays whole at the cut.
    EXPECT_EQ(editorCopyStem(std::string(79, 'e') + "e\xCC\x81" + "xyz"), std::string(79, 'e') + "e\xCC\x81");
    // These two bytes are not valid UTF-8 and contribute nothing to the stem, so the fallback is
    // used.
    EXPECT_EQ(safeFileStem("\xFF\xFE", "Fallback"), "Fallback");
    // The fallback goes through the same cleaning as a title, so its space becomes a dash too.
    EXPECT_EQ(safeFileStem("", "My fallback"), "My-fallback");
}

} // namespace
} // namespace zav
