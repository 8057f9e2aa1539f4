// Word-level costs of name search: typo comparisons per second (the innermost test of matching), and
// interpreting a typed query with the full shipped catalogue (paid on every keystroke).

#include "search/CatalogResource.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchConfiguration.h"
#include "search/SearchTokenizer.h"
#include "search/WordCloseness.h"

#include <benchmark/benchmark.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using nlohmann::json;

// Query words against the words of sound names, as the matcher meets them: most pairs are far apart
// and fall to the cheap filters, a few are real typos.
std::vector<std::pair<std::string, std::string>> spellingPairs(bool accented) {
    // Names outside ASCII are spelled as UTF-8 bytes, so size() counts bytes: "trov\xc3\xa3o" is
    // six letters but seven bytes. All four accented words stay under ten bytes, which decides the
    // edit allowance in runSpelling.
    const std::vector<std::string> queryWords =
        accented ? std::vector<std::string>{"explos\xc3\xa3o", "trov\xc3\xa3o", "cora\xc3\xa7\xc3\xa3o",
                                            "p\xc3\xa1ssaro"}
                 : std::vector<std::string>{"explsoion", "thundr",    "metla", "dors",
                                            "whoosh",    "footstesp", "glas",  "helicopter"};
    const std::vector<std::string> libraryWords{
        "explosion", "thunder", "metal",   "doors",      "whooshes", "footsteps",    "glass", "helicopter",
        "ambience",  "creak",   "impact",  "mechanical", "swoosh",   "gunshot",      "rain",  "distant",
        "heavy",     "slam",    "wooden",  "interface",  "button",   "notification", "crowd", "engine",
        "explosao",  "trovao",  "coracao", "passaro",    "passaros", "metalico",     "vidro", "chuva"};
    std::vector<std::pair<std::string, std::string>> pairs;
    // Full cross product: 8 ASCII query words against 32 library words give 256 pairs, and the 4
    // accented ones give 128. Adding a word to either list changes the work of one pass, so old
    // and new times per pass no longer compare.
    for (const std::string& word : queryWords) {
        for (const std::string& candidate : libraryWords) {
            pairs.emplace_back(word, candidate);
        }
    }
    return pairs;
}

// Shared body of the ASCII and accented benchmarks. The pairs are built before the state loop, so
// only the comparisons are timed.
void runSpelling(benchmark::State& state, bool accented) {
    const auto pairs = spellingPairs(accented);
    std::int64_t close = 0;
    for (auto _ : state) {
        for (const auto& [word, candidate] : pairs) {
            // Words under ten bytes may differ by one edit, longer ones by two. Among the query
            // words only "helicopter", with exactly ten, gets two; "explsoion" has nine and gets
            // one.
            const int edits = word.size() < 10 ? 1 : 2;
            close += zav::isCloseSpelling(word, candidate, edits) ? 1 : 0;
        }
    }
    benchmark::DoNotOptimize(close);
    // Counts pairs, not passes, so the reported items per second are comparisons per second.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
    // The sum runs over all iterations, so dividing by them gives the accepted pairs of a single
    // pass, whatever iteration count the library picks.
    state.counters["close_pairs"] = static_cast<double>(close) / static_cast<double>(state.iterations());
}

void BM_IsCloseSpellingAscii(benchmark::State& state) {
    runSpelling(state, false);
}
BENCHMARK(BM_IsCloseSpellingAscii);

void BM_IsCloseSpellingAccented(benchmark::State& state) {
    runSpelling(state, true);
}
BENCHMARK(BM_IsCloseSpellingAccented);

