#pragma once

#include "search/NativeSearchEntry.h"
#include "search/NativeSearchPlan.h"
#include "search/NativeSemanticIndex.h"

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class NativeSearchModel;

// The prepared search of one query, made on the main thread and cached by the library model; the
// Explorer, Quick Search and the Studio's library search read it. A plain value apart from `model`.
struct NativeSearch {
    const NativeSearchModel* model = nullptr;  // the model that made it; not owned, outlives the search
    std::string queryText;                     // the query as typed
    std::vector<std::string> words;            // the plan's words
    std::string semanticText;                  // what the meaning index embeds
    std::optional<std::string> semanticSource; // sound-source words of semanticText, or none
    SearchWordSet sourceWords;                 // copied from the plan
    SearchWordSet primaryWords;                // copied from the plan
    std::map<std::string, SearchRegex, std::less<>> wordPatterns; // copied from the plan
    std::vector<std::string> traits;                              // copied from the plan
    std::string mode;                                             // copied from the plan
    std::string columns;                                          // copied from the plan
    std::vector<std::string> exact;                               // copied from the plan
    std::vector<std::string> exclude;                             // copied from the plan
    NativeSearchPlan matchingPlan;                                // the whole plan
    std::map<std::string, std::vector<std::string>> savedTags;    // the model's tags by sound id
    std::map<std::string, std::string> poolNames; // display name of every pool of the model's pool list
};

// Prepares the search of `query` from the model's tags, pools, search configuration and translation
// rules. Main thread only (it reads the model's state).
NativeSearch makeNativeSearch(const NativeSearchModel& model, std::string_view query);

// The text the meaning index embeds for one sound: its id and at most 70 folded words.
using NativeSemanticDocument = NativeSemanticIndex::Document;

// One document per entry, in entry order. `columns` "all", "name", "tags" or "category" chooses the
// parts (title; tags and heard; category, pack, pool name and folders; for "all" also the names among
// `traitNames` that the measurement has); any other value gives empty texts. The parts go through the
// search tokenizer and the first 70 words are kept. Looks at `stop` before every entry and once after
// the last; throws CancellationError then, returning nothing partial.
std::vector<NativeSemanticDocument> makeSemanticDocuments(const std::vector<NativeSearchEntry>& entries,
                                                          std::string_view columns,
                                                          const std::vector<std::string>& traitNames,
                                                          std::stop_token stop = {});

} // namespace zav
