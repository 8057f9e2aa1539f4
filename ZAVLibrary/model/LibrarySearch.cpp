// The search settings the model keeps for the search engine: translation rules, folded fields,
// automatic tags, meaning scores, the prepared search, and the translation of queries.

#include "model/LibrarySearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/NativeStateValues.h"
#include "search/NativeSearchModel.h"

#include <array>
#include <utility>

namespace zav {

namespace {

// The six settings a prepared search depends on, then the table's sort order.
constexpr std::array<const char*, 7> kSearchSettingKeys = {
    "native:search-mode",      "native:search-columns",   "native:search-exact", "native:search-exclude",
    "native:search-translate", "native:search-thesaurus", "native:search-sort"};

// A stored value in its plain text form: a text as it is, a Boolean as "true" or "false", a number in
// decimal, anything else as its JSON text; "" when absent.
std::string plainText(const nlohmann::json* value) {
    if (value == nullptr) {
        return {};
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    if (value->is_boolean()) {
        return value->get<bool>() ? "true" : "false";
    }
    // A number such as 0.5 becomes "0.5". A stored JSON null becomes "null", so it stays distinct
    // from an absent value, which gives "".
    return value->dump();
}

} // namespace

LibrarySearch::LibrarySearch(LibraryModelContext& model, const NativeSearchModel& searchModel,
                             Translation translation)
    : model_(model)
    , searchModel_(searchModel)
    , translation_(std::move(translation)) {}

LibrarySearch::~LibrarySearch() {
    if (searchEntriesTask_) {
        searchEntriesTask_->cancel();
    }
    if (interactiveTask_) {
        interactiveTask_->cancel();
    }
}

void LibrarySearch::shutDown() {
    // The task is both cancelled and dropped here, whereas the destructor only cancels, since its
    // members go away right after.
    if (searchEntriesTask_) {
        searchEntriesTask_->cancel();
        searchEntriesTask_.reset();
    }
    // This gives up only the component's own share; a search that still holds the list keeps it
    // alive until it lets go.
    completedEntries_.reset();
    resetInteractiveSearch();
}

std::string LibrarySearch::settingText(const char* key) const {
    return plainText(model_.stateStore().value(key));
}

std::string LibrarySearch::columnsSetting() const {
    // An absent setting reads as "all" here but as "" through settingText, so scores stored with
    // semanticColumns "all" stay valid while nothing is set.
    return storedString(model_.stateStore().value("native:search-columns")).value_or("all");
}

bool LibrarySearch::translateSetting() const {
    // A stored value of another kind counts as on.
    return storedBoolean(model_.stateStore().value("native:search-translate")).value_or(true);
}

std::vector<std::string> LibrarySearch::searchOptionValues() const {
    std::vector<std::string> values;
    values.reserve(kSearchSettingKeys.size());
    // The texts keep the order of kSearchSettingKeys, because InteractiveSearchKey compares its
    // options position by position. The sort order is included, so changing it makes a different
    // interactive request.
    for (const char* key : kSearchSettingKeys) {
        values.push_back(settingText(key));
    }
    return values;
}

const LibrarySearch::TranslationRules& LibrarySearch::searchTranslationRules() const {
    // Once made, the rules are not replaced, so the returned reference stays good for the
    // component's lifetime. sharedTranslationRules relies on this call having filled the pointer.
    if (!translationRules_) {
        translationRules_ =
            std::make_shared<const TranslationRules>(translationRules(catalogTranslations(model_.catalog())));
    }
    return *translationRules_;
}

std::shared_ptr<const NativeSearchConfiguration> LibrarySearch::searchConfiguration() const {
    // The settings are read on every call, but the full configuration with the catalogue is read
    // only when they differ. A change makes a new object instead of altering the old one, so work
    // off the main thread can go on reading the one it holds.
    NativeSearchConfiguration settings = readSearchSettings(model_.stateStore().state());
    if (!configuration_ || !sameSearchSettings(*configuration_, settings)) {
        configuration_ = std::make_shared<const NativeSearchConfiguration>(
            readSearchConfiguration(model_.stateStore().state(), model_.catalog()));
    }
    return configuration_;
}

NativeSearchFields LibrarySearch::normalizedSearchFields(const std::string& soundID,
                                                         const NativeSearchFields& raw) const {
    auto& cache = model_.content().normalizedFields;
    const auto found = cache.find(soundID);
    // The cached entry counts only if the unfolded fields it was made from equal the given ones,
    // so a renamed sound misses here without anyone having to clear the cache.
    if (found != cache.end() && found->second.source == raw) {
        return found->second.normalized;
    }
    NativeSearchFields normalized = makeSearchFields(raw.name, raw.tags, raw.category, raw.heard);
    // Overwriting matters: a plain insert would leave the outdated entry in place, and the sound
    // would be folded again on every call.
    cache.insert_or_assign(soundID, LibraryContent::NormalizedFields{raw, normalized});
    return normalized;
}

std::optional<double> LibrarySearch::semanticScore(const std::string& soundID) const {
    // The scores are not erased when they go out of date; they just stop matching. Scores made for
    // "rain" at revision 7 give nothing once the query is "rainy" or the revision is 8. The result
    // is then empty, not 0, so callers can tell a missing score from a low one.
    if (!semanticScores || semanticQuery != model_.query() ||
        semanticMetadata != model_.searchMetadataRevision() || semanticColumns != columnsSetting() ||
        semanticTranslation != translateSetting()) {
        return std::nullopt;
    }
    const auto found = semanticScores->find(soundID);
    if (found == semanticScores->end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::string> LibrarySearch::soundAutomaticTags(const LibrarySnapshot::Item& item) const {
    std::string pool = model_.poolID(item);
    LibraryContent& content = model_.content();
    const auto peaks = content.peaks().find(item.id);
    // A sound without a waveform counts as 0 long. When its peaks arrive with, say, 1.5, the
    // cached 0 no longer matches and the tags are made again.
    const double duration = peaks == content.peaks().end() ? 0.0 : peaks->second.d;
    const auto found = content.automaticTags.find(item.id);
    if (found != content.automaticTags.end() && found->second.pool == pool &&
        found->second.duration == duration) {
        return found->second.tags;
    }
    std::vector<std::string> tags =
        automaticSoundTags(item, pool, model_.placementCatalog().keywords, duration);
    // The pool text is moved away here, so it must not be read after this line; the tags are
    // copied because they are also returned.
    content.automaticTags.insert_or_assign(item.id,
                                           LibraryContent::AutomaticTags{std::move(pool), duration, tags});
    return tags;
}

std::optional<NativeSearchMeasurement> LibrarySearch::measurement(const std::string& soundID) const {
    const auto& measurements = model_.content().measurements;
    const auto found = measurements.find(soundID);
    if (found == measurements.end()) {
        return std::nullopt;
    }
    return found->second;
}

const NativeSearch& LibrarySearch::cachedSearchResults(const std::string& query) {
    std::vector<std::string> key;
    // Room for eight texts: the revision, the query and 7 - 1 = 6 settings.
    key.reserve(2 + kSearchSettingKeys.size() - 1);
    key.push_back(std::to_string(model_.searchMetadataRevision()));
    key.push_back(query);
    // The loop stops one short of the end, at index 5, which leaves out the sort order: sorting
    // the table anew keeps the prepared search. A setting added to the array must therefore go
    // before the last one.
    for (std::size_t index = 0; index + 1 < kSearchSettingKeys.size(); ++index) {
        key.push_back(settingText(kSearchSettingKeys[index]));
    }
    if (!cachedSearch_ || key != cachedSearchKey_) {
        cachedSearch_ = makeNativeSearch(searchModel_, query);
        // The key is stored only after the search was made, so if making it throws, the old key
        // still goes with the old search. The reference returned below is good until a call with a
        // different key replaces the search.
        cachedSearchKey_ = std::move(key);
    }
    return *cachedSearch_;
}

std::string LibrarySearch::expandedQuery(const std::string& query) const {
    // The lookup needs the exact text of the query. With "rain" stored for "Regen" the result is
    // "Regen rain", so both words reach the search.
    const auto found = translatedQueries_.find(query);
    if (found == translatedQueries_.end()) {
        return query;
    }
    return query + " " + found->second;
}

std::shared_ptr<NativeQueryTranslation> LibrarySearch::translator() {
    // A translator given at construction is used as it is. The deleter below does nothing, because
    // the pointer does not own the shared object and must not delete it.
    if (!translation_.translator) {
        // The process's one translator lives as long as the process.
        translation_.translator = std::shared_ptr<NativeQueryTranslation>(&NativeQueryTranslation::shared(),
                                                                          [](NativeQueryTranslation*) {});
    }
    return translation_.translator;
}

// The query is taken by value so that it lives in the coroutine across the wait; a reference could
// outlast the caller's text.
Task<void> LibrarySearch::translateQueryIfNeeded(std::weak_ptr<LibraryModelContext> weakModel,
                                                 std::string query) {
    std::shared_ptr<NativeQueryTranslation> translator;
    {
        // The strong pointer ends with this block, so a slow translation does not keep the model
        // alive. The translator is held separately for the wait.
        const auto model = weakModel.lock();
        if (!model || query.empty() || model->librarySearch().translatedQueries_.contains(query)) {
            co_return;
        }
        translator = model->librarySearch().translator();
    }
    NativeQueryTranslation::Outcome outcome;
    try {
        outcome = co_await translator->translate(query);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // The search goes on with the query as typed.
        co_return;
    }
    // The model may have gone during the wait, so it is locked again before anything is stored.
    const auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    LibrarySearch& search = model->librarySearch();
    switch (outcome.kind) {
    case NativeQueryTranslation::Outcome::Kind::translated:
        // Two calls for the same query can both pass the check above before either has an answer;
        // the later answer then simply replaces the earlier one.
        search.translatedQueries_.insert_or_assign(query, std::move(outcome.text));
        search.missingTranslationLanguage_.reset();
        break;
    // Here the outcome's text is the language, not a translation. Nothing is stored for the query,
    // so a later call asks the translator again.
    case NativeQueryTranslation::Outcome::Kind::needsLanguage:
        search.missingTranslationLanguage_ = std::move(outcome.text);
        search.missingTranslationPackage_ = std::move(outcome.package);
        break;
    case NativeQueryTranslation::Outcome::Kind::unchanged:
        // An earlier notice of a missing language is cleared only if the guess finds no language
        // for this query; otherwise it stands.
        if (!guessQueryLanguage(query, search.translation_.recognizeLanguage)) {
            search.missingTranslationLanguage_.reset();
        }
        break;
    }
}

} // namespace zav
