/*
 * Exercises the program's folder locations, the names derived from bundle information, the reading
 * of overrides, the cleaning of titles into file names, and the clean-up at start-up. Pure
 * functions are checked against tables of cases, with the case name attached to failures. The
 * other tests work on real files in the folders of the test run, which they share, so they set up
 * or record the state they depend on. The start-up tests plant leftovers next to files that must
 * survive, age them, call prepareApplicationFolders() and then look at what remains.
 */
#include "storage/app/ApplicationFolders.h"

#include "KilledCopy.h"

#include "platform/AtomicFile.h"
#include "platform/BundleInfo.h"
#include "platform/StateFiles.h"
#include "platform/TestRun.h"
#include "platform/Uuid.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

TEST(ApplicationFolders, aTestRunKeepsEveryFolderInItsPrivateFolderAndCreatesOnlyDownloads) {
    const fs::path run = testRunFolder();
    // Other tests may already have created these folders, so the state is recorded first and
    // compared afterwards. Expecting them to be absent would make the result depend on test order.
    const bool supportExisted = fs::exists(run / "Application Support");
    const bool logsExisted = fs::exists(run / "Logs");
    const bool cachesExisted = fs::exists(run / "Caches");

    EXPECT_EQ(applicationSupportFolder(), run / "Application Support");
    EXPECT_EQ(cachesFolder(), run / "Caches");
    EXPECT_EQ(fs::exists(run / "Caches"), cachesExisted) << "asking creates nothing";
    EXPECT_EQ(logsFolder(), run / "Logs");
    EXPECT_EQ(applicationFolder(), run / "Application Support" / appFolderName());
    EXPECT_EQ(fs::exists(run / "Application Support"), supportExisted) << "asking creates nothing";
    EXPECT_EQ(fs::exists(run / "Logs"), logsExisted) << "asking creates nothing";

    EXPECT_EQ(userDownloadsFolder(), run / "Downloads");
    // Downloads is the one folder that asking for does create, so the second request below meets
    // an existing directory.
    EXPECT_TRUE(fs::is_directory(run / "Downloads"));
    EXPECT_EQ(userDownloadsFolder(), run / "Downloads") << "an existing folder is fine";
}

TEST(ApplicationFolders, theMainBundleNamesTheOrdinaryOrComparisonFolder) {
    EXPECT_EQ(appFolderName(), appFolderName(mainBundleInfo()));
    // Checks that the two functions agree on whatever bundle the tests run from, without assuming
    // which kind it is.
    EXPECT_EQ(appFolderName() == "ZAV Library A-251", comparisonBuildTag(mainBundleInfo()).has_value());
}

