// The trained sentence model's runtime (inference/) beside its anchors, on the cores this process may use
// (choose them with taskset): PyTorch and ONNX Runtime from the project's Python environment on the same
// core, and OpenBLAS's single-precision product as the bound. Not a timed test: a report.
//
//   InferenceBench [--model <folder>] [--documents <count>] [<sound folder>...]
//       a query's vector on one thread (one text at a time), a document of the first pass one at a time and
//       in batches of 64, each in thread processor time, the best of three rounds; then the same through
//       bench/helpers/inference_reference.py (PyTorch's sentence-transformers and ONNX Runtime, one thread
//       each); the dense layers' kernel against OpenBLAS's sgemm on the model's shapes, and the bound of a
//       document (its floating-point work over sgemm's rate on a large product).
//   InferenceBench --first-pass <count> [<sound folder>...]
//       the semantic index's whole first pass over <count> sound names on the shared pool (as many threads
//       as the cores taskset allows): files per second.
//   InferenceBench --memory trained|wordnet [--documents <count>]
//       the resident memory of a process holding the semantic index over <count> (10,000) sound names:
//       before the first search, with the models loaded, after the idle release (and the heap trim the
//       program's schedule makes), and after the next search.
// The sound names are the files' stems under the folders given (scripts/similar-sounds-corpus installs
// game data and prints its folders), each with a number of its own so that every text is new; without
// folders, names made from a list of sound words.

#include "BenchMachine.h"
#include "inference/DenseLayer.h"
#include "inference/SentenceEncoder.h"
#include "platform/ChildProcess.h"
#include "platform/ManualMainQueue.h"
#include "platform/Task.h"
#include "platform/TextEmbedding.h"
#include "platform/ThreadPool.h"
#include "search/NativeSemanticIndex.h"

#include <cblas.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <random>
#include <sched.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace zav;

using bench::allowedCores;
using bench::loadAverage;
using bench::residentMegabytes;
using bench::threadSeconds;

std::vector<std::string> readQueries() {
    std::ifstream in(fs::path(ZAV_BENCH_DATA_DIR) / "semantic-search-queries.tsv");
    std::vector<std::string> queries;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        queries.push_back(semanticSentenceText(line.substr(0, line.find('\t'))));
    }
    return queries;
}

// The stems of the sound files under `folders`; made-up names when there are none.
std::vector<std::string> soundStems(const std::vector<fs::path>& folders) {
    static const std::set<std::string> kinds = {".ogg", ".wav", ".flac", ".mp3", ".aif", ".aiff"};
    std::vector<std::string> stems;
    for (const fs::path& folder : folders) {
        std::vector<fs::path> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::string extension = it->path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (it->is_regular_file(error) && kinds.contains(extension)) {
                files.push_back(it->path());
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            stems.push_back(file.stem().string());
        }
    }
    if (stems.empty()) {
        const char* words[] = {"door", "slam", "metal", "impact", "footsteps", "gravel", "explosion", "laser",
                               "wind", "rain", "crowd", "cheer", "glass", "break", "engine", "idle"};
        std::mt19937 random(7);
        for (int i = 0; i < 2000; ++i) {
            stems.push_back(std::string(words[random() % 16]) + "_" + words[random() % 16] + "_" +
                            std::to_string(random() % 20));
        }
    }
    return stems;
}

std::vector<std::string> documentTexts(const std::vector<std::string>& stems, std::size_t count) {
    std::vector<std::string> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        texts.push_back(stems[i % stems.size()] + " take " + std::to_string(i / stems.size()));
    }
    return texts;
}

// The best of three rounds of `run` over `count` texts, in thread milliseconds per text.
template <typename Run>
double bestPerText(std::size_t count, const Run& run) {
    double best = 1e30;
    for (int round = 0; round < 3; ++round) {
        const double start = threadSeconds();
        run();
        best = std::min(best, (threadSeconds() - start) * 1000 / static_cast<double>(count));
    }
    return best;
}

fs::path modelFolder(const std::optional<fs::path>& chosen) {
    if (chosen) {
        return *chosen;
    }
    const auto snapshot = modelHubSnapshot(kDefaultSentenceModel);
    if (!snapshot) {
        std::cerr << kDefaultSentenceModel << " is not in the model hub's cache (scripts/fetch-models fetches it)\n";
        std::exit(2);
    }
    return *snapshot;
}

