/*
 * Builds the set of callbacks through which the quick search panel sends, drags, previews and
 * reveals sounds. Most of them capture the model by reference, so the model must outlive the
 * returned object and every copy of it. The callbacks for running editors and for the two folders
 * do not touch the model.
 */
#include "shell/ShellQuickSearchSending.h"

#include "model/NativeLibraryModel.h"
#include "platform/Places.h"
#include "platform/Workspace.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <memory>

namespace zav {

QuickSearchSendModel quickSearchSendModel(NativeLibraryModel& model) {
    QuickSearchSendModel send;
    // Shared because a std::function must be copyable: copies of the callback use this one
    // workspace, and the last of them frees it.
    auto workspace = std::make_shared<LinuxWorkspace>();
    send.runningDropProcesses = [workspace] { return runningEditors(*workspace); };
    send.sendToEditor = [&model](NativeEditorDestination destination, QuickSearchSendModel::Items sounds,
                                 std::optional<std::int32_t> pid, std::function<bool()> isCurrent) {
        model.sendToEditor(destination, std::move(sounds), pid, std::move(isCurrent));
    };
    send.dragFileURLs = [&model](const QuickSearchSendModel::Items& sounds) {
        return model.dragFileURLs(sounds);
    };
    send.recordDraggedSounds = [&model](const std::vector<std::string>& ids, NativeDragOperation operation,
                                        DesktopHost::ScreenPoint point) {
        model.recordDraggedSounds(ids, operation, point);
    };
    send.accessSourceRoot = [&model]() -> std::optional<FolderAccessScope> {
        try {
            // The scope itself is returned, so access to the folder lasts while the caller holds
            // it.
            return model.library().accessSourceRoot();
        } catch (const std::exception&) { // no folder, access refused, or the file system failed
            return std::nullopt;
        }
    };
    send.playSound = [&model](const LibrarySnapshot::Item& sound) {
        // The first flag is true here, while ShellQuickSearchLibrary::playSound passes false, so
        // the two calls are not interchangeable.
        model.playSound(sound, true, false, std::nullopt, std::nullopt);
    };
    send.defaultEditor = [&model] { return model.defaultEditor(); };
    send.isLibraryItem = [&model](const std::string& id) {
        // Walks the model's current list on each call, so a sound removed since the panel showed
        // it gives false.
        const auto& items = model.items();
        return std::any_of(items.begin(), items.end(),
                           [&id](const LibrarySnapshot::Item& item) { return item.id == id; });
    };
    send.showSimilarSounds = [&model](const LibrarySnapshot::Item& sound) {
        model.showSimilarSounds(sound, true);
    };
    send.revealInFinder = [&model](const std::string& rel) { model.library().revealInFinder(rel); };
    send.reportActivity = [&model](const std::string& id, const std::string& title,
                                   const std::string& message, bool succeeded,
                                   std::vector<std::string> details) {
        // The activity is begun and finished in one go, as it is reported once its outcome is
        // known. The shared id ties the two calls together.
        model.activity().begin(id, title, 0);
        model.activity().finish(id, message, succeeded, std::move(details));
    };
    send.downloadsFolder = [] { return userDownloadsFolder(); };
    // Never a bare shared temporary folder: a private one of this user.
    send.fallbackFolder = [] { return privateTemporaryFolder(); };
    return send;
}

} // namespace zav
