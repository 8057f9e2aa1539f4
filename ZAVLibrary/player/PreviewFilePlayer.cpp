#include "player/PreviewFilePlayer.h"

#include "platform/Failure.h"
#include "platform/GuardedAudioDevice.h"
#include "platform/MainQueue.h"

#include <samplerate.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace zav {

namespace {

// Positions shared with the realtime thread travel as one 64-bit word: the seek serial in the top 16
// bits, a flag, and a frame count in the low 47 bits.
constexpr int kSerialShift = 48;
constexpr std::uint64_t kFlag = std::uint64_t{1} << 47;
constexpr std::uint64_t kValueMask = kFlag - 1;
constexpr std::uint32_t kSerialMask = 0xFFFF;

constexpr std::uint64_t pack(std::uint32_t serial, bool flag, std::uint64_t value) {
    return (std::uint64_t{serial & kSerialMask} << kSerialShift) | (flag ? kFlag : 0) | (value & kValueMask);
}
constexpr std::uint32_t serialOf(std::uint64_t word) {
    return static_cast<std::uint32_t>(word >> kSerialShift);
}
constexpr bool flagOf(std::uint64_t word) {
    return (word & kFlag) != 0;
}
constexpr std::uint64_t valueOf(std::uint64_t word) {
    return word & kValueMask;
}

constexpr std::size_t kStepFrames = 4096; // source frames decoded per step
constexpr double kRingSeconds = 4;        // how far the decoder reads ahead
constexpr auto kIdleWait = std::chrono::milliseconds(5);

std::uint32_t nominalRate(double rate) {
    const double rounded = std::round(rate);
    return rounded >= 1'000 ? static_cast<std::uint32_t>(std::min(rounded, 1'536'000.0)) : 48'000;
}

struct SrcDeleter {
    void operator()(SRC_STATE* state) const { src_delete(state); }
};

// How long the main thread waits for a stream opened off it before it goes on without (a working sound
// server answers well within this).
constexpr auto kOpeningWait = std::chrono::milliseconds(250);

// A stream opened off the main thread is asked for again this many times, this far apart, while the sound
// server does not answer.
constexpr int kOpeningRetries = 8;
constexpr auto kOpeningRetryPause = std::chrono::milliseconds(1500);

// Threads opening a stream that have not finished yet, of every player.
std::atomic<int> openingThreads{0};

// The device's own rate first (a device may name none), then the common ones; stereo where the device
// has two channels, else the one channel it offers. Null with the last sentence in `failure`.
std::unique_ptr<AudioStream> openPreviewStream(AudioDevice& device, const PreviewFilePlayer::OutputChoice& choice,
                                               const std::shared_ptr<AudioRenderSource>& source,
                                               std::optional<std::string>& failure) {
    const std::optional<std::uint32_t> output = choice ? choice() : std::nullopt;
    for (const std::uint32_t rate : {0u, 48'000u, 44'100u}) {
        for (const std::uint32_t channels : {2u, 1u}) {
            try {
                auto stream = device.openOutput(AudioStreamFormat{rate, channels, 512}, source, output);
                failure.reset();
                return stream;
            } catch (const Failure& error) {
                failure = error.message();
            }
        }
        if (failure == kNoOutputDeviceMessage) {
            break; // no device at all: other rates will not help
        }
    }
    return nullptr;
}

} // namespace

// A stream being opened off the main thread. `owner` is read and written on the main thread only; the
// rest under `mutex`. A player that goes first marks the opening abandoned, and the opening thread then
// closes the stream it got itself.
struct PreviewFilePlayer::Opening {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    std::unique_ptr<AudioStream> stream;
    std::optional<std::string> failure;
    PreviewFilePlayer* owner = nullptr;
};