// GFLOP/s of OpenBLAS's sgemm and of our dense layer for out[m × n] = in[m × k] · Wᵀ.
struct ProductRates {
    double blas = 0;
    double ours = 0;
};

ProductRates productRates(std::size_t m, std::size_t n, std::size_t k) {
    std::mt19937 random(3);
    std::normal_distribution<float> normal(0.0f, 0.05f);
    std::vector<float> in(m * k), weight(n * k), bias(n), out(m * n);
    for (float& v : in) v = normal(random);
    for (float& v : weight) v = normal(random);
    for (float& v : bias) v = normal(random);
    const double flops = 2.0 * static_cast<double>(m) * static_cast<double>(n) * static_cast<double>(k);
    const auto rate = [&](const auto& run) {
        run();
        double best = 1e30;
        for (int round = 0; round < 5; ++round) {
            const double start = threadSeconds();
            run();
            best = std::min(best, threadSeconds() - start);
        }
        return flops / best / 1e9;
    };
    ProductRates rates;
    rates.blas = rate([&] {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, static_cast<int>(m), static_cast<int>(n),
                    static_cast<int>(k), 1.0f, in.data(), static_cast<int>(k), weight.data(), static_cast<int>(k), 0.0f,
                    out.data(), static_cast<int>(n));
    });
    const inference::DenseLayer layer(weight.data(), bias.data(), k, n);
    rates.ours = rate([&] { layer.apply(in.data(), m, out.data()); });
    return rates;
}