// Only pairs that pass both filters, so every one runs the banded distance.
void BM_IsCloseSpellingBandOnly(benchmark::State& state) {
    // Four pairs swap two neighbouring letters and two ("dors", "thundr") lack one. Only
    // "helicoptre" is long enough for two edits.
    const std::vector<std::pair<std::string, std::string>> pairs{
        {"explsoion", "explosion"}, {"metla", "metal"},         {"dors", "doors"},
        {"thundr", "thunder"},      {"footstesp", "footsteps"}, {"helicoptre", "helicopter"}};
    for (auto _ : state) {
        for (const auto& [word, candidate] : pairs) {
            benchmark::DoNotOptimize(zav::isCloseSpelling(word, candidate, word.size() < 10 ? 1 : 2));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
}
BENCHMARK(BM_IsCloseSpellingBandOnly);

zav::NativeSearchConfiguration shippedConfiguration(const char* mode) {
    zav::NativeSearchConfiguration configuration =
        zav::readSearchConfiguration(json{{"native:search-mode", mode}}, zav::loadCatalog());
    // Set after the read, so it replaces whatever value the settings and catalogue gave.
    configuration.exact = "";
    return configuration;
}

// The library model's path: rules built once, passed on every search.
void BM_InterpretFiveWordQuery(benchmark::State& state) {
    const zav::NativeSearchConfiguration configuration = shippedConfiguration("balanced");
    const std::vector<zav::NativeSearchTranslationRule> rules =
        zav::translationRules(configuration.translations);
    const std::string query = "heavy metal door slam porta";
    std::size_t words = 0;
    for (auto _ : state) {
        const zav::NativeQueryInterpretation result = zav::interpretSearchQuery(query, configuration, rules);
        // Overwritten on each pass rather than summed, so the counter below needs no division by
        // the iterations.
        words = result.plan.words.size();
        benchmark::DoNotOptimize(result);
    }
    // The counters record how large the rules, plan and synonym groups were, so a slower run can
    // be told apart from a grown catalogue.
    state.counters["rules"] = static_cast<double>(rules.size());
    state.counters["plan_words"] = static_cast<double>(words);
    state.counters["synonym_groups"] = static_cast<double>(configuration.synonyms.size());
}
BENCHMARK(BM_InterpretFiveWordQuery)->Unit(benchmark::kMicrosecond);

// A caller without prepared rules (the practice search) builds them every time.
void BM_InterpretFiveWordQueryBuildingRules(benchmark::State& state) {
    const zav::NativeSearchConfiguration configuration = shippedConfiguration("balanced");
    // Same text and mode as BM_InterpretFiveWordQuery. Keep them equal, since the gap between the
    // two times is then the price of not passing rules.
    const std::string query = "heavy metal door slam porta";
    for (auto _ : state) {
        benchmark::DoNotOptimize(zav::interpretSearchQuery(query, configuration));
    }
}
BENCHMARK(BM_InterpretFiveWordQueryBuildingRules)->Unit(benchmark::kMicrosecond);

void BM_BuildTranslationRules(benchmark::State& state) {
    const zav::NativeSearchConfiguration configuration = shippedConfiguration("balanced");
    for (auto _ : state) {
        benchmark::DoNotOptimize(zav::translationRules(configuration.translations));
    }
}
BENCHMARK(BM_BuildTranslationRules)->Unit(benchmark::kMicrosecond);

// The worst input the search field accepts: 10,000 characters of mixed text.
void BM_InterpretTenThousandCharacters(benchmark::State& state) {
    const zav::NativeSearchConfiguration configuration = shippedConfiguration("balanced");
    const std::vector<zav::NativeSearchTranslationRule> rules =
        zav::translationRules(configuration.translations);
    std::string query;
    // The running number makes the Door and word parts of each piece new, so the query isn't one
    // phrase repeated. A piece takes 34 to 38 bytes, and 269 of them reach 10,002.
    for (int n = 0; query.size() < 10000; ++n) {
        query += "Door" + std::to_string(n) + " (slam)* chuva \xd7\x93\xd7\x9c\xd7\xaa word" +
                 std::to_string(n) + "x ";
    }
    // Cuts at a byte, not a letter. Here it drops only the final "x "; a changed piece could leave
    // half of a two-byte letter at the end.
    query.resize(10000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(zav::interpretSearchQuery(query, configuration, rules));
    }
}
BENCHMARK(BM_InterpretTenThousandCharacters)->Unit(benchmark::kMillisecond);

void BM_TokenizeSoundName(benchmark::State& state) {
    // A hex escape runs on through any hex digits after it. The "g" ends this one; a letter from a
    // to f there would be swallowed.
    const std::string name = "Heavy_Metal_DoorSlam_Close_Reverb_03 \xc3\x81gua";
    for (auto _ : state) {
        benchmark::DoNotOptimize(zav::tokenizeForSearch(name));
    }
}
BENCHMARK(BM_TokenizeSoundName);

// 100,000 typical file names (mostly ASCII, some accented, camel case, take numbers), on one thread.
void BM_TokenizeHundredThousandNames(benchmark::State& state) {
    static const char* const stems[] = {"DoorSlam_Wood",
                                        "whooshLow",
                                        "Impact Metal Hit",
                                        "Glass_Break-",
                                        "Ambience_City_Night",
                                        "UI Click Soft",
                                        "Caf\xc3\xa9 Cr\xc3\xa8me Crowd",
                                        "FootstepsGravelRun",
                                        "Explosion-Large-Debris",
                                        "Car_Pass_By_Fast"};
    std::vector<std::string> names;
    names.reserve(100'000);
    for (int i = 0; i < 100'000; ++i) {
        // The stem repeats every 10 names and the number every 97, so there are 970 different
        // names, each used about 103 times. For example, i = 105 gives "UI Click Soft_8.wav".
        names.push_back(std::string(stems[i % 10]) + "_" + std::to_string(i % 97) + ".wav");
    }
    // One iteration is the whole list, so a reported 100 ms means 1 microsecond per name.
    for (auto _ : state) {
        for (const std::string& name : names) {
            benchmark::DoNotOptimize(zav::tokenizeForSearch(name));
        }
    }
}
BENCHMARK(BM_TokenizeHundredThousandNames)->Unit(benchmark::kMillisecond);

} // namespace
