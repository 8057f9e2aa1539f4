/*
 * Plays short click sounds by building a complete WAV image in memory and handing it to an audio
 * output. The click comes from a resource file or, when that cannot be used, from a synthesised
 * tone; it is mixed in at each onset of the requested sound and encoded as 16-bit mono. One shared
 * player, made on first use, keeps the click, the finished images and the sound now playing, so
 * loading and mixing happen once per player and sound.
 */
#include "storage/app/NativeFeedback.h"

#include "platform/BundleInfo.h"
#include "platform/DeviceAudioOutput.h"
#include "platform/TestRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace zav {
namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr double kOneClick[] = {0.0};
constexpr double kDoubleClick[] = {0.0, 0.11};

std::size_t sampleOffset(double seconds) {
    return static_cast<std::size_t>(seconds * NativeFeedback::kSampleRate);
}

void appendText(std::vector<std::uint8_t>& bytes, const char* text) {
    for (; *text != '\0'; ++text) {
        bytes.push_back(static_cast<std::uint8_t>(*text));
    }
}

// Writes the lowest byte first, as WAV requires: 0x1234 with size 2 becomes 34 12.
void appendLittleEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value, int size) {
    for (int index = 0; index < size; ++index) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
}

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file's bytes, or nothing when it cannot be opened or read to its end (a folder, say).
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::filesystem::path& file) {
    const std::unique_ptr<std::FILE, CloseFile> stream(std::fopen(file.c_str(), "rb"));
    if (!stream) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4'096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream.get())) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // `fread` returns 0 both at the end and on an error, so only this check tells a complete file
    // from a broken read.
    if (std::ferror(stream.get()) != 0) {
        return std::nullopt;
    }
    return bytes;
}

// The device output opens nothing until the first sound, so a process that never plays one (a test run,
// the relay) never touches the sound system.
std::shared_ptr<AudioOutput> deviceOutput() {
    return std::make_shared<DeviceAudioOutput>(systemAudioDevice());
}

NativeFeedback::Player& sharedPlayer() {
    static NativeFeedback::Player player(NativeFeedback::clickResource(), deviceOutput());
    return player;
}

} // namespace

bool NativeFeedback::enabled = true;

void NativeFeedback::play(Sound sound) {
    sharedPlayer().play(sound, enabled, isTestRun());
}

void NativeFeedback::setOutput(std::shared_ptr<AudioOutput> output) {
    // Null restores the device output here, whereas null given to the player itself means silence.
    sharedPlayer().setOutput(output ? std::move(output) : deviceOutput());
}

std::filesystem::path NativeFeedback::clickResource() {
    return resourcesFolder() / "Feedback" / "Click.wav";
}

std::span<const double> NativeFeedback::onsets(Sound sound) {
    switch (sound) {
    case Sound::done:
    case Sound::confirm:
        return kOneClick;
    case Sound::problem:
        return kDoubleClick;
    }
    // Reached only by a value outside the enumeration. The result must never be empty, because
    // `makeWavBytes` dereferences the largest onset.
    return kOneClick;
}

