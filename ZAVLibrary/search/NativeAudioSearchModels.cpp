#include "search/NativeAudioSearch.h"

#include "inference/ClapTowers.h"
#include "inference/ModelError.h"
#include "platform/CompiledModel.h"
#include "platform/Failure.h"
#include "search/ClapHubFolder.h"
#include "search/AudioSearchModelFolder.h"
#include "search/NativeCLAPFrontend.h"
#include "search/NativeCLAPTokenizer.h"

#include <algorithm>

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
    // A CLAP pair of the model hub's layout: its towers in our inference library, the front end's bank
    // made for the extractor it names. The runtime's sentences become the program's failure, and the
    // pair is remembered as one that does not load (the choice then names the program's own model).
    const auto output = [](std::vector<float> embedding) {
        ModelFeatures result;
        const auto width = static_cast<std::int64_t>(embedding.size());
        result.emplace("embedding", MultiArray{{1, width}, std::move(embedding)});
        return result;
    };
    const auto input = [](const ModelFeatures& inputs, const char* name) -> const MultiArray& {
        const auto found = inputs.find(name);
        if (found == inputs.end()) {
            throw ::zav::Failure(std::string("The sound search model was given no \"") + name + "\".");
        }
        return found->second;
    };
    loaders.loadHubAudioModel = [input, output](const std::filesystem::path& folder) -> Predictor {
        try {
            auto tower = std::make_shared<const inference::ClapAudioTower>(inference::ClapAudioTower::load(folder));
            return [tower, input, output](const ModelFeatures& inputs) {
                return output(tower->embed(std::get<std::vector<float>>(input(inputs, "features").values)));
            };
        } catch (const inference::ModelError& error) {
            rememberClapPairFailure(folder, error.message());
            throw ::zav::Failure(error.message());
        }
    };
    loaders.loadHubTextModel = [input, output](const std::filesystem::path& folder) -> Predictor {
        try {
            auto tower = std::make_shared<const inference::ClapTextTower>(inference::ClapTextTower::load(folder));
            return [tower, input, output](const ModelFeatures& inputs) {
                std::vector<std::int32_t> ids = std::get<std::vector<std::int32_t>>(input(inputs, "ids").values);
                const auto& mask = std::get<std::vector<std::int32_t>>(input(inputs, "mask").values);
                // The padding is masked out of attention: the text alone gives the same first state.
                ids.resize(std::min(ids.size(), static_cast<std::size_t>(std::count(mask.begin(), mask.end(), 1))));
                return output(tower->embed(ids));
            };
        } catch (const inference::ModelError& error) {
            rememberClapPairFailure(folder, error.message());
            throw ::zav::Failure(error.message());
        }
    };
    loaders.loadHubFrontend = [](const std::filesystem::path& folder) -> Frontend {
        auto frontend = std::make_shared<const NativeCLAPFrontend>(ClapHubFolder::read(folder).filterBank());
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
