#pragma once

#include "composition/model/StudioMix.h"
#include "platform/FolderBookmark.h"
#include "platform/Task.h"
#include "storage/library/LibrarySnapshot.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zav {

class NativeActivityCenter;
class StudioSession;
class VoiceLibrary;

// What saving and exporting ask of the desktop. The page implements it with its panels and prompts; tests
// answer from a script. Main thread only; each call may run a nested event loop.
class StudioOutputHost {
public:
    virtual ~StudioOutputHost() = default;

    struct ExportChoice {
        std::filesystem::path file;
        bool mono = false;
        bool normalize = false;
    };
    // The save panel for one WAV file, proposing `fileName`, with its "Mono" and "Bring the peak to −1 dB"
    // boxes set as given; none when cancelled.
    virtual std::optional<ExportChoice> chooseExportFile(const std::string& fileName, bool mono, bool normalize) = 0;
    // A folder chosen in a panel whose button says `prompt` (folders may be made there); none when cancelled.
    virtual std::optional<std::filesystem::path> chooseFolder(const std::string& prompt) = 0;
    // A line of text asked for with "Save" and "Cancel": the text as typed, none when cancelled.
    virtual std::optional<std::string> promptForText(const std::string& message, const std::string& informative,
                                                     const std::string& preset) = 0;
    // Shows a failure of a command the person gave.
    virtual void presentError(const std::string& message) = 0;
    // Shows the file selected in the file manager.
    virtual void reveal(const std::filesystem::path& file) = 0;
    // The desktop's beep: a command that cannot act.
    virtual void beep() = 0;
};

// The projects a Studio sound can be added to. Main thread only.
struct StudioProjectsPort {
    struct Project {
        std::string id;
        std::string name;
    };
    std::function<std::vector<Project>()> list;
    // The project's name, "Project" for an unknown id.
    std::function<std::string(const std::string& projectID)> name;
    // A new project of that name; its id.
    std::function<std::string(const std::string& name)> create;
    // Adds the sound as a cue; false when the store refused (it shows its own status then).
    std::function<bool(const LibrarySnapshot::Item& item, const std::string& projectID)> addCue;
};

// A sound leaving Studio: saved into the library's "Made in Studio", exported as a WAV with the stored
// options or as variations, packed as a project, added to a project, and the answer to the question
// before closing. Works on the open sound of `session`; tasks it starts hold it weakly and do nothing once
// it is gone. Main thread only.
class StudioSessionOutput {
public:
    struct Services {
        VoiceLibrary& library; // import, the quick check and the listing
        // The library's source folder with its access started; inactive when there is none or no access.
        std::function<FolderAccessScope()> sourceRoot;
        StudioProjectsPort projects;
        std::function<std::filesystem::path()> downloads; // where project packages go
        std::string author;                               // the package's author
        std::shared_ptr<StudioOutputHost> host;           // none: every panel answers "cancelled"
        double listingWait = 15;                          // seconds a saved file may take to be listed
    };

    // A rendered file of the open sound and its length in seconds. `silent`: nothing in the mix is
    // audible, so no file was written (`file` is empty).
    struct RenderedWav {
        std::filesystem::path file;
        double seconds = 0;
        bool silent = false;
    };

    static constexpr const char* kIsolationNotice = "Still isolating the voice. Try again when it's done.";
    static constexpr const char* kExportActivity = "studio-export";
    // Why a save or an export of a wholly silent sound writes nothing.
    static constexpr const char* kNothingAudible = "nothing in it is audible — every layer is muted or silent.";

    StudioSessionOutput(StudioSession& session, Services services);
    StudioSessionOutput(const StudioSessionOutput&) = delete;
    StudioSessionOutput& operator=(const StudioSessionOutput&) = delete;

    // True (after posting why) while a voice isolation runs or separation work waits.
    bool blockedByIsolation();

    // The person's save: renders, imports into "Made in Studio", remembers the file and records the task.
    // `done` gets true when the file reached the library, false when refused or failed; it is not called
    // when the output is gone before the save runs.
    void saveToLibrary(std::function<void(bool saved)> done = {});
    // The finished mix in a new private temporary folder as "<safe name>.wav"; none on failure; marked
    // silent, with no folder made, when nothing in the mix is audible.
    Task<std::optional<RenderedWav>> renderTemporaryWav();
    // The library-relative path of the open sound's file, saved silently first unless the saved file is
    // current; none when that is impossible. `silent`, when given, is set when that is because nothing
    // in the sound is audible.
    Task<std::optional<std::string>> ensureSavedInLibrary(bool* silent = nullptr);

