#include "inference/ModelError.h"
#include "inference/SentenceEncoder.h"
#include "platform/TextEmbedding.h"
#include "platform/TestRun.h"
#include "PythonReference.h"
#include "ScopedVariable.h"
#include "TinyBertModel.h"
#include "TrainedModelSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

using test::environmentText;
using test::trainedModelsRequired;

void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The texts both sides encode: accents, digits, punctuation, case, scripts without blanks, controls, a
// symbol the vocabulary lacks, sound names as they come, and a text past the model's 256 tokens.
std::vector<std::string> referenceTexts() {
    std::string longText;
    for (int i = 0; i < 400; ++i) {
        longText += "footsteps on gravel " + std::to_string(i) + " ";
    }
    return {
        "crowd cheering",
        "Car Pass By Fast",
        "Café déjà-vu, naïve RÉSUMÉ!",
        "Ölfass Straße Ærø ﬁre",
        "human-female-die-2",
        "RocketExplosion_03.ogg",
        "magic_missile 1-miss (v2) [final]",
        "1999 3.14 100,000 #7 @home",
        "日本語のテキスト and 한국어",
        "tab\there\nline\r\nend\x01\x7f",
        "emoji 🎵 and ✓ marks",
        "don't stop—now… «quoted» “curly”",
        "supercalifragilisticexpialidocious antidisestablishmentarianism",
        "explosion [SEP] debris[CLS]x [cls] [MASK][PAD] [UNK]ed a[[SEP]]b",
        "",
        "   ",
        longText,
    };
}

class TrainedSentenceModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto snapshot = modelHubSnapshot(kDefaultSentenceModel);
        if (!snapshot) {
            ZAV_REQUIRE_TRAINED_MODEL(std::string(kDefaultSentenceModel) + " in the model hub's cache");
        }
        folder = *snapshot;
        encoder.emplace(SentenceEncoder::load(folder));
    }

    // The reference outputs of the model's own library, or none (the test then failed or skipped).
    std::optional<nlohmann::json> reference(const std::vector<std::string>& texts) {
        return test::runPythonReference("sentence_reference.py", {folder.string()}, nlohmann::json(texts), skipReason);
    }

    fs::path folder;
    std::optional<SentenceEncoder> encoder;
    std::string skipReason;
};

TEST_F(TrainedSentenceModelTest, tokensAndVectorsAgreeWithTheModelsOwnLibrary) {
    const std::vector<std::string> texts = referenceTexts();
    const auto expected = reference(texts);
    if (!skipReason.empty()) {
        GTEST_SKIP() << skipReason;
    }
    ASSERT_TRUE(expected.has_value());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string shown = texts[i].substr(0, 60);
        EXPECT_EQ(encoder->tokenizer().pieces(texts[i]),
                  (*expected)["pieces"][i].get<std::vector<std::string>>())
            << shown;
        const auto ids = encoder->tokenizer().encode(texts[i], encoder->maximumLength());
        EXPECT_EQ(ids, (*expected)["ids"][i].get<std::vector<std::int32_t>>()) << shown;
        const std::vector<float> mine = encoder->encode(texts[i]);
        const auto theirs = (*expected)["vectors"][i].get<std::vector<double>>();
        ASSERT_EQ(mine.size(), theirs.size()) << shown;
        double dot = 0, mineSquares = 0, theirSquares = 0;
        for (std::size_t k = 0; k < mine.size(); ++k) {
            dot += mine[k] * theirs[k];
            mineSquares += static_cast<double>(mine[k]) * mine[k];
            theirSquares += theirs[k] * theirs[k];
        }
        EXPECT_GE(dot / std::sqrt(mineSquares * theirSquares), 0.999) << shown;
        EXPECT_NEAR(mineSquares, 1.0, 1e-4) << shown;
    }
    // The long text was cut at the model's limit, not before.
    EXPECT_EQ(encoder->tokenizer().encode(texts.back(), encoder->maximumLength()).size(), encoder->maximumLength());
}

