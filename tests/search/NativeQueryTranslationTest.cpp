/*
 * These tests drive the query translator against scripted language services on a main queue whose
 * clock moves by hand. The fixture turns its tables into a backend of callbacks that count their
 * calls, so a test can check both the outcome and how much work led to it. A query passes from
 * language guess to pair status to translation, and a later step runs when the earlier one lets it
 * through. Tests either run one task to its end through the fixture's helper, or spawn several
 * jobs and move the queue themselves to watch overlap and cancellation.
 */
#include "search/NativeQueryTranslation.h"

#include "platform/ManualMainQueue.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zav {

// Readable outcomes in failure messages.
void PrintTo(const NativeQueryTranslation::Outcome& outcome, std::ostream* out) {
    using Kind = NativeQueryTranslation::Outcome::Kind;
    // GoogleTest finds this printer by argument-dependent lookup, so it has to sit directly in the
    // namespace that encloses the outcome type; inside the unnamed namespace below it would not be
    // picked up.
    const char* kind = outcome.kind == Kind::translated      ? "translated"
                       : outcome.kind == Kind::needsLanguage ? "needsLanguage"
                                                             : "unchanged";
    *out << kind << "(\"" << outcome.text << "\")";
}

namespace {

using Outcome = NativeQueryTranslation::Outcome;

// The language services of a pretend machine: fixed hypotheses, pairs and translations, with every call
// counted.
struct FakeLanguages {
    // Text missing here yields no hypothesis at all, which is a different case from a hypothesis
    // with low probability.
    std::map<std::string, LanguageHypothesis> hypotheses; // by exact text
    // A source code without an entry counts as unsupported.
    std::map<std::string, TranslationAvailability> pairs; // by source code
    std::map<std::string, std::string> translations;      // by exact text
    std::map<std::string, std::string> names;             // by code
    double translationDelay = 0;                          // seconds on the main queue's clock
    bool translationFails = false;
    int recognitions = 0;
    int availabilityChecks = 0;
    int translationsStarted = 0;
    int translationsRunning = 0;
    // The peak of the running count. It shows that translations overlapped even after they have
    // all finished.
    int mostRunningAtOnce = 0;
};

// Stands in for the translator as a free coroutine. The text is taken by value, so it lives in the
// coroutine frame across the suspension, while the two pointers must stay valid until the
// coroutine ends. Text without an entry comes back as it was given.
Task<std::string> fakeTranslate(FakeLanguages* languages, MainQueue* clock, std::string text) {
    ++languages->translationsStarted;
    ++languages->translationsRunning;
    languages->mostRunningAtOnce = std::max(languages->mostRunningAtOnce, languages->translationsRunning);
    try {
        if (languages->translationDelay > 0) {
            // Suspends until the test advances the clock, or throws when the job is cancelled
            // during the wait.
            co_await sleepFor(*clock, MainQueue::Seconds(languages->translationDelay));
        }
    } catch (...) {
        // The running count must also drop when the sleep is cut short. Rethrowing lets the
        // cancellation reach the translator instead of looking like a finished translation.
        --languages->translationsRunning;
        throw;
    }
    --languages->translationsRunning;
    // Checked after the wait and after the running count has dropped, so a scripted failure leaves
    // the counters balanced.
    if (languages->translationFails) {
        throw std::runtime_error("the translator stopped");
    }
    const auto found = languages->translations.find(text);
    co_return found == languages->translations.end() ? text : found->second;
}

// GoogleTest builds a new fixture for each test, so counters start at zero and entries added by
// one test do not leak into another.
class NativeQueryTranslationTest : public ::testing::Test {
protected:
    NativeQueryTranslationTest() {
        languages.hypotheses["perro ladrando"] = {"es", 0.97};
        languages.hypotheses["puerta"] = {"es", 0.9};
        languages.hypotheses["hund bellt"] = {"de", 0.8};
        languages.hypotheses["chien qui aboie"] = {"fr", 0.6};
        languages.hypotheses["dog barking"] = {"en", 0.99};
        // 0.44 lies just under the 0.45 that a guess needs.
        languages.hypotheses["maybe italian"] = {"it", 0.44};
        languages.pairs["es"] = TranslationAvailability::installed;
        languages.pairs["de"] = TranslationAvailability::supported;
        languages.pairs["fr"] = TranslationAvailability::supported;
        // The surrounding blanks are deliberate: tests expect "Dog barking", which proves that the
        // result is trimmed and its capital kept.
        languages.translations["perro ladrando"] = "  Dog barking\n";
        languages.translations["puerta"] = "door";
        languages.names["de"] = "German";
    }

