#include "search/NativeAudioSearch.h"

#include "platform/CompiledModel.h"
#include "search/AudioSearchModelFolder.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"

namespace zav {

// The shipped pieces: the model runtime for both encoders, the byte-pair tokenizer and the log-mel front
// end. Each is shared by the copies of its function and lives as long as the index keeps it loaded.
NativeAudioSearch::Loaders NativeAudioSearch::Loaders::shipped() {
    Loaders loaders;
    loaders.loadModel = [](const std::filesystem::path& folder) -> Predictor {
        auto model = std::make_shared<const CompiledModel>(CompiledModel::load(folder));
        return [model](const ModelFeatures& inputs) { return model->predict(inputs); };
    };
    loaders.loadTokenizer = [](const std::filesystem::path& folder) -> Tokenizer {
        auto tokenizer = std::make_shared<NativeCLAPTokenizer>(folder);
        return [tokenizer](const std::string& text) {
            auto [ids, mask] = tokenizer->encode(text);
            return TextEncoding{std::move(ids), std::move(mask)};
        };
    };
    loaders.loadFrontend = [](const std::filesystem::path& file) -> Frontend {
        auto frontend = std::make_shared<const NativeCLAPFrontend>(file);
        return [frontend](std::span<const float> samples, std::stop_token stop) {
            return frontend->features(samples, std::move(stop));
        };
    };
    return loaders;
}

std::optional<std::filesystem::path> NativeAudioSearch::modelResourceDirectory() {
    return audioSearchModelFolder();
}

} // namespace zav
