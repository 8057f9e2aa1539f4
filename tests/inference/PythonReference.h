#pragma once

// Runs a reference script of tests/inference/helpers with the project's Python (ZAV_TEST_PYTHON), as the
// trained models' tests do: no Python is a failure where the run promised the models, else a skip.

#include "TrainedModelSupport.h"
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zav::test {

// The script's JSON answer to `input`, or none: then the test failed, or `skipReason` says why it skips.
inline std::optional<nlohmann::json> runPythonReference(const std::string& script, std::vector<std::string> arguments,
                                                        const nlohmann::json& input, std::string& skipReason) {
    const std::string python = environmentText("ZAV_TEST_PYTHON");
    if (python.empty()) {
        if (trainedModelsRequired()) {
            ADD_FAILURE() << "no Python environment for the reference outputs (scripts/python-env makes it)";
        } else {
            skipReason = "no Python environment for the reference outputs (scripts/python-env makes it)";
        }
        return std::nullopt;
    }
    ChildProcessOptions options;
    options.captureStandardOutput = true;
    options.captureStandardError = true;
    options.captureLimit = std::size_t{64} << 20;
    options.standardInput = input.dump();
    const std::filesystem::path path = std::filesystem::path(ZAV_TEST_SOURCE_DIR) / "inference" / "helpers" / script;
    arguments.insert(arguments.begin(), {python, path.string()});
    // Through env, so that the interpreter sees its own full path as argv[0] and finds its environment.
    const ChildProcessResult result = runChildProcess("/usr/bin/env", arguments, options, ChildProcess::Seconds(600));
    if (!result.succeeded()) {
        ADD_FAILURE() << "the reference script " << script << " failed: " << result.standardError.substr(0, 3000);
        return std::nullopt;
    }
    return nlohmann::json::parse(result.standardOutput);
}

} // namespace zav::test