std::vector<double> NativeFeedback::synthesizedClick() {
    std::vector<double> click(kSynthesizedClickLength);
    for (std::size_t index = 0; index < click.size(); ++index) {
        const double t = static_cast<double>(index) / kSampleRate;
        // A 2,400 Hz sine that starts at zero and fades quickly: the exponential falls to about
        // 37% after 1/180 s, roughly 5.6 ms.
        click[index] = 0.6 * std::sin(2.0 * std::numbers::pi * 2'400.0 * t) * std::exp(-180.0 * t);
    }
    return click;
}

std::vector<double> NativeFeedback::loadClick(const std::filesystem::path& file) {
    const std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(file);
    // The header is skipped without being read, so the resource must be 16-bit mono at
    // `kSampleRate` with exactly 44 bytes before its samples.
    if (!bytes || bytes->size() <= kHeaderSize) {
        return synthesizedClick();
    }
    std::vector<double> click;
    click.reserve((bytes->size() - kHeaderSize) / 2);
    // Testing `offset + 1` drops an odd last byte: a file of 49 bytes gives samples at 44 and 46
    // and leaves byte 48 out.
    for (std::size_t offset = kHeaderSize; offset + 1 < bytes->size(); offset += 2) {
        const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>((*bytes)[offset]) |
                                                     static_cast<std::uint16_t>((*bytes)[offset + 1] << 8));
        click.push_back(value / 32'767.0);
    }
    return click;
}

std::vector<std::uint8_t> NativeFeedback::makeWavBytes(Sound sound, const std::vector<double>& click) {
    const std::span<const double> starts = onsets(sound);
    const double last = *std::max_element(starts.begin(), starts.end());
    // The image ends where the click at the last onset ends, so no click is cut off.
    const std::size_t count = sampleOffset(last) + click.size();

    std::vector<double> samples(count, 0.0);
    for (const double onset : starts) {
        const std::size_t start = sampleOffset(onset);
        for (std::size_t index = 0; index < click.size() && start + index < count; ++index) {
            // Adds instead of assigning, so a click longer than the gap between onsets overlaps
            // the next one. Sums beyond full scale are clamped later by `pcm16`.
            samples[start + index] += click[index];
        }
    }

    const auto dataSize = static_cast<std::uint32_t>(2 * count);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kHeaderSize + dataSize);
    appendText(bytes, "RIFF");
    // The RIFF size leaves out its own first 8 bytes, hence 36 rather than 44. For 100 samples the
    // data takes 200 bytes, this field says 236 and the image has 244 bytes.
    appendLittleEndian(bytes, 36 + dataSize, 4);
    appendText(bytes, "WAVEfmt ");
    appendLittleEndian(bytes, 16, 4);
    appendLittleEndian(bytes, 1, 2); // integer PCM
    appendLittleEndian(bytes, 1, 2); // one channel
    appendLittleEndian(bytes, kSampleRate, 4);
    appendLittleEndian(bytes, kSampleRate * 2, 4);
    appendLittleEndian(bytes, 2, 2); // bytes per frame
    appendLittleEndian(bytes, 16, 2);
    appendText(bytes, "data");
    appendLittleEndian(bytes, dataSize, 4);
    for (const double sample : samples) {
        appendLittleEndian(bytes, static_cast<std::uint16_t>(pcm16(sample)), 2);
    }
    return bytes;
}

std::int16_t NativeFeedback::pcm16(double sample) {
    // `clamp` would let NaN through, and converting NaN to an integer is undefined.
    if (std::isnan(sample)) {
        return 0;
    }
    return static_cast<std::int16_t>(std::clamp(sample, -1.0, 1.0) * 32'767.0);
}

NativeFeedback::Player::Player(std::filesystem::path clickFile, std::shared_ptr<AudioOutput> output)
    : clickFile_(std::move(clickFile)) {
    setOutput(std::move(output));
}

void NativeFeedback::Player::setOutput(std::shared_ptr<AudioOutput> output) {
    // Keeps `output_` non-null, so `play` can use it without a check; the constructor goes through
    // here for the same reason.
    output_ = output ? std::move(output) : std::make_shared<SilentAudioOutput>();
}

const std::vector<std::uint8_t>& NativeFeedback::Player::wavBytes(Sound sound) {
    if (const auto cached = wavCache_.find(sound); cached != wavCache_.end()) {
        return cached->second;
    }
    // The click is loaded at the first sound needed and then kept, so a later change to the file
    // has no effect on this player.
    if (!click_) {
        click_ = loadClick(clickFile_);
    }
    return wavCache_.emplace(sound, makeWavBytes(sound, *click_)).first->second;
}

void NativeFeedback::Player::play(Sound sound, bool feedbackEnabled, bool testRun) {
    // Tested before anything else, so a muted or test call neither reads the click file nor
    // reaches the output.
    if (!feedbackEnabled || testRun) {
        return;
    }
    const std::vector<std::uint8_t>& bytes = wavBytes(sound);
    // At most one sound is held at a time: a new one stops the previous, even between the two
    // clicks of `problem`.
    if (current_) {
        current_->stop();
        current_.reset();
    }
    current_ = output_->play(bytes, kVolume);
}

} // namespace zav