int runComparison(const std::optional<fs::path>& chosen, std::size_t documentCount,
                  const std::vector<fs::path>& folders) {
    openblas_set_num_threads(1);
    const fs::path folder = modelFolder(chosen);
    std::printf("cores allowed: %s; load average at the start: %s\n", allowedCores().c_str(), loadAverage().c_str());
    const SentenceEncoder encoder = SentenceEncoder::load(folder);
    const std::vector<std::string> queries = readQueries();
    std::vector<std::string> documents = documentTexts(soundStems(folders), documentCount);
    for (std::string& text : documents) {
        text = semanticSentenceText(text);
    }
    std::size_t tokens = 0;
    for (const std::string& text : documents) {
        tokens += encoder.tokenizer().encode(text, encoder.maximumLength()).size();
    }
    const double tokensPerDocument = static_cast<double>(tokens) / static_cast<double>(documents.size());
    std::printf("model %s: %zu queries, %zu documents of %.1f tokens on average\n", folder.string().c_str(),
                queries.size(), documents.size(), tokensPerDocument);

    (void)encoder.encode(std::string_view("warm up"));
    const double query = bestPerText(queries.size(), [&] {
        for (const std::string& text : queries) {
            (void)encoder.encode(std::string_view(text));
        }
    });
    const double tokenizing = bestPerText(documents.size(), [&] {
        for (const std::string& text : documents) {
            (void)encoder.tokenizer().encode(text, encoder.maximumLength());
        }
    });
    const std::size_t singles = std::min<std::size_t>(documents.size(), 512);
    const double single = bestPerText(singles, [&] {
        for (std::size_t i = 0; i < singles; ++i) {
            (void)encoder.encode(std::string_view(documents[i]));
        }
    });
    const double batched = bestPerText(documents.size(), [&] {
        for (std::size_t start = 0; start < documents.size(); start += 64) {
            const std::size_t end = std::min(documents.size(), start + 64);
            (void)encoder.encode(std::span<const std::string>(documents.data() + start, end - start));
        }
    });

    // The floating-point work of a document: per token and layer the four products, and attention over the
    // document's own tokens.
    const std::size_t h = encoder.dimension();
    const std::size_t inner = 4 * h; // the BERT family's intermediate width
    const double layers = 6;
    double flops = 0;
    for (const std::string& text : documents) {
        const auto n = static_cast<double>(encoder.tokenizer().encode(text, encoder.maximumLength()).size());
        const auto hd = static_cast<double>(h);
        flops += layers * (2 * n * (hd * 3 * hd + hd * hd + 2 * hd * static_cast<double>(inner)) + 4 * n * n * hd);
    }
    flops /= static_cast<double>(documents.size());
    const std::size_t rows = static_cast<std::size_t>(tokensPerDocument * 64);
    const ProductRates square = productRates(1024, 1024, 1024);
    const ProductRates qkv = productRates(rows, 3 * h, h);
    const ProductRates up = productRates(rows, inner, h);
    const ProductRates down = productRates(rows, h, inner);
    const ProductRates queryShape = productRates(8, 3 * h, h);
    const double bound = flops / (square.blas * 1e9) * 1000;

    std::printf("\nthis build, one thread (thread processor time, best of 3):\n");
    std::printf("  a query's vector:                 %6.2f ms\n", query);
    std::printf("  a document, one at a time:        %6.2f ms\n", single);
    std::printf("  a document, in batches of 64:     %6.2f ms (of which its WordPiece ids %.3f ms)\n", batched,
                tokenizing);
    std::printf("products, GFLOP/s (OpenBLAS sgemm / our packed kernel):\n");
    std::printf("  1024 x 1024 x 1024:               %6.1f / %6.1f\n", square.blas, square.ours);
    std::printf("  %4zu x %4zu x %4zu (qkv, batch):  %6.1f / %6.1f\n", rows, 3 * h, h, qkv.blas, qkv.ours);
    std::printf("  %4zu x %4zu x %4zu (up, batch):   %6.1f / %6.1f\n", rows, inner, h, up.blas, up.ours);
    std::printf("  %4zu x %4zu x %4zu (down, batch): %6.1f / %6.1f\n", rows, h, inner, down.blas, down.ours);
    std::printf("  %4d x %4zu x %4zu (qkv, query):  %6.1f / %6.1f\n", 8, 3 * h, h, queryShape.blas, queryShape.ours);
    std::printf("  the bound of a document: %.1f MFLOP at sgemm's %.1f GFLOP/s = %.2f ms (batched: %.2fx the bound)\n",
                flops / 1e6, square.blas, bound, batched / bound);
    std::printf("  at our kernel's %.1f GFLOP/s the same work takes %.2f ms (batched: %.2fx that)\n", square.ours,
                flops / (square.ours * 1e9) * 1000, batched / (flops / (square.ours * 1e9) * 1000));

    // The references, on the same cores (a child inherits the affinity).
    std::string python = std::getenv("ZAV_TEST_PYTHON") != nullptr ? std::getenv("ZAV_TEST_PYTHON") : "";
    if (python.empty()) {
        python = (fs::path(ZAV_SOURCE_DIR) / "build" / "python" / "bin" / "python").string();
    }
    nlohmann::json request = {{"folder", folder.string()},
                              {"queries", queries},
                              {"documents", documents},
                              {"batch", 64},
                              {"repeats", 3},
                              {"onnx", (fs::temp_directory_path() / "zav-inference-bench-minilm.onnx").string()}};
    ChildProcessOptions options;
    options.captureStandardOutput = true;
    options.captureStandardError = true;
    options.captureLimit = std::size_t{16} << 20;
    options.standardInput = request.dump();
    const fs::path script = fs::path(ZAV_SOURCE_DIR) / "bench" / "helpers" / "inference_reference.py";
    const ChildProcessResult result =
        runChildProcess("/usr/bin/env", {python, script.string()}, options, ChildProcess::Seconds(3600));
    if (!result.succeeded()) {
        std::printf("\nthe references did not run: %s\n", result.standardError.substr(0, 2000).c_str());
        return 1;
    }
    const nlohmann::json reference = nlohmann::json::parse(result.standardOutput);
    const double torchQuery = reference["torch_query_ms"];
    const double torchDocument = reference["torch_document_ms"];
    const double onnxQuery = reference["onnx_query_ms"];
    const double onnxDocument = reference["onnx_document_ms"];
    std::printf("\n%-34s %10s %10s %10s %10s\n", "", "this build", "PyTorch", "ONNX RT", "bound");
    std::printf("%-34s %10.2f %10.2f %10.2f %10s\n", "a query's vector (ms)", query, torchQuery, onnxQuery, "");
    std::printf("%-34s %10.2f %10.2f %10.2f %10.2f\n", "a document, batches of 64 (ms)", batched, torchDocument,
                onnxDocument, bound);
    std::printf("query: %.2fx ONNX Runtime's; document: %.2fx ONNX Runtime's batch-64, %.2fx the bound; "
                "ONNX Runtime agrees with PyTorch at cosine >= %.6f\n",
                query / onnxQuery, batched / onnxDocument, batched / bound,
                reference["onnx_cosine_min"].get<double>());
    std::printf("load average at the end: %s\n", loadAverage().c_str());
    return 0;
}

