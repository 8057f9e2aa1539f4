/*
 * Holds the fixed word lists of search and a table from Portuguese words and phrases to English
 * ones. Each function builds its list on the first call, which C++ makes safe between threads, and
 * then returns a reference to that same constant object. Entries are lower-case and without
 * accents, the form foldSearchText gives, so text has to be folded before it is compared with
 * them. The lists are independent of each other and partly overlap.
 */
#include "search/SearchVocabulary.h"

namespace zav {

// Articles, prepositions and words of asking, in English and Portuguese together. Some spellings
// serve both languages, such as "a", "as", "do" and "no", so an entry cannot be dropped for one
// language alone.
const SearchWordSet& searchStopWords() {
    static const SearchWordSet words{
        "a",      "the",  "and",     "or",   "for",   "with",    "from",     "into",    "to",        "of",
        "on",     "in",   "an",      "is",   "it",    "that",    "this",     "someone", "something", "sound",
        "sounds", "find", "looking", "um",   "uma",   "uns",     "umas",     "os",      "as",        "do",
        "da",     "dos",  "das",     "de",   "no",    "na",      "nos",      "nas",     "com",       "para",
        "por",    "que",  "som",     "sons", "quero", "procuro", "procurar", "preciso"};
    return words;
}

// Words that fit nearly any recording and say little about what is heard in it. The Portuguese
// ones are in folded spelling: "gravacao" is what "gravação" folds to.
const SearchWordSet& genericSoundWords() {
    static const SearchWordSet words{"noise",     "noises",    "zav",        "fx",     "effect",  "effects",
                                     "audio",     "recording", "recordings", "sample", "samples", "clip",
                                     "clips",     "foley",     "track",      "take",   "takes",   "ruido",
                                     "ruidos",    "barulho",   "barulhos",   "efeito", "efeitos", "gravacao",
                                     "gravacoes", "amostra"};
    return words;
}

// Concrete things that make a sound, in English only. A Portuguese word reaches this list through
// its translation: "carro" is absent, but its row below gives "car", which is here.
const SearchWordSet& soundSourceWords() {
    static const SearchWordSet words{
        "car",    "cars",       "automobile", "vehicle",   "vehicles", "truck",    "trucks",
        "lorry",  "motorcycle", "motorbike",  "clock",     "clocks",   "airplane", "aircraft",
        "train",  "helicopter", "door",       "doors",     "gate",     "hatch",    "dog",
        "dogs",   "bird",       "birds",      "rain",      "wind",     "water",    "fire",
        "engine", "engines",    "footstep",   "footsteps", "step",     "steps",    "bell",
        "bells",  "alarm",      "alarms",     "gun",       "guns",     "sword",    "swords",
        "glass",  "explosion",  "explosions", "thunder",   "ocean",    "river"};
    return words;
}

// Wider classes of subject rather than single sources. The lists are not disjoint: "bird" and
// "vehicle" are also source words, and "foley" is also a generic word, so code that tests several
// lists must expect more than one yes.
const SearchWordSet& broadSubjectWords() {
    static const SearchWordSet words{
        "animal",   "animals", "creature",   "creatures",   "monster",    "monsters", "beast",
        "beasts",   "bird",    "birds",      "insect",      "insects",    "vehicle",  "vehicles",
        "weapon",   "weapons", "instrument", "instruments", "voice",      "voices",   "human",
        "humans",   "people",  "machine",    "machines",    "mob",        "mobs",     "nature",
        "ambience", "ambient", "weather",    "foley",       "impact",     "impacts",  "interface",
        "ui",       "music",   "drum",       "drums",       "percussion", "magic",    "scifi"};
    return words;
}

// Rows keep their written order, and the longer "a passar" stands before "passar". Keys may hold
// several words, so looking up single words alone would miss "tique taque" or "tic tac". The "a"
// of "a passar" is also a stop word, so that key can only be found in text that still has its stop
// words. Values may be phrases too, such as "clock ticking".
const std::vector<std::pair<std::string, std::vector<std::string>>>& portugueseTranslations() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table{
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
    // The reference stays valid until the program ends its static objects, so callers may hold
    // views into the strings without copying the table.
    return table;
}

} // namespace zav
