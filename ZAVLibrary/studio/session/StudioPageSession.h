#pragma once

#include "composition/store/StudioStoredTexts.h"
#include "platform/FolderBookmark.h"
#include "studio/session/StudioChoices.h"
#include "studio/session/StudioSession.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zav {

// The session as the Studio page drives it through the window's life: the start page's section rule,
// what hiding, showing again and leaving Studio stop and release, whether closing must ask first, and
// opening a library sound. The page keeps its widgets and calls these in the order it is told to; each
// operation here touches only session state and publishes what views must redraw. Main thread only.
class StudioPageSession : public StudioSession {
public:
    using StudioSession::StudioSession;

    // ---- The start page's sections

    // The section that is shown for a request: Templates always; Recovery only while something is kept
    // there, else Home.
    static StudioChoices::StartSection shownSection(StudioChoices::StartSection requested,
                                                    bool recoveryEmpty);
    // Shows `requested` as far as the session is concerned: the section is corrected as above, a comp
    // reading kept for the next sound is dropped unless Templates shows or it already belongs to a
    // sound, and the choice is stored. Answers the section shown.
    StudioChoices::StartSection showStartSection(StudioChoices::StartSection requested, bool recoveryEmpty);

    // ---- Hiding, showing again, leaving

    // Studio's screen went away: note recording ends, the players shut down, the ticker stops, looping
    // goes off, the sound is stored as a draft under a new `session`, and every render, mixdown and
    // per-layer cache is released (the views are told to drop what they draw of them).
    void studioDidHide();
    // Studio's screen is back: with the editor in front and no mixdown, every layer renders again (no
    // playback afterwards). Answers whether it did.
    bool studioDidShow(bool editorShown);
    // Studio goes for good: a new `session`, the draft stored, the players and the recorder stopped (a
    // take in progress is discarded), the ticker stopped, every running render cancelled.
    void leaveStudio();
    // Whether closing Studio must offer to save: the sound has layers, differs from the sound as opened
    // (or none was opened), and is not saved as it stands.
    bool hasUnsavedChanges() const;

    // ---- Opening a library sound

    // A sound of the library, as the page hands it over.
    struct LibrarySound {
        std::string rel;         // path within the source folder
        std::string displayName; // the library's name for it
    };
    // Gives the source folder with its access started; an inactive scope when there is none or no access.
    using SourceAccess = std::function<FolderAccessScope()>;

    static constexpr const char* kOpenFailure =
        "That sound couldn't be opened in Studio: the file is missing or isn't a sound file.";

    // Opens the library sound as a new sound: the stored Studio sound saved at that file when there is
    // one, else one recording layer of at most 30 s. The file is found and read while the folder's access
    // lasts; a path that leaves the folder is refused. On failure the open sound stays and one notice is
    // posted. Answers whether a sound was opened.
    bool openLibrarySound(const LibrarySound& sound, const SourceAccess& access);

    // The first stored Studio sound (the drafts, in stored order) saved at `path`.
    std::optional<StudioMix> storedSoundSavedAt(const std::string& path) const;

    static constexpr std::string_view kDraftsKey = kStudioDraftsKey;
};

} // namespace zav
