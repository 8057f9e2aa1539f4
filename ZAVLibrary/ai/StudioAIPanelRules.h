#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The AI panel's small rules, as plain functions over values: the AI's display name and initials, the
// plan's count and progress, the headers of action groups, the words a step row is read with, the
// person's messages and where the panel goes.
namespace zav {

// The status dot's tones.
enum class AIPanelTone { off, ready, working, attention };

// Where the person keeps the panel, stored under "native:studio-ai-style" as "docked", "standard" and
// "floating" (the options menu's order).
enum class AIPanelStyle { docked, standard, floating };
inline constexpr std::string_view kStudioAIPanelStyleKey = "native:studio-ai-style";
std::optional<AIPanelStyle> aiPanelStyle(std::string_view stored);
std::string_view aiPanelStyleText(AIPanelStyle style);
// "Docked in Studio", "Corner Button", "Floating Window".
std::string_view aiPanelStyleTitle(AIPanelStyle style);

// Where the panel shows: docked beside the timeline, behind the corner button, or in its own window.
enum class AIPanelPlacement { docked, corner, floating };
// Docked when the stored style is docked or names none and there is a dock host; otherwise the stored
// corner or floating style; otherwise floating.
AIPanelPlacement aiPanelPlacement(const std::optional<std::string>& stored, bool hasDockHost);
// The style that carries the options menu's check mark: docked when none is stored.
AIPanelStyle aiPanelCurrentStyle(const std::optional<std::string>& stored);

// The name the AI application reported, tidied: trimmed, "-" and "_" as blanks, words capitalised and
// joined by single blanks, at most 40 characters; none when nothing is left.
std::optional<std::string> cleanAIClientName(const std::optional<std::string>& name);
// The first letters of the first two words that begin with a letter, upper-cased; "AI" when none.
std::string aiInitials(const std::optional<std::string>& displayName);

// One step of the AI's plan: its title and the status the AI gave ("waiting", "working", "done",
// "skipped" or any other text).
struct AIPlanStep {
    std::string title;
    std::string status;
    friend bool operator==(const AIPlanStep&, const AIPlanStep&) = default;
};

// Finished steps (done or skipped), all steps, and their fraction (0 for an empty plan).
struct AIPlanCount {
    std::size_t finished = 0;
    std::size_t total = 0;
    double fraction = 0;
};
AIPlanCount aiPlanCount(const std::vector<AIPlanStep>& plan);
// "2 of 5".
std::string aiPlanCountText(const AIPlanCount& count);
// A progress fraction held within 0…1 (a value that is not a number counts as 0).
double aiProgressFraction(double fraction);
// The bar's value as read aloud: the fraction in whole percent, "40%".
std::string aiProgressText(double fraction);
// How a step row's status is read: "to do" while waiting, else the status itself.
std::string aiStepSpoken(std::string_view status);
// "Step 3, to do: Trim the tail".
std::string aiStepLabel(std::size_t number, std::string_view status, std::string_view title);

// A group header: the title up to its first " · ", then " · N step(s)" once it holds lines.
std::string aiGroupHeader(std::string_view title, std::size_t count);

// The activity line of a tool reply: the text before " Layer id:".
std::string aiActivityText(std::string_view text);

// A typed message as it is sent: trimmed, at most 500 characters; none when nothing is left.
inline constexpr std::size_t kAIMessageCharacters = 500;
std::optional<std::string> aiMessageText(std::string_view typed);

// The most choices a question shows, and the most entries the stream keeps.
inline constexpr std::size_t kAIShownChoices = 4;
inline constexpr std::size_t kAIStreamEntries = 80;

} // namespace zav
