#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the quick search panel shows while one of its two voice scopes is set: `voices` lists and searches
// the generated voice takes, `voice` turns the field's line into takes with the voice bar. Chip,
// placeholder, empty texts, footer hints and the height the voice bar takes. Plain functions, no Qt.
namespace zav::QuickVoiceScopes {

enum class VoiceScope { voices, voice };

// The voice bar's share of the panel's height while it shows.
inline constexpr double kVoiceBarHeight = 76;

inline constexpr std::string_view kVoiceLineEmptyText = "Your voice takes appear here.";

// The chip left of the field: the scope's symbol (from the user's panel symbols) and its name.
std::string chipText(VoiceScope scope, std::string_view symbol);
std::string placeholder(VoiceScope scope);
// The voices scope's text for an empty list; `query` is the trimmed search text.
std::string generatedVoicesEmptyText(std::string_view query, std::string_view voiceSymbol);
double voiceBarHeight(bool shown);

// The footer and list while a voice scope is set. A hint that is none keeps the panel's usual text.
struct Footer {
    bool dividerRows = false;
    bool kindControlShown = false;
    bool autoplayShown = false;
    bool browseShown = true;
    std::optional<std::string> browseHint;
    std::optional<std::string> playHint;
    bool playShown = true;
    bool directDropShown = true;
    std::optional<std::string> sendHint;
    std::optional<std::string> sendToolTip;
    std::optional<std::string> selectionHint;

    friend bool operator==(const Footer&, const Footer&) = default;
};

// `voiceLine` is the trimmed line of the voice scope; `selectedTakes` and `rows` count the list.
Footer footer(VoiceScope scope, std::string_view voiceLine, bool makingVoice, int selectedTakes, int rows);

// Whether a search answer asked for under scope `asked` may still be shown under scope `now`: not when
// either is a voice scope and they differ (none stands for any other scope).
bool answerStillApplies(std::optional<VoiceScope> asked, std::optional<VoiceScope> now);

} // namespace zav::QuickVoiceScopes
