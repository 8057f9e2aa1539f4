#pragma once

#include "platform/AudioOutput.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zav {

// The three short interface sounds: `done` when work finishes, `confirm` when a setting or an action is
// accepted, `problem` when something fails. Each is one click placed at fixed onsets and written as a
// small WAV file in memory, built once per process. Everything here is for the main thread only.
class NativeFeedback {
public:
    enum class Sound { done, confirm, problem };

    // Whether feedback sounds play at all. On until the library state or the settings switch turn it off.
    static bool enabled;

    // Plays `sound` at half volume and cuts off the feedback sound before it. Silent while feedback is off
    // and in test runs; never fails visibly.
    static void play(Sound sound);

    // Installs the output feedback sounds go to; null puts back the default, the device's own output.
    static void setOutput(std::shared_ptr<AudioOutput> output);

    // The bundled click, "Feedback/Click.wav" in the resources folder. It need not exist.
    static std::filesystem::path clickResource();

    // The pieces `play` is built from, open so that each can be checked on its own.
    static constexpr int kSampleRate = 48'000;
    static constexpr std::size_t kSynthesizedClickLength = 1'440; // 30 ms
    static constexpr float kVolume = 0.5f;

    // The times in seconds at which a copy of the click starts.
    static std::span<const double> onsets(Sound sound);

    // A 2,400 Hz tone from zero phase with an exponential decay of 180 per second, peaking near 0.6.
    static std::vector<double> synthesizedClick();

    // The click in `file`: every whole 16-bit little-endian sample after its 44-byte header, scaled to
    // −1 … 1 and taken as 48 kHz mono. The synthesized click when the file is missing, unreadable or no
    // longer than the header.
    static std::vector<double> loadClick(const std::filesystem::path& file);

    // The complete 48 kHz 16-bit mono WAV file of `sound` made from `click`.
    static std::vector<std::uint8_t> makeWavBytes(Sound sound, const std::vector<double>& click);

    // One sample as 16-bit PCM: limited to −1 … 1, scaled by 32,767 and truncated toward zero.
    static std::int16_t pcm16(double sample);

    // What `play` keeps from call to call: the click (read at the first build), each sound's WAV bytes
    // (built at its first play) and the playback of the current sound. Nothing is ever rebuilt.
    class Player {
    public:
        Player(std::filesystem::path clickFile, std::shared_ptr<AudioOutput> output);

        // Nothing when feedback is off or the process is a test run; otherwise stops the current sound
        // and starts `sound` in its place.
        void play(Sound sound, bool feedbackEnabled, bool testRun);

        void setOutput(std::shared_ptr<AudioOutput> output);

        // The WAV bytes of `sound`, built on first use and kept.
        const std::vector<std::uint8_t>& wavBytes(Sound sound);

        // How many sounds have their WAV bytes built, and whether the click has been made.
        std::size_t builtSoundCount() const { return wavCache_.size(); }
        bool hasClick() const { return click_.has_value(); }

    private:
        std::filesystem::path clickFile_;
        std::shared_ptr<AudioOutput> output_;
        std::optional<std::vector<double>> click_;
        std::map<Sound, std::vector<std::uint8_t>> wavCache_;
        std::unique_ptr<AudioPlayback> current_;
    };

    NativeFeedback() = delete;
};

} // namespace zav
