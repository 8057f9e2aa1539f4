/*
 * Turns a query into a NativeSearch, and library entries into the texts the meaning index embeds.
 * makeNativeSearch reads tags, pools, configuration and translation rules from the model,
 * interprets the query and spreads the resulting plan over the search's fields.
 * makeSemanticDocuments needs no model: it joins the chosen parts of each entry, tokenizes them
 * and joins the first words again, polling the stop token as it goes.
 */
#include "search/NativeSearchPrepared.h"

#include "platform/Task.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/NativeSearchModel.h"
#include "search/SearchTokenizer.h"

namespace zav {

namespace {

// The id of one pool of the model's pool list ([id, name, keywords, ...]); none unless it is a text.
std::optional<std::string> poolListID(const nlohmann::json& pool) {
    // The order of the tests matters: front() needs a non-empty list, and get<std::string>()
    // throws on a value that is not a string.
    if (pool.is_array() && !pool.empty() && pool.front().is_string()) {
        return pool.front().get<std::string>();
    }
    return std::nullopt;
}

void append(std::string& text, std::string_view part) {
    // No leading space: "wood" then "door" gives "wood door".
    if (!text.empty()) {
        text += ' ';
    }
    text += part;
}

constexpr std::size_t kDocumentWords = 70;

} // namespace

NativeSearch makeNativeSearch(const NativeSearchModel& model, std::string_view query) {
    NativeSearch search;
    search.model = &model;
    search.queryText = std::string(query);
    search.savedTags = model.tagsBySound();

    const nlohmann::json pools = model.poolList();
    if (pools.is_array()) {
        for (const nlohmann::json& pool : pools) {
            if (std::optional<std::string> id = poolListID(pool)) {
                // Fetched before the id is moved into the map below, which leaves `*id` unusable.
                std::string name = model.poolName(*id);
                search.poolNames.insert_or_assign(std::move(*id), std::move(name));
            }
        }
    }

    const NativeSearchConfiguration configuration = readSearchConfiguration(model.state(), model.catalog());
    NativeQueryInterpretation interpretation =
        interpretSearchQuery(query, configuration, model.searchTranslationRules());
    const NativeSearchPlan& plan = interpretation.plan;
    search.words = plan.words;
    search.semanticText = std::move(interpretation.semanticText);
    search.semanticSource = std::move(interpretation.semanticSource);
    search.sourceWords = plan.sourceWords;
    search.primaryWords = plan.primaryWords;
    search.wordPatterns = plan.wordPatterns;
    search.traits = plan.traits;
    search.mode = plan.mode;
    search.columns = plan.columns;
    search.exact = plan.exact;
    search.exclude = plan.exclude;
    // Moved last, because `plan` refers to this same object and the copies above must read it
    // while it is intact.
    search.matchingPlan = std::move(interpretation.plan);
    return search;
}

std::vector<NativeSemanticDocument> makeSemanticDocuments(const std::vector<NativeSearchEntry>& entries,
                                                          std::string_view columns,
                                                          const std::vector<std::string>& traitNames,
                                                          std::stop_token stop) {
    const bool all = columns == "all";
    const bool name = all || columns == "name";
    const bool tags = all || columns == "tags";
    const bool category = all || columns == "category";

    std::vector<NativeSemanticDocument> documents;
    documents.reserve(entries.size());
    for (const NativeSearchEntry& entry : entries) {
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        std::string parts;
        if (name) {
            append(parts, entry.title);
        }
        if (tags) {
            for (const std::string_view tag : entry.tags) {
                append(parts, tag);
            }
            for (const std::string_view label : entry.heard) {
                append(parts, label);
            }
        }
        if (category) {
            append(parts, entry.item.category);
            append(parts, entry.item.pack);
            append(parts, entry.poolName);
            for (const std::string_view folder : entry.folders) {
                append(parts, folder);
            }
        }
        if (all && entry.measurement) {
            for (const std::string& trait : traitNames) {
                if (measurementHasTrait(trait, *entry.measurement)) {
                    append(parts, trait);
                }
            }
        }

        // The limit counts words in the order the parts were added, so the late parts are cut
        // first: with 60 words from title, tags and heard labels, only 10 remain for category,
        // pack, pool, folders and traits together.
        std::vector<std::string> words = tokenizeForSearch(parts);
        if (words.size() > kDocumentWords) {
            words.resize(kDocumentWords);
        }
        std::string text;
        for (const std::string& word : words) {
            append(text, word);
        }
        // Added even when the text is empty, so that document and entry positions stay equal.
        documents.push_back({entry.item.id, std::move(text)});
    }
    // Catches a stop requested during the last entry, or before a call with no entries, where the
    // loop never looks.
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    return documents;
}

} // namespace zav