    // The stored export choices (absent or not a Bool: off).
    std::pair<bool, bool> exportOptions() const;
    // One WAV through the save panel, written as the activity "studio-export".
    void exportOne();
    // 2 to 10 takes into a chosen folder.
    void exportTakes();
    // A project package of the open sound in `destination` (none: Downloads), written in the background and
    // then shown in the file manager.
    void exportAsProject(std::optional<std::filesystem::path> destination = std::nullopt);
    // A stored sound as a file to drag out: its saved library file, else a new rendering; none when a
    // source is missing or nothing sounds.
    std::optional<std::filesystem::path> draftDragFile(const StudioMix& stored);

    // Whether closing must ask first (see `needsSaveBeforeClosing`).
    bool needsSaveBeforeClosing(bool composed) const;
    // The close question's answer (1000 save, 1001 don't save, else cancel) for `shown`, the sound as it
    // was when asked; `proceed` gets whether Studio may close.
    void closeAlertAnswered(int response, const StudioMix& shown, std::function<void(bool proceed)> proceed);

    // Saves the open sound into the library and adds it to the project as a cue.
    void addToProject(const std::string& projectID);
    // Asks for a new project's name, makes it and adds the sound to it.
    void addToNewProject();
    const StudioProjectsPort& projects() const { return services_.projects; }

    // ---- Stored sounds (the rows of Home and Your sounds)

    // The stored sound's library file: its saved path when that names, after links are followed, a
    // regular file inside the library's "Imports/Made in Studio"; none otherwise or without the library.
    std::optional<std::filesystem::path> trustedDraftFile(const StudioMix& stored) const;
    // Shows that file in the file manager; false when there is none.
    bool showDraftInFiles(const StudioMix& stored);
    // Adds the library file at `savedPath` to the project as a cue once the library lists it (at most the
    // listing wait), then records the task; a failure posts why. A refused cue records nothing (the store
    // shows its own status).
    void addDraftToProject(const std::string& savedPath, const std::string& soundName, const std::string& projectID);
    // Asks for a new project's name, makes it and adds the file to it.
    void addDraftToNewProject(const std::string& savedPath, const std::string& soundName);
    void setHost(std::shared_ptr<StudioOutputHost> host) { services_.host = std::move(host); }

private:
    // Asks for a new project's name and makes it; none when the person cancels or gives only blanks.
    std::optional<std::string> createProjectFromPrompt();
    static Task<void> saveTask(std::weak_ptr<const void> life, StudioSessionOutput* self, StudioMix copy,
                               std::function<void(bool)> done);
    static Task<void> exportTask(std::weak_ptr<const void> life, StudioSessionOutput* self,
                                 NativeActivityCenter* activity, std::filesystem::path destination, std::string fileName, bool mono, bool normalize);
    static Task<void> takesTask(std::weak_ptr<const void> life, StudioSessionOutput* self, StudioMix copy,
                                std::filesystem::path folder, int count, std::string safeName);
    static Task<void> addTask(std::weak_ptr<const void> life, StudioSessionOutput* self, std::string projectID,
                              std::string projectName);
    static Task<void> addDraftTask(std::weak_ptr<const void> life, StudioSessionOutput* self, std::string savedPath,
                                   std::string soundName, std::string projectID, std::string projectName);
    // The finished package, or the failure's sentence.
    using PackageResult = std::variant<std::filesystem::path, std::string>;
    static Task<void> packageTask(std::weak_ptr<const void> life, StudioSessionOutput* self, std::string name,
                                  std::function<PackageResult()> write);
    // Sets the open sound's saved path (only while it is still `mixID`) and stores it.
    void attachSavedPath(const std::string& mixID, const std::filesystem::path& file, bool usersSave);

    StudioSession& session_;
    Services services_;
    std::shared_ptr<const void> life_ = std::make_shared<int>(0);
};

} // namespace zav