// What the main thread, the decoding thread and the realtime thread share. The ring holds interleaved
// stereo frames; `writeCount` belongs to the decoder and `readCount` to the realtime thread, except
// that the decoder moves `readCount` while no callback can run (`consumerActive` false, under `mutex`).
class PreviewFilePlayer::Shared {
public:
    explicit Shared(std::uint64_t capacityFrames)
        : capacity(capacityFrames)
        , ring(static_cast<std::size_t>(capacityFrames) * 2, 0.0f) {}

    struct Request {
        std::uint32_t serial = 0;
        std::int64_t frame = 0;
        std::uint32_t rate = 48'000;
    };

    const std::uint64_t capacity;
    std::vector<float> ring;
    std::atomic<std::uint64_t> writeCount{0};
    std::atomic<std::uint64_t> readCount{0};
    // serial | where the serial's frames start in the ring
    std::atomic<std::uint64_t> flushMark{0};
    // serial | flag: the end of the data was reached | where it ends in the ring
    std::atomic<std::uint64_t> endMark{0};
    // serial | flag: played to the end | frames played since the serial's start
    std::atomic<std::uint64_t> played{0};
    std::atomic<float> volume{1};
    std::atomic<std::uint64_t> sourceFramesDecoded{0};

    std::mutex mutex;
    std::condition_variable wake;
    bool consumerActive = false;
    bool stopping = false;
    Request request;
};

// The realtime side: copies from the ring, nothing else.
class PreviewFilePlayer::Source final : public AudioRenderSource {
public:
    explicit Source(std::shared_ptr<Shared> shared)
        : shared_(std::move(shared)) {}

    int render(std::span<float* const> channels, std::uint32_t frames, bool& silence) noexcept override {
        if (channels.empty()) {
            return kAudioParameterError;
        }
        for (float* channel : channels) {
            if (channel == nullptr) {
                return kAudioParameterError;
            }
        }
        Shared& s = *shared_;
        const std::uint64_t flush = s.flushMark.load(std::memory_order_acquire);
        if (serialOf(flush) != serial_) {
            serial_ = serialOf(flush);
            base_ = valueOf(flush);
            if (s.readCount.load(std::memory_order_relaxed) < base_) {
                s.readCount.store(base_, std::memory_order_release);
            }
        }
        std::uint64_t read = s.readCount.load(std::memory_order_relaxed);
        const std::uint64_t written = s.writeCount.load(std::memory_order_acquire);
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(written - read, frames));
        const float volume = s.volume.load(std::memory_order_relaxed);
        float* const left = channels[0];
        float* const right = channels.size() > 1 ? channels[1] : nullptr;
        std::uint32_t done = 0;
        while (done < count) {
            const std::uint64_t at = (read + done) % s.capacity;
            const auto run =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(count - done, s.capacity - at));
            const float* frame = s.ring.data() + at * 2;
            if (right != nullptr) {
                for (std::uint32_t k = 0; k < run; ++k) {
                    left[done + k] = volume * frame[2 * k];
                    right[done + k] = volume * frame[2 * k + 1];
                }
            } else {
                for (std::uint32_t k = 0; k < run; ++k) {
                    left[done + k] = volume * 0.5f * (frame[2 * k] + frame[2 * k + 1]);
                }
            }
            done += run;
        }
        for (std::size_t c = 0; c < channels.size(); ++c) {
            if (c >= 2) {
                std::fill(channels[c], channels[c] + frames, 0.0f);
            } else {
                std::fill(channels[c] + count, channels[c] + frames, 0.0f);
            }
        }
        read += count;
        s.readCount.store(read, std::memory_order_release);
        const std::uint64_t end = s.endMark.load(std::memory_order_acquire);
        const bool finished = serialOf(end) == serial_ && flagOf(end) && read >= valueOf(end);
        s.played.store(pack(serial_, finished, read - base_), std::memory_order_release);
        silence = count == 0 || volume == 0;
        return 0;
    }

private:
    std::shared_ptr<Shared> shared_;
    std::uint32_t serial_ = 0;
    std::uint64_t base_ = 0;
};

