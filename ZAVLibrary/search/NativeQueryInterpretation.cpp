/*
 * Builds search plans from query text and settings. Rules come first: the built-in table and the
 * configured translations are merged, ordered by phrase length and compiled into expressions. The
 * main interpretation then runs those rules over the folded query, gathers translated, leftover
 * and typed words into one list, and derives from it the meaning-search text, sound sources,
 * traits, synonyms and ranked word sets. Later sets are cut from earlier ones, so the order of the
 * steps matters. The variant for machine-translated queries reuses that result and afterwards
 * moves the added English words out of the typed ones.
 */
#include "search/NativeQueryInterpretation.h"

#include "platform/Utf8.h"
#include "search/SearchText.h"
#include "search/SearchTextParts.h"
#include "search/SearchTokenizer.h"
#include "search/SearchVocabulary.h"
#include "search/SearchWords.h"

#include <algorithm>
#include <cstdint>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zav {
namespace {

// `text` without leading and trailing Unicode white space (line breaks included).
std::string_view trimmed(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    // Scans by code point, since a white space character may take several bytes. An ill-formed
    // sequence yields a negative `c` and ends the trim, so broken bytes stay in the text.
    while (begin < length) {
        int32_t next = begin;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        begin = next;
    }
    int32_t end = length;
    // The backward scan stops at `begin`, so text of nothing but white space gives an empty view
    // and not a negative length.
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV(bytes, begin, previous, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

bool sharesAWord(const std::vector<std::string>& group, const SearchWordSet& words) {
    return std::any_of(group.begin(), group.end(), [&](const std::string& w) { return words.contains(w); });
}

// Configured phrases are folded before they are stored, while built-in keys are used as they
// stand. The configured loop runs second so that its entry overwrites a built-in one. When two
// configured phrases fold to the same key, the one later in map order wins.
std::map<std::string, std::vector<std::string>>
mergedTranslations(const std::map<std::string, std::vector<std::string>>& configured) {
    std::map<std::string, std::vector<std::string>> merged;
    for (const auto& [phrase, words] : portugueseTranslations()) {
        merged[phrase] = words;
    }
    for (const auto& [phrase, words] : configured) {
        merged[foldSearchText(phrase)] = words;
    }
    return merged;
}

} // namespace

std::vector<std::string> searchPhraseList(std::string_view setting) {
    std::vector<std::string> phrases;
    std::size_t start = 0;
    // `start` may equal the size after a trailing comma. For "a," the second round starts at 2,
    // finds no comma, takes an empty piece that is dropped, and leaves through the break.
    while (start <= setting.size()) {
        const std::size_t comma = setting.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? setting.size() : comma;
        std::string phrase = foldSearchText(trimmed(setting.substr(start, end - start)));
        if (!phrase.empty()) {
            phrases.push_back(std::move(phrase));
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return phrases;
}

std::optional<NativeSearchTranslationRule>
translationRule(std::string_view phrase, const std::map<std::string, std::vector<std::string>>& merged) {
    // A blank phrase would match between any two separators and spray its replacement everywhere.
    if (trimmed(phrase).empty()) {
        return std::nullopt;
    }
    std::string pattern;
    // Escaping makes metacharacters in the phrase match as plain characters, and the two guards
    // keep it from matching inside a longer word.
    pattern.append(kNoLetterBefore).append(SearchRegex::escape(phrase)).append(kNoLetterAfter);
    // Rules are matched against short query texts only: making machine code for every phrase of the
    // catalogue would cost far more than it saves.
    std::optional<SearchRegex> expression = SearchRegex::compile(pattern, SearchRegex::Matching::interpreted);
    if (!expression) {
        return std::nullopt;
    }
    // A phrase missing from the table, or listed without translations, still gives a rule: it
    // replaces the phrase with itself, has no tokens and is not a source.
    const auto entry = merged.find(std::string(phrase));
    const std::vector<std::string> translations =
        entry == merged.end() ? std::vector<std::string>{} : entry->second;
    NativeSearchTranslationRule rule{std::move(*expression), {}, {}, {}, false, {}};
    // The pattern holds the phrase literally, character by character.
    if (wellFormedUtf8(phrase) == phrase) {
        rule.literal = std::string(phrase);
    }
    rule.replacement = translations.empty() ? std::string(phrase) : translations.front();
    // The translations are tokenised as one text, so one of several words adds each of its words.
    // Only the first translation goes into the translated text, but the tokens of the others
    // become searched words too.
    rule.tokens = tokenizeForSearch(joined(translations));
    for (std::string& word : tokenizeForSearch(phrase)) {
        rule.sourceWords.insert(std::move(word));
    }
    const SearchWordSet& sources = soundSourceWords();
    rule.isSource = std::any_of(rule.tokens.begin(), rule.tokens.end(),
                                [&](const std::string& token) { return sources.contains(token); });
    return rule;
}

std::vector<NativeSearchTranslationRule>
translationRules(const std::map<std::string, std::vector<std::string>>& translations) {
    const std::map<std::string, std::vector<std::string>> merged = mergedTranslations(translations);
    // The pointers refer to keys inside `merged`, which avoids copying the phrases. `merged` must
    // therefore stay alive and keep its entries until the rules are built.
    std::vector<std::pair<std::size_t, const std::string*>> keys;
    keys.reserve(merged.size());
    for (const auto& entry : merged) {
        keys.emplace_back(searchCharacterCount(entry.first), &entry.first);
    }
    // "tique taque" has 11 characters and sorts before "taque" with 5. The map's keys are unique,
    // so the comparison by text settles each tie and the order does not depend on the sort being
    // stable.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) {
            return a.first > b.first;
        }
        return *a.second < *b.second;
    });
    std::vector<NativeSearchTranslationRule> rules;
    rules.reserve(keys.size());
    for (const auto& key : keys) {
        if (std::optional<NativeSearchTranslationRule> rule = translationRule(*key.second, merged)) {
            rules.push_back(std::move(*rule));
        }
    }
    return rules;
}

NativeQueryInterpretation interpretSearchQuery(std::string_view query,
                                               const NativeSearchConfiguration& configuration) {
    return interpretSearchQuery(query, configuration, translationRules(configuration.translations));
}

NativeQueryInterpretation interpretSearchQuery(std::string_view query,
                                               const NativeSearchConfiguration& configuration,
                                               const std::vector<NativeSearchTranslationRule>& rules) {
    const std::string& mode = configuration.mode;
    const bool keywordMode = mode == "keyword";
    const bool nameMode = mode == "name";
    // Any mode other than "keyword" and "name", an empty one included, is handled as smart.
    const bool smartMode = !keywordMode && !nameMode;
    const SearchWordSet& stopWords = searchStopWords();
    const SearchWordSet& genericWords = genericSoundWords();
    const SearchWordSet& sourceList = soundSourceWords();

    NativeQueryInterpretation interpretation;
    NativeSearchPlan& plan = interpretation.plan;

    // Phrases from the settings.
    plan.exact = searchPhraseList(configuration.exact);
    plan.exclude = searchPhraseList(configuration.exclude);

    const std::vector<std::string> typed = tokenizeForSearch(query);
    const std::string folded = foldSearchText(query);

    // Translation: each rule acts on what the longer rules before it left untranslated.
    std::string rest = folded;
    // Two copies are kept: `rest` loses each matched phrase to a blank, while `translated`
    // receives the replacement in its place. Rules are tested against `rest`, so once "tique
    // taque" has been blanked out, a rule for "taque" no longer fires on it.
    std::string translated = folded;
    SearchWordSet found;
    std::vector<std::string> added;
    if (smartMode && configuration.translate) {
        for (const NativeSearchTranslationRule& rule : rules) {
            if (!rule.matches(rest)) {
                continue;
            }
            // The words of the source phrase count as sound nouns because their translation does,
            // even if the source list does not hold them.
            if (rule.isSource) {
                found.insert(rule.sourceWords.begin(), rule.sourceWords.end());
            }
            rest = rule.expression.replaceAll(rest, " ");
            translated = rule.expression.replaceAll(translated, rule.replacement);
            added.insert(added.end(), rule.tokens.begin(), rule.tokens.end());
        }
    }

    // The words: translations, then what stayed untranslated, then typed words not yet present.
    std::vector<std::string> words0 = std::move(added);
    for (std::string& word : tokenizeForSearch(rest)) {
        words0.push_back(std::move(word));
    }
    // Typed words that a rule replaced come back here, so sounds named in the user's language can
    // still match. With a rule from "porta" to "door", the query "porta" gives "door", then
    // "porta". The snapshot holds the words before this step, and `appended` stops a word typed
    // twice from being added twice.
    const SearchWordSet inWords0Before(words0.begin(), words0.end());
    SearchWordSet appended;
    for (const std::string& word : typed) {
        if (!inWords0Before.contains(word) && !appended.contains(word)) {
            appended.insert(word);
            words0.push_back(word);
        }
    }
    const SearchWordSet words0Set(words0.begin(), words0.end());

    // Text for the meaning search.
    if (keywordMode) {
        interpretation.semanticText = std::string(query);
    } else {
        std::vector<std::string> l1;
        std::vector<std::string> l2;
        for (std::string& word : tokenizeForSearch(translated)) {
            if (stopWords.contains(word)) {
                continue;
            }
            // The copy into `l2` must come before the move into `l1`, which leaves `word`
            // unspecified.
            if (!genericWords.contains(word)) {
                l2.push_back(word);
            }
            l1.push_back(std::move(word));
        }
        // A query of generic words alone falls back to `l1`, so it still has a text to search
        // with. If it held nothing but stop words, both lists are empty and so is the text.
        interpretation.semanticText = joined(l2.empty() ? l1 : l2);
    }
    std::vector<std::string> semanticSources;
    for (std::string& word : tokenizeForSearch(interpretation.semanticText)) {
        if (sourceList.contains(word)) {
            semanticSources.push_back(std::move(word));
        }
    }
    if (!semanticSources.empty()) {
        interpretation.semanticSource = joined(semanticSources);
    }

    // Sound-source nouns of the query.
    SearchWordSet nouns = found;
    for (const std::string& word : words0) {
        if (sourceList.contains(word)) {
            nouns.insert(word);
        }
    }

    // Traits: any trigger word typed or among the words asks for its trait.
    SearchWordSet triggerWords;
    for (const auto& [trait, triggers] : configuration.traitWords) {
        bool asked = false;
        // The loop does not stop at the first hit, because each trigger must reach `triggerWords`,
        // also those of traits nobody asked for. That set later keeps trigger words out of the
        // content words.
        for (const std::string& trigger : triggers) {
            std::string foldedTrigger = foldSearchText(trigger);
            asked = asked || containsWord(typed, foldedTrigger) || words0Set.contains(foldedTrigger);
            triggerWords.insert(std::move(foldedTrigger));
        }
        if (asked && !nameMode) {
            plan.traits.push_back(trait); // the map is ordered, so the names come out sorted
        }
    }

    // Synonyms widen the searched words in the smart modes.
    SearchWordSet expanded = words0Set;
    if (configuration.thesaurus && smartMode) {
        for (const std::vector<std::string>& group : configuration.synonyms) {
            if (sharesAWord(group, words0Set)) {
                expanded.insert(group.begin(), group.end());
            }
        }
    }

    // Source words (with their synonym groups) of which one must match.
    if (!nameMode) {
        plan.sourceWords = nouns;
        if (configuration.thesaurus) {
            for (const std::vector<std::string>& group : configuration.synonyms) {
                if (sharesAWord(group, nouns)) {
                    plan.sourceWords.insert(group.begin(), group.end());
                }
            }
        }
    }

    for (const std::string& word : expanded) {
        // Name mode keeps any non-empty word. Keyword mode keeps stop words but drops words of one
        // character; smart mode does the reverse.
        const bool keep = nameMode      ? !word.empty()
                          : keywordMode ? searchCharacterCount(word) >= 2
                                        : !word.empty() && !stopWords.contains(word);
        if (keep) {
            plan.words.push_back(word); // the set is ordered, so the words come out sorted
        }
    }

    // Content is drawn from the words before synonyms were added, so a synonym alone never becomes
    // a content or subject word.
    SearchWordSet content;
    for (const std::string& word : words0Set) {
        if (!stopWords.contains(word) && !triggerWords.contains(word)) {
            content.insert(word);
        }
    }
    SearchWordSet subject;
    for (const std::string& word : content) {
        if (!genericWords.contains(word)) {
            subject.insert(word);
        }
    }

    if (nameMode) {
        plan.primaryWords = SearchWordSet(plan.words.begin(), plan.words.end());
    } else {
        // When the query has only generic words left, `subject` is empty and those words become
        // primary, so that the plan still has something to rank by.
        plan.primaryWords = subject.empty() ? content : subject;
    }

    for (const std::string& word : plan.words) {
        if (auto pattern = wordPattern(word)) {
            plan.wordPatterns.emplace(std::move(pattern->first), std::move(pattern->second));
        }
    }

    plan.typedWords = SearchWordSet(typed.begin(), typed.end());
    // Subject words stay unset in keyword mode. `interpretTranslatedQuery` relies on them and then
    // adds no alternatives.
    if (!keywordMode) {
        plan.subjectWords = subject;
    }

    if (configuration.thesaurus && smartMode) {
        // Collects, for each subject word, the members of its synonym groups that are not subject
        // words themselves, which also leaves out the word itself. With the group {door, gate,
        // hatch} and the subject {door, gate}, both words get just "hatch".
        for (const std::string& word : subject) {
            SearchWordSet others;
            for (const std::vector<std::string>& group : configuration.synonyms) {
                if (!containsWord(group, word)) {
                    continue;
                }
                for (const std::string& member : group) {
                    if (!subject.contains(member)) {
                        others.insert(member);
                    }
                }
            }
            if (!others.empty()) {
                plan.alternatives.emplace(word, std::move(others));
            }
        }
    }

    plan.mode = configuration.mode;
    plan.columns = configuration.columns;
    return interpretation;
}

NativeQueryInterpretation interpretTranslatedQuery(std::string_view typed, std::string_view expanded,
                                                   const NativeSearchConfiguration& configuration,
                                                   const std::vector<NativeSearchTranslationRule>& rules) {
    // The extended text is first interpreted as if all of it had been typed; the steps below then
    // correct the typed words and the alternatives.
    NativeQueryInterpretation interpretation = interpretSearchQuery(expanded, configuration, rules);
    if (typed == expanded) {
        return interpretation;
    }
    NativeSearchPlan& plan = interpretation.plan;
    const std::vector<std::string> typedWords = tokenizeForSearch(typed);
    const SearchWordSet asTyped(typedWords.begin(), typedWords.end());
    SearchWordSet kept;
    SearchWordSet translation;
    // For "porta" extended to "porta door", `kept` receives "porta" and `translation` receives
    // "door". An extension that adds no new word leaves `translation` empty and the plan as it is.
    for (const std::string& word : plan.typedWords) {
        (asTyped.contains(word) ? kept : translation).insert(word);
    }
    if (translation.empty()) {
        return interpretation;
    }
    plan.typedWords = std::move(kept);
    for (const std::string& word : asTyped) {
        if (!plan.subjectWords.contains(word)) {
            continue;
        }
        for (const std::string& english : translation) {
            if (plan.subjectWords.contains(english)) {
                // The subscript creates the entry if needed and otherwise adds to the synonyms
                // already there. The translated word is tied to each typed subject word, since
                // nothing tells which one it translates.
                plan.alternatives[word].insert(english);
            }
        }
    }
    return interpretation;
}

} // namespace zav