TEST(ApplicationFolders, comparisonBuildTagAcceptsOnlyThePlainSpellingAbove250) {
    struct Case {
        const char* name;
        json value; // discarded: the key is absent
        std::optional<std::string> tag;
    };
    // The accepted values mark both ends of the range, 251 and the largest signed 64-bit number,
    // and the refused ones include the neighbour just outside each end. Several refused spellings,
    // such as the leading zero and the plus sign, are ones a lenient number parser would take for
    // 251.
    const Case cases[] = {
        {"lowest accepted", "A-251", "A-251"},
        {"any higher number", "A-300", "A-300"},
        {"largest 64-bit number", "A-9223372036854775807", "A-9223372036854775807"},
        {"250 itself", "A-250", std::nullopt},
        {"nothing after the prefix", "A-", std::nullopt},
        {"not a number", "A-abc", std::nullopt},
        {"other prefix", "B-300", std::nullopt},
        {"lower-case prefix", "a-251", std::nullopt},
        {"leading zero", "A-0251", std::nullopt},
        {"plus sign", "A-+251", std::nullopt},
        {"minus sign", "A--300", std::nullopt},
        {"trailing blank", "A-251 ", std::nullopt},
        {"leading blank", " A-251", std::nullopt},
        {"beyond 64 bits", "A-9223372036854775808", std::nullopt},
        {"exponent", "A-3e3", std::nullopt},
        {"non-ASCII digit", "A-25\xef\xbc\x91", std::nullopt},
        {"a number, not text", 251, std::nullopt},
        {"null", nullptr, std::nullopt},
        {"missing key", json::value_t::discarded, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An ordinary version is present in every case, so a refused tag has a known fallback to
        // show: "7".
        json info = {{"CFBundleVersion", "7"}};
        // A discarded value only marks the case; the key must really be left out for it to test
        // absence.
        if (!c.value.is_discarded()) {
            info["ZAVComparisonBuild"] = c.value;
        }
        EXPECT_EQ(comparisonBuildTag(info), c.tag);
        // All accepted tags share one folder name, so "A-300" also leads to the folder ending in
        // A-251, while the build identifier keeps the tag as written.
        EXPECT_EQ(appFolderName(info), c.tag ? "ZAV Library A-251" : "ZAV Library");
        EXPECT_EQ(buildIdentifier(info), c.tag ? *c.tag : "7");
    }
}

TEST(ApplicationFolders, buildIdentifierFallsBackToTheVersionThenADash) {
    EXPECT_EQ(buildIdentifier(json::object()), "\u2014");
    EXPECT_EQ(buildIdentifier(json{{"CFBundleVersion", 12}}), "\u2014") << "a version that is not text";
    EXPECT_EQ(buildIdentifier(json{{"CFBundleVersion", "1.4.2"}}), "1.4.2");
    // When both are present the comparison tag wins over the version.
    EXPECT_EQ(buildIdentifier(json{{"CFBundleVersion", "1.4.2"}, {"ZAVComparisonBuild", "A-300"}}), "A-300");
    // A dictionary that is not one at all behaves like an empty one.
    EXPECT_EQ(buildIdentifier(json::array()), "\u2014");
    EXPECT_EQ(appFolderName(json()), "ZAV Library");
    // The text of a valid tag counts only as the value of its key, not as the whole document.
    EXPECT_EQ(comparisonBuildTag(json("A-251")), std::nullopt);
}

TEST(ApplicationFolders, overridesAreTheObjectInOverridesJsonOrNothing) {
    const fs::path file = applicationFolder() / "overrides.json";
    std::error_code ignored;
    // Clears a file or a folder left at this path; the error is ignored because nothing being
    // there is the usual case.
    fs::remove_all(file, ignored);
    EXPECT_EQ(loadOverrides(), json::object()) << "no file";

    // The values cover text, fractions, lists, nested objects and null. The count is 2^53 + 1, an
    // integer that a double cannot hold exactly. The JSON library reads a braced list as an object
    // only if every element is a pair starting with text, so the flags become an array and the
    // nested value an object.
    const json stored = {{"native:search-mode", "keyword"},
                         {"native:volume", 0.5},
                         {"native:count", 9007199254740993},
                         {"native:flags", {true, false}},
                         {"native:nested", {{"a", nullptr}}}};
    writeFileAtomically(file, stored.dump());
    EXPECT_EQ(loadOverrides(), stored);

    struct Case {
        const char* name;
        const char* content;
    };
    // The array and the bare string are valid JSON of the wrong kind; the rest do not parse. The
    // object with trailing text must be refused as a whole, not read up to its closing brace.
    const Case unusable[] = {
        {"an array", "[1, 2]"},           {"text that is not JSON", "native:search-mode = keyword"},
        {"a bare string", "\"keyword\""}, {"an object with trailing text", "{\"a\": 1} extra"},
        {"a cut-off object", "{\"a\": "}, {"an empty file", ""},
    };
    for (const auto& c : unusable) {
        SCOPED_TRACE(c.name);
        writeFileAtomically(file, c.content);
        EXPECT_EQ(loadOverrides(), json::object());
    }

    fs::remove(file);
    fs::create_directories(file);
    EXPECT_EQ(loadOverrides(), json::object()) << "unreadable (a folder in its place)";
    // Frees the path again, since a folder here would block any later write of the file.
    fs::remove_all(file);
}

// Counts copies of the piece, not bytes: 80 copies of an e with a two-byte combining accent make
// 240 bytes. Zero or fewer copies give an empty text.
std::string repeat(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(ApplicationFolders, variationFileNameCleansTheTitle) {
    struct Case {
        const char* name;
        std::string title;
        std::string expected;
    };
    // Expected results show the rules together: a run of separators becomes one hyphen, separators
    // and blanks at the ends go, and a title with nothing left becomes "variation". The limit of
    // 80 characters does not count the extension. Some literals are split after a hex escape
    // because the escape takes in every hex digit that follows: written in one piece, the letter c
    // after \x01 would become part of the number.
    const Case cases[] = {
        {"plain", "Door slam", "Door slam.wav"},
        {"blanks around", "  Door slam \n\t", "Door slam.wav"},
        {"slashes and colons", "Whoosh/Fast:Short", "Whoosh-Fast-Short.wav"},
        {"two slashes give one hyphen", "a//b", "a-b.wav"},
        {"every forbidden character", "a/b:c\\d?e%f*g|h\"i<j>k", "a-b-c-d-e-f-g-h-i-j-k.wav"},
        {"blanks beside a separator stay", "a / b", "a - b.wav"},
        {"separators at the ends vanish", "/:hit:/", "hit.wav"},
        {"only forbidden characters", "/:\\?%*|\"<>", "variation.wav"},
        {"empty", "", "variation.wav"},
        {"only white space", " \n\r\t ", "variation.wav"},
        {"control characters split",
         "a\tb\x01"
         "c\x7f"
         "d",
         "a-b-c-d.wav"},
        {"C1 control character splits",
         "a\xc2\x85"
         "b",
         "a-b.wav"},
        {"Unicode spaces are trimmed", "\xc2\xa0rain\xe3\x80\x80", "rain.wav"},
        {"Unicode spaces inside stay", "soft\xc2\xa0rain", "soft\xc2\xa0rain.wav"},
        {"format characters are not control characters", "\xe2\x80\x8bzw", "\xe2\x80\x8bzw.wav"},
        {"invalid UTF-8 is replaced", "bad\xff", "bad\xef\xbf\xbd.wav"},
        {"80 characters stay", std::string(80, 'x'), std::string(80, 'x') + ".wav"},
        {"100 characters keep their first 80", std::string(100, 'y'), std::string(80, 'y') + ".wav"},
        {"characters are clusters, not code points", repeat("e\xcc\x81", 100),
         repeat("e\xcc\x81", 80) + ".wav"},
        {"80 three-byte characters fit", repeat("\xe9\x9f\xb3", 90), repeat("\xe9\x9f\xb3", 80) + ".wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(variationFileName(c.title), c.expected);
    }
}

TEST(ApplicationFolders, variationFileNameStaysWithinTheFileNameLimit) {
    // A family emoji is one character of 18 bytes: 80 of them would not fit in a file name.
    const std::string family = "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7";
    // Three emoji of four bytes and two joiners of three bytes. The count expected below rests on
    // this size, so a changed literal stops the test here.
    ASSERT_EQ(family.size(), 18u);
    const std::string name = variationFileName(repeat(family, 90));
    // Here the byte limit applies long before the 80 characters: 13 families take 234 bytes, and a
    // fourteenth would make 252, above 240.
    EXPECT_EQ(name, repeat(family, 13) + ".wav") << "cut at a whole character, at most 240 bytes before .wav";
    EXPECT_LE(name.size(), 255u);
}

TEST(ApplicationFolders, startUpMakesTheProgramsFoldersPrivateAndClearsWhatAKilledWriteLeft) {
    const std::vector<fs::path> folders = applicationPrivateFolders();
    // Stops the test on a different count, so the indexed reads that follow stay in range.
    ASSERT_EQ(folders.size(), 5u);
    EXPECT_EQ(folders[0], applicationFolder());
    EXPECT_EQ(folders[1], cachesFolder() / "com.zavlib.mac");
    // An earlier version left the application folder readable by others, with a killed index save in it.
    fs::create_directories(applicationFolder() / "Studio");
    // Opens the folder to everyone for reading and entering, so the later check fails if start-up
    // sets permissions only on folders it creates itself.
    fs::permissions(applicationFolder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
    // The leftovers sit at the top of the application folder and one level below it, so the
    // clean-up has to descend into subfolders.
    const fs::path stale = applicationFolder() / ".library-index.json.tmp-Ab12Cd";
    const fs::path staleBelow = applicationFolder() / "Studio" / ".mix.json.tmp-Ab12Cd";
    const fs::path fresh = cachesFolder() / "com.zavlib.mac" / ".semantic-search-v2.bin.tmp-Zz99zz";
    writeFileAtomically(stale, std::string(1000, 'x'));
    writeFileAtomically(staleBelow, "x");
    writeFileAtomically(fresh, "x");
    writeFileAtomically(applicationFolder() / "library-index.json", "{}");
    // The finished index is aged together with the leftovers, so it must survive because of its
    // name and not because it is recent. The file in the caches folder is left out and keeps its
    // current time.
    for (const fs::path& old : {stale, staleBelow, applicationFolder() / "library-index.json"}) {
        fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::minutes(2));
    }

    EXPECT_TRUE(prepareApplicationFolders());
    for (const fs::path& folder : folders) {
        // The mask drops everything but the permission bits, and the comparison is exact: any
        // access left for group or others fails. All five folders are checked, including those
        // this test did not touch.
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::mask, fs::perms::owner_all) << folder;
    }
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleBelow));
    EXPECT_TRUE(fs::exists(fresh)) << "a minute old at least: another process may be writing it";
    EXPECT_TRUE(fs::exists(applicationFolder() / "library-index.json"));
}

