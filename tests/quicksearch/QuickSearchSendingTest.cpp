// The rules of sounds leaving the panel, without widgets: which editor Direct Drop reaches and when it
// refuses, the check carried into the send, the rows a drag or the menu acts on, the menu's titles, and
// Save to Downloads' names, copies and messages.
#include "quicksearch/QuickSearchSending.h"

#include "platform/ManualMainQueue.h"
#include "platform/NumberFormat.h"
#include "platform/ThreadPool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav {
namespace {

using namespace QuickSearchSending;
using D = NativeEditorDestination;

// A private folder of the test's own, removed at the end.
class TempFolder {
public:
    // mkdtemp writes the unique name over the six X characters inside the string's own buffer, so
    // the pattern has to be a mutable string and path_ is taken from it only after the call. Since
    // the name differs each time, one test can hold several of these folders at once.
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zav-send-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // A test may have taken the write permission away, and entries cannot be removed from a
        // folder without it, so the owner's rights come back before the removal. Both calls report
        // into an error_code because an exception leaving a destructor would end the program.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Binary mode keeps the bytes as given. The stream closes when the function returns, so the file
// is complete before the caller's next line reads or copies it.
void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// The bytes of the file; empty when it cannot be read.
std::string readFileOrEmpty(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    // Inserting a buffer that yields no characters only sets the fail state of the string stream,
    // and str() still returns an empty string. A missing file and an empty one therefore look the
    // same to the caller.
    bytes << in.rdbuf();
    return bytes.str();
}

// Everything is derived from the id: "a" gives the name "Sound a", the file "Sound a.wav" and the
// relative path "Pack/Sound a.wav". Fields not set here keep their defaults.
LibrarySnapshot::Item item(const std::string& id) {
    LibrarySnapshot::Item sound;
    sound.id = id;
    sound.name = "Sound " + id;
    sound.file = sound.name + ".wav";
    sound.rel = "Pack/" + sound.file;
    return sound;
}

TEST(QuickSearchSendingTest, bundleIdentifiersNameDestinationsWhateverTheirCase) {
    struct Case {
        std::vector<RunningEditor> processes;
        // No value and an empty string are separate inputs, and the table has both.
        std::optional<std::string> frontmost;
        std::vector<D> expected;
    };
    // An identifier matches when it equals a known one or goes on with a dot, so
    // "….AfterEffects.Beta-2026" counts and "….aftereffectsx" does not. The frontmost editor moves
    // to the head of the list, as Resolve does in the fourth case. With an unrelated frontmost
    // program the order is fixed: Premiere comes before Final Cut although Final Cut is listed
    // first, and two Premiere processes give one destination.
    const std::vector<Case> cases = {
        {{{"COM.Adobe.AfterEffects.Beta-2026", 10}}, std::nullopt, {D::afterEffects}},
        {{{"com.adobe.aftereffectsx", 10}}, std::nullopt, {}},
        {{{"", 1}, {"com.lemon.lvpro", 2}, {"com.capcut.CapCut", 3}}, std::nullopt, {}},
        {{{"com.adobe.AfterEffects", 1}, {"com.blackmagic-design.DaVinciResolveStudio", 2}},
         "com.blackmagic-design.davinciresolvestudio",
         {D::resolve, D::afterEffects}},
        {{{"com.apple.FinalCut", 1}, {"com.adobe.PremierePro.25", 2}, {"com.adobe.premierepro", 3}},
         "org.kde.kdenlive",
         {D::premiere, D::finalCut}},
        {{{"com.adobe.premierepro", 3}}, "", {D::premiere}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(dropDestinations(cases[i].processes, cases[i].frontmost), cases[i].expected) << i;
    }
}

TEST(QuickSearchSendingTest, planningASendFollowsTheLimitsOfEachEditor) {
    const std::vector<RunningEditor> onePremiere = {{"com.adobe.premierepro", 41}};
    // The second identifier carries a version suffix and still counts as Premiere Pro, which makes
    // the target ambiguous.
    const std::vector<RunningEditor> twoPremieres = {{"com.adobe.premierepro", 41},
                                                     {"com.adobe.PremierePro.24", 52}};
    const std::vector<RunningEditor> finalCut = {{"com.apple.FinalCut", 7}, {"com.apple.FinalCutTrial", 8}};
    const std::vector<RunningEditor> effects = {{"com.adobe.AfterEffects", 9}};

    // Exactly one matching process is what lets the plan name a pid. The matching list is kept in
    // the plan so that dropTargetUnchanged can compare it with the processes running later.
    DropPlan plan = planDirectDrop(D::premiere, onePremiere, 3);
    EXPECT_EQ(plan.kind, DropPlan::Kind::send);
    EXPECT_EQ(plan.pid, 41);
    EXPECT_EQ(plan.matching, onePremiere);

    plan = planDirectDrop(D::premiere, twoPremieres, 3);
    EXPECT_EQ(plan.kind, DropPlan::Kind::problem);
    EXPECT_EQ(plan.problem, "Keep one Premiere Pro open to use Direct Drop, or drag the sounds.");
    // Only Premiere runs here, so After Effects has no match at all. None and more than one lead
    // to the same sentence.
    EXPECT_EQ(planDirectDrop(D::afterEffects, onePremiere, 1).problem,
              "Keep one After Effects open to use Direct Drop, or drag the sounds.");

    // The limit includes its end: 50 sounds are sent and 51 are refused.
    EXPECT_EQ(planDirectDrop(D::afterEffects, effects, 50).kind, DropPlan::Kind::send);
    plan = planDirectDrop(D::afterEffects, effects, 51);
    EXPECT_EQ(plan.problem, "Choose 50 sounds or fewer, or drag the full selection.");

    // The drag editors take any number and get no process, even with two of them running.
    plan = planDirectDrop(D::finalCut, finalCut, 80);
    EXPECT_EQ(plan.kind, DropPlan::Kind::send);
    // Two Final Cut processes would be a problem for a drop editor. Here there is no pid to
    // choose, so both stay in matching and the plan is still a send, even with 80 sounds.
    EXPECT_EQ(plan.pid, std::nullopt);
    EXPECT_EQ(plan.matching, finalCut);

    EXPECT_EQ(requestedLine(D::premiere, 3), "Direct Drop requested (Premiere Pro, 3)");
    // The tooltip follows the way an editor takes sounds: drag editors are named in it, while a
    // Direct Drop editor gets the text about the timeline.
    EXPECT_EQ(choiceToolTip(D::resolve), "Drag sounds into DaVinci Resolve");
    EXPECT_EQ(choiceToolTip(D::finalCut), "Drag sounds into Final Cut Pro");
    EXPECT_EQ(choiceToolTip(D::afterEffects), "Drop selected sounds onto the timeline");
}

TEST(QuickSearchSendingTest, theTargetCheckComparesProcessesInOrder) {
    const std::vector<RunningEditor> bound = {{"com.adobe.premierepro", 41}};
    std::vector<RunningEditor> now = {{"com.apple.FinalCut", 3}, {"com.adobe.premierepro", 41}};
    // The lambda captures now by reference, so each assignment below changes what the next check
    // sees running.
    const auto running = [&now] { return now; };
    EXPECT_TRUE(dropTargetUnchanged(running, D::premiere, bound)) << "other editors do not matter";
    // The identifier is the same and only the pid went from 41 to 77, so the comparison has to
    // cover both fields.
    now = {{"com.adobe.premierepro", 77}};
    EXPECT_FALSE(dropTargetUnchanged(running, D::premiere, bound)) << "restarted";
    // The bound process 41 is still there. The check fails all the same, because a send to one of
    // two Premieres is what planning refuses.
    now = {{"com.adobe.premierepro", 41}, {"com.adobe.premierepro.beta", 44}};
    EXPECT_FALSE(dropTargetUnchanged(running, D::premiere, bound)) << "a second one opened";
    now = {};
    EXPECT_FALSE(dropTargetUnchanged(running, D::premiere, bound)) << "quit";
    // With no function to ask for the running editors, the target cannot be confirmed, and that
    // counts as changed.
    EXPECT_FALSE(dropTargetUnchanged({}, D::premiere, bound));
}

TEST(QuickSearchSendingTest, aRowActsOnTheSelectionOnlyWhenItIsPartOfIt) {
    // Row 0 is a divider; rows 1–4 show sounds a–d.
    const SoundAtRow soundAt = [](int row) -> std::optional<LibrarySnapshot::Item> {
        if (row < 1 || row > 4) {
            return std::nullopt;
        }
        // Row 1 gives "a" and row 4 gives "d": row 2, for instance, is 'a' + 2 - 1, which is "b".
        return item(std::string(1, static_cast<char>('a' + row - 1)));
    };
    // Joining the ids into one string lets a single comparison check the number of sounds, their
    // identity and their order.
    const auto ids = [](const std::vector<LibrarySnapshot::Item>& sounds) {
        std::string joined;
        for (const auto& sound : sounds) {
            joined += sound.id;
        }
        return joined;
    };
    EXPECT_EQ(ids(soundsForRow(2, {4, 1, 3}, soundAt)), "b") << "unselected row: alone";
    // The selection arrives unsorted and with row 3 twice. Sorted and without the repeat it is 1,
    // 3, 4, hence "acd".
    EXPECT_EQ(ids(soundsForRow(3, {4, 1, 3, 3}, soundAt)), "acd")
        << "selected row: the selection in row order";
    // Row 0 belongs to the selection and row 1 has a sound, yet nothing is dragged, because the
    // row under the pointer must itself show a sound.
    EXPECT_EQ(ids(soundsForRow(0, {0, 1}, soundAt)), "") << "a divider drags nothing";
    EXPECT_EQ(ids(soundsForRow(9, {}, soundAt)), "");
    EXPECT_EQ(ids(soundsForRow(1, {1, 0}, soundAt)), "a") << "a selected divider adds no sound";
}

TEST(QuickSearchSendingTest, dragLinesAndWhereADropClosesThePanel) {
    EXPECT_EQ(dragBeganLine(1), "Drag began with 1 sound");
    // Only a count of exactly 1 takes the singular, so zero reads "0 sounds".
    EXPECT_EQ(dragBeganLine(0), "Drag began with 0 sounds");
    EXPECT_EQ(dragBeganLine(12), "Drag began with 12 sounds");
    EXPECT_EQ(dragEndedLine(true), "Drag ended (dropped)");
    EXPECT_EQ(dragEndedLine(false), "Drag ended (not dropped)");

    // Panel at (100, 50), 848 × 348: the card spans x 184…864, y 134…314.
    struct Case {
        double x, y;
        bool closes;
    };
    // Every ordered comparison with NaN is false, so a NaN position can never pass as inside the
    // card. The table expects such a drop to close the panel.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The card is the panel less 84 on each side: 100 + 84 = 184 and 100 + 848 - 84 = 864, then 50
    // + 84 = 134 and 50 + 348 - 84 = 314. Its edges count as inside, so 184 keeps the panel open
    // and 183 closes it. The point (150, 100) lies within the panel but in its margin, which
    // closes it too.
    const std::vector<Case> cases = {
        {500, 200, false}, {184, 134, false},      {864, 314, false}, {183, 200, true}, {500, 315, true},
        {150, 100, true},  {-30000, -30000, true}, {1e9, 1e9, true},  {nan, 200, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dropClosesPanel(c.x, c.y, 100, 50, 848, 348), c.closes) << c.x << ", " << c.y;
    }
}

TEST(QuickSearchSendingTest, menuTitlesFollowTheCountAndTheDefaultEditor) {
    // An entry without an action is a divider. It is written as a dash so that its place in the
    // menu is checked along with the titles.
    const auto titles = [](const std::vector<MenuEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& entry : entries) {
            out.push_back(entry.action ? entry.title : "—");
        }
        return out;
    };
    EXPECT_EQ(titles(menuEntries(1, D::premiere, true)),
              (std::vector<std::string>{"Play", "Drop to Premiere Pro", "—", "Similar sounds",
                                        "Save to Downloads", "Copy", "Show in Files"}));
    // The last argument decides whether "Similar sounds" is offered for a single sound, and a drag
    // editor changes the verb from "Drop to" to "Drag into".
    EXPECT_EQ(titles(menuEntries(1, D::finalCut, false)),
              (std::vector<std::string>{"Play", "Drag into Final Cut Pro", "—", "Save to Downloads", "Copy",
                                        "Show in Files"}));
    // With four sounds "Similar sounds" is gone although the last argument is true, since it
    // applies to one sound only. Play acts on the first, and the save and copy titles carry the
    // count.
    EXPECT_EQ(titles(menuEntries(4, D::afterEffects, true)),
              (std::vector<std::string>{"Play first", "Drop to After Effects", "—", "Save 4 to Downloads",
                                        "Copy 4 sounds", "Show in Files"}));
}

TEST(QuickSearchSendingTest, savedMessagesUseTheLocaleOnlyForTheWholeCount) {
    // The grouping comma in "1,500" depends on the formatting locale, so the test fixes one before
    // comparing texts.
    setFormattingLocale("en_US");
    EXPECT_EQ(savedMessage(1, 1), "Saved 1 sound to Downloads");
    EXPECT_EQ(savedMessage(1500, 1500), "Saved 1,500 sounds to Downloads");
    EXPECT_EQ(savedMessage(0, 0), "Saved 0 sounds to Downloads");
    EXPECT_EQ(savedMessage(2, 3), "Saved 2 of 3 to Downloads");
    // As soon as one sound is left out, both numbers are written plainly: 1499 and 1500 have no
    // comma, unlike the 1,500 of a complete save. The log line has none either.
    EXPECT_EQ(savedMessage(1499, 1500), "Saved 1499 of 1500 to Downloads");
    EXPECT_EQ(savedLogLine(1500), "Saved 1500 to Downloads");
    // No object undoes the earlier call when the test ends, so the locale is set again here for
    // tests that run later in the same process.
    setFormattingLocale("");
}

TEST(QuickSearchSendingTest, copiesTakeTheFirstFreeNameAndNeverReplaceAFile) {
    TempFolder sources;
    TempFolder downloads;
    writeFile(sources.path() / "Door Slam.wav", "new slam");
    writeFile(sources.path() / "Rain", "rain");
    writeFile(sources.path() / "Line\nBreak.wav", "odd");
    // These three files occupy the names the copies would take first: "Door Slam" is taken up to
    // number 2, and "Rain" only without a number.
    writeFile(downloads.path() / "Door Slam.wav", "old 1");
    writeFile(downloads.path() / "Door Slam 2.wav", "old 2");
    writeFile(downloads.path() / "Rain", "old rain");

    const auto written =
        copyIntoFolder({sources.path() / "Door Slam.wav", sources.path() / "Missing.wav",
                        sources.path() / "Rain", sources.path() / "Line\nBreak.wav",
                        sources.path() / "Door Slam.wav", sources.path(), sources.path() / ".."},
                       downloads.path());
    // Seven sources give four copies, in source order. The missing file, the folder itself and the
    // path ending in ".." are skipped without stopping the rest. "Door Slam.wav" is given twice:
    // the first copy becomes number 3, and the second finds that name taken and becomes number 4.
    EXPECT_EQ(written, (std::vector<std::filesystem::path>{
                           downloads.path() / "Door Slam 3.wav", downloads.path() / "Rain 2",
                           downloads.path() / "Line\nBreak.wav", downloads.path() / "Door Slam 4.wav"}));
    EXPECT_EQ(readFileOrEmpty(downloads.path() / "Door Slam 3.wav"), "new slam");
    EXPECT_EQ(readFileOrEmpty(downloads.path() / "Door Slam.wav"), "old 1");
    EXPECT_EQ(readFileOrEmpty(downloads.path() / "Door Slam 2.wav"), "old 2");
    EXPECT_EQ(readFileOrEmpty(downloads.path() / "Rain"), "old rain");
    EXPECT_EQ(readFileOrEmpty(downloads.path() / "Rain 2"), "rain");
    // A leading dot does not begin an extension, so the number goes at the very end of ".hidden".
    EXPECT_EQ(numberedName("/d", ".hidden", 2), std::filesystem::path("/d/.hidden 2"));
    // Only the last extension is split off, which puts the number between ".tar" and ".gz".
    EXPECT_EQ(numberedName("/d", "a.tar.gz", 3), std::filesystem::path("/d/a.tar 3.gz"));
}

TEST(QuickSearchSendingTest, aLinkAtTheFreeNameIsNotFollowed) {
    TempFolder sources;
    TempFolder downloads;
    TempFolder elsewhere;
    writeFile(sources.path() / "Hit.wav", "hit");
    writeFile(elsewhere.path() / "target", "keep");
    std::filesystem::create_symlink(elsewhere.path() / "target", downloads.path() / "Hit.wav");
    // This link points at nothing. A check that follows links would report the name as free, and
    // writing to it would then create "nowhere" outside the downloads folder. The link itself has
    // to count as taken, so the copy lands on number 3.
    std::filesystem::create_symlink(elsewhere.path() / "nowhere", downloads.path() / "Hit 2.wav");
    const auto written = copyIntoFolder({sources.path() / "Hit.wav"}, downloads.path());
    EXPECT_EQ(written, std::vector<std::filesystem::path>{downloads.path() / "Hit 3.wav"});
    // Unchanged contents show that nothing was written through the first link.
    EXPECT_EQ(readFileOrEmpty(elsewhere.path() / "target"), "keep");
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "nowhere"));
}

