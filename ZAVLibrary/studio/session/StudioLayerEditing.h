#pragma once

#include "platform/FolderBookmark.h"
#include "platform/MainQueue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zav {

class StudioPasteboard;

// What the layer edits ask of the desktop: a typed answer, a library sound and access to the library's
// folder. The page implements it with its dialogs and the sound picker; tests answer from a script.
// Main thread only; each call may run a nested event loop and returns when the person has answered.
class StudioLayerHost {
public:
    virtual ~StudioLayerHost() = default;

    // A line of text the person typed, trimmed; none when cancelled.
    virtual std::optional<std::string> promptForText(const std::string& title, const std::string& preset,
                                                     const std::string& informative) = 0;

    // One sound of the library: its path within the source folder and the library's name for it.
    struct LibraryPick {
        std::string rel;
        std::string name;
    };
    // The sound picker for one sound, titled `title` with `search` already typed; none when cancelled.
    virtual std::optional<LibraryPick> pickLibrarySound(const std::string& title, const std::string& search) = 0;
    // The library's source folder with its access started; inactive when there is none or no access.
    virtual FolderAccessScope accessSourceRoot() = 0;
    // An alert with `message`, `informative` text and `buttons` (the first the default): the index of the
    // button chosen, none when it was dismissed. A host without alerts answers none.
    virtual std::optional<std::size_t> presentAlert(const std::string& /*message*/, const std::string& /*informative*/,
                                                    const std::vector<std::string>& /*buttons*/) {
        return std::nullopt;
    }
};

// Whether this build says why it records from the microphone (its bundle's usage text).
bool microphoneUsageDeclared();

// The state the layer list's edits and the microphone keep besides the open sound: the open detail rows,
// the folded inspector sections and a take in progress. The session changes it.
struct StudioLayerEditing {
    enum class Recording { idle, asking, running };

    std::set<std::string> openDetails; // layers whose detail rows are open
    // The folded inspector sections; read from the stored choice when first asked for.
    std::optional<std::set<std::string>> foldedSections;

    Recording recording = Recording::idle;
    std::optional<MainQueue::Clock::time_point> recordStarted; // the running take's start, queue clock
    TimerHandle recordTimer;                                   // the 0.25 s recording clock
    std::optional<std::string> recordClock;                    // "0:07" while a take runs
    // Whether this build declares why it uses the microphone; without it recording is not offered.
    bool microphoneDeclared = microphoneUsageDeclared();

    std::shared_ptr<StudioLayerHost> host; // none: prompts and pickers answer "cancelled"
    std::shared_ptr<StudioPasteboard> pasteboard; // copied keys; none: copy does nothing, paste beeps
};

} // namespace zav
