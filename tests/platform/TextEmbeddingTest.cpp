/*
 * Checks the English word and sentence embeddings by comparing cosines between vectors, and the
 * binary WordNet table by looking words up and by damaging its bytes. The embedding fixture first
 * switches off the trained sentence model and then fetches both models, so the thresholds apply to
 * the WordNet-based one on any machine. The table fixture reads the built file into memory and
 * feeds changed copies to the loader, which must refuse the inconsistent ones. Both fixtures skip
 * their tests when the table is not there.
 */
#include "platform/TextEmbedding.h"
#include "platform/TestRun.h"
#include "platform/WordNetTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace zav {
namespace {

// Gives 1 for the same direction and 0 for orthogonal vectors. A zero vector makes this 0/0, a
// NaN, which fails every comparison the tests make with it.
double cosine(const std::vector<double>& a, const std::vector<double>& b) {
    double dot = 0;
    double aa = 0;
    double bb = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        dot += a[i] * b[i];
        aa += a[i] * a[i];
        bb += b[i] * b[i];
    }
    return dot / std::sqrt(aa * bb);
}

class TextEmbeddingTest : public ::testing::Test {
protected:
    // WordNet's sentence model, whatever trained model the machine has.
    void SetUp() override {
        // Both switches must be set before the getters below, since those decide at the time of
        // the call what they hand out.
        setTextEmbeddingsAbsentForTesting(false);
        setTrainedSentenceModelAbsentForTesting(true);
        words = englishWordEmbedding();
        sentences = englishSentenceEmbedding();
        if (!words || !sentences) {
            GTEST_SKIP() << "no WordNet word table in this build (wordnet-base is not installed)";
        }
    }
    // GoogleTest calls this after a skipped SetUp too, so the process-wide switches do not leak
    // into later tests.
    void TearDown() override {
        setTextEmbeddingsAbsentForTesting(false);
        setTrainedSentenceModelAbsentForTesting(false);
    }

    // ASSERT macros cannot be used in a function that returns a value, so a missing vector is
    // recorded as a failure and scored as 0.0.
    double similarity(const TextEmbedding& model, std::string_view a, std::string_view b) {
        const auto first = model.vector(a);
        const auto second = model.vector(b);
        EXPECT_TRUE(first.has_value()) << a;
        EXPECT_TRUE(second.has_value()) << b;
        return first && second ? cosine(*first, *second) : 0.0;
    }

    // Shared ownership keeps these models usable while the absent mode makes the getters return
    // null.
    std::shared_ptr<const TextEmbedding> words;
    std::shared_ptr<const TextEmbedding> sentences;
};

// One comparison: word must be closer to near than to far. The sentence test puts whole phrases
// into the same fields.
struct Closeness {
    const char* word;
    const char* near;
    const char* far;
};

TEST_F(TextEmbeddingTest, wordsOfRelatedMeaningAreCloserThanUnrelatedOnes) {
    const std::vector<Closeness> cases = {{"car", "automobile", "door"},  {"dog", "puppy", "door"},
                                          {"scream", "yell", "glass"},    {"door", "gate", "dog"},
                                          {"car", "truck", "dog"},        {"rifle", "pistol", "rain"},
                                          {"thunder", "noise", "carpet"}, {"explosion", "burst", "cat"}};
    for (const Closeness& c : cases) {
        const double near = similarity(*words, c.word, c.near);
        const double far = similarity(*words, c.word, c.far);
        // The margin asks for a clear gap: 0.50 against 0.40 has the right order but still fails.
        EXPECT_GT(near, far + 0.15) << c.word << " near " << c.near << " (" << near << ") far " << c.far
                                    << " (" << far << ")";
    }
    // Synonyms share their main sense and come out almost the same; unrelated words meet only in very
    // general concepts and stay near orthogonal.
    EXPECT_GT(similarity(*words, "car", "automobile"), 0.9);
    // The absolute value also rejects a strongly negative cosine, which would mean opposite rather
    // than unrelated.
    EXPECT_LT(std::abs(similarity(*words, "car", "door")), 0.2);
    EXPECT_LT(std::abs(similarity(*words, "glass", "dog")), 0.2);
}

TEST_F(TextEmbeddingTest, wordsAreReadAsSoundsFirst) {
    // Words with a sound among their senses lean to it, though it is not their most common sense.
    const std::vector<Closeness> cases = {{"bark", "yelp", "tree"},
                                          {"boom", "bang", "economy"},
                                          {"crack", "bang", "gap"},
                                          {"pop", "bang", "music"}};
    for (const Closeness& c : cases) {
        const double near = similarity(*words, c.word, c.near);
        const double far = similarity(*words, c.word, c.far);
        EXPECT_GT(near, far + 0.15) << c.word << " near " << c.near << " (" << near << ") far " << c.far
                                    << " (" << far << ")";
    }
}