TEST_F(TrainedSentenceModelTest, theSentenceEmbeddingIsTheTrainedModelUnlessItIsSwitchedOff) {
    setTrainedSentenceModelAbsentForTesting(false);
    const auto trained = englishSentenceEmbedding();
    ASSERT_NE(trained, nullptr);
    EXPECT_EQ(trained->dimension(), encoder->dimension());
    const SentenceModelStatus status = englishSentenceModelStatus();
    EXPECT_TRUE(status.trained);
    EXPECT_EQ(status.model, "all-MiniLM-L6-v2");
    EXPECT_NE(status.explanation.find("model hub's cache"), std::string::npos) << status.explanation;
    // The vectors are the model's own; its cosines are moved onto the search's scale by the search, which
    // the model asks for with its score lift (k² in (s + k²) / (1 + k²)).
    for (const std::string text : {"crowd cheering", "laughter"}) {
        const auto vector = trained->vector(text);
        ASSERT_TRUE(vector);
        const std::vector<float> raw = encoder->encode(text);
        ASSERT_EQ(vector->size(), raw.size());
        for (std::size_t k = 0; k < raw.size(); ++k) {
            EXPECT_NEAR((*vector)[k], raw[k], 1e-7) << text;
        }
    }
    EXPECT_GT(trained->scoreLift(), 0.0) << "the model's cosines sit below the scale of the search's floors";

    // Without it WordNet's answers, under another revision, so that the index's cache is rebuilt.
    setTrainedSentenceModelAbsentForTesting(true);
    const auto wordNet = englishSentenceEmbedding();
    setTrainedSentenceModelAbsentForTesting(false);
    if (wordNet == nullptr) {
        GTEST_SKIP() << "no WordNet word table in this build";
    }
    EXPECT_NE(wordNet, trained);
    EXPECT_NE(wordNet->revision(), trained->revision());
    EXPECT_NE(wordNet->dimension(), trained->dimension());
    EXPECT_EQ(wordNet->scoreLift(), 0.0) << "the floors were set for WordNet's scores";
    EXPECT_EQ(englishSentenceEmbedding()->revision(), trained->revision());
}

// A made-up model folder: the real layout with tiny files, each case spoiling one of them.
class DamagedSentenceModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testRunFolder() / ("damaged-model-" + std::string(::testing::UnitTest::GetInstance()
                                                                         ->current_test_info()
                                                                         ->name()));
        fs::remove_all(folder);
        writeText(folder / "config.json",
                  R"({"model_type": "bert", "hidden_size": 4, "num_attention_heads": 2, "num_hidden_layers": 1,)"
                  R"( "intermediate_size": 8, "max_position_embeddings": 16, "hidden_act": "gelu"})");
        writeText(folder / "vocab.txt", "[PAD]\n[UNK]\n[CLS]\n[SEP]\nhello\n");
    }
    void TearDown() override {
        setSentenceModelFolder(std::nullopt);
        fs::remove_all(folder);
    }

    fs::path folder;
};

