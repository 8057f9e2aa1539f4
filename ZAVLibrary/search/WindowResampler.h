#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zav {

// Converts one window of mono samples between two whole-number rates whose ratio reduces to at most
// `kMostPhases` output phases (every common audio rate to 48 kHz: 44.1 kHz gives 160), by a polyphase
// Kaiser-windowed sinc filter made once per pair of rates. Its band is that of the band-limited sinc
// converters: flat to 80 % of the lower rate's half, 90 dB down from its half on, with no delay; outside
// the sound it reads silence. About eight times faster than a sinc converter that interpolates its
// coefficients, which matters because the index resamples every window it hears.
class WindowResampler {
public:
    static constexpr std::size_t kMostPhases = 4'096;

    // None when the rates are not whole positive numbers or need more phases than `kMostPhases`.
    static std::optional<WindowResampler> between(double fromRate, double toRate);

    // floor(samples × to ÷ from) samples, at most `capacity`.
    std::vector<float> convert(std::span<const float> samples, std::size_t capacity) const;

    std::size_t phases() const;
    std::size_t taps() const;

    struct Filter;

    // The same filter over a sound that comes in pieces, of any number of channels: what each piece
    // completes comes out at once, the rest (with silence after the sound) at `finish`. The frames out
    // are those `convert` gives for the whole sound, channel by channel.
    class Stream {
    public:
        Stream(const WindowResampler& resampler, std::size_t channels);
        // Appends the output frames that `frames` more input frames (one plane per channel) complete to
        // `output`, interleaved.
        void push(std::span<const float* const> planes, std::size_t frames, std::vector<float>& output);
        // Appends the output frames that remain, interleaved.
        void finish(std::vector<float>& output);

    private:
        void produce(std::uint64_t until, std::vector<float>& output);

        std::shared_ptr<const Filter> filter_;
        std::vector<std::vector<float>> buffered_; // per channel, from input frame `bufferStart_` on
        std::int64_t bufferStart_ = 0;
        std::uint64_t pushed_ = 0;   // input frames pushed
        std::uint64_t produced_ = 0; // output frames made
    };

private:
    explicit WindowResampler(std::shared_ptr<const Filter> filter);
    std::shared_ptr<const Filter> filter_;
};

} // namespace zav
