#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The permission to drive Premiere Pro or After Effects from this application, read per running editor
// and reduced to one status. The desktop's side (which programs run, the permission codes, asking the
// person, opening the desktop's privacy settings) is one small backend; Linux has no such permission,
// so its backend lists no editor and the status is always `notRunning`. Main thread only, except where
// the backend says otherwise. Includes no Qt.
namespace zav::NativeAutomation {

enum class Status { allowed, denied, notAsked, notRunning };
std::string_view toString(Status status);

// The identifier prefixes of the supported editors: Premiere Pro, After Effects.
inline constexpr std::array<std::string_view, 2> targetPrefixes{"com.adobe.PremierePro", "com.adobe.AfterEffects"};

// The permission codes that decide something; every other code decides nothing.
inline constexpr int kAllowedCode = 0;
inline constexpr int kWouldRequireConsentCode = -1744;
inline constexpr int kNotPermittedCode = -1743;

inline constexpr std::string_view kPrivacySettingsLink = "x-apple.systempreferences:com.apple.preference.security?";
inline constexpr std::string_view kAutomationAnchor = "Privacy_Automation";

// What the desktop offers.
class Backend {
public:
    virtual ~Backend() = default;
    // The running programs' identifiers in the desktop's order; none for a program without one.
    virtual std::vector<std::optional<std::string>> runningApplications() = 0;
    // The permission code for one target, never asking the person.
    virtual int permissionCode(const std::string& target) = 0;
    // Asks where the desktop needs the person's consent (off the main thread, since a prompt blocks),
    // one code per target in order; `done` runs on the main thread.
    virtual void requestPermission(std::vector<std::string> targets,
                                   std::function<void(std::vector<int>)> done) = 0;
    // Opens a settings link; false when it is no link the desktop knows (nothing opens then).
    virtual bool openSettingsLink(const std::string& link) = 0;
    // Why the editors cannot be reached from this desktop at all; none where they can.
    virtual std::optional<std::string> unavailableReason() const = 0;
};

// Linux: no editor to automate, no codes, no settings page for it.
std::shared_ptr<Backend> linuxBackend();

// Whether an identifier begins with one of the prefixes (a suffix after the prefix counts too).
bool isTarget(std::string_view identifier);
// The running targets: in the desktop's order, programs without an identifier skipped, each once.
std::vector<std::string> runningTargets(Backend& backend);
// Allowed beats not asked, which beats denied; no codes, or none that decides: not running.
Status statusFromResults(std::span<const int> codes);
// The status without ever asking the person.
Status currentStatus(Backend& backend);
// Asks the person where needed; `done` gets the status on the main thread (at once, without asking,
// when no target runs).
void request(Backend& backend, std::function<void(Status)> done);
// Opens the privacy settings at `anchor`; false when nothing opened.
bool openPrivacySettings(Backend& backend, std::string_view anchor);

// The sentence shown under the control for a status.
std::string_view note(Status status);
// The sentence for Allow while no editor runs.
inline constexpr std::string_view kOpenEditorNote =
    "Open Premiere Pro or After Effects, then click Allow. Or skip this: the desktop asks the first time you "
    "send a sound.";

} // namespace zav::NativeAutomation