TEST_F(DamagedSentenceModelTest, aDamagedFileIsNamedAndWordNetAnswersInstead) {
    struct Case {
        const char* what;
        std::string weights; // bytes of model.safetensors; empty: no such file
        const char* file;    // the file the sentence names
    };
    const auto framed = [](const std::string& header) {
        std::string bytes;
        for (int k = 0; k < 8; ++k) {
            bytes.push_back(static_cast<char>((header.size() >> (8 * k)) & 0xFF));
        }
        return bytes + header;
    };
    const std::vector<Case> cases = {
        {"no weights", "", "model.safetensors"},
        {"cut short", std::string("\x10\x00\x00", 3), "model.safetensors"},
        {"a header past the end", std::string("\xff\xff\x00\x00\x00\x00\x00\x00{}", 10), "model.safetensors"},
        {"a header that is not JSON", framed("{not json"), "model.safetensors"},
        {"a tensor outside the file",
         framed(R"({"embeddings.word_embeddings.weight": {"dtype": "F32", "shape": [5, 4], "data_offsets": [0, 80]}})"),
         "model.safetensors"},
        {"missing tensors", framed("{}"), "model.safetensors"},
    };
    for (const Case& c : cases) {
        fs::remove(folder / "model.safetensors");
        if (!c.weights.empty()) {
            writeText(folder / "model.safetensors", c.weights);
        }
        try {
            SentenceEncoder::load(folder);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const inference::ModelError& failure) {
            EXPECT_NE(failure.message().find((folder / c.file).string()), std::string::npos)
                << c.what << ": " << failure.message();
        }
        // The program goes on with WordNet's model, and says why.
        setSentenceModelFolder(folder);
        const auto sentences = englishSentenceEmbedding();
        const SentenceModelStatus status = englishSentenceModelStatus();
        EXPECT_FALSE(status.trained) << c.what;
        EXPECT_EQ(status.model, "WordNet") << c.what;
        if (!c.weights.empty()) {
            EXPECT_NE(status.explanation.find((folder / c.file).string()), std::string::npos)
                << c.what << ": " << status.explanation;
            // And what to do about it.
            EXPECT_TRUE(status.explanation.ends_with(" Choose another model folder, or use the hub's model."))
                << c.what << ": " << status.explanation;
        }
        if (sentences != nullptr) {
            EXPECT_EQ(sentences->dimension(), 256u) << c.what;
        }
        setSentenceModelFolder(std::nullopt);
    }
    // The same damage in the model hub's copy: fetched again, or another folder chosen.
    {
        const fs::path cache = folder / "hub";
        const fs::path snapshot = cache / "models--sentence-transformers--all-MiniLM-L6-v2" / "snapshots" / "c0ffee";
        fs::create_directories(snapshot);
        writeText(cache / "models--sentence-transformers--all-MiniLM-L6-v2" / "refs" / "main", "c0ffee");
        fs::copy_file(folder / "config.json", snapshot / "config.json");
        fs::copy_file(folder / "vocab.txt", snapshot / "vocab.txt");
        writeText(snapshot / "model.safetensors", std::string("\x10\x00\x00", 3));
        const char* old = std::getenv("HF_HUB_CACHE");
        const std::optional<std::string> kept = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("HF_HUB_CACHE", cache.c_str(), 1);
        setTrainedSentenceModelAbsentForTesting(true); // forgets the copy loaded before
        setTrainedSentenceModelAbsentForTesting(false);
        (void)englishSentenceEmbedding();
        const SentenceModelStatus status = englishSentenceModelStatus();
        if (kept) {
            ::setenv("HF_HUB_CACHE", kept->c_str(), 1);
        } else {
            ::unsetenv("HF_HUB_CACHE");
        }
        setTrainedSentenceModelAbsentForTesting(true);
        setTrainedSentenceModelAbsentForTesting(false);
        EXPECT_EQ(status.model, "WordNet");
        EXPECT_NE(status.explanation.find((snapshot / "model.safetensors").string()), std::string::npos)
            << status.explanation;
        EXPECT_TRUE(status.explanation.ends_with(
            " Run scripts/fetch-models to fetch it again, or choose a model folder."))
            << status.explanation;
    }
    // A configuration of another kind is named too.
    writeText(folder / "config.json", R"({"model_type": "gpt2", "hidden_size": 4})");
    writeText(folder / "model.safetensors", framed("{}"));
    try {
        SentenceEncoder::load(folder);
        ADD_FAILURE() << "another architecture loaded";
    } catch (const inference::ModelError& failure) {
        EXPECT_NE(failure.message().find("gpt2"), std::string::npos) << failure.message();
    }
}

TEST(WordPieceTokenizerTest, wordsAreCutIntoTheLongestPiecesFromTheirStart) {
    const fs::path file = testRunFolder() / "wordpiece-vocab.txt";
    writeText(file, "[PAD]\n[UNK]\n[CLS]\n[SEP]\nun\n##aff\n##able\nunaff\nhello\n,\n!\ncafe\n##s\n");
    const WordPieceTokenizer tokenizer = WordPieceTokenizer::load(file);
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"unaffable", {"unaff", "##able"}},        // the longest first piece, not "un"
        {"hello [SEP] hello[CLS]", {"hello", "[SEP]", "hello", "[CLS]"}}, // special tokens kept whole
        {"[sep] [Cls]", {"[UNK]", "[UNK]", "[UNK]", "[UNK]", "[UNK]", "[UNK]"}}, // only as they stand
        {"Hello, HELLO!", {"hello", ",", "hello", "!"}},
        {"Cafés", {"cafe", "##s"}},                // accents stripped, case folded
        {"unknown hello", {"[UNK]", "hello"}},     // a word no pieces cover is one unknown token
        {"hello\xff\x01world", {"[UNK]"}},         // invalid bytes and controls dropped, the rest one word
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tokenizer.pieces(c.text), c.pieces) << c.text;
    }
    EXPECT_EQ(tokenizer.pieces(std::string(101, 'a')), std::vector<std::string>{"[UNK]"});
    // The ids: class token, pieces, separator; cut so that they fit.
    EXPECT_EQ(tokenizer.encode("hello hello hello", 16), (std::vector<std::int32_t>{2, 8, 8, 8, 3}));
    EXPECT_EQ(tokenizer.encode("hello hello hello", 4), (std::vector<std::int32_t>{2, 8, 8, 3}));
    EXPECT_EQ(tokenizer.encode("unaffable", 3), (std::vector<std::int32_t>{2, 7, 3}));
    EXPECT_EQ(tokenizer.encode("[SEP]", 16), (std::vector<std::int32_t>{2, 3, 3}));

    writeText(file, "[PAD]\n[UNK]\nhello\n");
    EXPECT_THROW(WordPieceTokenizer::load(file), inference::ModelError);
    EXPECT_THROW(WordPieceTokenizer::load(testRunFolder() / "no-such-vocab.txt"), inference::ModelError);
}