TEST_F(TextEmbeddingTest, inflectedFormsFindTheirBaseWord) {
    // Regular suffixes, the exception lists, a verb form whose base is also a noun, and letter case.
    const std::vector<std::pair<const char*, const char*>> forms = {
        {"dogs", "dog"}, {"Dog", "dog"}, {"mice", "mouse"}, {"geese", "goose"}, {"barking", "bark"}};
    for (const auto& [form, base] : forms) {
        // A loose bound, as a form need not have exactly its base's vector. Only the regular
        // plural "dogs" is held to equality below.
        EXPECT_GT(similarity(*words, form, base), 0.5) << form << " → " << base;
    }
    EXPECT_NEAR(similarity(*words, "dogs", "dog"), 1.0, 1e-9);
    // Guards against a vector that is close to everything: "geese" must be nearer to "goose" than
    // to an unrelated word.
    EXPECT_GT(similarity(*words, "geese", "goose"), similarity(*words, "geese", "car") + 0.3);
}

TEST_F(TextEmbeddingTest, theWordModelHasNoVectorForWhatIsNotAWordItKnows) {
    // The word model takes exactly one word: it neither splits "car door" nor trims the spaces
    // before "dog", so callers have to do that first.
    for (const char* text : {"", "xqzvbnt", "the", "car door", "car-door", "é", "  dog"}) {
        EXPECT_FALSE(words->vector(text).has_value()) << '"' << text << '"';
    }
}

TEST_F(TextEmbeddingTest, vectorsHaveTheModelsDimensionAndUnitLength) {
    for (const char* text : {"dog", "run", "quickly", "blue"}) {
        const auto vector = words->vector(text);
        ASSERT_TRUE(vector.has_value()) << text;
        EXPECT_EQ(vector->size(), words->dimension());
        EXPECT_NEAR(cosine(*vector, *vector), 1.0, 1e-9);
        // Cosine divides the length out, so it gives 1 for a vector of any length; the sum of
        // squares is what shows unit length.
        double squares = 0;
        for (const double value : *vector) {
            squares += value * value;
        }
        EXPECT_NEAR(squares, 1.0, 1e-9) << text;
    }
    // Unlike the word model, the sentence model must also give a unit vector for unknown,
    // misspelled and non-ASCII words.
    for (const char* text : {"dog barking in the rain", "zzxqv", "explosoin", "Ölfass"}) {
        const auto vector = sentences->vector(text);
        ASSERT_TRUE(vector.has_value()) << text;
        EXPECT_EQ(vector->size(), sentences->dimension());
        double squares = 0;
        for (const double value : *vector) {
            squares += value * value;
        }
        EXPECT_NEAR(squares, 1.0, 1e-9) << text;
    }
}

