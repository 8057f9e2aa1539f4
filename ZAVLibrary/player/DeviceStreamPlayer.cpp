/*
 * Fetches a remote preview on a detached thread and plays the file from the main thread once it is
 * there. The thread writes the file, then posts the result through the mailbox; `Core::arrived`
 * opens it and applies the volume, seek and play asked for meanwhile. `Core` is touched on the
 * main thread only, and the thread holds it weakly. Whichever side finds the player gone deletes
 * the file.
 */
#include "player/DeviceStreamPlayer.h"

#include "platform/AudioFileReader.h"
#include "platform/Places.h"
#include "platform/Uuid.h"
#include "player/PreviewFilePlayer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace zav {

namespace {

// The extension of the URL's path when it looks like one (helps the decoders guess), with its dot.
std::string extensionOf(const std::string& url) {
    // Query and fragment are cut first, so dots and slashes in them do not count: "a/b.mp3?x=1.5"
    // gives ".mp3".
    std::string path = url.substr(0, url.find_first_of("?#"));
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot before the last slash belongs to the host or a folder. With its dot the extension may
    // have 2 to 6 characters, so ".flac" passes with 5.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || path.size() - dot > 6 ||
        path.size() - dot < 2) {
        return "";
    }
    const std::string extension = path.substr(dot + 1);
    // Letters and digits only, as the text becomes part of a file name. `unsigned char` matters:
    // `std::isalnum` is undefined for negative values.
    if (!std::all_of(extension.begin(), extension.end(),
                     [](unsigned char c) { return std::isalnum(c) != 0; })) {
        return "";
    }
    return "." + extension;
}

} // namespace

// The main thread's side.
struct DeviceStreamPlayer::Core {
    Core(AudioDevice& d, std::function<std::optional<std::uint32_t>()> o, MainQueue& q)
        : device(d)
        , output(std::move(o))
        , mainQueue(q) {}
    ~Core() {
        // The player reads from the file, so it goes before the file is removed.
        player.reset();
        if (!file.empty()) {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    void arrived(StreamFetchResult result, const std::filesystem::path& fetched) {
        if (result != StreamFetchResult::fetched) {
            failed = true;
            return;
        }
        // Set before the file is opened, so the destructor also deletes one that turns out not to
        // be audio.
        file = fetched;
        try {
            player = std::make_unique<PreviewFilePlayer>(device, output, openAudioFile(file), &mainQueue);
        } catch (const Failure&) {
            failed = true;
            return;
        }
        player->setVolume(volume);
        // The position is set before playing starts, so nothing is heard from the beginning first.
        if (pendingSeek) {
            player->setCurrentTime(*pendingSeek);
        }
        if (wantsPlay && !player->play()) {
            failed = true;
            failureText = player->lastFailure();
        }
    }

    AudioDevice& device;
    std::function<std::optional<std::uint32_t>()> output;
    MainQueue& mainQueue;
    std::unique_ptr<PreviewFilePlayer> player;
    std::filesystem::path file;
    bool wantsPlay = false;
    std::optional<double> pendingSeek;
    float volume = 1;
    bool failed = false;
    std::optional<std::string> failureText;
};

// How the fetching thread reaches the main thread: through the queue while the player lives, never after.
struct DeviceStreamPlayer::Mailbox {
    // Guards `mainQueue`, which is null once the player is gone.
    std::mutex mutex;
    MainQueue* mainQueue = nullptr;
    std::atomic<bool> cancelled{false};
};

DeviceStreamPlayer::DeviceStreamPlayer(MainQueue& mainQueue, AudioDevice& device,
                                       std::function<std::optional<std::uint32_t>()> output,
                                       const std::string& url, Options options)
    : core_(std::make_shared<Core>(device, std::move(output), mainQueue))
    , mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->mainQueue = &mainQueue;
    std::filesystem::path folder = options.folder;
    if (folder.empty()) {
        try {
            folder = privateTemporaryFolder();
        } catch (const std::filesystem::filesystem_error&) {
            // No thread is started then; the failure shows at once, without a text.
            core_->failed = true;
            return;
        }
    }
    const std::filesystem::path destination = folder / ("preview-" + newUuidText() + extensionOf(url));
    // Captures copies and shared or weak pointers only, as the detached thread may outlive the
    // player.
    std::thread([mailbox = mailbox_, weak = std::weak_ptr<Core>(core_), url, destination,
                 fetch = std::move(options.fetch)] {
        const StreamFetchResult result = fetchToFile(url, destination, fetch, mailbox->cancelled);
        // Held through the post: the destructor needs the same lock, so the queue cannot be
        // withdrawn between the test and its use.
        std::lock_guard lock(mailbox->mutex);
        if (mailbox->mainQueue == nullptr) {
            std::error_code ignored;
            std::filesystem::remove(destination, ignored);
            return;
        }
        mailbox->mainQueue->post([weak, result, destination] {
            if (const auto core = weak.lock()) {
                core->arrived(result, destination);
            } else {
                // The player went after the post but before the main thread ran it, so no `Core`
                // ever learned of the file.
                std::error_code ignored;
                std::filesystem::remove(destination, ignored);
            }
        });
    }).detach();
}

DeviceStreamPlayer::~DeviceStreamPlayer() {
    // The fetch runs without this lock, so this waits at most for a post.
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->cancelled = true;
    mailbox_->mainQueue = nullptr;
}

void DeviceStreamPlayer::play() {
    core_->wantsPlay = true;
    if (core_->player && !core_->failed && !core_->player->play()) {
        core_->failed = true;
        core_->failureText = core_->player->lastFailure();
    }
}

void DeviceStreamPlayer::pause() {
    core_->wantsPlay = false;
    if (core_->player) {
        core_->player->pause();
    }
}

void DeviceStreamPlayer::seek(std::int64_t value, std::int64_t timescale) {
    if (timescale <= 0) {
        return;
    }
    // 66150 at a timescale of 44100 is 1.5 s.
    const double seconds = static_cast<double>(value) / static_cast<double>(timescale);
    if (core_->player) {
        core_->player->setCurrentTime(seconds);
    } else {
        // Kept until the file arrives; a later seek replaces it, and `currentTime` reports it
        // meanwhile.
        core_->pendingSeek = std::max(0.0, seconds);
    }
}

double DeviceStreamPlayer::currentTime() const {
    return core_->player ? core_->player->currentTime() : core_->pendingSeek.value_or(0.0);
}

double DeviceStreamPlayer::itemDuration() const {
    // NaN stands for a length not known yet.
    return core_->player ? core_->player->duration() : std::numeric_limits<double>::quiet_NaN();
}

std::optional<std::optional<std::string>> DeviceStreamPlayer::failure() const {
    if (!core_->failed) {
        return std::nullopt;
    }
    // The outer optional says that it failed; the inner one holds the device's text, and is empty
    // when the fetch or the opening failed.
    return std::optional<std::optional<std::string>>(std::in_place, core_->failureText);
}

double DeviceStreamPlayer::rate() const {
    if (core_->failed || !core_->wantsPlay) {
        return 0;
    }
    // Counts as playing while the file is still on its way, once play was asked for.
    return !core_->player || core_->player->isPlaying() ? 1.0 : 0.0;
}

void DeviceStreamPlayer::setVolume(float volume) {
    core_->volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (core_->player) {
        core_->player->setVolume(core_->volume);
    }
}

bool DeviceStreamPlayer::isLoaded() const {
    return core_->player != nullptr;
}

std::filesystem::path DeviceStreamPlayer::file() const {
    return core_->file;
}

} // namespace zav
