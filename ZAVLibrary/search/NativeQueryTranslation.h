#pragma once

#include "platform/Executor.h"
#include "platform/LanguageServices.h"
#include "platform/Task.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zav {

class SerialQueue;

// The code of the language of `text` when the recogniser names a language other than English with a
// probability of at least 0.45; none for English, uncertain text, or text without a search word of
// more than two characters. `recognize` defaults to the platform's recogniser.
std::optional<std::string>
guessQueryLanguage(std::string_view text,
                   const std::function<std::optional<LanguageHypothesis>(std::string_view)>& recognize = {});

// Turns a query typed in another language into English on the machine, or names the language the user
// would have to install. Never fails and never uses the network: every failure leaves the query
// unchanged. Outcomes are remembered per exact query text, up to 64 of them; the 65th empties the
// memory. All work runs on the translator's own executor, which is re-entrant at its two waits (the
// availability check and the translation).
class NativeQueryTranslation {
public:
    struct Outcome {
        enum class Kind { translated, needsLanguage, unchanged };
        Kind kind = Kind::unchanged;
        std::string text; // the English text, or the language's name; empty for unchanged
        std::string package; // for needsLanguage: the package that installs the pair; may be empty

        static Outcome translated(std::string english) { return {Kind::translated, std::move(english), {}}; }
        static Outcome needsLanguage(std::string name, std::string package = {}) {
            return {Kind::needsLanguage, std::move(name), std::move(package)};
        }
        static Outcome unchanged() { return {}; }
        bool operator==(const Outcome&) const = default;
    };

    // The language services the translator uses; every empty member means the platform's own.
    struct Backend {
        std::function<std::optional<LanguageHypothesis>(std::string_view)> recognizeLanguage;
        std::function<TranslationAvailability(std::string_view, std::string_view)> availability;
        std::function<Task<std::string>(std::string, std::string, std::string)> translate;
        std::function<std::string(std::string_view)> languageName;
        // The package that installs the pair from a language into English; none when unknown.
        std::function<std::optional<std::string>(std::string_view)> package;
        // Where the translator runs. Default: a serial queue of its own.
        Executor* executor = nullptr;
        // Where the (blocking) availability check runs. Default: the shared pool at utility priority.
        Executor* blockingExecutor = nullptr;
    };

    static constexpr std::size_t cacheLimit = 64;
    static constexpr double minimumProbability = 0.45;

    NativeQueryTranslation();
    explicit NativeQueryTranslation(Backend backend);
    ~NativeQueryTranslation();
    NativeQueryTranslation(const NativeQueryTranslation&) = delete;
    NativeQueryTranslation& operator=(const NativeQueryTranslation&) = delete;

    // The one translator of the process, made on first use with the platform's services.
    static NativeQueryTranslation& shared();

    // The outcome for `query`, remembered from an earlier call when there is one.
    Task<Outcome> translate(std::string query);

    // The outcome for `query` without the memory.
    Task<Outcome> translateUncached(std::string query);

    // How many outcomes are remembered (read on the translator's executor).
    Task<std::size_t> cachedCount();

private:
    Task<Outcome> computeOutcome(std::string query);

    Backend backend_;
    std::unique_ptr<SerialQueue> ownQueue_;
    Executor* executor_ = nullptr;
    std::unordered_map<std::string, Outcome> cache_;
};

} // namespace zav
