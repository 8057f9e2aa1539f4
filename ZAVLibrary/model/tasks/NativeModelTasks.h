#pragma once

#include "model/LibraryModelTasks.h"

namespace zav {

class LibraryModelContext;

// The library model's task bodies (see `LibraryModelTasks` for the contract every body keeps). The
// application hands `make` to the model's `Services::makeTasks`.
//
// Built so far: the folder pool tree and the duplicate candidates' content digests. Preparing previews
// and the playback waveform are filled in with the player: until then a preview request fails at once
// with the sentence for an inaccessible sound, and no playback waveform is found.
class NativeModelTasks final : public LibraryModelTasks {
public:
    explicit NativeModelTasks(LibraryModelContext& model);

    static std::unique_ptr<LibraryModelTasks> make(LibraryModelContext& model);

    Task<void> preparePreview(PreviewRequest request) override;
    Task<std::optional<PeakSnapshot>> playbackWaveform(std::filesystem::path file) override;
    NativeFolderPoolIndex buildFolderPoolIndex(std::string rootName,
                                               std::span<const LibrarySnapshot::Item> items) override;
    std::vector<DuplicateCandidate>
    digestDuplicateCandidates(std::vector<DuplicateCandidate> candidates,
                              const std::optional<std::filesystem::path>& libraryFolder,
                              const std::unordered_map<std::string, std::string>& relativePathsByID) override;

private:
    LibraryModelContext& model_;
};

} // namespace zav