// A tiny model of the real layout with seeded weights, chosen as the model folder.
class TinySentenceModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testRunFolder() / ("tiny-model-" + std::string(::testing::UnitTest::GetInstance()
                                                                   ->current_test_info()
                                                                   ->name()));
        fs::remove_all(folder);
        test::writeTinyBertFolder(folder);
    }
    void TearDown() override {
        setSentenceModelFolder(std::nullopt);
        fs::remove_all(folder);
    }

    fs::path folder;
};

TEST_F(TinySentenceModelTest, aBatchGivesEachTextTheVectorItGetsAlone) {
    const SentenceEncoder encoder = SentenceEncoder::load(folder);
    const std::vector<std::string> texts = {"hello", "door slams, car passing!", "", "world world world hello",
                                            "unknown words here", "hello [SEP] world"};
    const std::vector<std::vector<float>> batch = encoder.encode(texts);
    ASSERT_EQ(batch.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::vector<float> alone = encoder.encode(std::string_view(texts[i]));
        ASSERT_EQ(batch[i].size(), alone.size());
        for (std::size_t k = 0; k < alone.size(); ++k) {
            EXPECT_NEAR(batch[i][k], alone[k], 1e-5) << texts[i];
        }
    }
}

// A position table shorter than the longest input (every input holds at least the class token and the
// separator) would be read past: the configuration is named, and WordNet answers.
TEST_F(TinySentenceModelTest, aPositionTableShorterThanTheLongestInputIsRefusedWithTheFileNamed) {
    struct Case {
        int positions;
        const char* sentenceConfig; // sentence_bert_config.json, or none
        bool loads;
    };
    const std::vector<Case> cases = {
        {1, nullptr, false},
        {2, nullptr, true}, // room for the class token and the separator alone
        {2, R"({"max_seq_length": 3})", true}, // the longest input is cut to the table
        {16, R"({"max_seq_length": 1})", true},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder);
        test::TinyBert shape;
        shape.positions = c.positions;
        test::writeTinyBertFolder(folder, shape);
        if (c.sentenceConfig != nullptr) {
            writeText(folder / "sentence_bert_config.json", c.sentenceConfig);
        }
        const std::string shown = std::to_string(c.positions) + " positions";
        if (c.loads) {
            const SentenceEncoder encoder = SentenceEncoder::load(folder);
            EXPECT_LE(std::max<std::size_t>(encoder.maximumLength(), 2), static_cast<std::size_t>(c.positions)) << shown;
            EXPECT_EQ(encoder.encode(std::string_view("hello world hello world")).size(), 8u) << shown;
            continue;
        }
        try {
            SentenceEncoder::load(folder);
            ADD_FAILURE() << shown << ": loaded";
        } catch (const inference::ModelError& failure) {
            EXPECT_NE(failure.message().find((folder / "config.json").string()), std::string::npos)
                << failure.message();
        }
        setSentenceModelFolder(folder);
        (void)englishSentenceEmbedding();
        const SentenceModelStatus status = englishSentenceModelStatus();
        EXPECT_FALSE(status.trained) << shown;
        EXPECT_NE(status.explanation.find((folder / "config.json").string()), std::string::npos) << status.explanation;
        setSentenceModelFolder(std::nullopt);
    }
}

