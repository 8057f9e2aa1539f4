#pragma once

#include "platform/VideoPlayback.h"

#include <memory>

// The preview's player on the movie frame reader (VideoReader): a decoder thread of its own reads the
// frame a seek asks for and, while playing, keeps a few frames ahead of the player's clock, scales each
// to the owner's box and posts it to the main queue for the moment it is due. The clock is the main
// queue's (virtual under tests). A late frame is skipped, never shown out of order.
namespace zav {

class MainQueue;

class FfmpegVideoPlayback final : public VideoPlayback {
public:
    explicit FfmpegVideoPlayback(MainQueue& mainQueue);
    ~FfmpegVideoPlayback() override;
    FfmpegVideoPlayback(const FfmpegVideoPlayback&) = delete;
    FfmpegVideoPlayback& operator=(const FfmpegVideoPlayback&) = delete;

    void open(std::optional<std::filesystem::path> file) override;
    double currentTime() const override;
    bool playing() const override;
    void seek(double seconds, double tolerance, std::function<void(bool finished)> done) override;
    void play() override;
    void pause() override;
    void setPictureSize(int width, int height) override;
    bool muted() const override { return muted_; }
    void setMuted(bool muted) override { muted_ = muted; }

    // The opened movie's length in seconds; 0 until the decoder has read it or without a file.
    double duration() const { return duration_; }

private:
    struct Shared;
    void finishSeek(std::uint64_t seekID, bool finished);
    void showPicture(std::uint64_t generation, Picture picture);
    void setDuration(std::uint64_t generation, double seconds);
    double clockSeconds() const;
    void restart();

    MainQueue& mainQueue_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Main-thread state.
    double position_ = 0;   // while paused; the anchor's video time while playing
    double anchorClock_ = 0; // the queue's clock when playing started
    bool playing_ = false;
    bool muted_ = true;
    bool hasFile_ = false;
    double duration_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t openGeneration_ = 0;
    std::uint64_t seekID_ = 0;
    std::function<void(bool)> seekDone_;
};

} // namespace zav
