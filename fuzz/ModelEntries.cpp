/*
 * Turns one byte string into a model folder, loads it with the sentence encoder and encodes a
 * handful of texts, reporting a failed expectation through brokenPromise. modelFolderInput joins
 * three files with the separator that modelFolder splits at, so the seeds of writeModelSeeds take
 * the same path as mutated inputs. The scratch subfolder is emptied before each run, so a file
 * left by an earlier input cannot complete a later one.
 */
#include "ModelEntries.h"

#include "FuzzSupport.h"
#include "inference/ModelError.h"
#include "inference/SentenceEncoder.h"
#include "inference/TinyBertModel.h"
#include "platform/AtomicFile.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace zav::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSeparator = "\n#%ZAV-FILE%#\n";

} // namespace

std::string modelFolderInput(std::string_view config, std::string_view vocabulary, std::string_view weights) {
    std::string input(config);
    input += kSeparator;
    input += vocabulary;
    input += kSeparator;
    input += weights;
    return input;
}

void modelFolder(std::span<const std::uint8_t> bytes) {
    const std::string_view text = textOf(bytes);
    const fs::path folder = scratch() / "model-folder";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const char* const names[] = {"config.json", "vocab.txt", "model.safetensors"};
    std::size_t start = 0;
    for (int file = 0; file < 3 && start <= text.size(); ++file) {
        // Only the first two files end at a separator. The third takes all that is left, so
        // separator bytes inside the weights stay part of them. Without a separator, config.json
        // gets the whole input and the other two files are not created.
        const std::size_t end = file < 2 ? text.find(kSeparator, start) : std::string_view::npos;
        writePlainly(folder / names[file], text.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                               : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + kSeparator.size();
    }
    std::optional<SentenceEncoder> encoder;
    try {
        encoder.emplace(SentenceEncoder::load(folder));
    } catch (const inference::ModelError& refused) {
        // Tests for the folder's path, which a sentence giving a file's full path contains. Only
        // ModelError counts as a refusal; another exception type leaves this function.
        if (refused.message().find(folder.string()) == std::string::npos) {
            brokenPromise("a refused model folder's sentence names no file of it");
        }
        return;
    }
    // Texts short and long: the longest input reaches the end of the position table.
    std::string longText;
    // 300 times 18 characters gives 5,400.
    for (int i = 0; i < 300; ++i) {
        longText += "hello world [SEP] ";
    }
    const std::vector<std::string> texts = {"hello world", "", "[CLS]", longText, "door slams, car passing!"};
    std::vector<std::vector<float>> vectors;
    try {
        vectors = encoder->encode(texts);
        // Added to the batch's vectors so that the size check below covers the single-text
        // overload too.
        vectors.push_back(encoder->encode(std::string_view(longText)));
    } catch (const std::out_of_range&) {
        brokenPromise("a loaded model's tables are shorter than its inputs");
    }
    for (const std::vector<float>& vector : vectors) {
        if (vector.size() != encoder->dimension()) {
            brokenPromise("a vector of another dimension than the model's");
        }
    }
}

void writeModelSeeds(const fs::path& folder) {
    const fs::path seeds = folder / "model-folder";
    fs::create_directories(seeds);
    test::TinyBert shape;
    shape.hidden = 4;
    shape.heads = 2;
    shape.layers = 1;
    shape.intermediate = 8;
    shape.positions = 8;
    const std::string config = test::tinyBertConfig(shape);
    const std::string vocabulary = test::tinyBertVocabulary(shape);
    const std::string weights = test::tinyBertSafetensors(shape);
    writeFileAtomically(seeds / "tiny.bin", modelFolderInput(config, vocabulary, weights));
    writeFileAtomically(seeds / "no-weights.bin", modelFolderInput(config, vocabulary, ""));
    writeFileAtomically(seeds / "cut-weights.bin", modelFolderInput(config, vocabulary, weights.substr(0, weights.size() / 2)));
    // The config now claims 12 positions while the weights were built for 8, so the two files
    // disagree though each is whole.
    test::TinyBert longer = shape;
    longer.positions = 12;
    writeFileAtomically(seeds / "position-mismatch.bin",
                        modelFolderInput(test::tinyBertConfig(longer), vocabulary, weights));
}

} // namespace zav::fuzz
