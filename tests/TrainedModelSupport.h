#pragma once

// What the tests of trained models share: whether the run promised them their models (scripts/test sets
// ZAV_TEST_MODELS_REQUIRED where the model hub answers), and the reason a test skips when it did not.

#include <cstdlib>
#include <string>

namespace zav::test {

inline std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

inline bool trainedModelsRequired() {
    return !environmentText("ZAV_TEST_MODELS_REQUIRED").empty();
}

// Why a trained model is not here: the hub's own sentence when it does not answer, else the cache.
inline std::string missingModelReason() {
    const std::string hub = environmentText("ZAV_MODEL_HUB");
    if (!hub.empty() && hub != "answers") {
        return hub;
    }
    return "the model is not in the hub's cache";
}

} // namespace zav::test

// In a test's SetUp: fails where the run promised the trained models, else skips with the reason.
#define ZAV_REQUIRE_TRAINED_MODEL(what)                                                                      \
    do {                                                                                                     \
        if (::zav::test::trainedModelsRequired()) {                                                          \
            FAIL() << what << " is missing, though the model hub answers (scripts/fetch-models fetches it)"; \
        }                                                                                                    \
        GTEST_SKIP() << ::zav::test::missingModelReason();                                                   \
    } while (false)
