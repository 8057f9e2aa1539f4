/*
 * Decides whether a query is in another language and, if the platform can, translates it into
 * English. A call hops to the translator's executor, looks in the cache, then guesses the
 * language, checks on a second executor whether the language pair is installed, and translates or
 * names the missing language. The cache has no lock: it is touched only after the hop to the
 * executor, which is what keeps calls apart. Failures of the services end as the unchanged
 * outcome, while cancellation of the translation is passed on to the caller.
 */
#include "search/NativeQueryTranslation.h"

#include "platform/SerialQueue.h"
#include "platform/ThreadPool.h"
#include "platform/Utf8.h"
#include "search/SearchText.h"
#include "search/SearchTokenizer.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace zav {
namespace {

constexpr std::string_view kEnglish = "en";

// The separator is part of the prefix test so that a longer code that merely begins with the same
// letters, such as "enm", is not taken for English.
bool isEnglishCode(std::string_view code) {
    return code == kEnglish || code.starts_with("en-") || code.starts_with("en_");
}

// The length is capped because ICU counts in 32-bit signed integers. The root locale keeps the
// result independent of the user's language; Turkish rules, for instance, would lower "I" to a
// dotless letter.
std::string icuLowerCased(std::string_view text) {
    const auto length = static_cast<std::int32_t>(std::min<std::size_t>(
        text.size(), static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())));
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), length));
    unicode.toLower(icu::Locale::getRoot());
    std::string lower;
    unicode.toUTF8String(lower);
    return lower;
}

} // namespace

