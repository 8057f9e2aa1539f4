/*
 * Works out the texts, visibility flags and bar height of a voice scope from the arguments alone,
 * with no state kept between calls.
 */
#include "quicksearch/QuickVoiceScopes.h"

namespace zav::QuickVoiceScopes {

std::string chipText(VoiceScope scope, std::string_view symbol) {
    return std::string(symbol) + (scope == VoiceScope::voices ? " Voices" : " Voice");
}

std::string placeholder(VoiceScope scope) {
    return scope == VoiceScope::voice ? "Type a line to speak" : "Search your generated voices";
}

std::string generatedVoicesEmptyText(std::string_view query, std::string_view voiceSymbol) {
    if (query.empty()) {
        return "No generated voices yet. Type " + std::string(voiceSymbol) + " to make one.";
    }
    return "No generated voice matches “" + std::string(query) + "”.";
}

double voiceBarHeight(bool shown) {
    return shown ? kVoiceBarHeight : 0;
}

Footer footer(VoiceScope scope, std::string_view voiceLine, bool makingVoice, int selectedTakes, int rows) {
    Footer footer;
    // The voices scope returns the struct's defaults: play and direct drop shown, every hint none.
    if (scope != VoiceScope::voice) {
        return footer;
    }
    footer.browseShown = true;
    footer.browseHint = "Change";
    footer.playHint = "Generate";
    const bool ready = !voiceLine.empty() && !makingVoice;
    footer.playShown = ready;
    footer.directDropShown = ready;
    footer.sendHint = "Generate & Drop";
    footer.sendToolTip = "Generate audio and use Direct Drop";
    // An empty string blanks the hint, while none keeps the usual text, as with exactly one take
    // selected. No rows wins over any selected count.
    if (rows == 0) {
        footer.selectionHint = "";
    } else if (selectedTakes >= 2) {
        footer.selectionHint = std::to_string(selectedTakes) + " takes selected";
    }
    return footer;
}

bool answerStillApplies(std::optional<VoiceScope> asked, std::optional<VoiceScope> now) {
    // Two nones compare equal, so answers under the other scopes pass; none against `voices` does
    // not.
    return asked == now;
}

} // namespace zav::QuickVoiceScopes
