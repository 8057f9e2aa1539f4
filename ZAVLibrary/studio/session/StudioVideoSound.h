#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

// The reference video's own sound, heard beside its picture. The file's sound is decoded in the
// background, once per file and only when it is first to be heard, to 48 kHz stereo (at most the first 10
// minutes, the longest a Studio sound runs: about 230 MB then); it plays through the audio device only
// while the picture plays and the sound is not muted, from where the picture is, and is put back when it
// drifts more than 0.12 s from it. Muted at first; the flag is not stored. Main thread only.
namespace zav {

class AudioDevice;
class Executor;
class MainQueue;
class NativeStudioPlayer;

// A movie's sound as the Studio player plays it.
struct StudioVideoSoundSamples {
    std::vector<float> left;
    std::vector<float> right;
    double duration() const;
};

// The first `seconds` of the sound of `file` at 48 kHz: mono doubled to both sides, the first two channels
// of more. Empty when the file has no sound or cannot be read (the picture plays on without one). Any
// thread.
StudioVideoSoundSamples decodeStudioVideoSound(const std::filesystem::path& file, double seconds);

class StudioVideoSound {
public:
    StudioVideoSound(MainQueue& queue, Executor& background, AudioDevice& device);
    ~StudioVideoSound();
    StudioVideoSound(const StudioVideoSound&) = delete;
    StudioVideoSound& operator=(const StudioVideoSound&) = delete;

    // The file whose sound to play (none: no sound); decoded now when heard, else when first heard. A
    // decoding still running for an earlier file is dropped.
    void load(const std::optional<std::filesystem::path>& file);
    // The picture started playing at `videoTime` (seconds of the video's own time).
    void play(double videoTime);
    // The picture is at `videoTime` while it plays: a sound not heard yet starts there, one that drifted
    // is put back, and before the video's first frame nothing sounds.
    void sync(double videoTime);
    // The picture stopped.
    void pause();
    bool muted() const { return muted_; }
    // Muting silences at once; the sound comes back with the next `play` or `sync` (decoded first when it
    // is heard for the first time).
    void setMuted(bool muted);

    // Whether the loaded file's sound is decoded and not empty.
    bool ready() const { return samples_ != nullptr; }
    // Whether the device is being fed now.
    bool sounding() const;
    // Where the sound is, in seconds of the video; none when it does not sound.
    std::optional<double> position() const;

    static constexpr double kLongest = 600;
    static constexpr double kDrift = 0.12;

private:
    void start(double videoTime);
    void stop();
    void decode();

    MainQueue& queue_;
    Executor& background_;
    std::shared_ptr<NativeStudioPlayer> player_;
    std::shared_ptr<const StudioVideoSoundSamples> samples_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    std::optional<std::filesystem::path> file_;
    int generation_ = 0;
    bool decoding_ = false;
    bool muted_ = true;
    bool playing_ = false;
};

} // namespace zav
