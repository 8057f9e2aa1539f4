#pragma once

#include "model/LibraryModelTasks.h"
#include "model/tasks/AnalysisTasks.h"
#include "model/tasks/PreviewTasks.h"
#include "model/tasks/SendingTasks.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zav {

class LibraryModelContext;

// "Imported 1 sound", "Imported 1,500 sounds": the count in the user's decimal style.
std::string importedSoundsSentence(std::int64_t count);

// The library model's task bodies (see `LibraryModelTasks` for the contract every body keeps). The
// application hands `make` to the model's `Services::makeTasks`.
//
// Built so far: the folder pool tree, the duplicate candidates' content digests, imports, the preparation
// of dragged variations, the copies of prepared edits, previews and the playback waveform (`PreviewTasks`),
// and Direct Drop to the running editors (`SendingTasks`, with `sending` services; the desktop's own
// unless a test gives others).
// Listening to the library (measuring, tagging, the audio index and similar sounds) is `AnalysisTasks`,
// run with `workers` (the application's own unless a test gives others).
class NativeModelTasks final : public LibraryModelTasks {
public:
    explicit NativeModelTasks(LibraryModelContext& model, AnalysisWorkers workers = {},
                              PreviewFolders previewFolders = {}, SendingServices sending = {});

    static std::unique_ptr<LibraryModelTasks> make(LibraryModelContext& model);
    static std::unique_ptr<LibraryModelTasks> make(LibraryModelContext& model, AnalysisWorkers workers);
    // With the preview files kept elsewhere (tests).
    static std::unique_ptr<LibraryModelTasks> make(LibraryModelContext& model, PreviewFolders previewFolders);
    // With the editors, senders and logs a test gives.
    static std::unique_ptr<LibraryModelTasks> make(LibraryModelContext& model, SendingServices sending);

    Task<void> preparePreview(PreviewRequest request) override;
    Task<std::optional<PeakSnapshot>> playbackWaveform(std::filesystem::path file) override;
    NativeFolderPoolIndex buildFolderPoolIndex(std::string rootName,
                                               std::span<const LibrarySnapshot::Item> items) override;
    std::vector<DuplicateCandidate>
    digestDuplicateCandidates(std::vector<DuplicateCandidate> candidates,
                              const std::optional<std::filesystem::path>& libraryFolder,
                              const std::unordered_map<std::string, std::string>& relativePathsByID) override;
    Task<void> runDirectDrop(DirectDropRequest request) override;
    Task<void> prepareDragVariations(std::vector<LibrarySnapshot::Item> sounds,
                                     std::vector<NativeDragRequest> requests) override;
    std::filesystem::path exportPreparedEdit(const LibrarySnapshot::Item& sound, const std::filesystem::path& render,
                                             const NativeFXSettings& settings,
                                             const std::optional<SoundRegion>& region) override;
    Task<void> runImport(std::vector<std::filesystem::path> files) override;
    Task<void> runAnalysisPass(std::filesystem::path folder) override;
    Task<void> runAudioAnalysis(std::filesystem::path folder, std::int64_t generation,
                                std::shared_ptr<const std::vector<LibrarySnapshot::Item>> items) override;
    Task<std::set<std::string>> runAudioRestore(std::filesystem::path folder) override;
    Task<std::optional<std::vector<std::string>>>
    runSimilarSearch(LibrarySnapshot::Item item, SharedSoundIDs indexed,
                     std::shared_ptr<NativeAudioSearch> audioSearch,
                     std::optional<std::filesystem::path> folder) override;

    PreviewTasks& previews() { return *previews_; }
    SendingTasks& sending() { return *sending_; }

private:
    LibraryModelContext& model_;
    AnalysisWorkers workers_;
    std::unique_ptr<PreviewTasks> previews_;
    std::unique_ptr<SendingTasks> sending_;
};

} // namespace zav
