// How well search by meaning finds real sound names for queries that share no word with them, with
// WordNet's sentence model and with the trained one, and how fast the trained model embeds. Not a timed
// test: a report.
//
// The sounds are the files under the folders given (scripts/similar-sounds-corpus installs the game data
// and prints them), each named "<folder's game>/<path under the folder>" as a scan would. The queries
// come from bench/data/semantic-search-queries.tsv: each names the sound families that answer it (a
// family is a lower-cased file stem without its trailing number). A query that shares a word with one of
// its answers' names is reported and left out.
//
// For each model set the report gives recall at 10 (answers among the first 10 over min(10, answers)),
// the mean reciprocal rank of the first answer, and how many queries find no answer at all:
//   - the meaning part alone: every document scored as the semantic index scores it, no threshold;
//   - the index's answer: what the semantic index returned to the library model's own search (its
//     threshold and floor applied), best score first;
//   - the rows: the library model's own search (query interpretation, the index's answer, fusion with
//     the name match, tiers), its rows as the Explorer shows them.
// Then the queries whose index answer holds a relevant sound but whose rows hold none (the goal: none).
// Then the trained model's time per query vector on this thread (OpenBLAS on one thread), and the time
// of a first embedding pass over --documents sound names through the index, on the shared pool (run it
// under taskset to choose the cores).
//
// Usage: SemanticSearchEvaluation [--queries <file>] [--documents <count>] [--lifts <k²,k²,…>] [--model <folder>]
//        <folder>...
// --lifts tries other score lifts for the trained model (k², see TextEmbedding.cpp; 0 is the
// model's own cosines), with WordNet's words.

#include "../tests/search/SearchLibraryFixture.h"
#include "model/LibraryContent.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "platform/TextEmbedding.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchPrepared.h"
#include "search/NativeSemanticIndex.h"
#include "search/SearchText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <span>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zav;

struct Query {
    std::string text;
    std::vector<std::string> families;
};

struct Sound {
    std::string rel;
    std::string family;
    std::set<std::string> nameWords;
};

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

std::string familyOf(const std::string& stem) {
    static const std::regex trailingNumber(R"([-_. ]*[0-9]+[a-z]?$)");
    return std::regex_replace(lowered(stem), trailingNumber, "");
}

std::set<std::string> wordsOf(const std::string& text) {
    std::set<std::string> words;
    std::string word;
    for (const char c : lowered(text) + " ") {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            word += c;
        } else if (!word.empty()) {
            words.insert(word);
            word.clear();
        }
    }
    return words;
}

bool answers(const Query& query, const Sound& sound) {
    return std::any_of(query.families.begin(), query.families.end(), [&](const std::string& pattern) {
        return ::fnmatch(pattern.c_str(), sound.family.c_str(), 0) == 0;
    });
}

std::vector<Query> readQueries(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        std::exit(2);
    }
    std::vector<Query> queries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            continue;
        }
        Query query{line.substr(0, tab), {}};
        std::string rest = line.substr(tab + 1) + ",";
        for (std::size_t start = 0, comma; (comma = rest.find(',', start)) != std::string::npos; start = comma + 1) {
            if (comma > start) {
                query.families.push_back(rest.substr(start, comma - start));
            }
        }
        queries.push_back(std::move(query));
    }
    return queries;
}

std::vector<Sound> readSounds(const std::vector<fs::path>& folders) {
    static const std::set<std::string> kinds = {".ogg", ".wav", ".flac", ".mp3", ".aif", ".aiff"};
    std::vector<Sound> sounds;
    for (const fs::path& folder : folders) {
        // The game's name: the folder under /usr/share/games, else the folder's own name.
        std::string game = folder.filename().string();
        for (auto part = folder.begin(); part != folder.end(); ++part) {
            if (*part == "games" && std::next(part) != folder.end()) {
                game = std::next(part)->string();
            }
        }
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            if (it->is_regular_file(error) && kinds.contains(lowered(it->path().extension().string()))) {
                files.push_back(it->path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string stem = file.stem().string();
            sounds.push_back({game + "/" + fs::relative(file, folder).string(), familyOf(stem), wordsOf(stem)});
        }
    }
    return sounds;
}

struct Scores {
    double recall = 0;
    double reciprocalRank = 0;
    int unanswered = 0;
};

// `ranked` holds sound indices best first (not necessarily all sounds).
void addQuery(Scores& scores, const Query& query, const std::vector<Sound>& sounds,
              const std::vector<std::size_t>& ranked) {
    std::size_t relevant = 0;
    for (const Sound& sound : sounds) {
        relevant += answers(query, sound) ? 1 : 0;
    }
    std::size_t inTen = 0;
    std::optional<std::size_t> first;
    for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
        if (answers(query, sounds[ranked[rank]])) {
            inTen += rank < 10 ? 1 : 0;
            if (!first) {
                first = rank;
            }
        }
    }
    scores.recall += static_cast<double>(inTen) / static_cast<double>(std::min<std::size_t>(10, relevant));
    scores.reciprocalRank += first ? 1.0 / static_cast<double>(*first + 1) : 0.0;
    scores.unanswered += first ? 0 : 1;
}