// Sent copies are written under locked partial-copy names inside these folders, and copies saved to
// Downloads beside it; prepared copies, Sound FX renders and channel copies under their own names around a
// UUID, which the journal of partial files names: the start removes what a killed run left, and nothing
// finished or still being written, nor a file of the person's named by a UUID.
TEST(ApplicationFolders, startUpRemovesCopiesAKilledRunCutShortInThePrivateFolders) {
    ASSERT_TRUE(prepareApplicationFolders()); // the journal in place, as in every running program
    const fs::path sent = applicationFolder() / "Sent Audio";
    const fs::path prepared = cachesFolder() / "com.zavlib.mac" / "prepared" / "Job";
    const fs::path renders = cachesFolder() / "com.zavlib.mac" / "NativeFX";
    const fs::path channels = cachesFolder() / "com.zavlib.mac" / "channels";
    for (const fs::path& folder : {sent, prepared, renders, channels}) {
        fs::create_directories(folder);
    }
    const std::string half(4096, 'x');
    // Six cut-short copies cover the different name forms: the default one, one with a prefix, and
    // ones with only an extension around the generated part.
    const fs::path killedSend = test::killedPartialCopy(sent, half);
    const fs::path killedPreparing = test::killedPartialCopy(prepared, half, test::PartialName{".preparing-", ".wav"});
    const fs::path killedRender = test::killedPartialCopy(renders, half, test::PartialName{"", ".wav"});
    const fs::path killedChannel = test::killedPartialCopy(channels, half, test::PartialName{"", ".wav"});
    const fs::path killedSave = test::killedPartialCopy(userDownloadsFolder(), half);
    const fs::path killedSentRender = test::killedPartialCopy(userDownloadsFolder(), half, test::PartialName{"", ".wav"});
    for (const fs::path& killed : {killedSend, killedPreparing, killedRender, killedChannel, killedSave, killedSentRender}) {
        // An empty path would mean that no copy was planted, and the later check that it is gone
        // would then pass without testing anything.
        ASSERT_FALSE(killed.empty());
    }
    // Both objects stay in scope until the end of the test, so their files are still being written
    // while start-up runs.
    const LockedPartialFile writing(sent);
    const LockedPartialFile rendering(renders, "", ".wav");
    writeFileAtomically(sent / "Door 3fa9c2.wav", "RIFF");
    // Has the same form of name and the same folder as the killed render saved to Downloads, so
    // neither can tell the two apart.
    const fs::path downloaded = userDownloadsFolder() / (newUuidText() + ".wav");
    writeFileAtomically(downloaded, "RIFF");
    // The files that must survive are aged as well. Otherwise they could be spared merely for
    // being new, and the lock, the name and the journal would go untested.
    for (const fs::path& file : {killedSend, killedPreparing, killedRender, killedChannel, killedSave, killedSentRender,
                                 writing.path(), rendering.path(), sent / "Door 3fa9c2.wav", downloaded}) {
        test::ageLeftover(file);
    }

    // The second call in this test: start-up work must be repeatable within one process and pick
    // up leftovers that appeared since the first.
    EXPECT_TRUE(prepareApplicationFolders());
    for (const fs::path& killed : {killedSend, killedPreparing, killedRender, killedChannel, killedSave, killedSentRender}) {
        EXPECT_FALSE(fs::exists(killed)) << killed;
    }
    EXPECT_TRUE(fs::exists(writing.path()));
    EXPECT_TRUE(fs::exists(rendering.path()));
    EXPECT_TRUE(fs::exists(sent / "Door 3fa9c2.wav"));
    EXPECT_TRUE(fs::exists(downloaded)) << "a file of the person's named by a UUID is no leftover of ours";
    // The name is new on every run, so the file would otherwise stay behind in the shared
    // Downloads folder.
    fs::remove(downloaded);
}

} // namespace
} // namespace zav