TEST(QuickSearchSendingTest, savingInTheBackgroundReportsOnTheMainQueue) {
    TempFolder sources;
    TempFolder downloads;
    TempFolder fallback;
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        writeFile(sources.path() / name, name);
    }
    // Sounds a–c have files; a fourth sound, when asked for, has none.
    LibrarySending::Paths paths = {
        {"a", sources.path() / "a.wav"}, {"b", sources.path() / "b.wav"}, {"c", sources.path() / "c.wav"}};
    // Gives the first count sounds of the list, so 3 asks for those with files and 4 adds "none",
    // which has no entry in paths.
    const auto soundsOf = [](std::size_t count) {
        std::vector<LibrarySnapshot::Item> sounds;
        for (const char* id : {"a", "b", "c", "none"}) {
            if (sounds.size() < count) {
                sounds.push_back(item(id));
            }
        }
        return sounds;
    };
    ThreadPool pool(1);
    // The test drives this queue itself through runUntil, which is how it waits for the outcome.
    ManualMainQueue main;

    struct Case {
        std::string name;
        std::function<std::filesystem::path()> downloadsFolder;
        std::size_t count;
        std::size_t written;
        bool fallback;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"all", [&] { return downloads.path(); }, 3, 3, false, "Saved 3 sounds to Downloads"},
        {"one sound had no file", [&] { return downloads.path(); }, 4, 3, false, "Saved 3 of 4 to Downloads"},
        {"no Downloads",
         []() -> std::filesystem::path {
             // The error has to turn into a switch to the fallback folder instead of ending the
             // save.
             throw std::filesystem::filesystem_error("cannot make Downloads", std::error_code());
         },
         3, 3, true, "Saved 3 sounds to Downloads"},
    };
    for (const Case& c : cases) {
        // A fresh optional for each case keeps an earlier result from satisfying the wait.
        std::optional<SaveOutcome> outcome;
        saveInBackground(
            soundsOf(c.count), paths, c.downloadsFolder, [&] { return fallback.path(); },
            pool.executor(TaskPriority::utility), main, [&](SaveOutcome o) { outcome = std::move(o); });
        // This is an ASSERT because the lines after it dereference outcome.
        ASSERT_TRUE(main.runUntil([&] { return outcome.has_value(); })) << c.name;
        EXPECT_EQ(outcome->written.size(), c.written) << c.name;
        EXPECT_EQ(outcome->fallback, c.fallback) << c.name;
        EXPECT_EQ(outcome->message, c.message) << c.name;
        // Success means that every requested sound was written, wherever it went: 3 of 3 in the
        // fallback folder succeeds, 3 of 4 in Downloads does not.
        EXPECT_EQ(outcome->succeeded, c.written == c.count) << c.name;
        if (c.fallback) {
            EXPECT_EQ(outcome->folder, fallback.path());
            ASSERT_EQ(outcome->details.size(), 1u);
            // The message still says "Downloads" after a fallback, so the details line is where
            // the real folder must appear.
            EXPECT_NE(outcome->details[0].find(fallback.path().string()), std::string::npos)
                << outcome->details[0];
        }
    }

    // A Downloads that cannot take files (a plain file in its place; for other users also a read-only
    // folder): nothing is written, and the outcome says so.
    writeFile(sources.path() / "not a folder", "x");
    // A plain file cannot have entries below it, so each copy into this path fails.
    std::vector<std::filesystem::path> unusable = {sources.path() / "not a folder"};
    TempFolder readOnly;
    // Permission bits do not stop the root user, who could write into the read-only folder and
    // make the expectations below fail.
    if (::geteuid() != 0) {
        std::filesystem::permissions(readOnly.path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        unusable.push_back(readOnly.path());
    }
    for (const std::filesystem::path& target : unusable) {
        std::optional<SaveOutcome> outcome;
        // The target function returns normally, so the empty fallback function is not needed.
        // Copies that fail afterwards are reported as 0 of 3 and are not sent to another folder.
        saveInBackground(
            soundsOf(3), paths, [&] { return target; }, {}, pool.executor(TaskPriority::utility), main,
            [&](SaveOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(main.runUntil([&] { return outcome.has_value(); }));
        EXPECT_TRUE(outcome->written.empty()) << target;
        EXPECT_FALSE(outcome->succeeded);
        EXPECT_EQ(outcome->message, "Saved 0 of 3 to Downloads");
    }
    // The worker must be done before the locals go. main is declared after pool and is destroyed
    // first, so no task may still be posting to it.
    pool.waitUntilIdle();
}

TEST(QuickSearchSendingTest, filesFollowTheSoundsAndSkipThoseWithout) {
    const std::vector<LibrarySnapshot::Item> sounds = {item("a"), item("b"), item("c")};
    LibrarySending::Paths paths = {{"c", "/x/c.wav"}, {"a", "/x/a.wav"}};
    // The result follows the order of the sounds, not that of the map literal, and "b" drops out
    // because it has no path.
    EXPECT_EQ(filesOf(sounds, paths), (std::vector<std::filesystem::path>{"/x/a.wav", "/x/c.wav"}));
    // Having no path table at all gives an empty list, just as if no sound had a file.
    EXPECT_TRUE(filesOf(sounds, std::nullopt).empty());
}

} // namespace
} // namespace zav
