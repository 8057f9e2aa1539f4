/*
 * Two outputs that make no sound: one discards what it is given, the other appends a record for
 * each sound it accepts. A recorded playback shares the list of records with its output and writes
 * its later stops and its release into its own entry.
 */
#include "platform/AudioOutput.h"

namespace zav {
namespace {

class SilentPlayback final : public AudioPlayback {
public:
    void stop() override {}
};

class RecordedPlayback final : public AudioPlayback {
public:
    RecordedPlayback(std::shared_ptr<std::vector<RecordingAudioOutput::Played>> played, std::size_t index)
        : played_(std::move(played))
        , index_(index) {}
    // The entry is reached by index because a later `push_back` may move the records in memory.
    // Entries are never removed, so the index stays valid.
    ~RecordedPlayback() override { (*played_)[index_].released = true; }
    RecordedPlayback(const RecordedPlayback&) = delete;
    RecordedPlayback& operator=(const RecordedPlayback&) = delete;

    void stop() override { ++(*played_)[index_].stopCount; }

private:
    std::shared_ptr<std::vector<RecordingAudioOutput::Played>> played_;
    std::size_t index_;
};

} // namespace

std::unique_ptr<AudioPlayback> SilentAudioOutput::play(const std::vector<std::uint8_t>&, float) {
    return std::make_unique<SilentPlayback>();
}

RecordingAudioOutput::RecordingAudioOutput()
    : played_(std::make_shared<std::vector<Played>>()) {}

std::unique_ptr<AudioPlayback> RecordingAudioOutput::play(const std::vector<std::uint8_t>& wavBytes,
                                                          float volume) {
    ++playCalls_;
    if (!accepting_) {
        return nullptr;
    }
    played_->push_back(Played{wavBytes, volume, 0, false});
    // The new record is the last one, so the first accepted sound gets index 0.
    return std::make_unique<RecordedPlayback>(played_, played_->size() - 1);
}

const std::vector<RecordingAudioOutput::Played>& RecordingAudioOutput::played() const {
    return *played_;
}

} // namespace zav