std::vector<NativeSemanticIndex::Document> indexDocuments(const std::vector<std::string>& texts) {
    std::vector<NativeSemanticIndex::Document> documents;
    documents.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        documents.push_back({std::to_string(i), texts[i]});
    }
    return documents;
}

int runFirstPass(std::size_t count, const std::vector<fs::path>& folders) {
    const auto library = std::make_shared<const std::vector<NativeSemanticIndex::Document>>(
        indexDocuments(documentTexts(soundStems(folders), count)));
    const auto sentences = englishSentenceEmbedding();
    const auto words = englishWordEmbedding();
    if (!englishSentenceModelStatus().trained) {
        std::cerr << englishSentenceModelStatus().explanation << "\n";
        return 2;
    }
    std::printf("cores allowed: %s (%zu pool threads); load average at the start: %s\n", allowedCores().c_str(),
                ThreadPool::shared().parallelism(), loadAverage().c_str());
    ManualMainQueue main;
    NativeSemanticIndex::Environment environment;
    environment.loadModels = [&] { return NativeSemanticIndex::Models{sentences, words}; };
    environment.logFootprint = [](std::string_view) {};
    auto index = NativeSemanticIndex::make(main, std::nullopt, std::nullopt, std::chrono::seconds(3600), environment);
    const auto start = std::chrono::steady_clock::now();
    auto job = spawn(main, index->searchShared("", library));
    main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(7200));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("first pass: %zu sound names in %.2f s: %.0f files/s; load average at the end: %s\n", count, wall,
                static_cast<double>(count) / wall, loadAverage().c_str());
    index.reset();
    main.runPending();
    return 0;
}

int runMemory(bool trained, std::size_t count) {
    setTrainedSentenceModelAbsentForTesting(!trained);
    const auto library = std::make_shared<const std::vector<NativeSemanticIndex::Document>>(
        indexDocuments(documentTexts(soundStems({}), count)));
    ManualMainQueue main;
    constexpr double idle = 180;
    NativeSemanticIndex::Environment environment;
    environment.logFootprint = [](std::string_view) {};
    // The program's schedule trims the heap once the main thread is quiet; here at once.
    environment.relieveMemoryPressure = [] { ::malloc_trim(0); };
    auto index = NativeSemanticIndex::make(main, std::nullopt, std::nullopt, std::chrono::duration<double>(idle),
                                           environment);
    const auto search = [&](const char* query) {
        auto job = spawn(main, index->searchShared(query, library));
        main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(7200));
    };
    const auto loaded = [&] {
        auto job = spawn(main, index->status());
        main.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(60));
        return job.result().initialized;
    };
    const double before = residentMegabytes();
    search("door slam");
    const double withModels = residentMegabytes();
    main.advance(idle + 1);
    main.runUntil([&] { return !loaded(); }, MainQueue::Seconds(60));
    // The release's trim runs on the pool: give it a moment to end.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        main.runPending();
    }
    const double released = residentMegabytes();
    search("glass break");
    const double again = residentMegabytes();
    std::printf("%s, %zu sound names: resident %.0f MB before the first search, %.0f MB with the models loaded, "
                "%.0f MB after the idle release, %.0f MB after the next search\n",
                trained ? "trained sentence model" : "WordNet's sentence model", count, before, withModels,
                released, again);
    index.reset();
    main.runPending();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::optional<fs::path> chosen;
    std::size_t documents = 2048;
    std::optional<std::size_t> firstPass;
    std::optional<std::string> memory;
    std::vector<fs::path> folders;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << argument << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        if (argument == "--model") {
            chosen = next();
        } else if (argument == "--documents") {
            documents = std::stoul(next());
        } else if (argument == "--first-pass") {
            firstPass = std::stoul(next());
        } else if (argument == "--memory") {
            memory = next();
        } else {
            folders.emplace_back(argument);
        }
    }
    if (memory) {
        return runMemory(*memory == "trained", documents == 2048 ? 10'000 : documents);
    }
    if (firstPass) {
        return runFirstPass(*firstPass, folders);
    }
    return runComparison(chosen, documents, folders);
}