// The weights are the process's only while someone holds the model: the index's idle release lets go of
// its copy, and the memory is freed; the next search loads the same model again.
TEST_F(TinySentenceModelTest, theTrainedModelIsFreedWithItsLastHolderAndLoadsAgain) {
    setTrainedSentenceModelAbsentForTesting(false);
    setSentenceModelFolder(folder);
    std::shared_ptr<const TextEmbedding> model = englishSentenceEmbedding();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(englishSentenceModelStatus().trained) << englishSentenceModelStatus().explanation;
    ASSERT_EQ(model->dimension(), 8u);
    const std::int64_t revision = model->revision();
    const auto vector = model->vector("hello world");
    ASSERT_TRUE(vector.has_value());
    EXPECT_EQ(englishSentenceEmbedding(), model); // shared while held
    const std::weak_ptr<const TextEmbedding> watched = model;
    model.reset();
    EXPECT_TRUE(watched.expired()) << "the process kept the trained model's weights";
    const std::shared_ptr<const TextEmbedding> again = englishSentenceEmbedding();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->dimension(), 8u);
    EXPECT_EQ(again->revision(), revision);
    EXPECT_EQ(again->vector("hello world"), vector);
    EXPECT_TRUE(englishSentenceModelStatus().trained);
}

// Another weights file of the same layout (same configuration, vocabulary, header and size) gives other
// vectors, so it gives another revision: in a chosen folder (the file hashed) and in the model hub's cache
// (the blob's name is its SHA-256).
TEST_F(TinySentenceModelTest, anotherWeightsFileOfTheSameLayoutChangesTheRevision) {
    setTrainedSentenceModelAbsentForTesting(false);
    const auto revisionOf = [&](const std::optional<fs::path>& chosen) {
        // A new look-up: switched off and on again.
        setTrainedSentenceModelAbsentForTesting(true);
        setTrainedSentenceModelAbsentForTesting(false);
        setSentenceModelFolder(chosen);
        const auto model = englishSentenceEmbedding();
        EXPECT_TRUE(englishSentenceModelStatus().trained) << englishSentenceModelStatus().explanation;
        return model != nullptr ? model->revision() : 0;
    };
    test::TinyBert other;
    other.seed = 2;
    ASSERT_EQ(test::tinyBertSafetensors(other).size(), test::tinyBertSafetensors({}).size());

    const std::int64_t first = revisionOf(folder);
    EXPECT_EQ(revisionOf(folder), first);
    writeText(folder / "model.safetensors", test::tinyBertSafetensors(other));
    const std::int64_t second = revisionOf(folder);
    EXPECT_NE(second, first);
    EXPECT_EQ(revisionOf(folder), second);

    // The hub's layout: a snapshot whose files link to blobs named by their SHA-256.
    const fs::path cache = folder / "hub";
    const fs::path model = cache / "models--sentence-transformers--all-MiniLM-L6-v2";
    const auto publish = [&](const std::string& weights, const std::string& blob) {
        fs::remove_all(model);
        fs::create_directories(model / "blobs");
        fs::create_directories(model / "snapshots" / "0123");
        writeText(model / "refs" / "main", "0123");
        const std::vector<std::pair<std::string, std::string>> files = {
            {"config.json", test::tinyBertConfig({})},
            {"vocab.txt", test::tinyBertVocabulary({})},
            {"model.safetensors", weights}};
        int k = 0;
        for (const auto& file : files) {
            const std::string name = file.first == "model.safetensors" ? blob : "blob" + std::to_string(k++);
            writeText(model / "blobs" / name, file.second);
            fs::create_symlink(fs::path("..") / ".." / "blobs" / name, model / "snapshots" / "0123" / file.first);
        }
    };
    const ScopedVariable hub("HF_HUB_CACHE", cache.string());
    publish(test::tinyBertSafetensors({}), std::string(64, 'a'));
    const std::int64_t published = revisionOf(std::nullopt);
    publish(test::tinyBertSafetensors(other), std::string(63, 'a') + "b");
    EXPECT_NE(revisionOf(std::nullopt), published);
    setTrainedSentenceModelAbsentForTesting(true);
    setTrainedSentenceModelAbsentForTesting(false);
}

} // namespace
} // namespace zav
