/*
 * Pins the contents of the search word tables: four sets of words and one ordered list of
 * Portuguese phrases with their English translations. Each table is compared with a full copy
 * written out here, so a change to a table needs the same change in its test. Two further tests
 * check properties across the tables: entries are already in the form foldSearchText produces, and
 * certain words belong to more than one table.
 */
#include "search/SearchVocabulary.h"
#include "SearchTestSupport.h"
#include "search/SearchText.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zav {
namespace {

using WordList = std::vector<std::string>;

using search_test::setOf;

// The comparison goes through setOf, so the listing order here carries no meaning. A missing word
// fails it just as an extra one does.
TEST(SearchVocabulary, stopWordsAreExactlyTheFortyEight) {
    const WordList expected{
        "a",      "the",  "and",     "or",   "for",   "with",    "from",     "into",    "to",        "of",
        "on",     "in",   "an",      "is",   "it",    "that",    "this",     "someone", "something", "sound",
        "sounds", "find", "looking", "um",   "uma",   "uns",     "umas",     "os",      "as",        "do",
        "da",     "dos",  "das",     "de",   "no",    "na",      "nos",      "nas",     "com",       "para",
        "por",    "que",  "som",     "sons", "quero", "procuro", "procurar", "preciso"};
    // Counts the words written out above, not the table itself. When a word is added, both this
    // number and the list have to change, or the test stops here before the comparison.
    ASSERT_EQ(expected.size(), 48u);
    EXPECT_EQ(searchStopWords(), setOf(expected));
}

TEST(SearchVocabulary, genericSoundWordsAreExactlyTheTwentySix) {
    const WordList expected{"noise",     "noises",    "zav",        "fx",     "effect",  "effects",
                            "audio",     "recording", "recordings", "sample", "samples", "clip",
                            "clips",     "foley",     "track",      "take",   "takes",   "ruido",
                            "ruidos",    "barulho",   "barulhos",   "efeito", "efeitos", "gravacao",
                            "gravacoes", "amostra"};
    ASSERT_EQ(expected.size(), 26u);
    // The words sound and sounds are not in this table; they belong to the stop words, which the
    // overlap test states as well.
    EXPECT_EQ(genericSoundWords(), setOf(expected));
}

TEST(SearchVocabulary, soundSourceWordsAreExactlyTheFortyEight) {
    const WordList expected{"car",      "cars",      "automobile", "vehicle",    "vehicles", "truck",
                            "trucks",   "lorry",     "motorcycle", "motorbike",  "clock",    "clocks",
                            "airplane", "aircraft",  "train",      "helicopter", "door",     "doors",
                            "gate",     "hatch",     "dog",        "dogs",       "bird",     "birds",
                            "rain",     "wind",      "water",      "fire",       "engine",   "engines",
                            "footstep", "footsteps", "step",       "steps",      "bell",     "bells",
                            "alarm",    "alarms",    "gun",        "guns",       "sword",    "swords",
                            "glass",    "explosion", "explosions", "thunder",    "ocean",    "river"};
    ASSERT_EQ(expected.size(), 48u);
    EXPECT_EQ(soundSourceWords(), setOf(expected));
}

TEST(SearchVocabulary, broadSubjectWordsAreExactlyTheFortyTwo) {
    const WordList expected{"animal",   "animals",  "creature", "creatures",  "monster",    "monsters",
                            "beast",    "beasts",   "bird",     "birds",      "insect",     "insects",
                            "vehicle",  "vehicles", "weapon",   "weapons",    "instrument", "instruments",
                            "voice",    "voices",   "human",    "humans",     "people",     "machine",
                            "machines", "mob",      "mobs",     "nature",     "ambience",   "ambient",
                            "weather",  "foley",    "impact",   "impacts",    "interface",  "ui",
                            "music",    "drum",     "drums",    "percussion", "magic",      "scifi"};
    ASSERT_EQ(expected.size(), 42u);
    EXPECT_EQ(broadSubjectWords(), setOf(expected));
}

// Unlike the four sets, this table is compared as a vector of pairs, so the order of the entries
// and the order of the translations within an entry both matter. For carro, moving vehicle in
// front of car would fail. Keys and translations may be phrases of two words, such as tique taque
// and clock ticking.
TEST(SearchVocabulary, portugueseTableHasItsFortyTwoEntriesInOrder) {
    const std::vector<std::pair<std::string, WordList>> expected{
        {"carro", {"car", "automobile", "vehicle"}},
        {"carros", {"cars", "automobile", "vehicle"}},
        {"automovel", {"car", "automobile"}},
        {"automoveis", {"cars", "automobile"}},
        {"veiculo", {"vehicle", "car"}},
        {"veiculos", {"vehicles", "cars"}},
        {"camiao", {"truck", "lorry"}},
        {"camioes", {"trucks", "lorry"}},
        {"caminhao", {"truck", "lorry"}},
        {"caminhoes", {"trucks", "lorry"}},
        {"mota", {"motorcycle", "motorbike"}},
        {"moto", {"motorcycle", "motorbike"}},
        {"relogio", {"clock"}},
        {"relogios", {"clocks", "clock"}},
        {"tique taque", {"clock ticking"}},
        {"tic tac", {"clock ticking"}},
        {"tiquetaque", {"clock ticking"}},
        {"a passar", {"passing", "passby"}},
        {"passar", {"passing", "passby"}},
        {"acelerar", {"revving", "acceleration"}},
        {"aceleracao", {"acceleration", "revving"}},
        {"travar", {"braking", "brakes"}},
        {"travagem", {"braking", "brakes"}},
        {"freio", {"brakes"}},
        {"buzina", {"horn"}},
        {"pneus", {"tires", "tyres"}},
        {"pneu", {"tire", "tyre"}},
        {"aviao", {"airplane", "aircraft"}},
        {"avioes", {"airplanes", "aircraft"}},
        {"comboio", {"train"}},
        {"trem", {"train"}},
        {"helicoptero", {"helicopter"}},
        {"fechar", {"closing", "close"}},
        {"abrir", {"opening", "open"}},
        {"metalico", {"metallic", "metal"}},
        {"metalica", {"metallic", "metal"}},
        {"entrada", {"entrance", "door"}},
        {"passaros", {"birds"}},
        {"passaro", {"bird"}},
        {"cao", {"dog"}},
        {"caes", {"dogs"}},
        {"latido", {"barking", "bark"}},
    };
    ASSERT_EQ(expected.size(), 42u);
    EXPECT_EQ(portugueseTranslations(), expected);
}

// An entry is folded when folding it again changes nothing. An entry spelled with an accent or a
// capital could never equal a folded word, so it would sit in the table without being found by
// one; this is why the keys read relogio and gravacao.
TEST(SearchVocabulary, everyEntryIsAlreadyFolded) {
    // A braced list cannot hold references, so the loop goes over the addresses of the sets the
    // functions return.
    for (const SearchWordSet* table :
         {&searchStopWords(), &genericSoundWords(), &soundSourceWords(), &broadSubjectWords()}) {
        for (const std::string& word : *table) {
            EXPECT_EQ(foldSearchText(word), word);
        }
    }
    // The Portuguese phrases are the side that needs folding here. The message names the phrase,
    // since a failure most likely means that a diacritic slipped in.
    for (const auto& [phrase, translations] : portugueseTranslations()) {
        EXPECT_EQ(foldSearchText(phrase), phrase) << "no diacritic in " << phrase;
    }
}

// The tables are not disjoint. Finding a word in one of them says nothing about the others, so
// code that sorts words into roles has to ask each table separately and decide which answer goes
// first.
TEST(SearchVocabulary, tablesOverlapWhereTheWordsPlayTwoRoles) {
    EXPECT_TRUE(genericSoundWords().contains("foley"));
    EXPECT_TRUE(broadSubjectWords().contains("foley"));
    // These four are both a concrete source of sound and a broad subject, so removing them from
    // either table as duplicates would break this test.
    for (const char* word : {"bird", "birds", "vehicle", "vehicles"}) {
        EXPECT_TRUE(soundSourceWords().contains(word)) << word;
        EXPECT_TRUE(broadSubjectWords().contains(word)) << word;
    }
    EXPECT_TRUE(searchStopWords().contains("sound"));
    EXPECT_TRUE(searchStopWords().contains("sounds"));
    EXPECT_TRUE(soundSourceWords().contains("glass"));
}

} // namespace
} // namespace zav