TEST_F(TextEmbeddingTest, modelsAreSharedAndTheirRevisionsAndDimensionsStayFixed) {
    EXPECT_EQ(englishWordEmbedding(), words);
    EXPECT_EQ(englishSentenceEmbedding(), sentences);
    EXPECT_EQ(words->dimension(), 256u);
    EXPECT_EQ(sentences->dimension(), 256u);
    EXPECT_GT(words->revision(), 0);
    EXPECT_GT(sentences->revision(), 0);
    // Both models have 256 dimensions, so a vector's size cannot tell which one made it; the
    // revision can.
    EXPECT_NE(words->revision(), sentences->revision());
    EXPECT_EQ(englishWordEmbedding()->revision(), words->revision());
    // The same text always gives the same vector, here and from other threads at the same time.
    const auto dog = words->vector("dog");
    const auto sentence = sentences->vector("car passing by");
    std::vector<std::thread> threads;
    // Holds int rather than bool because vector<bool> packs its elements into shared bytes, and
    // threads writing neighbouring ones would race.
    std::vector<int> same(4, 0);
    for (std::size_t t = 0; t < same.size(); ++t) {
        // The index is captured by value, since the loop changes t while earlier threads may still
        // be running. The comparison is exact, with no tolerance.
        threads.emplace_back([&, t] {
            same[t] = words->vector("dog") == dog && sentences->vector("car passing by") == sentence;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(same, std::vector<int>(4, 1));
}

TEST_F(TextEmbeddingTest, sentencesOfTheSameMeaningAreClose) {
    const std::vector<Closeness> cases = {
        {"automobile pass by", "car passing", "door slam"},
        {"dog barking", "puppy bark", "glass break"},
        {"rifle shot", "gun shot", "rain on roof"},
        // A misspelling, a compound written as one word, and a typo in an unknown word's place.
        {"explosoin", "explosion", "door"},
        {"carpassing", "car passing", "dog barking"},
        {"footstesp on gravel", "footsteps gravel", "thunder rumble"},
    };
    for (const Closeness& c : cases) {
        const double near = similarity(*sentences, c.word, c.near);
        const double far = similarity(*sentences, c.word, c.far);
        EXPECT_GT(near, far + 0.2) << c.word << " near " << c.near << " (" << near << ") far " << c.far
                                   << " (" << far << ")";
    }
    EXPECT_GT(similarity(*sentences, "automobile pass by", "car passing"), 0.5);
    // Word order does not matter; case does not either.
    EXPECT_NEAR(similarity(*sentences, "Car Door", "door car"), 1.0, 1e-9);
}

TEST_F(TextEmbeddingTest, theSentenceModelHasNoVectorForATextWithoutWords) {
    for (const char* text : {"", " ", "!!! --- ...", "\t\n"}) {
        EXPECT_FALSE(sentences->vector(text).has_value()) << '"' << text << '"';
    }
}

TEST_F(TextEmbeddingTest, theAbsentModeHidesBothModelsUntilItIsSwitchedOff) {
    setTextEmbeddingsAbsentForTesting(true);
    EXPECT_EQ(englishWordEmbedding(), nullptr);
    EXPECT_EQ(englishSentenceEmbedding(), nullptr);
    // A model already handed out keeps working.
    EXPECT_TRUE(words->vector("dog").has_value());
    setTextEmbeddingsAbsentForTesting(false);
    // Compares pointers: the mode hides the models and later hands out the same objects again.
    EXPECT_EQ(englishWordEmbedding(), words);
    EXPECT_EQ(englishSentenceEmbedding(), sentences);
}

class WordNetTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto path = WordNetTable::defaultPath();
        if (!path) {
            GTEST_SKIP() << "no WordNet word table in this build (wordnet-base is not installed)";
        }
        std::ifstream in(*path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The header takes 40 bytes, ten 32-bit words. The tests below read and overwrite words in
        // it by index, so a shorter file must stop here.
        ASSERT_GT(bytes.size(), 40u);
    }

    // Copies the bytes into 32-bit words, rounded up: 41 bytes need 11 words, the last one padded
    // with zeros. The true byte count goes along, so the loader can tell padding from data.
    std::unique_ptr<const WordNetTable> fromBytes(const std::string& data) {
        std::vector<std::uint32_t> words((data.size() + 3) / 4, 0);
        if (!data.empty()) {
            std::memcpy(words.data(), data.data(), data.size()); // an empty vector's data() may be null
        }
        return WordNetTable::fromBytes(std::move(words), data.size());
    }

    // Index counts 32-bit words, so word 4 is bytes 16 to 19. The copy avoids reading an integer
    // through a char buffer that may not be aligned for it.
    std::uint32_t word(std::size_t index) const {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + 4 * index, 4);
        return value;
    }

    void setWord(std::string& data, std::size_t index, std::uint32_t value) {
        std::memcpy(data.data() + 4 * index, &value, 4);
    }

    std::string bytes;
};

TEST_F(WordNetTableTest, theBuiltTableLoadsAndAnswersLookups) {
    const auto table = fromBytes(bytes);
    ASSERT_NE(table, nullptr);
    EXPECT_GT(table->formCount(), 50000u);
    EXPECT_GT(table->synsetCount(), 100000u);
    const auto dog = table->find("dog");
    ASSERT_TRUE(dog.has_value());
    EXPECT_EQ(table->form(*dog), "dog");
    const auto senses = table->senses(*dog);
    ASSERT_FALSE(senses.empty());
    EXPECT_EQ(senses.front().partOfSpeech, WordNetTable::PartOfSpeech::noun);
    // Ranks count from zero, so the most common sense has rank 0.
    EXPECT_EQ(senses.front().rank, 0);
    EXPECT_GT(senses.front().count, 0);
    // The main sense of "dog" has a hypernym ("canine").
    const auto links = table->links(senses.front().synset);
    EXPECT_TRUE(std::any_of(links.begin(), links.end(), [](const WordNetTable::Link& link) {
        return link.kind == WordNetTable::LinkKind::hypernym;
    }));
    // "bark": the tree's bark first, the dog's bark among the later senses; only that one is audible.
    const auto bark = table->find("bark");
    ASSERT_TRUE(bark.has_value());
    const auto barkSenses = table->senses(*bark);
    ASSERT_FALSE(barkSenses.empty());
    // Audibility belongs to a synset, not to a word, so one word can have both audible and silent
    // senses.
    EXPECT_FALSE(table->audible(barkSenses.front().synset));
    EXPECT_TRUE(std::any_of(barkSenses.begin(), barkSenses.end(), [&](const WordNetTable::Sense& sense) {
        return sense.partOfSpeech == WordNetTable::PartOfSpeech::noun && table->audible(sense.synset);
    }));
    const auto mice = table->find("mice");
    ASSERT_TRUE(mice.has_value());
    const auto bases = table->baseForms(*mice);
    ASSERT_FALSE(bases.empty());
    EXPECT_EQ(table->form(bases.front().form), "mouse");
    EXPECT_FALSE(table->find("xqzvbnt").has_value());
    EXPECT_FALSE(table->find("").has_value());
}

TEST_F(WordNetTableTest, aDamagedTableIsRejectedWhole) {
    std::vector<std::pair<std::string, std::string>> damaged;
    damaged.emplace_back("empty", "");
    damaged.emplace_back("header only", bytes.substr(0, 40));
    // Here and in the next case one whole word is cut or added, so the alignment stays as it was
    // and only the length is wrong.
    damaged.emplace_back("cut short", bytes.substr(0, bytes.size() - 4));
    damaged.emplace_back("extra bytes", bytes + std::string(4, '\0'));
    std::string foreign = bytes;
    foreign[0] = 'X';
    damaged.emplace_back("foreign magic", foreign);
    std::string version = bytes;
    setWord(version, 1, word(1) + 1);
    damaged.emplace_back("other version", version);
    std::string count = bytes;
    // Multiplied by four bytes per offset, this count no longer fits into 32 bits, so it also
    // tries the loader's size arithmetic.
    setWord(count, 4, 0xFFFFFFF0u); // form count far past the file
    damaged.emplace_back("huge form count", count);
    // The last link points past the synsets.
    std::string link = bytes;
    setWord(link, bytes.size() / 4 - 1, 0xFFFFFFFCu);
    damaged.emplace_back("link out of range", link);
    // An audible flag other than 0 or 1: the flags follow the header and the sections before them.
    const std::size_t forms = word(4);
    // Adds up the sections before the flags: the header, three offset arrays of forms + 1 words,
    // the string bytes rounded up to four (10 become 12), 8 bytes for each of word(6), then 4 for
    // each of word(7) and word(8).
    const std::size_t flagsAt = 40 + 4 * (forms + 1) + (word(5) + 3) / 4 * 4 + 4 * (forms + 1) + 8 * word(6) +
                                4 * (forms + 1) + 4 * word(7) + 4 * word(8);
    ASSERT_LT(flagsAt + word(8), bytes.size());
    // Confirms the computed offset. If the layout changes, the test stops here instead of damaging
    // some other section and passing for the wrong reason.
    for (std::size_t i = flagsAt; i < flagsAt + word(8); ++i) {
        ASSERT_TRUE(bytes[i] == 0 || bytes[i] == 1) << "not the flags at " << flagsAt;
    }
    std::string flag = bytes;
    flag[flagsAt] = 2;
    damaged.emplace_back("audible flag 2", flag);
    for (const auto& [name, data] : damaged) {
        EXPECT_EQ(fromBytes(data), nullptr) << name;
    }
    // Random byte changes anywhere in the file (half of them in the header and the string offsets):
    // each table either loads whole (a change that keeps it consistent, such as a count) or not at all,
    // and a loaded one answers lookups within its bounds.
    std::uint64_t state = 0x1234567;
    std::string mutated = bytes;
    for (int round = 0; round < 300; ++round) {
        // A linear congruential step; unsigned overflow wraps as intended. The code below takes
        // shifted bits because the lowest bits of such a generator repeat after few steps.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const std::size_t span = round % 2 == 0 ? std::min<std::size_t>(bytes.size(), 4096) : bytes.size();
        const std::size_t at = static_cast<std::size_t>((state >> 33) % span);
        // The mask runs from 1 to 255 and is never 0, so the XOR always changes the byte.
        mutated[at] = static_cast<char>(mutated[at] ^ static_cast<char>(1 + (state >> 20) % 255));
        const auto table = fromBytes(mutated);
        // Undone at once, so each round differs from the good file by one byte. The table was
        // built from a copy and does not notice.
        mutated[at] = bytes[at];
        if (table) {
            if (const auto dog = table->find("dog")) {
                for (const auto& sense : table->senses(*dog)) {
                    EXPECT_LT(sense.synset, table->synsetCount());
                    (void)table->links(sense.synset);
                }
            }
        }
    }
}

TEST_F(WordNetTableTest, aMissingFileIsNoTable) {
    EXPECT_EQ(WordNetTable::load(testRunFolder() / "no-such-table.bin"), nullptr);
    const auto folder = testRunFolder();
    // A folder exists, and Linux may let it be opened for reading, but its content cannot be read,
    // so this fails at a different step than a missing file.
    EXPECT_EQ(WordNetTable::load(folder), nullptr);
}

} // namespace
} // namespace zav
