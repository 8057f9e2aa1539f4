/*
 * Derives the three files from one TinyBert value, so that the sizes in the configuration, the
 * lines of the vocabulary and the extents of the tensors agree. The weights are drawn in
 * tinyBertSafetensors and framed by safetensorsBytes, which also serves by itself for other named
 * tensors; writeTinyBertFolder puts everything on disk. Nothing is kept between calls: with the
 * same standard library, equal shapes and seeds give equal bytes.
 */
#pragma once

// A tiny BERT model folder with seeded random weights (config.json, vocab.txt, model.safetensors), laid out
// as the model hub serves a sentence model: for the runtime's tests, which compare it with the reference
// library, and as the seed of the model-folder fuzz target.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zav::test {

// `hidden` has to be a multiple of `heads`, as BERT splits it among them: 8 over 2 heads gives 4
// each. A token's place in `vocabulary` is its id, so "hello" is 5, and "[PAD]" must stay first to
// match the configuration's pad_token_id of 0.
struct TinyBert {
    int hidden = 8;
    int heads = 2;
    int layers = 2;
    int intermediate = 16;
    int positions = 16;
    std::vector<std::string> vocabulary = {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "[MASK]", "hello", "world", "door",
                                           "slam",  "##s",   ",",     "!",     "car",    "pass",  "##ing"};
    // Changes the weights' values only; header and file size stay the same.
    std::uint32_t seed = 1;
};

// The type_vocab_size of 2 is fixed here and again in the extents of the token type tensor, so the
// two must change together.
inline std::string tinyBertConfig(const TinyBert& shape) {
    return nlohmann::json{{"model_type", "bert"},
                          {"architectures", {"BertModel"}},
                          {"hidden_size", shape.hidden},
                          {"num_attention_heads", shape.heads},
                          {"num_hidden_layers", shape.layers},
                          {"intermediate_size", shape.intermediate},
                          {"max_position_embeddings", shape.positions},
                          {"vocab_size", shape.vocabulary.size()},
                          {"type_vocab_size", 2},
                          {"hidden_act", "gelu"},
                          {"layer_norm_eps", 1e-12},
                          {"pad_token_id", 0}}
        .dump();
}

inline std::string tinyBertVocabulary(const TinyBert& shape) {
    std::string text;
    for (const std::string& token : shape.vocabulary) {
        text += token + "\n";
    }
    return text;
}

// A safetensors file of the named single-precision tensors.
inline std::string safetensorsBytes(const std::map<std::string, std::pair<std::vector<std::int64_t>, std::vector<float>>>& tensors) {
    // Made an object explicitly, so that no tensors give "{}" and not "null".
    nlohmann::json header = nlohmann::json::object();
    std::string data;
    // Offsets count from the start of the data, not of the file, and follow the map's order by
    // name without gaps.
    for (const auto& [name, tensor] : tensors) {
        const std::size_t begin = data.size();
        data.append(reinterpret_cast<const char*>(tensor.second.data()), tensor.second.size() * sizeof(float));
        // A braced list of pairs that start with a string becomes a JSON object; the offsets start
        // with a number and stay an array.
        header[name] = {{"dtype", "F32"}, {"shape", tensor.first}, {"data_offsets", {begin, data.size()}}};
    }
    std::string text = header.dump();
    // Blanks are valid JSON after the header. With the 8 bytes of length in front, they make the
    // data start at a multiple of 8, which keeps the floats aligned for reading in place.
    text.append((8 - text.size() % 8) % 8, ' ');
    std::string bytes;
    // The length includes the padding and is written low byte first: 296 (0x128) becomes 28 01 and
    // six zeros.
    for (int k = 0; k < 8; ++k) {
        bytes.push_back(static_cast<char>((static_cast<std::uint64_t>(text.size()) >> (8 * k)) & 0xFF));
    }
    return bytes + text + data;
}

// The order of the add calls decides which random values each tensor gets, so reordering them
// changes the weights even though the file is sorted by name.
inline std::string tinyBertSafetensors(const TinyBert& shape) {
    std::mt19937 random(shape.seed);
    std::normal_distribution<float> normal(0.0f, 0.4f);
    std::map<std::string, std::pair<std::vector<std::int64_t>, std::vector<float>>> tensors;
    // The extents' product is the number of values: {15, 8} gives 120. A name added twice would
    // replace the earlier tensor.
    const auto add = [&](const std::string& name, std::vector<std::int64_t> extents, float centre = 0.0f) {
        std::int64_t count = 1;
        for (const std::int64_t extent : extents) {
            count *= extent;
        }
        std::vector<float> values(static_cast<std::size_t>(count));
        for (float& value : values) {
            value = centre + normal(random);
        }
        tensors[name] = {std::move(extents), std::move(values)};
    };
    const std::int64_t h = shape.hidden;
    const std::int64_t inner = shape.intermediate;
    add("embeddings.word_embeddings.weight", {static_cast<std::int64_t>(shape.vocabulary.size()), h});
    add("embeddings.position_embeddings.weight", {shape.positions, h});
    add("embeddings.token_type_embeddings.weight", {2, h});
    // Scales lie around 1 and biases around 0, so the normalised values are not scaled down to
    // almost nothing.
    const auto norm = [&](const std::string& name) {
        add(name + ".weight", {h}, 1.0f);
        add(name + ".bias", {h});
    };
    norm("embeddings.LayerNorm");
    for (int layer = 0; layer < shape.layers; ++layer) {
        const std::string prefix = "encoder.layer." + std::to_string(layer) + ".";
        for (const char* part : {"query", "key", "value"}) {
            add(prefix + "attention.self." + part + ".weight", {h, h});
            add(prefix + "attention.self." + part + ".bias", {h});
        }
        add(prefix + "attention.output.dense.weight", {h, h});
        add(prefix + "attention.output.dense.bias", {h});
        norm(prefix + "attention.output.LayerNorm");
        // Dense weights are stored as outputs by inputs: 16 × 8 widens here, and 8 × 16 narrows
        // again below.
        add(prefix + "intermediate.dense.weight", {inner, h});
        add(prefix + "intermediate.dense.bias", {inner});
        add(prefix + "output.dense.weight", {h, inner});
        add(prefix + "output.dense.bias", {h});
        norm(prefix + "output.LayerNorm");
    }
    return safetensorsBytes(tensors);
}

// Files of these names are overwritten and others in the folder are left. Each temporary stream
// closes at the end of its statement, so the files can be read on return.
inline void writeTinyBertFolder(const std::filesystem::path& folder, const TinyBert& shape = {}) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "config.json", std::ios::binary) << tinyBertConfig(shape);
    std::ofstream(folder / "vocab.txt", std::ios::binary) << tinyBertVocabulary(shape);
    std::ofstream(folder / "model.safetensors", std::ios::binary) << tinyBertSafetensors(shape);
}

} // namespace zav::test
