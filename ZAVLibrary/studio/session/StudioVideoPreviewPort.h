#pragma once

#include "composition/model/StudioVideo.h"
#include "platform/FolderBookmark.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// The reference video's preview as the session drives it: it loads the document's video (none clears it),
// says whether the file was found, hands back a bookmark made afresh, and follows the video's start and the
// cue. The page's preview shows the picture; `StudioResolvedVideo` is the part without one. Main thread only.
namespace zav {

class StudioVideoPreviewPort {
public:
    virtual ~StudioVideoPreviewPort() = default;

    // Shows `video`'s file (through its bookmark, else its path), or nothing for none.
    virtual void load(const std::optional<StudioVideo>& video) = 0;
    // The file the last load found; none when it found none (the video is missing) or loaded none.
    virtual std::optional<std::filesystem::path> file() const = 0;
    // A bookmark the last load made because the stored one pointed at another file; none otherwise.
    virtual std::optional<std::vector<std::uint8_t>> freshBookmark() const = 0;
    // Where the video starts in the sound, in seconds.
    virtual void setOffset(double seconds) = 0;
    // Shows the frame at `seconds` of the sound (the video's own time less its start); nothing while the
    // video plays.
    virtual void seek(double seconds) = 0;
    // Playback started at `seconds` of the sound: the video goes there exactly, then plays.
    virtual void play(double seconds) { seek(seconds); }
    // The sound plays at `seconds`: a video that drifted more than 0.12 s from it is put back.
    virtual void sync(double seconds) { static_cast<void>(seconds); }
    // The sound stopped.
    virtual void pause() {}
    // Whether the video's own sound is off; it is at first. Not stored.
    virtual bool muted() const { return muted_; }
    virtual void setMuted(bool muted) { muted_ = muted; }

private:
    bool muted_ = true;
};

// The file side of a preview: resolving the video, keeping access to its file while it is shown, the start
// and the last position asked for. Shows no picture.
class StudioResolvedVideo : public StudioVideoPreviewPort {
public:
    void load(const std::optional<StudioVideo>& video) override {
        resolved_.reset();
        if (video) {
            resolved_ = video->resolve();
        }
    }
    std::optional<std::filesystem::path> file() const override {
        return resolved_ ? std::optional(resolved_->file) : std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> freshBookmark() const override {
        return resolved_ ? resolved_->freshBookmark : std::nullopt;
    }
    void setOffset(double seconds) override { offset_ = seconds; }
    void seek(double seconds) override { position_ = seconds; }

    double offset() const { return offset_; }
    // The video's own time of the last seek, never before its first frame.
    double videoTime() const { return position_ - offset_ > 0 ? position_ - offset_ : 0; }

private:
    std::optional<StudioVideo::Resolved> resolved_;
    double offset_ = 0;
    double position_ = 0;
};

} // namespace zav