std::optional<std::string>
guessQueryLanguage(std::string_view text,
                   const std::function<std::optional<LanguageHypothesis>(std::string_view)>& recognize) {
    const std::vector<std::string> words = tokenizeForSearch(text);
    // One word of three or more characters is enough. A query such as "ok" returns here without
    // running the recogniser.
    const bool enoughText = std::any_of(
        words.begin(), words.end(), [](const std::string& word) { return searchCharacterCount(word) > 2; });
    if (!enoughText) {
        return std::nullopt;
    }
    std::optional<LanguageHypothesis> hypothesis;
    try {
        hypothesis = recognize ? recognize(text) : recognizeLanguage(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!hypothesis || hypothesis->code.empty() || isEnglishCode(hypothesis->code)) {
        return std::nullopt;
    }
    // The bound is inclusive: a probability of exactly 0.45 is accepted.
    if (hypothesis->probability >= NativeQueryTranslation::minimumProbability) {
        return hypothesis->code;
    }
    return std::nullopt;
}

NativeQueryTranslation::NativeQueryTranslation()
    : NativeQueryTranslation(Backend{}) {}

NativeQueryTranslation::NativeQueryTranslation(Backend backend)
    : backend_(std::move(backend)) {
    // Empty members are filled in once here, so the later steps can call them without checking;
    // calling an empty `std::function` would throw.
    if (!backend_.recognizeLanguage) {
        backend_.recognizeLanguage = [](std::string_view text) { return recognizeLanguage(text); };
    }
    if (!backend_.availability) {
        backend_.availability = [](std::string_view source, std::string_view target) {
            return translationAvailability(source, target);
        };
    }
    if (!backend_.translate) {
        backend_.translate = [](std::string text, std::string source, std::string target) {
            return translateText(std::move(text), std::move(source), std::move(target));
        };
    }
    if (!backend_.languageName) {
        backend_.languageName = [](std::string_view code) { return localizedLanguageName(code); };
    }
    if (!backend_.package) {
        backend_.package = [](std::string_view code) { return translationPackage(code, kEnglish); };
    }
    if (backend_.executor != nullptr) {
        // An executor passed in is borrowed, so it must outlive the translator. The translator's
        // own queue is held by `ownQueue_`, and `executor_` merely points to it.
        executor_ = backend_.executor;
    } else {
        ownQueue_ = std::make_unique<SerialQueue>("com.zavlib.query-translation");
        executor_ = ownQueue_.get();
    }
    if (backend_.blockingExecutor == nullptr) {
        backend_.blockingExecutor = &ThreadPool::shared().executor(TaskPriority::utility);
    }
}

// Defined here because the header only declares `SerialQueue`, and destroying the `unique_ptr`
// needs the complete type.
NativeQueryTranslation::~NativeQueryTranslation() = default;

NativeQueryTranslation& NativeQueryTranslation::shared() {
    static NativeQueryTranslation translator;
    return translator;
}

Task<NativeQueryTranslation::Outcome> NativeQueryTranslation::translate(std::string query) {
    co_await resumeOn(*executor_);
    if (const auto found = cache_.find(query); found != cache_.end()) {
        co_return found->second;
    }
    // The query is copied because it is still needed as the cache key. While this call waits,
    // another for the same text may also miss the cache and compute its own outcome.
    Outcome outcome = co_await computeOutcome(query);
    // Another call may have stored an outcome for the same text meanwhile; the newer one stays.
    cache_.insert_or_assign(query, outcome);
    // The 65th entry clears the whole cache, the new one included; `outcome` is a separate copy
    // and is still returned.
    if (cache_.size() > cacheLimit) {
        cache_.clear();
    }
    co_return outcome;
}

Task<NativeQueryTranslation::Outcome> NativeQueryTranslation::translateUncached(std::string query) {
    co_await resumeOn(*executor_);
    co_return co_await computeOutcome(std::move(query));
}

Task<std::size_t> NativeQueryTranslation::cachedCount() {
    co_await resumeOn(*executor_);
    co_return cache_.size();
}

Task<NativeQueryTranslation::Outcome> NativeQueryTranslation::computeOutcome(std::string query) {
    const std::optional<std::string> source = guessQueryLanguage(query, backend_.recognizeLanguage);
    if (!source) {
        co_return Outcome::unchanged();
    }
    // Finding out which pairs are installed may look at the disk: not on the translator's own queue.
    auto availability = backend_.availability;
    const std::string sourceCode = *source;
    // The lambda owns copies of the function and the code, so the check does not reach into the
    // translator's members from another thread. An exception counts as an unsupported pair.
    auto check = [availability, sourceCode] {
        try {
            return availability(sourceCode, kEnglish);
        } catch (const std::exception&) {
            return TranslationAvailability::unsupported;
        }
    };
    const TranslationAvailability status = co_await runOn(*backend_.blockingExecutor, std::move(check));
    switch (status) {
    case TranslationAvailability::installed: {
        std::string english;
        try {
            english = trimmedWhitespaceAndNewlines(co_await backend_.translate(query, sourceCode, std::string(kEnglish)));
        } catch (const CancellationError&) {
            // The caller gave up: nothing is decided (and nothing remembered) for this query.
            throw;
        } catch (const std::exception&) {
            co_return Outcome::unchanged();
        }
        // A result that differs only in case, such as "Piano" for "piano", is no translation. Like
        // a failed one, it gives an unchanged outcome, which `translate` remembers.
        if (english.empty() || icuLowerCased(english) == icuLowerCased(query)) {
            co_return Outcome::unchanged();
        }
        co_return Outcome::translated(std::move(english));
    }
    // The pair exists but is not installed. Errors in the two lookups are caught separately, so a
    // missing name falls back to the language code and a missing package to empty text, and the
    // user can still be told.
    case TranslationAvailability::supported: {
        std::string name;
        try {
            name = backend_.languageName(sourceCode);
        } catch (const std::exception&) {
            name.clear();
        }
        std::string package;
        try {
            package = backend_.package(sourceCode).value_or("");
        } catch (const std::exception&) {
            package.clear();
        }
        co_return Outcome::needsLanguage(name.empty() ? sourceCode : std::move(name), std::move(package));
    }
    case TranslationAvailability::unsupported:
        break;
    }
    co_return Outcome::unchanged();
}

} // namespace zav
