// What the panel shows in the two voice scopes: chip, placeholder, empty texts, the footer's hints and
// groups, the bar's height and which search answers still apply.
#include "quicksearch/QuickVoiceScopes.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using namespace QuickVoiceScopes;

TEST(QuickVoiceScopes, chipPlaceholderAndEmptyTexts) {
    // The symbol before the scope's name is passed in by the caller; only the name depends on the
    // scope.
    EXPECT_EQ(chipText(VoiceScope::voices, "@"), "@ Voices");
    EXPECT_EQ(chipText(VoiceScope::voice, "»"), "» Voice");
    EXPECT_EQ(placeholder(VoiceScope::voice), "Type a line to speak");
    EXPECT_EQ(placeholder(VoiceScope::voices), "Search your generated voices");
    EXPECT_EQ(generatedVoicesEmptyText("", ">"), "No generated voices yet. Type > to make one.");
    // Once there is a query, the text quotes it and no longer mentions the key that starts a new
    // voice.
    EXPECT_EQ(generatedVoicesEmptyText("door slam", ">"), "No generated voice matches “door slam”.");
    EXPECT_EQ(voiceBarHeight(true), 76);
    EXPECT_EQ(voiceBarHeight(false), 0);
}

TEST(QuickVoiceScopes, theFooterOfTheVoiceScope) {
    struct Case {
        const char* what;
        const char* line;
        bool making;
        int selected;
        int rows;
        bool ready;
        // No value leaves the usual selection hint alone, while an empty string replaces it with
        // nothing. The two must not be treated alike.
        std::optional<std::string> selection;
    };
    // Playing and dropping are ready when there is a line and nothing is being made, whatever the
    // number of rows. A selection text appears from two takes on: one selected take gives no
    // value, and a list without rows gives the empty text.
    const Case cases[] = {
        {"no line", "", false, 0, 3, false, std::nullopt},
        {"a line", "Hello", false, 1, 3, true, std::nullopt},
        {"a line while making", "Hello", true, 1, 3, false, std::nullopt},
        {"two takes selected", "Hello", false, 2, 3, true, "2 takes selected"},
        {"no rows", "Hello", false, 0, 0, true, ""},
    };
    for (const Case& c : cases) {
        // The name is qualified because the variable being declared is also called footer and
        // already hides the function in its own initialiser.
        const Footer footer =
            QuickVoiceScopes::footer(VoiceScope::voice, c.line, c.making, c.selected, c.rows);
        EXPECT_FALSE(footer.dividerRows) << c.what;
        EXPECT_FALSE(footer.kindControlShown) << c.what;
        EXPECT_FALSE(footer.autoplayShown) << c.what;
        EXPECT_TRUE(footer.browseShown) << c.what;
        EXPECT_EQ(footer.browseHint, "Change") << c.what;
        EXPECT_EQ(footer.playHint, "Generate") << c.what;
        EXPECT_EQ(footer.sendHint, "Generate & Drop") << c.what;
        EXPECT_EQ(footer.sendToolTip, "Generate audio and use Direct Drop") << c.what;
        EXPECT_EQ(footer.playShown, c.ready) << c.what;
        EXPECT_EQ(footer.directDropShown, c.ready) << c.what;
        EXPECT_EQ(footer.selectionHint, c.selection) << c.what;
    }
    // The voices scope hides the dividers, the kind control and auto-play and keeps the usual hints.
    const Footer voices = footer(VoiceScope::voices, "", false, 2, 5);
    EXPECT_FALSE(voices.dividerRows);
    EXPECT_FALSE(voices.kindControlShown);
    EXPECT_FALSE(voices.autoplayShown);
    // No value here means that the panel's own hint stays, where the other scope would say
    // "Generate".
    EXPECT_EQ(voices.playHint, std::nullopt);
    EXPECT_EQ(voices.selectionHint, std::nullopt);
    // This scope plays finished voices, so an empty line does not hide the play hint. Two selected
    // rows give no "takes" text here either.
    EXPECT_TRUE(voices.playShown);
}

TEST(QuickVoiceScopes, anAnswerIsDroppedWhenAVoiceScopeCameOrWent) {
    using S = std::optional<VoiceScope>;
    // An empty S stands for a panel in neither voice scope. An answer applies only when both
    // values are equal, so a change from one voice scope to the other drops it just as entering or
    // leaving one does.
    EXPECT_TRUE(answerStillApplies(S{}, S{}));
    EXPECT_TRUE(answerStillApplies(VoiceScope::voices, VoiceScope::voices));
    EXPECT_FALSE(answerStillApplies(S{}, VoiceScope::voice));
    EXPECT_FALSE(answerStillApplies(VoiceScope::voices, S{}));
    EXPECT_FALSE(answerStillApplies(VoiceScope::voice, VoiceScope::voices));
}

} // namespace
} // namespace zav
