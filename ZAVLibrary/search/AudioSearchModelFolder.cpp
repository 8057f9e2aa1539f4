#include "search/AudioSearchModelFolder.h"

#include "platform/BundleInfo.h"
#include "platform/TextEmbedding.h"
#include "search/ClapHubFolder.h"
#include "search/NativeAudioSearch.h"

#include <chrono>
#include <mutex>
#include <system_error>

#ifndef ZAV_GENERATED_AUDIO_SEARCH_DIR
#define ZAV_GENERATED_AUDIO_SEARCH_DIR ""
#endif

namespace zav {
namespace {

struct ChosenFolder {
    std::mutex mutex;
    std::optional<std::filesystem::path> folder;
};

ChosenFolder& chosen() {
    static ChosenFolder state;
    return state;
}

std::string ownModelSentence(const std::string& why) {
    return "Search by sound uses the program's own sound model: " + why;
}

} // namespace

std::optional<std::filesystem::path> audioSearchModelFolder() {
    std::error_code error;
    const std::filesystem::path shipped = resourcesFolder() / "AudioSearch";
    if (std::filesystem::is_regular_file(shipped / "manifest.json", error)) {
        return shipped;
    }
    const std::filesystem::path generated = ZAV_GENERATED_AUDIO_SEARCH_DIR;
    if (!generated.empty() && std::filesystem::is_directory(generated, error)) {
        return generated;
    }
    return std::nullopt;
}

void setClapModelFolder(std::optional<std::filesystem::path> folder) {
    const std::lock_guard lock(chosen().mutex);
    chosen().folder = std::move(folder);
}

AudioSearchModelChoice audioSearchModelChoice() {
    std::optional<std::filesystem::path> picked;
    {
        const std::lock_guard lock(chosen().mutex);
        picked = chosen().folder;
    }
    AudioSearchModelChoice own{audioSearchModelFolder(), "the program's own sound model", false, ""};
    if (picked) {
        try {
            ClapHubFolder::read(*picked);
        } catch (const std::exception& error) {
            own.explanation = ownModelSentence(error.what());
            return own;
        }
        const std::string name = picked->filename().string();
        return {picked, name, true,
                "Search by sound uses the trained CLAP pair " + name + " from the folder " + picked->string() + "."};
    }
    for (const std::string_view name : kClapModels) {
        const auto snapshot = modelHubSnapshot(name);
        if (!snapshot) {
            continue;
        }
        try {
            ClapHubFolder::read(*snapshot);
        } catch (const std::exception& error) {
            own.explanation = ownModelSentence(error.what());
            return own;
        }
        return {snapshot, std::string(name), true,
                "Search by sound uses the trained CLAP pair " + std::string(name) + " from the model hub's cache."};
    }
    own.explanation = ownModelSentence("no CLAP pair (" + std::string(kClapModels[0]) + " or " +
                                       std::string(kClapModels[1]) +
                                       ") is in the model hub's cache (scripts/fetch-models fetches one where the hub serves it).");
    return own;
}

std::string audioSearchModelIdentity(const std::optional<std::filesystem::path>& folder) {
    if (!folder || !NativeAudioSearch::isHubFolder(*folder)) {
        return std::string(NativeAudioSearch::kModelIdentity);
    }
    std::error_code error;
    const std::filesystem::path weights = *folder / "model.safetensors";
    std::string mark;
    if (std::filesystem::is_symlink(weights, error)) {
        mark = std::filesystem::read_symlink(weights, error).filename().string();
    }
    if (mark.size() < 16) {
        const auto bytes = std::filesystem::file_size(weights, error);
        const auto time = std::filesystem::last_write_time(weights, error).time_since_epoch();
        mark = std::to_string(error ? 0 : bytes) + "-" +
               std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count());
    }
    return "clap-hub-" + mark.substr(0, 40) + "-native1";
}

} // namespace zav
