#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class Workspace;

// The video editors a sound can be sent to, in the order the settings list them.
enum class NativeEditorDestination { afterEffects, premiere, finalCut, capCut, resolve };

inline constexpr std::array<NativeEditorDestination, 5> kEditorDestinations = {
    NativeEditorDestination::afterEffects, NativeEditorDestination::premiere,
    NativeEditorDestination::finalCut, NativeEditorDestination::capCut, NativeEditorDestination::resolve};

// The stored text: "after-effects", "premiere", "final-cut", "capcut" or "resolve".
std::string_view toString(NativeEditorDestination destination);

// The destination a stored text names; none for any other text (compared exactly).
std::optional<NativeEditorDestination> editorDestinationFromString(std::string_view text);

// The editor's name as the user knows it ("After Effects", "Premiere Pro", …).
std::string_view displayName(NativeEditorDestination destination);

// Final Cut Pro and DaVinci Resolve take sounds through a handoff window rather than Direct Drop.
bool usesHandoffWindow(NativeEditorDestination destination);

// The title of send buttons and menu items: "Drop to After Effects", "Drop to Premiere Pro",
// "Drag into Final Cut Pro", "Send to CapCut", "Drag into DaVinci Resolve".
std::string actionTitle(NativeEditorDestination destination);

// The editor a running application's bundle identifier names, compared in lower case: the Adobe
// identifiers also with a "." and any suffix, the Resolve and Final Cut identifiers exactly. CapCut is
// never recognised; none in, none out.
std::optional<NativeEditorDestination> editorDestinationFromBundleIdentifier(
    std::optional<std::string_view> bundleIdentifier);

// One running editor application: its bundle identifier as the desktop reports it (not lower-cased) and
// its process.
struct RunningEditor {
    std::string bundleID;
    std::int32_t pid = 0;

    friend bool operator==(const RunningEditor&, const RunningEditor&) = default;
};

// The editors running now: regular, live applications with a recognised bundle identifier, by process
// identifier, smallest first. Two instances of one editor give two records.
std::vector<RunningEditor> runningEditors(const Workspace& workspace);

// The destinations to offer for these running editors' bundle identifiers: the frontmost one first when
// it is among them, then After Effects, Premiere Pro, DaVinci Resolve and Final Cut Pro as present; no
// repeats, never CapCut.
std::vector<NativeEditorDestination> orderedRunningEditors(const std::vector<std::string>& bundleIdentifiers,
                                                           std::optional<std::string_view> frontmost);

// Where Final Cut Pro, CapCut or DaVinci Resolve is installed: the workspace's answer for its bundle
// identifiers, else an application bundle of its name (with "Contents/Info.plist") in the workspace's
// application folders. Always none for After Effects and Premiere Pro.
std::optional<std::filesystem::path> installedApplicationURL(NativeEditorDestination destination,
                                                             const Workspace& workspace);

// One sound handed to an editor, as the user sees it.
struct NativeEditorAudio {
    std::string title;
    std::filesystem::path url;

    friend bool operator==(const NativeEditorAudio&, const NativeEditorAudio&) = default;
};

// One audio file opened for delivery: the title of its sound, the file, and its length (at least one
// frame), rounded sample rate (above 0) and channel count.
struct NativeEditorAsset {
    std::string title;
    std::filesystem::path url;
    std::int64_t frames = 0;
    std::int64_t sampleRate = 0;
    std::int64_t channels = 0;

    friend bool operator==(const NativeEditorAsset&, const NativeEditorAsset&) = default;
};

} // namespace zav
