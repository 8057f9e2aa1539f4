#pragma once

// The reference outputs of a CLAP pair from the model's own library (tests/search/helpers/clap_reference.py
// with the project's Python): a model folder of the hub's layout made with seeded random weights, or the
// trained pair from the hub's cache, and what transformers gives for a table of texts and test sounds.

#include "platform/ChildProcess.h"
#include "platform/TestRun.h"
#include "TrainedModelSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zav::test {

// The texts both sides tokenize and embed: accents, digits, punctuation, case, blanks, scripts without
// blanks, symbols outside the vocabulary, and texts past the 77-token cut.
inline std::vector<std::string> clapReferenceTexts() {
    std::string longWords;
    for (int i = 0; i < 200; ++i) {
        longWords += "dog ";
    }
    std::string longDigits;
    for (int i = 0; i < 60; ++i) {
        longDigits += std::to_string(i * 37) + ", ";
    }
    return {
        "dog barking",
        "It's a car passing by, isn't it?",
        "Café déjà-vu, naïve RÉSUMÉ!",
        "Ölfass Straße Ærø ﬁre",
        "RocketExplosion_03.ogg",
        "magic_missile 1-miss (v2) [final]",
        "1999 3.14 100,000 #7 @home",
        "日本語のテキスト and 한국어",
        "tab\there\nline\r\nend  double  blanks   ",
        "emoji 🎵 and ✓ marks",
        "don't stop—now… «quoted» “curly”",
        "",
        " ",
        longWords,
        longDigits,
    };
}

class ClapReference {
public:
    // Makes only the small pair with seeded random weights in `folder` (the script's `make`), without
    // its reference outputs. The failure or skip reason is in `problem` when there is no pair.
    static ClapReference make(const std::filesystem::path& folder) {
        ClapReference result;
        result.folder = folder;
        if (const auto python = result.python()) {
            result.makePair(*python, false);
        }
        return result;
    }

    // Runs the script: `make` (unless `modelFolder` is given: the trained pair) and `reference`. The
    // failure or skip reason is in `problem` when there is no answer.
    static ClapReference run(const std::filesystem::path& scratch, std::optional<std::filesystem::path> modelFolder,
                             bool full = false) {
        ClapReference result;
        result.folder = modelFolder ? *modelFolder : scratch / "model";
        const auto python = result.python();
        if (!python || (!modelFolder && !result.makePair(*python, full))) {
            return result;
        }
        ChildProcessOptions options = scriptOptions();
        options.captureLimit = std::size_t{256} << 20;
        options.standardInput = nlohmann::json(clapReferenceTexts()).dump();
        const ChildProcessResult answered = runChildProcess(
            "/usr/bin/env",
            {*python, script().string(), "reference", result.folder.string(), (scratch / "sounds").string()}, options,
            ChildProcess::Seconds(900));
        if (!answered.succeeded()) {
            result.problem = "the reference script failed: " + answered.standardError.substr(0, 3000);
            result.failed = true;
            return result;
        }
        result.outputs = nlohmann::json::parse(answered.standardOutput);
        return result;
    }

    std::filesystem::path folder;
    nlohmann::json outputs;
    std::string problem;
    bool failed = false; // the script ran and failed (always a fault), rather than being absent

private:
    static std::filesystem::path script() {
        return std::filesystem::path(ZAV_TEST_SOURCE_DIR) / "search" / "helpers" / "clap_reference.py";
    }
    static ChildProcessOptions scriptOptions() {
        ChildProcessOptions options;
        options.captureStandardOutput = true;
        options.captureStandardError = true;
        return options;
    }
    // The tests' Python, or none with the skip reason in `problem`.
    std::optional<std::string> python() {
        std::string found = environmentText("ZAV_TEST_PYTHON");
        if (found.empty()) {
            problem = "no Python environment for the reference outputs (scripts/python-env makes it)";
            return std::nullopt;
        }
        return found;
    }
    // The script's `make` into `folder` (`--full`: the pair's whole size); false with the failure in
    // `problem`.
    bool makePair(const std::string& python, bool full) {
        std::vector<std::string> arguments{python, script().string(), "make", folder.string()};
        if (full) {
            arguments.emplace_back("--full");
        }
        const ChildProcessResult made =
            runChildProcess("/usr/bin/env", arguments, scriptOptions(), ChildProcess::Seconds(900));
        if (!made.succeeded()) {
            problem = "the reference script could not make the model: " + made.standardError.substr(0, 3000);
            failed = true;
            return false;
        }
        return true;
    }
};

inline double cosine(std::span<const float> mine, const std::vector<double>& theirs) {
    double dot = 0, mineSquares = 0, theirSquares = 0;
    for (std::size_t k = 0; k < mine.size() && k < theirs.size(); ++k) {
        dot += mine[k] * theirs[k];
        mineSquares += static_cast<double>(mine[k]) * mine[k];
        theirSquares += theirs[k] * theirs[k];
    }
    return dot / std::sqrt(mineSquares * theirSquares);
}

} // namespace zav::test
