/*
 * Turns a stored sound's saved path into a file under the library's source root, to reveal it in
 * the file manager or add it to a project. Both routes need an active access scope on the root and
 * a path that trustedSavedRelative accepts. Adding runs as a task on the main queue, since the
 * library may not list the file yet and has to be waited for.
 */
#include "studio/session/StudioSessionOutput.h"

#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioOutputRules.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioStoredSounds.h"
#include "voice/VoiceSaving.h"

// A stored sound's library file: shown in the file manager, added to a project.
namespace zav {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDraftCueDetail = "Opens in Studio from the project: double-click it.";

} // namespace

std::optional<fs::path> StudioSessionOutput::trustedDraftFile(const StudioMix& stored) const {
    if (!stored.savedPath) {
        return std::nullopt;
    }
    // The scope is held to the end of the method because resolving the root below still reads the
    // disk.
    const FolderAccessScope root = services_.sourceRoot ? services_.sourceRoot() : FolderAccessScope{};
    if (!root.isActive()) {
        return std::nullopt;
    }
    const std::optional<std::string> rel = trustedSavedRelative(stored.savedPath, root.folder());
    if (!rel) {
        return std::nullopt;
    }
    // The error overload keeps a root that cannot be resolved from throwing; it gives no file
    // instead.
    std::error_code error;
    const fs::path folder = fs::canonical(root.folder(), error);
    return error ? std::nullopt : std::optional<fs::path>(folder / *rel);
}

bool StudioSessionOutput::showDraftInFiles(const StudioMix& stored) {
    const std::optional<fs::path> file = trustedDraftFile(stored);
    if (!file || !services_.host) {
        return false;
    }
    services_.host->reveal(*file);
    return true;
}

void StudioSessionOutput::addDraftToProject(const std::string& savedPath, const std::string& soundName,
                                            const std::string& projectID) {
    // The name is looked up before the task starts, so its messages use the project's name as it
    // was when asked for.
    const std::string projectName =
        services_.projects.name ? services_.projects.name(projectID) : std::string("Project");
    spawn(session_.services().mainQueue, addDraftTask(life_, this, savedPath, soundName, projectID, projectName));
}

void StudioSessionOutput::addDraftToNewProject(const std::string& savedPath, const std::string& soundName) {
    // When the prompt yields no project, nothing is added.
    if (const auto project = createProjectFromPrompt()) {
        addDraftToProject(savedPath, soundName, *project);
    }
}

Task<void> StudioSessionOutput::addDraftTask(std::weak_ptr<const void> life, StudioSessionOutput* self,
                                             std::string savedPath, std::string soundName, std::string projectID,
                                             std::string projectName) {
    // The strings are taken by value because the task outlives its caller. The raw self pointer
    // may be used only after life is checked, here and again after the wait.
    if (life.expired()) {
        co_return;
    }
    NativeActivityCenter& activity = self->session_.services().activity;
    std::optional<std::string> rel;
    {
        // The folder's access ends at once: only the path is needed from here.
        const FolderAccessScope root =
            self->services_.sourceRoot ? self->services_.sourceRoot() : FolderAccessScope{};
        if (root.isActive()) {
            rel = trustedSavedRelative(savedPath, root.folder());
        }
    }
    // Without an accepted path there is no wait: item stays empty and ends in the same failure
    // notice as a file the library did not list in time.
    std::optional<LibrarySnapshot::Item> item;
    if (rel) {
        item = co_await waitForLibraryItem(*rel, self->services_.library, self->session_.services().mainQueue,
                                           self->services_.listingWait);
    }
    if (life.expired()) {
        co_return;
    }
    if (!item) {
        activity.postNotice(studioDraftAddFailure(soundName, projectName),
                            NativeActivityCenter::LogEntry::Outcome::failed);
        co_return;
    }
    if (!self->services_.projects.addCue || !self->services_.projects.addCue(*item, projectID)) {
        co_return; // the store showed why
    }
    activity.recordTask("Added " + soundName + " to " + projectName, std::string("Studio"), true,
                        std::vector<std::string>{kDraftCueDetail});
}

} // namespace zav
