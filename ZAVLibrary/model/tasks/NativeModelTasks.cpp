#include "model/tasks/NativeModelTasks.h"

#include "model/LibraryModelContext.h"
#include "model/tasks/ContentDigests.h"
#include "model/tasks/FolderPoolIndex.h"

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

} // namespace zav