    // Builds callbacks that hold a pointer to the fixture, not copies of its tables. A test can
    // therefore change the tables after constructing a translator and the next call sees the
    // change, but the translator must not outlive the fixture.
    NativeQueryTranslation::Backend backend() {
        NativeQueryTranslation::Backend made;
        made.recognizeLanguage = [this](std::string_view text) -> std::optional<LanguageHypothesis> {
            ++languages.recognitions;
            const auto found = languages.hypotheses.find(std::string(text));
            if (found == languages.hypotheses.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        made.availability = [this](std::string_view source, std::string_view target) {
            ++languages.availabilityChecks;
            EXPECT_EQ(target, "en");
            const auto found = languages.pairs.find(std::string(source));
            return found == languages.pairs.end() ? TranslationAvailability::unsupported : found->second;
        };
        made.translate = [this](std::string text, std::string source, std::string target) {
            EXPECT_EQ(target, "en");
            EXPECT_FALSE(source.empty());
            return fakeTranslate(&languages, &main, std::move(text));
        };
        made.languageName = [this](std::string_view code) {
            const auto found = languages.names.find(std::string(code));
            // An empty name makes the translator fall back to the language code, as the French
            // case shows.
            return found == languages.names.end() ? std::string() : found->second;
        };
        // Both executors are the same manual queue, so ordinary and blocking work run when the
        // test pumps it, in a repeatable order.
        made.executor = &main;
        made.blockingExecutor = &main;
        return made;
    }

    // Runs a task to completion without moving the clock. With a translation delay above zero the
    // job would still be waiting and the check below would fail, so delayed tests spawn their own
    // jobs. Being a template, it serves both outcomes and the cache count.
    template <class T>
    T run(Task<T> task) {
        Job<T> job = spawn(main, std::move(task));
        main.runPending();
        EXPECT_TRUE(job.isDone());
        return job.result();
    }

    ManualMainQueue main;
    FakeLanguages languages;
};

TEST_F(NativeQueryTranslationTest, guessesOnlyConfidentNonEnglishLanguagesOfRealWords) {
    const auto recognize = backend().recognizeLanguage;
    // The high probability shows that this text is rejected for its short words and not for an
    // uncertain guess.
    languages.hypotheses["el yo"] = {"es", 0.99};
    languages.hypotheses["perro"] = {"es", 0.45};
    languages.hypotheses["british"] = {"en-GB", 0.9};
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> code;
    };
    // The threshold is inclusive: 0.45 gives "es" while 0.44 gives nothing. A region suffix does
    // not hide English, so "en-GB" is dropped like "en".
    const std::vector<Case> cases = {
        {"two-letter words only", "el yo", std::nullopt},
        {"English", "dog barking", std::nullopt},
        {"English with a region", "british", std::nullopt},
        {"probability below 0.45", "maybe italian", std::nullopt},
        {"probability exactly 0.45", "perro", "es"},
        {"no hypothesis", "zzzz qqqq", std::nullopt},
        {"confident Spanish", "perro ladrando", "es"},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(guessQueryLanguage(c.text, recognize), c.code) << c.name;
    }
    const int before = languages.recognitions;
    guessQueryLanguage("el yo", recognize);
    EXPECT_EQ(languages.recognitions, before) << "too little text is not even given to the recogniser";
}

TEST_F(NativeQueryTranslationTest, decidesEachOutcomeFromTheGuessAndThePairStatus) {
    // The uncached entry point is used below, so each case is decided afresh.
    NativeQueryTranslation translator(backend());
    languages.hypotheses["luz"] = {"es", 0.9};
    languages.hypotheses["coche rapido"] = {"es", 0.9};
    languages.hypotheses["sonido vacio"] = {"es", 0.9};
    languages.hypotheses["gato"] = {"pt", 0.9};
    languages.hypotheses["gos que borda"] = {"ca", 0.9};
    languages.pairs["ca"] = TranslationAvailability::supported;
    languages.names["ca"] = "Catalan";
    // The translation differs from the query in case alone, so it would add nothing to the search
    // and counts as unchanged.
    languages.translations["luz"] = "LUZ";
    languages.translations["coche rapido"] = "fast car";
    languages.translations["sonido vacio"] = " \t\n";
    struct Case {
        const char* name;
        std::string query;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"installed pair, trimmed and case kept", "perro ladrando", Outcome::translated("Dog barking")},
        {"another installed translation", "coche rapido", Outcome::translated("fast car")},
        {"differs only in case", "luz", Outcome::unchanged()},
        {"empty after trimming", "sonido vacio", Outcome::unchanged()},
        {"supported, named", "hund bellt", Outcome::needsLanguage("German")},
        {"supported, with the pair's package", "gos que borda", Outcome::needsLanguage("Catalan", "apertium-eng-cat")},
        {"supported, no name: the code", "chien qui aboie", Outcome::needsLanguage("fr")},
        {"unsupported pair", "gato", Outcome::unchanged()},
        {"English", "dog barking", Outcome::unchanged()},
        {"uncertain", "maybe italian", Outcome::unchanged()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(translator.translateUncached(c.query)), c.outcome) << c.name;
    }
}

TEST_F(NativeQueryTranslationTest, englishOrUncertainQueriesNeverReachTheTranslator) {
    NativeQueryTranslation translator(backend());
    // Each text stops at the guess for its own reason: English, probability 0.44, words of two
    // letters, and no hypothesis.
    for (const char* query : {"dog barking", "maybe italian", "ab cd", "unknown words"}) {
        EXPECT_EQ(run(translator.translate(query)), Outcome::unchanged()) << query;
    }
    EXPECT_EQ(languages.availabilityChecks, 0);
    EXPECT_EQ(languages.translationsStarted, 0);
}

TEST_F(NativeQueryTranslationTest, aFailingTranslatorLeavesTheQueryUnchanged) {
    NativeQueryTranslation translator(backend());
    languages.translationFails = true;
    // The translator's exception is absorbed and becomes an ordinary outcome, unlike a
    // cancellation, which reaches the caller.
    EXPECT_EQ(run(translator.translateUncached("perro ladrando")), Outcome::unchanged());
    EXPECT_EQ(languages.translationsStarted, 1);
}

TEST_F(NativeQueryTranslationTest, remembersEveryKindOfOutcomeForTheExactText) {
    NativeQueryTranslation translator(backend());
    EXPECT_EQ(run(translator.translate("hund bellt")), Outcome::needsLanguage("German"));
    EXPECT_EQ(run(translator.translate("dog barking")), Outcome::unchanged());
    // The user installs German meanwhile; the remembered outcome still answers.
    languages.pairs["de"] = TranslationAvailability::installed;
    // Without the remembered outcome, the next cached call would now return this translation.
    languages.translations["hund bellt"] = "dog barks";
    EXPECT_EQ(run(translator.translate("hund bellt")), Outcome::needsLanguage("German"));
    EXPECT_EQ(run(translator.translateUncached("hund bellt")), Outcome::translated("dog barks"));
    // One check came from the first call and one from the uncached call. The English query stops
    // before the check, and the repeated query is answered from memory.
    EXPECT_EQ(languages.availabilityChecks, 2);
    // Another spelling is another query.
    languages.hypotheses["Hund bellt"] = {"de", 0.8};
    languages.translations["Hund bellt"] = "Dog barks";
    EXPECT_EQ(run(translator.translate("Hund bellt")), Outcome::translated("Dog barks"));
    // The three entries are "hund bellt", "dog barking" and "Hund bellt"; unchanged outcomes take
    // a place too.
    EXPECT_EQ(run(translator.cachedCount()), 3u);
}

TEST_F(NativeQueryTranslationTest, emptiesTheMemoryOnTheSixtyFifthQuery) {
    NativeQueryTranslation translator(backend());
    // Fills the memory to its limit of 64 with distinct texts that have no hypothesis.
    for (int i = 0; i < 64; ++i) {
        run(translator.translate("query number " + std::to_string(i)));
    }
    EXPECT_EQ(run(translator.cachedCount()), 64u);
    const int recognitions = languages.recognitions;
    // A repeat at the limit is answered from memory and does not trigger the emptying; a new text
    // does.
    EXPECT_EQ(run(translator.translate("query number 3")), Outcome::unchanged());
    EXPECT_EQ(languages.recognitions, recognitions) << "a remembered query is not recognised again";

    EXPECT_EQ(run(translator.translate("perro ladrando")), Outcome::translated("Dog barking"))
        << "the 65th query still gets its outcome";
    // The count is 0 and not 1: the query that finds the memory full empties it and is not kept
    // itself.
    EXPECT_EQ(run(translator.cachedCount()), 0u);
    run(translator.translate("query number 3"));
    EXPECT_EQ(run(translator.cachedCount()), 1u);
    // One recognition for the 65th query and one for "query number 3", which had been forgotten.
    EXPECT_EQ(languages.recognitions, recognitions + 2);
}

TEST_F(NativeQueryTranslationTest, anotherCallRunsWhileATranslationWaits) {
    NativeQueryTranslation translator(backend());
    languages.translationDelay = 2;
    Job<Outcome> slow = spawn(main, translator.translate("perro ladrando"));
    Job<Outcome> other = spawn(main, translator.translate("puerta"));
    Job<Outcome> english = spawn(main, translator.translate("dog barking"));
    // Runs all three jobs as far as they can go at time zero: two stop in the sleep, the English
    // one finishes.
    main.runPending();
    EXPECT_TRUE(english.isDone()) << "an English query is answered while two translations wait";
    EXPECT_FALSE(slow.isDone());
    EXPECT_EQ(languages.mostRunningAtOnce, 2);
    // Both sleeps began at the same time, so one step of two seconds ends them together; run one
    // after the other they would need four.
    main.advance(2);
    ASSERT_TRUE(slow.isDone() && other.isDone());
    EXPECT_EQ(slow.result(), Outcome::translated("Dog barking"));
    EXPECT_EQ(other.result(), Outcome::translated("door"));
    EXPECT_EQ(run(translator.cachedCount()), 3u);
}

TEST_F(NativeQueryTranslationTest, aCancelledTranslationIsNotRemembered) {
    NativeQueryTranslation translator(backend());
    languages.translationDelay = 5;
    Job<Outcome> job = spawn(main, translator.translate("perro ladrando"));
    // Lets the job reach the sleep first, so that the cancellation hits a translation already
    // under way.
    main.runPending();
    job.cancel();
    // The cancelled job needs another turn of the queue to unwind before it counts as done.
    main.runPending();
    ASSERT_TRUE(job.isDone());
    EXPECT_THROW(job.result(), CancellationError);
    EXPECT_EQ(run(translator.cachedCount()), 0u);
    languages.translationDelay = 0;
    // The same translator and text succeed afterwards, so the cancelled attempt left nothing
    // behind that blocks a retry.
    EXPECT_EQ(run(translator.translate("perro ladrando")), Outcome::translated("Dog barking"));
}

} // namespace
} // namespace zav