// The decoding thread: reads the file ahead into the ring, at the rate of the latest request.
class PreviewFilePlayer::Decoder {
public:
    Decoder(std::shared_ptr<Shared> shared, std::unique_ptr<AudioFileReader> reader, double fileRate)
        : shared_(std::move(shared))
        , reader_(std::move(reader))
        , fileRate_(fileRate)
        , channels_(reader_->format().channelCount)
        , input_(channels_, std::vector<float>(kStepFrames))
        , stereo_(kStepFrames * 2) {
        for (auto& buffer : input_) {
            pointers_.push_back(buffer.data());
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Decoder() {
        {
            std::lock_guard lock(shared_->mutex);
            shared_->stopping = true;
        }
        shared_->wake.notify_all();
        thread_.join();
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

private:
    std::uint64_t freeFrames() const {
        return shared_->capacity - (shared_->writeCount.load(std::memory_order_relaxed) -
                                    shared_->readCount.load(std::memory_order_acquire));
    }

    // Takes a new request under the lock: the ring's frames of the old one are dropped at once when no
    // callback runs, else by the callback when it sees the new serial.
    bool takeRequest() {
        Shared& s = *shared_;
        if (s.request.serial == active_.serial) {
            return false;
        }
        active_ = s.request;
        const std::uint64_t written = s.writeCount.load(std::memory_order_relaxed);
        if (!s.consumerActive) {
            s.readCount.store(written, std::memory_order_release);
        }
        s.flushMark.store(pack(active_.serial, false, written), std::memory_order_release);
        return true;
    }

    void run() {
        Shared& s = *shared_;
        {
            std::lock_guard lock(s.mutex);
            // The constructor's request: serial 0, from the start. A seek asked before this thread began
            // has a later serial and is taken by the loop like any other, so its flush mark is set and
            // the played count follows its serial.
            active_ = s.request;
            active_.serial = 0;
            active_.frame = 0;
        }
        configure(active_.rate);
        while (true) {
            bool seek = false;
            {
                std::unique_lock lock(s.mutex);
                if (s.stopping) {
                    return;
                }
                seek = takeRequest();
                if (!seek && (ended_ || freeFrames() < kStepFrames)) {
                    s.wake.wait_for(lock, kIdleWait);
                    continue;
                }
            }
            if (seek) {
                ended_ = false;
                configure(active_.rate);
                try {
                    reader_->seek(active_.frame);
                } catch (const AudioFileError&) {
                    markEnd();
                    continue;
                }
            }
            step();
        }
    }

    void configure(std::uint32_t rate) {
        ratio_ = static_cast<double>(rate) / fileRate_;
        resampler_.reset();
        if (std::abs(ratio_ - 1) > 1e-9 && src_is_valid_ratio(ratio_) != 0) {
            int error = 0;
            resampler_.reset(src_new(SRC_SINC_MEDIUM_QUALITY, 2, &error));
            resampled_.assign((static_cast<std::size_t>(std::ceil(kStepFrames * ratio_)) + 256) * 2, 0.0f);
        }
    }

    // Decodes one piece and puts it into the ring.
    void step() {
        std::size_t got = 0;
        try {
            got = reader_->read(pointers_, kStepFrames);
        } catch (const AudioFileError&) {
            got = 0; // the rest cannot be decoded: the sound ends here
        }
        shared_->sourceFramesDecoded.fetch_add(got, std::memory_order_relaxed);
        fold(got);
        if (!resampler_) {
            if (!put(stereo_.data(), got)) {
                return;
            }
        } else {
            SRC_DATA data{};
            data.data_in = stereo_.data();
            data.input_frames = static_cast<long>(got);
            data.src_ratio = ratio_;
            data.end_of_input = got == 0 ? 1 : 0;
            do {
                data.data_out = resampled_.data();
                data.output_frames = static_cast<long>(resampled_.size() / 2);
                if (src_process(resampler_.get(), &data) != 0) {
                    break;
                }
                if (!put(resampled_.data(), static_cast<std::size_t>(data.output_frames_gen))) {
                    return;
                }
                data.data_in += data.input_frames_used * 2;
                data.input_frames -= data.input_frames_used;
            } while (data.input_frames > 0 || (data.end_of_input != 0 && data.output_frames_gen > 0));
        }
        if (got == 0) {
            markEnd();
        }
    }

    void markEnd() {
        ended_ = true;
        shared_->endMark.store(
            pack(active_.serial, true, shared_->writeCount.load(std::memory_order_relaxed)),
            std::memory_order_release);
    }

    // The channels of `frames` decoded frames as interleaved stereo: mono goes to both sides, wider sounds
    // average their even channels to the left and their odd ones to the right.
    void fold(std::size_t frames) {
        if (channels_ == 1) {
            for (std::size_t i = 0; i < frames; ++i) {
                stereo_[2 * i] = stereo_[2 * i + 1] = input_[0][i];
            }
            return;
        }
        const float leftScale = 1.0f / static_cast<float>((channels_ + 1) / 2);
        const float rightScale = 1.0f / static_cast<float>(channels_ / 2);
        for (std::size_t i = 0; i < frames; ++i) {
            float left = 0;
            float right = 0;
            for (std::uint32_t c = 0; c < channels_; c += 2) {
                left += input_[c][i];
            }
            for (std::uint32_t c = 1; c < channels_; c += 2) {
                right += input_[c][i];
            }
            stereo_[2 * i] = left * leftScale;
            stereo_[2 * i + 1] = right * rightScale;
        }
    }

    // Copies frames into the ring as room appears; false when a new request or the end of the player
    // came first (the rest belongs to a position nobody wants any more).
    bool put(const float* frames, std::size_t count) {
        Shared& s = *shared_;
        std::size_t done = 0;
        while (done < count) {
            const std::uint64_t room = freeFrames();
            if (room == 0) {
                std::unique_lock lock(s.mutex);
                if (s.stopping || s.request.serial != active_.serial) {
                    return false;
                }
                s.wake.wait_for(lock, kIdleWait);
                continue;
            }
            const std::uint64_t written = s.writeCount.load(std::memory_order_relaxed);
            const std::uint64_t at = written % s.capacity;
            const std::size_t run =
                static_cast<std::size_t>(std::min<std::uint64_t>({count - done, room, s.capacity - at}));
            std::copy(frames + done * 2, frames + (done + run) * 2, s.ring.data() + at * 2);
            s.writeCount.store(written + run, std::memory_order_release);
            done += run;
        }
        return true;
    }

    std::shared_ptr<Shared> shared_;
    std::unique_ptr<AudioFileReader> reader_;
    const double fileRate_;
    const std::uint32_t channels_;
    std::vector<std::vector<float>> input_;
    std::vector<float*> pointers_;
    std::vector<float> stereo_;
    std::vector<float> resampled_;
    std::unique_ptr<SRC_STATE, SrcDeleter> resampler_;
    double ratio_ = 1;
    Shared::Request active_;
    bool ended_ = false;
    std::thread thread_;
};

PreviewFilePlayer::PreviewFilePlayer(AudioDevice& device, OutputChoice output,
                                     std::unique_ptr<AudioFileReader> reader, MainQueue* mainQueue)
    : device_(device)
    , output_(std::move(output)) {
    const AudioFileFormat format = reader->format();
    fileRate_ = format.sampleRate;
    statedFrames_ = format.frameCount;
    const std::uint32_t fileRate = nominalRate(fileRate_);
    shared_ = std::make_shared<Shared>(
        static_cast<std::uint64_t>(kRingSeconds * std::max<std::uint32_t>(fileRate, 48'000)));
    source_ = std::make_shared<Source>(shared_);
    mainQueue_ = mainQueue;
    openStream();
    outputRate_ = stream_ ? stream_->sampleRate() : fileRate;
    segmentRate_ = outputRate_;
    shared_->request = Shared::Request{0, 0, outputRate_};
    decoder_ = std::make_unique<Decoder>(shared_, std::move(reader), fileRate_);
}

PreviewFilePlayer::~PreviewFilePlayer() {
    if (opening_) {
        // Not waited for: the opening thread closes what it gets.
        opening_->owner = nullptr;
        std::lock_guard lock(opening_->mutex);
        opening_->abandoned = true;
    }
    stream_.reset(); // no callback runs once this returns
    decoder_.reset();
}

bool PreviewFilePlayer::openStream() {
    if (!mainQueue_) {
        stream_ = openPreviewStream(device_, output_, source_, lastFailure_);
        return stream_ != nullptr;
    }
    beginOpening();
    {
        std::unique_lock lock(opening_->mutex);
        if (!opening_->done.wait_for(lock, kOpeningWait, [this] { return opening_->finished; })) {
            return false; // still on its way: taken on the main queue when it comes
        }
        stream_ = std::move(opening_->stream);
        lastFailure_ = std::move(opening_->failure);
    }
    opening_->owner = nullptr;
    opening_.reset();
    return stream_ != nullptr;
}

void PreviewFilePlayer::beginOpening() {
    auto opening = std::make_shared<Opening>();
    opening->owner = this;
    opening_ = opening;
    openingThreads.fetch_add(1);
    std::thread([opening, &device = device_, output = output_, source = source_, queue = mainQueue_] {
        std::optional<std::string> failure;
        auto stream = openPreviewStream(device, output, source, failure);
        // A busy sound server may answer late; off the main thread it is asked again a few times.
        for (int retry = 0; retry < kOpeningRetries && !stream && failure == kSoundServerNotAnsweringMessage;
             ++retry) {
            {
                std::lock_guard lock(opening->mutex);
                if (opening->abandoned) {
                    break;
                }
            }
            std::this_thread::sleep_for(kOpeningRetryPause);
            stream = openPreviewStream(device, output, source, failure);
        }
        bool abandoned = false;
        {
            std::lock_guard lock(opening->mutex);
            abandoned = opening->abandoned;
            if (!abandoned) {
                opening->stream = std::move(stream);
                opening->failure = std::move(failure);
            }
            opening->finished = true;
        }
        opening->done.notify_all();
        if (abandoned) {
            stream.reset(); // closed here, off the main thread
        } else {
            queue->post([opening] {
                if (opening->owner) {
                    opening->owner->adoptOpenedStream();
                }
            });
        }
        openingThreads.fetch_sub(1);
    }).detach();
}

int PreviewFilePlayer::openingThreadCount() {
    return openingThreads.load();
}

void PreviewFilePlayer::adoptOpenedStream() {
    if (!opening_) {
        return;
    }
    {
        std::lock_guard lock(opening_->mutex);
        if (!opening_->finished) {
            return;
        }
        stream_ = std::move(opening_->stream);
        lastFailure_ = std::move(opening_->failure);
    }
    opening_->owner = nullptr;
    opening_.reset();
    if (stream_ && stream_->sampleRate() != segmentRate_) {
        outputRate_ = stream_->sampleRate();
        requestSeek(currentTime(), outputRate_);
    }
    if (std::exchange(wantsPlay_, false)) {
        start(false);
    }
}

bool PreviewFilePlayer::play() {
    startFailed_ = false;
    adoptOpenedStream();
    if (finishedAtEnd()) {
        setCurrentTime(0);
    }
    if (opening_) {
        wantsPlay_ = true;
        return true;
    }
    return start(true);
}

bool PreviewFilePlayer::start(bool mayReopen) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A stream whose device went away is opened again.
        if (stream_ && attempt > 0) {
            stream_.reset();
        }
        if (!stream_) {
            // Once from a stream that came late: a device that opens and then will not start is not
            // asked again from there.
            if (!mayReopen || !openStream()) {
                if (opening_) {
                    wantsPlay_ = true; // starts when the stream is there
                    return true;
                }
                break;
            }
            if (stream_->sampleRate() != segmentRate_) {
                outputRate_ = stream_->sampleRate();
                requestSeek(currentTime(), outputRate_);
            }
        }
        {
            std::lock_guard lock(shared_->mutex);
            shared_->consumerActive = true;
        }
        try {
            stream_->start();
            playing_ = true;
            return true;
        } catch (const Failure& failure) {
            lastFailure_ = failure.message();
            stream_->stop();
            std::lock_guard lock(shared_->mutex);
            shared_->consumerActive = false;
        }
    }
    playing_ = false;
    startFailed_ = true;
    return false;
}

void PreviewFilePlayer::pause() {
    adoptOpenedStream();
    wantsPlay_ = false;
    playing_ = false;
    startFailed_ = false;
    if (stream_) {
        stream_->stop();
    }
    std::lock_guard lock(shared_->mutex);
    shared_->consumerActive = false;
}

bool PreviewFilePlayer::finishedAtEnd() const {
    const std::uint64_t played = shared_->played.load(std::memory_order_acquire);
    return serialOf(played) == serial_ && flagOf(played);
}

bool PreviewFilePlayer::isPlaying() const {
    if (opening_ && wantsPlay_) {
        return true;
    }
    return playing_ && stream_ && stream_->isRunning() && !finishedAtEnd();
}

std::optional<std::string> PreviewFilePlayer::outputFailure() const {
    if (opening_) {
        return std::nullopt;
    }
    if (startFailed_) {
        return lastFailure_.value_or(kOutputStoppedMessage);
    }
    if (playing_ && !(stream_ && stream_->isRunning()) && !finishedAtEnd()) {
        return std::string(kOutputStoppedMessage);
    }
    return std::nullopt;
}

double PreviewFilePlayer::currentTime() const {
    const std::uint64_t played = shared_->played.load(std::memory_order_acquire);
    if (serialOf(played) != serial_) {
        return segmentStart_;
    }
    const double time = segmentStart_ + static_cast<double>(valueOf(played)) / segmentRate_;
    return std::min(time, duration());
}

void PreviewFilePlayer::setCurrentTime(double seconds) {
    const double target = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, duration());
    requestSeek(target, segmentRate_);
}

void PreviewFilePlayer::requestSeek(double seconds, std::uint32_t rate) {
    serial_ = (serial_ + 1) & kSerialMask;
    segmentStart_ = seconds;
    segmentRate_ = rate;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->request = Shared::Request{serial_, std::llround(seconds * fileRate_), rate};
    }
    shared_->wake.notify_all();
}

double PreviewFilePlayer::duration() const {
    if (statedFrames_) {
        return static_cast<double>(*statedFrames_) / fileRate_;
    }
    return static_cast<double>(shared_->sourceFramesDecoded.load(std::memory_order_relaxed)) / fileRate_;
}

void PreviewFilePlayer::setVolume(float volume) {
    shared_->volume.store(std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f),
                          std::memory_order_relaxed);
}

std::uint64_t PreviewFilePlayer::framesDecoded() const {
    return shared_->writeCount.load(std::memory_order_acquire);
}

std::uint64_t PreviewFilePlayer::framesDecodedSinceSeek() const {
    // The decoder stores the flush mark (the ring's write count when it took the seek) before it writes
    // a frame from the new place, so a count read after the mark holds only frames from there on.
    const std::uint64_t mark = shared_->flushMark.load(std::memory_order_acquire);
    if (serialOf(mark) != serial_) {
        return 0;
    }
    return shared_->writeCount.load(std::memory_order_acquire) - valueOf(mark);
}

} // namespace zav