// The trained sentence model with another score lift than its own (k², see TextEmbedding.cpp).
class LiftedEmbedding final : public TextEmbedding {
public:
    LiftedEmbedding(std::shared_ptr<const TextEmbedding> model, double lift)
        : model_(std::move(model))
        , lift_(lift) {}
    std::size_t dimension() const override { return model_->dimension(); }
    std::int64_t revision() const override { return model_->revision(); }
    double scoreLift() const override { return lift_; }
    std::optional<std::vector<double>> vector(std::string_view text) const override { return model_->vector(text); }
    std::vector<std::optional<std::vector<double>>> vectors(std::span<const std::string> texts) const override {
        return model_->vectors(texts);
    }

private:
    std::shared_ptr<const TextEmbedding> model_;
    double lift_;
};

struct ModelSet {
    std::string name;
    std::shared_ptr<const TextEmbedding> sentence;
    std::shared_ptr<const TextEmbedding> word;
};

// A library model over the fakes, holding the sounds, with `models` in its semantic index.
struct Library {
    ManualMainQueue queue;
    fakes::FakeServices fakes;
    std::shared_ptr<NativeLibraryModel> model;
    fs::path folder;

    Library(const std::vector<Sound>& sounds, const ModelSet& models) {
        std::string pattern = (testRunFolder() / "semantic-evaluation-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder = pattern;
        writeFileAtomically(folder / "native-state.json", "{}");
        auto services = fakes.services();
        services.semanticIndexEnvironment.loadModels = [models] {
            return NativeSemanticIndex::Models{models.sentence, models.word};
        };
        model = NativeLibraryModel::make(queue, std::move(services), folder);
        std::vector<LibrarySnapshot::Item> items;
        for (const Sound& sound : sounds) {
            items.push_back(search_fixture::makeItem(sound.rel));
        }
        model->content().setItems(std::move(items));
        model->content().resetDerivedState();
    }
    ~Library() {
        model->shutDown();
        model.reset();
        queue.runPending();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    template <class T>
    void finish(const Job<T>& job) {
        if (!queue.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(3600))) {
            std::abort();
        }
    }

    // The rows of a search as the Explorer shows them, as sound indices; `answer` receives the semantic
    // index's answer, best first (equal scores by sound id).
    std::vector<std::size_t> search(const std::string& query, const std::unordered_map<std::string, std::size_t>& byID,
                                    std::vector<std::size_t>& answer) {
        model->setQuery(query);
        if (auto meaning = model->startSemanticSearch(false)) {
            finish(*meaning);
        }
        queue.runPending();
        answer.clear();
        if (const auto scores = model->librarySearch().semanticScores) {
            std::vector<std::pair<double, std::string>> ranked;
            for (const auto& [id, score] : *scores) {
                ranked.emplace_back(-score, id);
            }
            std::sort(ranked.begin(), ranked.end());
            for (const auto& entry : ranked) {
                if (const auto found = byID.find(entry.second); found != byID.end()) {
                    answer.push_back(found->second);
                }
            }
        }
        if (auto job = model->startInteractiveSearch(std::nullopt, true)) {
            finish(*job);
            queue.runPending();
        }
        std::vector<std::size_t> ranked;
        if (const NativeSearchRows* rows = model->interactiveResults(std::nullopt, true, false)) {
            for (std::size_t row = 0; row < rows->rows.size(); ++row) {
                if (const auto found = byID.find(rows->rows[row].id); found != byID.end()) {
                    ranked.push_back(found->second);
                }
            }
        }
        return ranked;
    }

    std::vector<NativeSemanticDocument> documents() {
        const auto job = model->searchEntries();
        finish(job);
        return makeSemanticDocuments(*job.result(), "all", {}, {});
    }
};

std::vector<float> indexVector(const ModelSet& models, const std::string& text) {
    std::vector<float> vector;
    const auto sentence = models.sentence->vector(semanticSentenceText(text));
    if (!sentence) {
        return vector;
    }
    vector = unitFloatVector(*sentence);
    if (models.word) {
        std::vector<double> sum(models.word->dimension(), 0.0);
        for (const std::string& piece : semanticWordPieces(text)) {
            if (const auto word = models.word->vector(piece)) {
                for (std::size_t k = 0; k < sum.size() && k < word->size(); ++k) {
                    sum[k] += (*word)[k];
                }
            }
        }
        const std::vector<float> unit = unitFloatVector(sum);
        vector.insert(vector.end(), unit.begin(), unit.end());
    }
    return vector;
}

double scoreOf(const ModelSet& models, const std::vector<float>& query, const std::vector<float>& document) {
    if (query.empty() || document.size() != query.size()) {
        return -2;
    }
    const std::size_t split = models.sentence->dimension();
    double sentence = 0, word = 0;
    for (std::size_t k = 0; k < query.size(); ++k) {
        (k < split ? sentence : word) += static_cast<double>(query[k]) * document[k];
    }
    return models.word ? 0.6 * sentence + 0.4 * word : sentence;
}

double seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    markAsTestRun();
    fs::path queryFile = fs::path(ZAV_BENCH_DATA_DIR) / "semantic-search-queries.tsv";
    std::size_t documentCount = 20'000;
    std::vector<fs::path> folders;
    std::vector<double> lifts; // further score lifts to try for the trained model, with WordNet's words
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--queries" && i + 1 < argc) {
            queryFile = argv[++i];
        } else if (argument == "--documents" && i + 1 < argc) {
            documentCount = static_cast<std::size_t>(std::stoul(argv[++i]));
        } else if (argument == "--lifts" && i + 1 < argc) {
            std::string list = std::string(argv[++i]) + ",";
            for (std::size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
                if (comma > start) {
                    lifts.push_back(std::stod(list.substr(start, comma - start)));
                }
            }
        } else if (argument == "--model" && i + 1 < argc) {
            setSentenceModelFolder(fs::path(argv[++i]));
        } else {
            folders.emplace_back(argument);
        }
    }
    if (folders.empty()) {
        std::cerr << "usage: SemanticSearchEvaluation [--queries <file>] [--documents <count>] [--lifts <k²,…>] "
                     "[--model <folder>] "
                     "<folder>...\n";
        return 2;
    }
    const std::vector<Sound> sounds = readSounds(folders);
    std::vector<Query> queries;
    for (Query& query : readQueries(queryFile)) {
        const std::set<std::string> words = wordsOf(query.text);
        std::size_t relevant = 0;
        std::optional<std::string> shared;
        for (const Sound& sound : sounds) {
            if (answers(query, sound)) {
                ++relevant;
                for (const std::string& word : words) {
                    if (sound.nameWords.contains(word)) {
                        shared = sound.rel + " (" + word + ")";
                    }
                }
            }
        }
        if (relevant == 0 || shared) {
            std::cout << "left out: \"" << query.text << "\" " << (shared ? "shares a word with " + *shared : "has no answer")
                      << "\n";
            continue;
        }
        queries.push_back(std::move(query));
    }
    std::cout << sounds.size() << " sounds, " << queries.size() << " queries\n";

    setTrainedSentenceModelAbsentForTesting(true);
    const ModelSet wordNet{"WordNet sentence + WordNet words", englishSentenceEmbedding(), englishWordEmbedding()};
    setTrainedSentenceModelAbsentForTesting(false);
    const auto trainedSentence = englishSentenceEmbedding();
    const SentenceModelStatus status = englishSentenceModelStatus();
    std::cout << status.explanation << "\n";
    std::vector<ModelSet> sets = {wordNet};
    if (status.trained) {
        sets.push_back({status.model + " + words", trainedSentence, englishWordEmbedding()});
        sets.push_back({status.model + " alone", trainedSentence, nullptr});
        for (const double lift : lifts) {
            char name[32];
            std::snprintf(name, sizeof name, " + words, k\u00b2 %.3f", lift);
            sets.push_back({status.model + name, std::make_shared<LiftedEmbedding>(trainedSentence, lift),
                            englishWordEmbedding()});
        }
    }

    std::unordered_map<std::string, std::size_t> byID;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        byID.emplace(search_fixture::makeItem(sounds[i].rel).id, i);
    }
    std::map<std::string, std::vector<int>> answeredBy; // per set, per query: 1 when the whole ranking answered
    std::printf("\n%-44s %-14s %9s %7s %10s\n", "models", "part", "recall@10", "MRR", "no answer");
    for (const ModelSet& set : sets) {
        if (!set.sentence) {
            continue;
        }
        Library library(sounds, set);
        // The meaning part alone.
        const std::vector<NativeSemanticDocument> documents = library.documents();
        std::vector<std::vector<float>> vectors;
        vectors.reserve(documents.size());
        for (const NativeSemanticDocument& document : documents) {
            vectors.push_back(indexVector(set, document.text));
        }
        Scores alone;
        for (const Query& query : queries) {
            const std::vector<float> vector = indexVector(set, semanticSentenceText(query.text));
            std::vector<std::pair<double, std::size_t>> scored;
            for (std::size_t d = 0; d < documents.size(); ++d) {
                if (const auto found = byID.find(documents[d].id); found != byID.end()) {
                    scored.emplace_back(-scoreOf(set, vector, vectors[d]), found->second);
                }
            }
            std::sort(scored.begin(), scored.end());
            std::vector<std::size_t> ranked;
            for (const auto& entry : scored) {
                ranked.push_back(entry.second);
            }
            addQuery(alone, query, sounds, ranked);
        }
        // The index's answer and the rows.
        Scores answer;
        Scores whole;
        std::vector<int>& answered = answeredBy[set.name];
        std::vector<std::string> lostInRows;
        for (const Query& query : queries) {
            const int before = whole.unanswered;
            const int answerBefore = answer.unanswered;
            std::vector<std::size_t> answerRanked;
            addQuery(whole, query, sounds, library.search(query.text, byID, answerRanked));
            addQuery(answer, query, sounds, answerRanked);
            answered.push_back(whole.unanswered == before ? 1 : 0);
            if (answer.unanswered == answerBefore && whole.unanswered != before) {
                lostInRows.push_back(query.text);
            }
        }
        const auto n = static_cast<double>(queries.size());
        std::printf("%-44s %-14s %9.3f %7.3f %6d/%zu\n", set.name.c_str(), "meaning alone", alone.recall / n,
                    alone.reciprocalRank / n, alone.unanswered, queries.size());
        std::printf("%-44s %-14s %9.3f %7.3f %6d/%zu\n", set.name.c_str(), "index answer", answer.recall / n,
                    answer.reciprocalRank / n, answer.unanswered, queries.size());
        std::printf("%-44s %-14s %9.3f %7.3f %6d/%zu\n", set.name.c_str(), "rows", whole.recall / n,
                    whole.reciprocalRank / n, whole.unanswered, queries.size());
        std::string lost;
        for (const std::string& text : lostInRows) {
            lost += " \"" + text + "\"";
        }
        std::printf("%-44s %zu queries with an answer in the index and no row%s\n", set.name.c_str(), lostInRows.size(),
                    lost.c_str());
    }
    for (const auto& [name, answered] : answeredBy) {
        if (name == wordNet.name) {
            continue;
        }
        std::vector<std::string> lost;
        for (std::size_t q = 0; q < queries.size(); ++q) {
            if (answeredBy[wordNet.name][q] && !answered[q]) {
                lost.push_back(queries[q].text);
            }
        }
        std::cout << name << ": " << lost.size() << " queries that WordNet's rows answered are lost in the rows";
        for (const std::string& text : lost) {
            std::cout << " \"" << text << "\"";
        }
        std::cout << "\n";
    }

    if (!status.trained) {
        return 0;
    }
    // The query's vector, one thread, after one warm-up.
    trainedSentence->vector("warm up");
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        for (const Query& query : queries) {
            const auto start = std::chrono::steady_clock::now();
            trainedSentence->vector(semanticSentenceText(query.text));
            times.push_back(seconds(std::chrono::steady_clock::now() - start) * 1000);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("\nquery vector: median %.2f ms, 90th percentile %.2f ms (%zu vectors, one thread)\n",
                times[times.size() / 2], times[times.size() * 9 / 10], times.size());

    // A first embedding pass through the index: the corpus's names with a number of their own, so that
    // every text is new.
    std::vector<NativeSemanticIndex::Document> documents;
    documents.reserve(documentCount);
    for (std::size_t i = 0; i < documentCount; ++i) {
        const Sound& sound = sounds[i % sounds.size()];
        const std::string stem = fs::path(sound.rel).stem().string();
        documents.push_back({std::to_string(i), stem + " take " + std::to_string(i / sounds.size())});
    }
    ManualMainQueue main;
    NativeSemanticIndex::Environment environment;
    environment.loadModels = [&] { return NativeSemanticIndex::Models{trainedSentence, englishWordEmbedding()}; };
    auto index = NativeSemanticIndex::make(main, std::nullopt, std::nullopt, std::chrono::seconds(3600), environment);
    const double processorBefore = processorSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto job = spawn(main, index->search("", documents));
    main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(7200));
    const double wall = seconds(std::chrono::steady_clock::now() - start);
    const double processor = processorSeconds() - processorBefore;
    std::printf("first embedding pass: %zu documents in %.1f s on %zu threads (%.2f ms each, %.1f s of processor "
                "time); at 250,000 sounds about %.0f s\n",
                documents.size(), wall, ThreadPool::shared().parallelism(), wall * 1000 / static_cast<double>(documents.size()),
                processor, wall * 250'000 / static_cast<double>(documents.size()));
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory of this process: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024);
    index.reset();
    main.runPending();
    return 0;
}
