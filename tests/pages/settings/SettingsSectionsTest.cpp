/*
 * Checks the settings logic that needs no window: the list of sections, the section restored at
 * start, arrow steps, the texts about the source and data folders, and how preferences are written
 * and shown. The functions are called directly with plain values, so no page or fixture is
 * involved. Bad stored values are expected to fall back to a default and not to fail. The
 * formatting locale is shared by the whole program, so the test that changes it also puts it back.
 */
#include "pages/settings/SettingsPreferences.h"
#include "pages/settings/SettingsSections.h"
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace zav {
namespace {

TEST(SettingsSections, theTenSectionsKeepTheirOrderTitlesAndSymbols) {
    const std::vector<std::array<std::string_view, 3>> expected = {
        {"general", "General", "gearshape"},        {"panel", "Pop-up panel", "magnifyingglass"},
        {"shortcuts", "Shortcuts", "keyboard"},     {"playback", "Playback", "play.fill"},
        {"send", "Direct Drop", "arrow.up.forward.app"}, {"ai", "Your AI", "wand.and.stars"},
        {"storage", "Storage", "internaldrive"},    {"output", "Audio output", "speaker.wave.2"},
        {"permissions", "Permissions", "lock"},     {"library", "Library", "folder"},
    };
    const auto& sections = settingsSections();
    ASSERT_EQ(sections.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(sections[index].id, expected[index][0]);
        EXPECT_EQ(sections[index].title, expected[index][1]);
        EXPECT_EQ(sections[index].symbol, expected[index][2]);
        // The lookup must return the same position as the list, since arrow steps and restoring
        // both depend on that order.
        EXPECT_EQ(settingsSectionIndex(expected[index][0]), index);
    }
    // Only the exact lower-case id is found. A title such as "General" gives no index, and neither
    // does an empty text.
    EXPECT_FALSE(settingsSectionIndex("General"));
    EXPECT_FALSE(settingsSectionIndex(""));
}

TEST(SettingsSections, onlyAStoredTextNamingASectionIsRestored) {
    const nlohmann::json storage = "storage";
    EXPECT_EQ(restoredSettingsSection(&storage), "storage");
    const std::vector<nlohmann::json> refused = {"",
                                                 "Storage",
                                                 "nowhere",
                                                 7,
                                                 nlohmann::json::array({"storage"}),
                                                 nlohmann::json::object({{"id", "storage"}}),
                                                 true,
                                                 nullptr,
                                                 std::string(10'000, 'x')};
    for (const auto& value : refused) {
        // The dump is cut to 40 characters, so a failure with the text of 10,000 letters stays
        // readable.
        EXPECT_EQ(restoredSettingsSection(&value), "general") << value.dump().substr(0, 40);
    }
    // A null pointer means that nothing is stored, which differs from the stored JSON null in the
    // list above. Both lead to "general".
    EXPECT_EQ(restoredSettingsSection(nullptr), "general");
}

// Steps stop at the ends and do not wrap: up from 0 stays on "general" and down from 9 stays on
// "library". In between, 5 is "ai", so up gives 4, "send".
TEST(SettingsSections, arrowsStepOneSectionAndStopAtBothEnds) {
    EXPECT_EQ(sectionAfterArrow(0, SectionArrow::up), "general");
    EXPECT_EQ(sectionAfterArrow(0, SectionArrow::down), "panel");
    EXPECT_EQ(sectionAfterArrow(5, SectionArrow::up), "send");
    EXPECT_EQ(sectionAfterArrow(9, SectionArrow::down), "library");
    EXPECT_EQ(sectionAfterArrow(9, SectionArrow::up), "permissions");
}

TEST(SettingsSections, theSourceSummarySaysWhatThereIs) {
    setFormattingLocale("en_US");
    // Without a folder the count of 12 is ignored, and the line invites the person to choose one
    // instead.
    const SourceSummary none = sourceSummary(std::nullopt, 12);
    EXPECT_EQ(none.path, "No source folder selected");
    EXPECT_FALSE(none.pathToolTip);
    EXPECT_EQ(none.name, "No library yet");
    EXPECT_EQ(none.count, "Choose a folder of sounds to begin.");
    EXPECT_FALSE(none.revealEnabled);

    const SourceSummary one = sourceSummary(std::filesystem::path("/home/ana/Sounds"), 1);
    EXPECT_EQ(one.path, "/home/ana/Sounds");
    EXPECT_EQ(one.pathToolTip, "/home/ana/Sounds");
    EXPECT_EQ(one.name, "Sounds");
    EXPECT_EQ(one.count, "1 sound");
    EXPECT_TRUE(one.revealEnabled);

    // With a slash at the end the path's last component is empty, so the name has to come from the
    // component before it.
    EXPECT_EQ(sourceSummary(std::filesystem::path("/home/ana/Sounds/"), 1234).name, "Sounds");
    EXPECT_EQ(sourceSummary(std::filesystem::path("/home/ana/Sounds"), 1234).count, "1,234 sounds");
    EXPECT_EQ(sourceSummary(std::filesystem::path("/home/ana/Sounds"), 0).count, "0 sounds");
    setFormattingLocale("de_DE");
    EXPECT_EQ(sourceSummary(std::filesystem::path("/home/ana/Sounds"), 1234).count, "1.234 sounds");
    // Puts the default locale back, since the setting would otherwise reach later tests in the
    // same run.
    setFormattingLocale("");
}

TEST(SettingsSections, theStorageHelpNamesTheDataFolderItIsGiven) {
    struct Case {
        const char* folder;
        const char* home;
        const char* named;
    };
    // Home is shortened to "~" only as whole path components: "/home/anabel" begins with the
    // letters of "/home/ana" but lies outside it. A slash after the home folder makes no
    // difference. The home folder itself and a home of "/" are left as they are.
    const std::vector<Case> cases = {
        {"/home/ana/.local/share/ZAV Library", "/home/ana", "~/.local/share/ZAV Library"},
        {"/home/ana/.local/share/ZAV Library", "/home/ana/", "~/.local/share/ZAV Library"},
        {"/srv/data/ana/ZAV Library", "/home/ana", "/srv/data/ana/ZAV Library"}, // $XDG_DATA_HOME elsewhere
        {"/home/anabel/share/ZAV Library", "/home/ana", "/home/anabel/share/ZAV Library"},
        {"/home/ana", "/home/ana", "/home/ana"},
        {"/data/ZAV Library", "/", "/data/ZAV Library"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storageHelpText(c.folder, c.home),
                  std::string("Kept in ") + c.named +
                      ". Your original sounds are never changed. Removed files go to the Trash, so you can put "
                      "them back. The preview cache holds edits you listened to and is made again when needed.")
            << c.folder << " in " << c.home;
    }
}

TEST(SettingsPreferences, checksWriteTheirFormAndPopupsShowTheValueInForce) {
    EXPECT_EQ(writtenCheckValue(checkPreference("zavlib:confirmdelete"), false), nlohmann::json(0));
    // Checks the type as well as the truth of the value, because JSON keeps the number 1 and true
    // apart.
    EXPECT_TRUE(writtenCheckValue(checkPreference("zavlib:licences"), true).is_number_integer());
    EXPECT_EQ(writtenCheckValue(checkPreference("native:send-in-a-row"), false), nlohmann::json(false));
    // Ties the key's prefix to the stored form for the whole table, so a new check with the wrong
    // form fails here.
    for (const CheckPreference& preference : checkPreferences()) {
        const bool old = preference.key.starts_with("zavlib:");
        EXPECT_EQ(preference.form == PreferenceForm::integerFlag, old) << preference.key;
    }
    // The resolved row height chooses the item: 32 Compact, 46 Roomy, anything else Standard.
    const std::vector<std::pair<nlohmann::json, int>> heights = {
        {nullptr, 1}, {32, 0}, {38, 1}, {46, 2}, {42, 0}, {50, 1}, {58, 2}, {40, 1}, {-1, 1}, {1e9, 1}, {"46", 1}};
    // Two sets of heights lead to the same items: 42, 50 and 58 end up where 32, 38 and 46 do. A
    // number outside both sets, such as 40 or -1, gives Standard, and so does the text "46", which
    // is not read as a number.
    for (const auto& [stored, index] : heights) {
        EXPECT_EQ(rowHeightIndex(resolvedRowHeight(stored)), index) << stored.dump();
    }
    EXPECT_EQ(appearanceIndex(NativePalette::Mode::dark), 2);
    EXPECT_EQ(colourIndex(NativePalette::Colours::soft), 1);
}

} // namespace
} // namespace zav
