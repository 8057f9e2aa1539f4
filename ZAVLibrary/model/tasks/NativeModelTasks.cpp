#include "model/tasks/NativeModelTasks.h"

#include "model/LibraryModelContext.h"
#include "model/LibrarySending.h"
#include "model/NativeEditorDestination.h"
#include "model/tasks/ContentDigests.h"
#include "model/tasks/FolderPoolIndex.h"
#include "storage/app/NativeActivityCenter.h"

#include <utility>

namespace zav {

NativeModelTasks::NativeModelTasks(LibraryModelContext& model)
    : model_(model) {}

std::unique_ptr<LibraryModelTasks> NativeModelTasks::make(LibraryModelContext& model) {
    return std::make_unique<NativeModelTasks>(model);
}

Task<void> NativeModelTasks::preparePreview(PreviewRequest request) {
    if (!model_.isShuttingDown() && model_.previewIsCurrent(request.generation)) {
        model_.failPreview(request, "The sound could not be accessed. Check its source folder.", false);
    }
    co_return;
}

Task<std::optional<PeakSnapshot>> NativeModelTasks::playbackWaveform(std::filesystem::path) {
    co_return std::nullopt;
}

NativeFolderPoolIndex NativeModelTasks::buildFolderPoolIndex(std::string rootName,
                                                             std::span<const LibrarySnapshot::Item> items) {
    return zav::buildFolderPoolIndex(std::move(rootName), items);
}

std::vector<DuplicateCandidate> NativeModelTasks::digestDuplicateCandidates(
    std::vector<DuplicateCandidate> candidates, const std::optional<std::filesystem::path>& libraryFolder,
    const std::unordered_map<std::string, std::string>& relativePathsByID) {
    return zav::digestDuplicateCandidates(std::move(candidates), libraryFolder, relativePathsByID);
}

Task<void> NativeModelTasks::runDirectDrop(DirectDropRequest request) {
    if (model_.isShuttingDown()) {
        co_return;
    }
    const std::string name(displayName(request.destination));
    const std::string sentence = "Direct Drop to " + name + " is not part of this build yet. Drag the sounds instead.";
    model_.setStatus(sentence);
    model_.activityCenter().finish(request.activityID, sentence, false);
    model_.notifyChange();
}

Task<void> NativeModelTasks::prepareDragVariations(std::vector<LibrarySnapshot::Item> sounds,
                                                   std::vector<NativeDragRequest> requests) {
    return prepareSelectedVariations(model_.weakContext(), std::move(sounds), std::move(requests));
}

std::filesystem::path NativeModelTasks::exportPreparedEdit(const LibrarySnapshot::Item& sound,
                                                           const std::filesystem::path& render,
                                                           const NativeFXSettings& settings,
                                                           const std::optional<SoundRegion>& region) {
    return sentCopyForPreparedEdit(model_, sound, render, settings, region);
}

} // namespace zav
