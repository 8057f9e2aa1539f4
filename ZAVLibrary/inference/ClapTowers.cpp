/*
 * Loads the audio and text halves of a CLAP model from one folder and turns audio features or
 * token ids into embedding vectors. Both loaders open the same two files, check the settings and
 * build an encoder followed by a projection. The projection width comes from one shared setting,
 * so the two kinds of vector have equal length and can be compared. Embedding runs the encoder,
 * for text also a pooling step on the first token, and then the projection, which normalizes the
 * result.
 */
#include "inference/ClapTowers.h"

#include "inference/ModelError.h"
#include "inference/ModelFiles.h"
#include "inference/Pooling.h"
#include "inference/Safetensors.h"

#include <algorithm>
#include <cmath>

namespace zav::inference {
namespace {

// What a loader needs while it runs. The path is kept beside the parsed settings so that later
// errors can name the file.
struct ClapFiles {
    std::filesystem::path configFile;
    nlohmann::json config;
    SafetensorsFile weights;
};

ClapFiles openClap(const std::filesystem::path& folder) {
    const std::filesystem::path configFile = folder / "config.json";
    nlohmann::json config = readModelJSON(configFile);
    // Settings that are not an object give the end iterator, so they fail with the same message as
    // a missing, non-text or different model type. The weights are opened only after this check.
    const auto type = config.is_object() ? config.find("model_type") : config.end();
    if (type == config.end() || !type->is_string() || type->get<std::string>() != "clap") {
        throw ModelError("The model in " + folder.string() + " is not a CLAP model (config.json names no \"clap\").");
    }
    return {configFile, std::move(config), SafetensorsFile::open(folder / "model.safetensors")};
}

// The shared space's width: config.json's projection_dim (512 for every CLAP release).
std::size_t projectionWidth(const ClapFiles& files) {
    return static_cast<std::size_t>(positiveConfigNumber(files.config, "projection_dim", files.configFile));
}

// Reads the two dense layers found under `name`. With 768 inputs and a projection width of 512,
// the weights must be [512, 768] and then [512, 512]. No precision is passed in, so a
// half-precision request does not reach the projection.
ClapProjection loadProjection(const ClapFiles& files, const std::string& name, std::size_t inputs) {
    const std::string act = files.config.value("projection_hidden_act", std::string("relu"));
    if (act != "relu") {
        throw ModelError("The model in " + files.configFile.parent_path().string() +
                         " is of a kind this program does not run (projection activation " + act + ").");
    }
    const auto width = static_cast<std::int64_t>(projectionWidth(files));
    const auto in = static_cast<std::int64_t>(inputs);
    DenseLayer first(files.weights.read(name + ".linear1.weight", {width, in}),
                     files.weights.read(name + ".linear1.bias", {width}));
    DenseLayer second(files.weights.read(name + ".linear2.weight", {width, width}),
                      files.weights.read(name + ".linear2.bias", {width}));
    return ClapProjection(std::move(first), std::move(second));
}

// Returns a reference into `files.config`, so `files` must outlive its use; both loaders keep it
// as a local until they return.
const nlohmann::json& section(const ClapFiles& files, const char* key) {
    const auto found = files.config.find(key);
    if (found == files.config.end() || !found->is_object()) {
        throw damagedModelFile(files.configFile.string(), std::string("no ") + key);
    }
    return *found;
}

} // namespace

ClapProjection::ClapProjection(DenseLayer first, DenseLayer second)
    : first_(std::move(first))
    , second_(std::move(second)) {}

// Treats the input as a single row. Only its pointer is handed on, so it must hold as many values
// as the first layer takes.
std::vector<float> ClapProjection::apply(std::span<const float> input) const {
    std::vector<float> hidden(first_.outputs());
    first_.apply(input.data(), 1, hidden.data());
    for (float& value : hidden) {
        // The relu that loading insisted on: -0.3 becomes 0 and 0.7 stays.
        value = std::max(value, 0.0f);
    }
    std::vector<float> out(second_.outputs());
    second_.apply(hidden.data(), 1, out.data());
    normalizeToUnitLength(out.data(), out.size());
    return out;
}

ClapAudioTower ClapAudioTower::load(const std::filesystem::path& folder, Precision precision) {
    const ClapFiles files = openClap(folder);
    const HtsatConfig config = HtsatConfig::read(section(files, "audio_config"), files.configFile);
    ClapAudioTower tower;
    tower.encoder_ = HtsatEncoder::load(files.weights, config, "audio_model.audio_encoder.", precision);
    // The projection's input size comes from the same configuration as the encoder, which keeps
    // the encoder's output and the first dense layer in step.
    tower.projection_ = loadProjection(files, "audio_projection", config.width());
    return tower;
}

std::vector<float> ClapAudioTower::embed(std::span<const float> features) const {
    return projection_.apply(encoder_.encode(features));
}

// The text sizes sit in a nested section, so the encoder's configuration is filled in here by hand
// instead of through BertConfig::read, which expects them at the top level of the file.
ClapTextTower ClapTextTower::load(const std::filesystem::path& folder, Precision precision) {
    const ClapFiles files = openClap(folder);
    const nlohmann::json& text = section(files, "text_config");
    const auto unsupported = [&](const std::string& what) {
        return ModelError("The model in " + folder.string() + " is of a kind this program does not run (" + what + ").");
    };
    if (text.value("hidden_act", std::string("gelu")) != "gelu") {
        throw unsupported("text activation " + text.value("hidden_act", std::string()));
    }
    if (text.value("position_embedding_type", std::string("absolute")) != "absolute") {
        throw unsupported("relative positions");
    }
    // RoBERTa's shape; its positions start after the padding id.
    BertConfig config;
    config.modelType = "roberta";
    config.hidden = static_cast<std::size_t>(positiveConfigNumber(text, "hidden_size", files.configFile));
    config.heads = static_cast<std::size_t>(positiveConfigNumber(text, "num_attention_heads", files.configFile));
    config.layers = static_cast<std::size_t>(positiveConfigNumber(text, "num_hidden_layers", files.configFile, 4096));
    config.intermediate = static_cast<std::size_t>(positiveConfigNumber(text, "intermediate_size", files.configFile));
    config.positions = static_cast<std::size_t>(positiveConfigNumber(text, "max_position_embeddings", files.configFile));
    const std::int64_t padding = text.contains("pad_token_id") && text["pad_token_id"].is_number_integer()
                                     ? text["pad_token_id"].get<std::int64_t>()
                                     : 1;
    // The sizes must split evenly among the heads and leave a usable position. With padding id 1,
    // two position rows are refused because 1 + 1 reaches 2, while three rows leave room for one
    // token.
    if (config.hidden % config.heads != 0 || padding < 0 || static_cast<std::uint64_t>(padding) + 1 >= config.positions) {
        throw damagedModelFile(files.configFile.string(), "its text sizes do not agree");
    }
    config.positionOffset = static_cast<std::size_t>(padding) + 1;
    if (text.contains("layer_norm_eps") && text["layer_norm_eps"].is_number()) {
        config.epsilon = text["layer_norm_eps"].get<float>();
    }
    const auto vocabulary = static_cast<std::size_t>(positiveConfigNumber(text, "vocab_size", files.configFile));
    ClapTextTower tower;
    // The file holds both towers; the encoder finds its own tensors by trying its list of
    // prefixes, which includes "text_model.".
    tower.encoder_ = BertEncoder::load(files.weights, config, vocabulary, precision);
    const auto h = static_cast<std::int64_t>(config.hidden);
    // Read separately because BertEncoder stops at the last layer's states and has no pooler.
    tower.pooler_ = DenseLayer(files.weights.read("text_model.pooler.dense.weight", {h, h}),
                               files.weights.read("text_model.pooler.dense.bias", {h}));
    tower.projection_ = loadProjection(files, "text_projection", config.hidden);
    return tower;
}

// The ids are copied into a batch of one, since the encoder takes a list of sequences. Its limits
// on id range and length apply here too and surface as std::out_of_range.
std::vector<float> ClapTextTower::embed(std::span<const std::int32_t> ids) const {
    const std::vector<std::vector<std::int32_t>> sequences{std::vector<std::int32_t>(ids.begin(), ids.end())};
    const Tensor states = encoder_.encode(sequences);
    const std::size_t h = encoder_.config().hidden;
    std::vector<float> pooled(h, 0.0f);
    // Empty ids give no rows, so there is no first token to pool; the zeros set above then go
    // through the projection.
    if (states.size() >= h) {
        // A row count of 1 makes the pooler read just the first token's state, which stands for
        // the whole text.
        pooler_.apply(states.data(), 1, pooled.data());
        for (float& value : pooled) {
            value = std::tanh(value);
        }
    }
    return projection_.apply(pooled);
}

} // namespace zav::inference
