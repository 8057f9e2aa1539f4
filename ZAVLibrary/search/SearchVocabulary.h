#pragma once

#include "search/SearchWordSet.h"

#include <string>
#include <utility>
#include <vector>

// The fixed word tables of name and tag search, independent of the catalogue file. Every entry is
// already folded. Each table is built once, on first use from any thread, and then only read.
namespace zav {

// Left out of the searched words (except in the modes "name" and "keyword"), of the content and
// subject words and of the text sent to the meaning index. 48 words, English and Portuguese.
const SearchWordSet& searchStopWords();

// Words that name a recording rather than what it records ("fx", "foley", "sample"); never a subject.
// 26 words.
const SearchWordSet& genericSoundWords();

// Words that name what makes a sound ("car", "door", "rain"); a query naming one requires a searched
// column to contain it or a synonym. 48 words.
const SearchWordSet& soundSourceWords();

// Subject words that stand for whole families of sounds ("animal", "vehicle", "ui"). 42 words.
const SearchWordSet& broadSubjectWords();

// The built-in Portuguese-to-English phrases in their fixed order, each with its English words (the
// first is the preferred replacement). 42 entries, keys without diacritics.
const std::vector<std::pair<std::string, std::vector<std::string>>>& portugueseTranslations();

} // namespace zav
