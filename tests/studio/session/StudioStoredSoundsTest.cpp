/*
 * Checks the texts, lists, menus and tile decisions behind the stored sounds as plain values,
 * without opening a window. Tests build mixes with rowMix, pass them to a free function, with an
 * explicit "now" where ages matter, and compare the model that comes back, so no result depends on
 * the real clock. Lists take shared pointers, which sharedMixes makes by copying, while menus are
 * compared by title and then run through their entries. The culling tests at the end carry one
 * piece of state, a retry counter that the caller owns and hands to studioCullStart on each call.
 */
#include "composition/model/StudioKind.h"
#include "studio/session/viewmodels/StudioStoredSounds.h"
#include "studio/viewcore/StudioTileCull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zav {
namespace {

// Dates here count in seconds: a sound modified 2 * 3600 before now reads "edited 2 hours ago", so
// a day is 24 * 3600 = 86400.
constexpr double kStoredDay = 86400;

// A kind of `section`, for a layer that puts a sound in that section.
std::string kindInSection(StudioKind::Section section) {
    // The id is looked up in the catalogue, so the tests name a section and not a particular kind.
    // The first match that is not a recipe wins; a section without one gives an empty id.
    for (const StudioKind& kind : StudioKind::all()) {
        if (kind.section == section && !kind.recipe) {
            return kind.id;
        }
    }
    return {};
}

// Layers get a kind and otherwise keep their defaults. The mix counts as in progress and outside
// the library until a test sets `complete` or `savedPath`.
StudioMix rowMix(const std::string& name, std::size_t layers, double modified,
                    StudioKind::Section section = StudioKind::Section::interface) {
    StudioMix mix;
    mix.name = name;
    mix.modified = {modified};
    for (std::size_t i = 0; i < layers; ++i) {
        StudioLayer layer;
        layer.sound.kind = kindInSection(section);
        mix.layers.push_back(layer);
    }
    return mix;
}

// Names come back in list order, so one comparison checks both which sounds were chosen and how
// they were sorted.
std::vector<std::string> homeRowNames(const StudioStoredMixes& mixes) {
    std::vector<std::string> names;
    for (const auto& mix : mixes) {
        names.push_back(mix->name);
    }
    return names;
}

// Every mix is copied into its own shared pointer. A later change to the source vector does not
// reach a list made earlier, so tests call this again after editing a draft.
StudioStoredMixes sharedMixes(const std::vector<StudioMix>& mixes) {
    StudioStoredMixes shared;
    for (const StudioMix& mix : mixes) {
        shared.push_back(std::make_shared<const StudioMix>(mix));
    }
    return shared;
}

// A separator becomes "-", which keeps the position of each title equal to the entry's index in
// the menu. The indices used further down rely on that.
std::vector<std::string> storedMenuTitles(const StudioMenuModel& menu) {
    std::vector<std::string> titles;
    for (const StudioMenuEntry& entry : menu) {
        titles.push_back(entry.separator ? "-" : entry.title);
    }
    return titles;
}

// ---- Home

TEST(StudioStoredSounds, homeCountsEverySoundAndListsTheEightNewestWithUndatedOnesLast) {
    // Without sounds the title carries no count at all, rather than a zero.
    const StudioHomeList none = studioHomeList({});
    EXPECT_EQ(none.soundsTitle, "Your sounds");
    EXPECT_TRUE(none.emptyShown);
    EXPECT_TRUE(none.rows.empty());

    std::vector<StudioMix> drafts;
    for (int i = 0; i < 9; ++i) {
        // Odd numbers get later dates and even ones earlier dates, so creation order differs from
        // date order: S1 is 1010, S7 is 1070, S0 is 1000, S2 is 980 and S8 is 920.
        drafts.push_back(rowMix("S" + std::to_string(i), 1, 1000.0 + i * (i % 2 ? 10 : -10)));
    }
    // NaN compares false with everything, so a plain "newer than" sort would have no valid order.
    // S4 has to be placed last explicitly, which makes it the one dropped when nine sounds are cut
    // to eight.
    drafts[4].modified = {std::numeric_limits<double>::quiet_NaN()};
    const StudioHomeList nine = studioHomeList(sharedMixes(drafts));
    EXPECT_EQ(nine.soundsTitle, "Your sounds \xC2\xB7 9");
    EXPECT_FALSE(nine.emptyShown);
    EXPECT_EQ(homeRowNames(nine.rows), (std::vector<std::string>{"S7", "S5", "S3", "S1", "S0", "S2", "S6", "S8"}))
        << "newest first; the sound without a date is the ninth and left out";
}

// ---- Your sounds

TEST(StudioStoredSounds, theListFiltersAndSearchesAndSaysWhyItIsEmpty) {
    // Only "Untitled 3", at index 1, lies in the ambient section, and only "Door Bell", at index
    // 0, is complete. The expected `shown` values below are these indices.
    std::vector<StudioMix> drafts = {rowMix("Door Bell", 1, 10), rowMix("Untitled 3", 2, 20, StudioKind::Section::ambient),
                                     rowMix("Swoosh", 1, 30)};
    drafts[0].complete = true;
    struct Case {
        const char* name;
        bool noDrafts;
        // The raw index of the filter control, turned into a filter by studioSoundsFilter: 0 is
        // all, 1 in progress, 2 complete, and 7 stands for a value out of range, which falls back
        // to all.
        int filter;
        const char* search;
        std::vector<std::size_t> shown;
        std::optional<std::string> empty;
    };
    const std::string noDrafts = kStudioSoundsNoDrafts;
    // Having no drafts outranks the other reasons for an empty list, even with a search typed in.
    // A failed search quotes the query after trimming and lower-casing, so "  Rain\t" is reported
    // as "rain". Filter and search must both match: "swoosh" exists but is in progress, so it is
    // not found under complete.
    const Case cases[] = {
        {"no drafts, all", true, 0, "", {}, noDrafts},
        {"no drafts, complete and a search", true, 2, "Rain", {}, noDrafts},
        {"all", false, 0, "", {0, 1, 2}, std::nullopt},
        {"in progress", false, 1, "", {1, 2}, std::nullopt},
        {"complete", false, 2, "", {0}, std::nullopt},
        {"an unknown index is all", false, 7, "", {0, 1, 2}, std::nullopt},
        {"a search without a match", false, 0, "  Rain\t", {}, "Nothing matches \xE2\x80\x9Crain\xE2\x80\x9D."},
        {"the section title matches", false, 0, "ambient", {1}, std::nullopt},
        {"the name in any case", false, 2, "BELL", {0}, std::nullopt},
        {"complete with a query matching only one in progress", false, 2, "swoosh", {},
         "Nothing matches \xE2\x80\x9Cswoosh\xE2\x80\x9D."},
    };
    for (const Case& c : cases) {
        const StudioSoundsList list =
            studioSoundsList(sharedMixes(c.noDrafts ? std::vector<StudioMix>{} : drafts), studioSoundsFilter(c.filter), c.search);
        EXPECT_EQ(list.shown, c.shown) << c.name;
        EXPECT_EQ(list.emptyText, c.empty) << c.name;
    }
    // With no complete sound left and no search text, the list blames the view instead of quoting
    // an empty query.
    drafts[0].complete = false;
    EXPECT_EQ(studioSoundsList(sharedMixes(drafts), StudioSoundsFilter::complete, "").emptyText,
              std::optional<std::string>("Nothing here yet in this view."));
    // The bytes C3 84 are a capital A with umlaut and C3 A4 the small one, so lower-casing has to
    // work on characters and not on single bytes. The trailing line break is trimmed like a space.
    EXPECT_EQ(studioSoundsQuery("  \xC3\x84RGER \n"), "\xC3\xA4rger") << "lower-cased beyond ASCII";
}

// ---- One row

TEST(StudioStoredSounds, aRowReadsSectionLengthLayersAndAgeAndOnlySavedOrCompleteSoundsDrag) {
    const double now = 800000000;
    StudioMix one = rowMix("Click", 1, now - 2 * 3600);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with the section title.
    EXPECT_EQ(studioDraftDetail(one, {now}).rfind("Interface \xC2\xB7 ", 0), 0u);
    const std::string detail = studioDraftDetail(one, {now});
    EXPECT_NE(detail.find(" \xC2\xB7 1 layer \xC2\xB7 edited 2 hours ago"), std::string::npos) << detail;
    EXPECT_NE(detail.find(" s \xC2\xB7 "), std::string::npos) << "the length with one decimal and s";
    EXPECT_EQ(studioLayerCountText(3), "3 layers");
    EXPECT_EQ(studioLayerCountText(0), "0 layers");

    // Dates from another clock or none at all.
    StudioMix future = one;
    // A date three days ahead is treated as just edited, so a clock that was set back never yields
    // a text such as "in 3 days".
    future.modified = {now + 3 * kStoredDay};
    EXPECT_EQ(studioDraftDetail(future, {now}).find("in 3 days"), std::string::npos);
    EXPECT_NE(studioDraftDetail(future, {now}).find("edited 1 second ago"), std::string::npos);
    StudioMix undated = one;
    undated.modified = {std::numeric_limits<double>::quiet_NaN()};
    EXPECT_EQ(studioDraftDetail(undated, {now}).find("edited"), std::string::npos);
    // Unlike NaN, 1e300 is a finite number, so a test for NaN alone would let it through. It lies
    // far beyond any usable date, and the age is left out for both.
    undated.modified = {1e300};
    EXPECT_EQ(studioDraftDetail(undated, {now}).find("edited"), std::string::npos);

    // The row is complete and has a saved path, so it carries every mark at once. The cases after
    // it take these away to show which field each mark follows.
    StudioMix saved = rowMix("Gong", 3, now);
    saved.complete = true;
    saved.savedPath = "/library/Imports/Made in Studio/Gong.wav";
    const StudioDraftRowModel row = studioDraftRow(saved, {now});
    EXPECT_TRUE(row.inLibrary);
    EXPECT_TRUE(row.complete);
    EXPECT_EQ(row.status, "Complete");
    EXPECT_TRUE(row.draggable);
    EXPECT_EQ(row.toolTip, "Drag into your timeline or file manager \xC2\xB7 double-click to open");
    EXPECT_EQ(row.openTip, "Keep editing Gong");
    EXPECT_EQ(row.moreLabel, "More for Gong");

    const StudioDraftRowModel plain = studioDraftRow(one, {now});
    EXPECT_FALSE(plain.inLibrary);
    EXPECT_EQ(plain.status, "In progress");
    EXPECT_FALSE(plain.draggable);
    EXPECT_TRUE(plain.toolTip.empty());
    // Being complete is enough to make a row draggable, while `inLibrary` follows the saved path,
    // which is still missing here.
    StudioMix completeOnly = one;
    completeOnly.complete = true;
    EXPECT_TRUE(studioDraftRow(completeOnly, {now}).draggable);
    EXPECT_FALSE(studioDraftRow(completeOnly, {now}).inLibrary);
}

TEST(StudioStoredSounds, longAndMultiLineNamesShowOnOneShortLine) {
    // Every line break character becomes one space, so the pair \r\n leaves two spaces before
    // "tin".
    EXPECT_EQ(studioDraftShownName("Rain\non\r\ntin"), "Rain on  tin");
    const std::string shown = studioDraftShownName(std::string(10000, 'x'));
    // Of 10000 characters 200 stay, followed by a one-character ellipsis, which takes three bytes
    // in UTF-8.
    EXPECT_EQ(shown, std::string(200, 'x') + "\xE2\x80\xA6");
    EXPECT_EQ(studioDraftShownName("caf\xC3\xA9"), "caf\xC3\xA9");
}

// ---- The menu and its questions

TEST(StudioStoredSounds, theMenuOffersProjectsAndFilesOnlyWhileTheLibraryFileIsThere) {
    StudioMix mix = rowMix("Gong", 1, 0);
    std::vector<std::string> ran;
    // Only the actions this test runs are filled in. They capture `ran` by reference, which then
    // shows both the order of the calls and the project id passed along.
    StudioDraftMenuActions actions;
    actions.addToProject = [&](const std::string& id) { ran.push_back("add " + id); };
    actions.addToNewProject = [&] { ran.push_back("new"); };
    actions.toggleComplete = [&] { ran.push_back("toggle"); };

    // The second argument tells whether the library file is there. The mix itself is the same in
    // both halves apart from `complete`, so the disabled entries come from this flag.
    const StudioMenuModel missing = studioDraftMenu(mix, false, {{"P1", "Trailer"}}, actions);
    EXPECT_EQ(storedMenuTitles(missing), (std::vector<std::string>{"Open", "Rename\xE2\x80\xA6", "Duplicate", "Mark as Complete",
                                                           "-", "Add to Project", "Show in Files", "-",
                                                           "Remove\xE2\x80\xA6"}));
    EXPECT_FALSE(missing[5].enabled);
    EXPECT_EQ(missing[5].tip, "Open it and choose Save to library first");
    // The submenu stays empty although a project was passed in, so nothing can be added through a
    // disabled entry.
    EXPECT_TRUE(missing[5].submenu.empty());
    EXPECT_FALSE(missing[6].enabled);
    // Indices 4 and 7 are separators, and 5 and 6 are the two entries that need the file. All
    // others work without it.
    for (std::size_t i : {0u, 1u, 2u, 3u, 8u}) {
        EXPECT_TRUE(missing[i].enabled) << i;
    }

    mix.complete = true;
    // The second project has no name. It shows as "Project", but its action still receives the id
    // P2.
    const StudioMenuModel there = studioDraftMenu(mix, true, {{"P1", "Trailer"}, {"P2", ""}}, actions);
    EXPECT_EQ(there[3].title, "Mark as In Progress");
    EXPECT_TRUE(there[5].enabled);
    EXPECT_TRUE(there[6].enabled);
    EXPECT_EQ(storedMenuTitles(there[5].submenu), (std::vector<std::string>{"Trailer", "Project", "-", "New Project\xE2\x80\xA6"}));
    there[5].submenu[1].run();
    there[5].submenu[3].run();
    there[3].run();
    EXPECT_EQ(ran, (std::vector<std::string>{"add P2", "new", "toggle"}));
    EXPECT_EQ(storedMenuTitles(studioDraftMenu(mix, true, {}, actions)[5].submenu),
              std::vector<std::string>{"New Project\xE2\x80\xA6"})
        << "no separator without projects";
}

TEST(StudioStoredSounds, renamingKeepsLineBreaksButNotOuterSpacesAndTheRemovalSaysWhereTheSoundGoes) {
    // Tabs count as outer space too. When nothing but space remains the result is no name at all,
    // so a blank entry cannot replace the old name.
    EXPECT_EQ(studioDraftNewName("  \tRain \t"), std::optional<std::string>("Rain"));
    EXPECT_EQ(studioDraftNewName(" \t  "), std::nullopt);
    EXPECT_EQ(studioDraftNewName(" Rain\non tin "), std::optional<std::string>("Rain\non tin"));
    EXPECT_EQ(studioDraftNewName(""), std::nullopt);

    StudioMix mix = rowMix("Gong", 1, 0);
    StudioDraftRemoval removal = studioDraftRemoval(mix);
    EXPECT_EQ(removal.message, "Remove \xE2\x80\x9CGong\xE2\x80\x9D from Your sounds?");
    EXPECT_EQ(removal.informative, "You can bring it back from Recovery on Studio's first screen for 15 days.");
    EXPECT_EQ(removal.buttons, (std::vector<std::string>{"Remove sound", "Cancel"}));
    // A saved path alone changes the message, because the library copy outlives the removal and
    // only the layers go to Recovery.
    mix.savedPath = "/x.wav";
    EXPECT_EQ(studioDraftRemoval(mix).informative,
              "The copy saved in your library stays there. Its layers can be brought back from Recovery for 15 days.");
    EXPECT_EQ(studioDraftAddFailure("Gong", "Trailer"),
              "Gong couldn't be saved to your library, so it wasn't added to Trailer. Check that the library folder "
              "is connected, then try again.");
}

// ---- Recovery

TEST(StudioStoredSounds, recoveryTipsTellTheWholeDaysLeft) {
    const double now = 800000000;
    struct Case {
        double daysAgo;
        const char* tip;
    };
    // The results match 15 minus the days gone, rounded up and held between 1 and 15. For 13.2
    // days that is 1.8, shown as 2; for 15.5 it is -0.5, shown as 1; for -4 it is 19, shown as 15.
    // An unreadable date gets the lowest value, and 1 uses the singular "day".
    const Case cases[] = {
        {0, "Open Rain again (kept 15 more days)"},
        {0.5, "Open Rain again (kept 15 more days)"},
        {1, "Open Rain again (kept 14 more days)"},
        {13.2, "Open Rain again (kept 2 more days)"},
        {14.5, "Open Rain again (kept 1 more day)"},
        {15.5, "Open Rain again (kept 1 more day)"},
        {-4, "Open Rain again (kept 15 more days)"},
        {std::numeric_limits<double>::quiet_NaN(), "Open Rain again (kept 1 more day)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioRecoveryTip("Rain", {now - c.daysAgo * kStoredDay}, {now}), c.tip) << c.daysAgo;
    }
    EXPECT_EQ(studioRecoveryTitle(0), "Recovery");
    EXPECT_EQ(studioRecoveryTitle(10), "Recovery \xC2\xB7 10");

    std::vector<std::string> ran;
    // The three actions are given in the order open, put back, delete. In the menu a separator
    // sits at index 2, so delete runs from index 3.
    const StudioMenuModel menu = studioRecoveryMenu({[&] { ran.push_back("open"); }, [&] { ran.push_back("back"); },
                                                     [&] { ran.push_back("delete"); }});
    EXPECT_EQ(storedMenuTitles(menu), (std::vector<std::string>{"Open", "Put Back in In Progress", "-", "Delete Now"}));
    menu[1].run();
    menu[3].run();
    EXPECT_EQ(ran, (std::vector<std::string>{"back", "delete"}));

    // A mix without layers has no sound of its own to draw, so its tile falls back to the default
    // sound.
    StudioMix empty;
    EXPECT_EQ(studioRecoveryTileSound(empty), StudioSound::makeDefault());
    StudioMix layered = rowMix("Gong", 2, 0, StudioKind::Section::ambient);
    EXPECT_EQ(studioRecoveryTileSound(layered), layered.layers.front().sound);
}

// ---- Culling

TEST(StudioTileCull, tilesWithinAThirdOfTheVisibleHeightKeepTheirText) {
    // Visible heights run from 300 to 900. A third of 600 is 200, added above and below, so the
    // kept area runs from 100 to 1100.
    const StudioRect visible{0, 300, 800, 600};
    const StudioRect keep = studioCullKeepArea(visible);
    EXPECT_EQ(keep, (StudioRect{0, 100, 800, 1000}));
    struct Case {
        const char* name;
        bool groupShown;
        bool hidden;
        StudioRect frame;
        StudioTileCull expected;
    };
    // A tile must overlap the kept area, not merely touch it. A top at 1090 is still inside 1100,
    // while a top at 1100 is out. A tile at 0 with height 104 reaches 4 past the upper edge at
    // 100; at -10 it ends at 94 and is released. A hidden tile or group releases its text even
    // when the frame is in sight.
    const Case cases[] = {
        {"in sight", true, false, {10, 400, 148, 104}, StudioTileCull::restore},
        {"just below, top within a third", true, false, {10, 1090, 148, 104}, StudioTileCull::restore},
        {"further down", true, false, {10, 1100, 148, 104}, StudioTileCull::release},
        {"just above", true, false, {10, 0, 148, 104}, StudioTileCull::restore},
        {"far above", true, false, {10, -10, 148, 104}, StudioTileCull::release},
        {"placed nowhere, past a folded group's row", true, false, {0, 0, 0, 0}, StudioTileCull::release},
        {"hidden by the filter", true, true, {10, 400, 148, 104}, StudioTileCull::release},
        {"its group hidden by the chips", false, false, {10, 400, 148, 104}, StudioTileCull::release},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(studioTemplateTileCull(c.groupShown, c.hidden, c.frame, keep), c.expected) << c.name;
    }
}

TEST(StudioTileCull, aPageWithoutHeightRetriesTwentyTimesAndAPassThatCullsStartsAgain) {
    int retries = 0;
    for (int i = 1; i <= kStudioCullRetries; ++i) {
        // A height of 0.5 counts as none, so a page that has not been laid out yet is not culled
        // against an almost empty area.
        EXPECT_EQ(studioCullStart(true, true, 0.5, retries), StudioCullStart::retry) << i;
    }
    EXPECT_EQ(studioCullStart(true, true, 0, retries), StudioCullStart::stop);
    EXPECT_EQ(studioCullStart(true, true, std::nan(""), retries), StudioCullStart::stop);
    // The counter goes on rising after the answer has turned to stop, so further calls without a
    // height keep getting stop. Only a pass that culls sets it back to 0.
    EXPECT_EQ(retries, kStudioCullRetries + 2);
    EXPECT_EQ(studioCullStart(true, true, 400, retries), StudioCullStart::cull);
    EXPECT_EQ(retries, 0);
    EXPECT_EQ(studioCullStart(false, true, 0, retries), StudioCullStart::cull) << "a hidden page needs no height";
    EXPECT_EQ(studioCullStart(true, false, 0, retries), StudioCullStart::cull) << "nor one out of a window";
    EXPECT_EQ(studioCullStart(true, true, 0, retries), StudioCullStart::retry);
}

} // namespace
} // namespace zav
