/*
 * Translates between the editor destinations, their stored and shown texts, and the bundle
 * identifiers that applications report, and asks a Workspace which editors are running or
 * installed. Recognition goes through editorDestinationFromBundleIdentifier: runningEditors uses
 * it to filter the workspace's applications, and orderedRunningEditors uses it to turn identifiers
 * back into destinations and place the frontmost one first. Finding an installed editor runs the
 * other way, from a destination to candidate identifiers and then to bundle names on disk. The
 * functions keep no state between calls.
 */
#include "model/NativeEditorDestination.h"

#include "platform/Workspace.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace zav {

std::string_view toString(NativeEditorDestination destination) {
    switch (destination) {
    case NativeEditorDestination::afterEffects:
        return "after-effects";
    case NativeEditorDestination::premiere:
        return "premiere";
    case NativeEditorDestination::finalCut:
        return "final-cut";
    case NativeEditorDestination::capCut:
        return "capcut";
    case NativeEditorDestination::resolve:
        return "resolve";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks switches can warn when a new enumerator is not handled.
    return "after-effects";
}

std::optional<NativeEditorDestination> editorDestinationFromString(std::string_view text) {
    // Compares against toString instead of a second table, so reading and writing cannot disagree.
    // A destination missing from kEditorDestinations could be written but not read back.
    for (const NativeEditorDestination destination : kEditorDestinations) {
        if (toString(destination) == text) {
            return destination;
        }
    }
    return std::nullopt;
}

std::string_view displayName(NativeEditorDestination destination) {
    switch (destination) {
    case NativeEditorDestination::afterEffects:
        return "After Effects";
    case NativeEditorDestination::premiere:
        return "Premiere Pro";
    case NativeEditorDestination::finalCut:
        return "Final Cut Pro";
    case NativeEditorDestination::capCut:
        return "CapCut";
    case NativeEditorDestination::resolve:
        return "DaVinci Resolve";
    }
    return "After Effects";
}

bool usesHandoffWindow(NativeEditorDestination destination) {
    return destination == NativeEditorDestination::finalCut || destination == NativeEditorDestination::resolve;
}

namespace {

// The identifiers the desktop may know an installed editor by, tried in this order.
std::vector<std::string_view> installedBundleIdentifiers(NativeEditorDestination destination) {
    switch (destination) {
    case NativeEditorDestination::finalCut:
        return {"com.apple.FinalCutApp", "com.apple.FinalCut", "com.apple.FinalCutTrial"};
    case NativeEditorDestination::capCut:
        return {"com.lveditor.draft"};
    case NativeEditorDestination::resolve:
        return {"com.blackmagic-design.DaVinciResolve", "com.blackmagic-design.DaVinciResolveStudio",
                "com.blackmagic-design.DaVinciResolveLite"};
    case NativeEditorDestination::afterEffects:
    case NativeEditorDestination::premiere:
        break;
    }
    // The empty list makes installedApplicationURL skip its identifier loop for these two editors.
    return {};
}

// The application bundles looked for in the application folders, in this order.
std::vector<std::string> installedBundleNames(NativeEditorDestination destination) {
    switch (destination) {
    case NativeEditorDestination::finalCut:
    case NativeEditorDestination::capCut:
        // The bundle name is built from the display text, giving "Final Cut Pro.app" or
        // "CapCut.app", so changing displayName also changes what is searched for on disk.
        return {std::string(displayName(destination)) + ".app"};
    case NativeEditorDestination::resolve:
        // The second entry holds a subfolder as well; joined to an application folder it finds a
        // bundle that lies one level deeper.
        return {"DaVinci Resolve.app", "DaVinci Resolve/DaVinci Resolve.app"};
    case NativeEditorDestination::afterEffects:
    case NativeEditorDestination::premiere:
        break;
    }
    return {};
}

std::string asciiLowercase(std::string_view text) {
    std::string lower(text);
    // The character passes through unsigned char because std::tolower is undefined for negative
    // values other than EOF, which bytes above 127 would be where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool isOrStartsWithComponent(std::string_view identifier, std::string_view base) {
    // The length test must come before the index, which reads the character just after the base.
    // With the base "com.adobe.premierepro", the identifier "com.adobe.premierepro.22" matches,
    // while "com.adobe.premierepro2" does not, because a "2" stands where the dot must be.
    return identifier == base ||
           (identifier.size() > base.size() && identifier.starts_with(base) && identifier[base.size()] == '.');
}

} // namespace

std::string actionTitle(NativeEditorDestination destination) {
    std::string_view verb = "Drop to ";
    switch (destination) {
    case NativeEditorDestination::afterEffects:
    case NativeEditorDestination::premiere:
        verb = "Drop to ";
        break;
    case NativeEditorDestination::finalCut:
    case NativeEditorDestination::resolve:
        verb = "Drag into ";
        break;
    case NativeEditorDestination::capCut:
        verb = "Send to ";
        break;
    }
    return std::string(verb) + std::string(displayName(destination));
}

std::optional<NativeEditorDestination> editorDestinationFromBundleIdentifier(
    std::optional<std::string_view> bundleIdentifier) {
    if (!bundleIdentifier) {
        return std::nullopt;
    }
    // The literals compared below must stay in lower case, since the identifier has been folded by
    // then and a capital letter in a literal could never match.
    const std::string identifier = asciiLowercase(*bundleIdentifier);
    if (isOrStartsWithComponent(identifier, "com.adobe.aftereffects")) {
        return NativeEditorDestination::afterEffects;
    }
    if (isOrStartsWithComponent(identifier, "com.adobe.premierepro")) {
        return NativeEditorDestination::premiere;
    }
    if (identifier == "com.blackmagic-design.davinciresolve" ||
        identifier == "com.blackmagic-design.davinciresolvelite" ||
        identifier == "com.blackmagic-design.davinciresolvestudio") {
        return NativeEditorDestination::resolve;
    }
    if (identifier == "com.apple.finalcut" || identifier == "com.apple.finalcutapp" ||
        identifier == "com.apple.finalcuttrial") {
        return NativeEditorDestination::finalCut;
    }
    return std::nullopt;
}

std::vector<RunningEditor> runningEditors(const Workspace& workspace) {
    std::vector<RunningEditor> editors;
    for (const RunningApplication& application : workspace.runningApplications()) {
        // The test for a missing identifier guards the dereferences below.
        if (application.terminated || application.activationPolicy != ActivationPolicy::regular ||
            !application.bundleIdentifier) {
            continue;
        }
        if (editorDestinationFromBundleIdentifier(*application.bundleIdentifier)) {
            editors.push_back({*application.bundleIdentifier, application.pid});
        }
    }
    // Sorting makes the result independent of the order in which the workspace lists its
    // applications.
    std::stable_sort(editors.begin(), editors.end(),
                     [](const RunningEditor& a, const RunningEditor& b) { return a.pid < b.pid; });
    return editors;
}

std::vector<NativeEditorDestination> orderedRunningEditors(const std::vector<std::string>& bundleIdentifiers,
                                                           std::optional<std::string_view> frontmost) {
    // The set collapses several instances of one editor into a single destination. Its own order
    // is not used for the result.
    std::set<NativeEditorDestination> running;
    for (const std::string& identifier : bundleIdentifiers) {
        if (const auto destination = editorDestinationFromBundleIdentifier(identifier)) {
            running.insert(*destination);
        }
    }
    std::vector<NativeEditorDestination> ordered;
    const std::optional<NativeEditorDestination> first = editorDestinationFromBundleIdentifier(frontmost);
    // Being frontmost is not enough: the editor must also be among the given identifiers,
    // otherwise the fixed order below applies alone.
    if (first && running.contains(*first)) {
        ordered.push_back(*first);
    }
    // This order differs from the enumerators', with Resolve ahead of Final Cut. The search in the
    // result skips the editor already placed first: with After Effects, Premiere and Resolve
    // running and Resolve frontmost, the result is Resolve, After Effects, Premiere.
    for (const NativeEditorDestination destination :
         {NativeEditorDestination::afterEffects, NativeEditorDestination::premiere, NativeEditorDestination::resolve,
          NativeEditorDestination::finalCut}) {
        if (running.contains(destination) && std::find(ordered.begin(), ordered.end(), destination) == ordered.end()) {
            ordered.push_back(destination);
        }
    }
    return ordered;
}

std::optional<std::filesystem::path> installedApplicationURL(NativeEditorDestination destination,
                                                             const Workspace& workspace) {
    // The first identifier the workspace can locate wins, and the folders on disk are then not
    // searched at all.
    for (const std::string_view identifier : installedBundleIdentifiers(destination)) {
        if (auto location = workspace.applicationForBundleIdentifier(identifier)) {
            return location;
        }
    }
    const std::vector<std::string> names = installedBundleNames(destination);
    if (names.empty()) {
        return std::nullopt;
    }
    // Folders are the outer loop, so any accepted name in an earlier folder beats the preferred
    // name in a later one.
    for (const std::filesystem::path& folder : workspace.applicationFolders()) {
        for (const std::string& name : names) {
            const std::filesystem::path candidate = folder / name;
            // With an error code, exists reports false instead of throwing, so a folder that
            // cannot be read is passed over and the search goes on.
            std::error_code error;
            if (std::filesystem::exists(candidate / "Contents" / "Info.plist", error)) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

} // namespace zav
