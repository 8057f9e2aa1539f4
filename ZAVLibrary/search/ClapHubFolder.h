#pragma once

#include "search/NativeCLAPFrontend.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// A CLAP pair in the model hub's layout: config.json, model.safetensors, vocab.json, merges.txt and
// preprocessor_config.json (the feature extractor the audio tower was trained behind). Reading it checks
// that the extractor is the one the front end computes (48 kHz, 1,024-point frames every 480 samples,
// 64 bands, ten-second windows repeat-padded) and takes its mel scale from the truncation it names:
// "rand_trunc" models are trained on Slaney's bank, "fusion" models on HTK's (transformers' own choice).
struct ClapHubFolder {
    std::filesystem::path folder;
    NativeCLAPFrontend::MelScale scale = NativeCLAPFrontend::MelScale::slaney;
    double lowHz = 50;
    double highHz = 14'000;

    // Throws Failure with a sentence naming the file at fault when one is missing, unreadable or names
    // an extractor the front end does not compute.
    static ClapHubFolder read(const std::filesystem::path& folder);

    // The front end's filter bank for this model.
    std::vector<float> filterBank() const { return NativeCLAPFrontend::melFilterBank(scale, lowHz, highHz); }
};

// The CLAP pairs looked for in the model hub's cache, in this order.
inline constexpr std::string_view kClapModels[] = {"laion/clap-htsat-unfused", "laion/clap-htsat-fused"};

} // namespace zav
