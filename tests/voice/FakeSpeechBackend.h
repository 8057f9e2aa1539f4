#pragma once

#include "platform/AtomicFile.h"
#include "voice/MonoWAV.h"
#include "voice/SpeechEngine.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

namespace zav::testing {

// An engine for tests: a few voices, and takes that are a 440 Hz sine of 0.1 s per word at 16 kHz,
// written as 16-bit mono WAV files. `failWith` makes every request answer that problem.
class FakeSpeechBackend final : public SpeechBackend {
public:
    static constexpr int kRate = 16000;

    std::vector<SpeechVoice> offered{{3, "Nova", "English", "en-US", std::string("female")},
                                     {7, "Orion", "English", "en-US", std::nullopt},
                                     {9, "Lena", "German", "de-DE", std::string("female")}};
    std::optional<std::string> failWith;
    std::atomic<int> renders{0};

    SpeechResult<std::vector<SpeechVoice>> voices() override {
        if (failWith) {
            return SpeechProblem{*failWith};
        }
        return offered;
    }

    SpeechResult<SpeechRender> render(const std::string& text, std::int32_t, float,
                                      const std::filesystem::path& file) override {
        ++renders;
        if (failWith) {
            return SpeechProblem{*failWith};
        }
        const std::vector<float> take = sineTake(text);
        writeFileAtomically(file, writeMonoWAV16(take, kRate));
        return SpeechRender{file, static_cast<double>(take.size()) / kRate, kRate};
    }

    static std::vector<float> sineTake(const std::string& text) {
        std::size_t words = 1;
        for (const char c : text) {
            words += c == ' ' ? 1 : 0;
        }
        std::vector<float> take(words * kRate / 10);
        for (std::size_t i = 0; i < take.size(); ++i) {
            take[i] = 0.5F * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / kRate));
        }
        return take;
    }
};

} // namespace zav::testing
