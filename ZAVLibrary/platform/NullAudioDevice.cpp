/*
 * Stands in for sound hardware by keeping a list of open streams and calling their sources and
 * sinks only when a caller asks for a block. Opening picks a listed device, settles the sample
 * rate and returns a stream whose raw pointer stays in the list until the stream is destroyed. One
 * mutex guards the lists, the settings and the running state of the streams. It is held during
 * render and capture callbacks and isn't recursive, so a source or sink must not start, stop or
 * destroy a stream, or call the device, from inside its callback.
 */
#include "platform/NullAudioDevice.h"

#include "platform/Failure.h"

#include <algorithm>

namespace zav {

// One opened stream, with a source or a sink and the other one null. It shares ownership of that
// object but only refers to the device, so the device must outlive the streams it handed out.
// `running_` and `lost_` are guarded by the device's mutex.
class NullAudioDevice::Stream final : public AudioStream {
public:
    Stream(NullAudioDevice& device, AudioStreamFormat format, std::shared_ptr<AudioRenderSource> source,
           std::shared_ptr<AudioCaptureSink> sink)
        : device_(device)
        , format_(format)
        , source_(std::move(source))
        , sink_(std::move(sink)) {}
    // `remove` waits for the device's lock, so a render or capture pass under way finishes first
    // and no later pass can reach this stream.
    ~Stream() override { device_.remove(this); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Throws while the device is disconnected, and for good once this stream was lost: after
    // `disconnect` and `reconnect` the old stream still refuses, and a new one has to be opened.
    void start() override {
        std::lock_guard lock(device_.mutex_);
        if (!device_.connected_ || lost_) {
            throw Failure("The audio device stopped working. Choose another output and try again.");
        }
        running_ = true;
    }
    void stop() override {
        std::lock_guard lock(device_.mutex_);
        running_ = false;
    }
    bool isRunning() const override {
        std::lock_guard lock(device_.mutex_);
        return running_;
    }
    std::uint32_t sampleRate() const override { return format_.sampleRate; }
    std::uint32_t channels() const override { return format_.channels; }
    std::uint32_t bufferFrames() const override { return format_.bufferFrames; }

    // Called with the device's lock held, as a device holds its stream while its callback runs.
    bool running() const { return running_; }
    // The caller already holds the lock; taking it again here would deadlock. Nothing sets `lost_`
    // back to false.
    void lose() {
        running_ = false;
        lost_ = true;
    }
    AudioRenderSource* source() const { return source_.get(); }
    AudioCaptureSink* sink() const { return sink_.get(); }

private:
    NullAudioDevice& device_;
    AudioStreamFormat format_;
    std::shared_ptr<AudioRenderSource> source_;
    std::shared_ptr<AudioCaptureSink> sink_;
    bool running_ = false;
    bool lost_ = false;
};

NullAudioDevice::NullAudioDevice() {
    AudioDeviceInfo output;
    output.id = 0;
    output.name = "Null Output";
    output.outputChannels = 2;
    output.preferredSampleRate = 48'000;
    output.sampleRates = {44'100, 48'000};
    output.isDefaultOutput = true;
    AudioDeviceInfo input;
    input.id = 1;
    input.name = "Null Input";
    input.inputChannels = 2;
    input.preferredSampleRate = 48'000;
    input.sampleRates = {44'100, 48'000};
    input.isDefaultInput = true;
    devices_ = {output, input};
}

NullAudioDevice::~NullAudioDevice() = default;

// Returns a copy. The list itself survives a disconnect and shows again after `reconnect`.
std::vector<AudioDeviceInfo> NullAudioDevice::devices() {
    std::lock_guard lock(mutex_);
    return connected_ ? devices_ : std::vector<AudioDeviceInfo>{};
}

std::unique_ptr<AudioStream> NullAudioDevice::openOutput(const AudioStreamFormat& format,
                                                         std::shared_ptr<AudioRenderSource> source,
                                                         std::optional<std::uint32_t> device) {
    std::lock_guard lock(mutex_);
    const std::vector<AudioDeviceInfo> listed = connected_ ? devices_ : std::vector<AudioDeviceInfo>{};
    std::optional<AudioDeviceInfo> chosen = defaultOutputDevice(listed);
    // An explicit id replaces the default choice altogether: an id that isn't listed, or has no
    // output channels, leaves `chosen` empty and fails below instead of falling back to the
    // default.
    if (device) {
        chosen.reset();
        for (const AudioDeviceInfo& info : listed) {
            if (info.id == *device && info.outputChannels > 0) {
                chosen = info;
            }
        }
    }
    if (!chosen || chosen->outputChannels < format.channels || format.channels == 0) {
        throw Failure(kNoOutputDeviceMessage);
    }
    AudioStreamFormat granted = format;
    // A rate of 0 asks for the device's preferred one. The refusal check must follow this step, so
    // that a request of 0 also fails when the preferred 48,000 is refused. The listed
    // `sampleRates` aren't consulted.
    if (granted.sampleRate == 0) {
        granted.sampleRate = chosen->preferredSampleRate;
    }
    if (refusedRates_.count(granted.sampleRate) != 0) {
        throw Failure("The audio device \"" + chosen->name + "\" cannot play sound at " +
                      std::to_string(granted.sampleRate) + " Hz.");
    }
    auto stream = std::make_unique<Stream>(*this, granted, std::move(source), nullptr);
    // The caller owns the stream; the device keeps only this pointer, which the stream's
    // destructor takes out.
    streams_.push_back(stream.get());
    return stream;
}

// Follows the same steps as `openOutput`, but counts input channels and gives the stream a sink
// and no source, which is how `renderOutputs` and `captureInputs` tell the two kinds apart.
std::unique_ptr<AudioStream> NullAudioDevice::openInput(const AudioStreamFormat& format,
                                                        std::shared_ptr<AudioCaptureSink> sink,
                                                        std::optional<std::uint32_t> device) {
    std::lock_guard lock(mutex_);
    const std::vector<AudioDeviceInfo> listed = connected_ ? devices_ : std::vector<AudioDeviceInfo>{};
    std::optional<AudioDeviceInfo> chosen = defaultInputDevice(listed);
    if (device) {
        chosen.reset();
        for (const AudioDeviceInfo& info : listed) {
            if (info.id == *device && info.inputChannels > 0) {
                chosen = info;
            }
        }
    }
    if (!chosen || chosen->inputChannels < format.channels || format.channels == 0) {
        throw Failure(kNoInputDeviceMessage);
    }
    AudioStreamFormat granted = format;
    if (granted.sampleRate == 0) {
        granted.sampleRate = chosen->preferredSampleRate;
    }
    if (refusedRates_.count(granted.sampleRate) != 0) {
        throw Failure("The audio device \"" + chosen->name + "\" cannot record sound at " +
                      std::to_string(granted.sampleRate) + " Hz.");
    }
    auto stream = std::make_unique<Stream>(*this, granted, nullptr, std::move(sink));
    streams_.push_back(stream.get());
    return stream;
}

bool NullAudioDevice::hasSystemDefaultOutput() {
    std::lock_guard lock(mutex_);
    return defaultRefusal_ != kAudioNoSystemDefaultError;
}

// Streams already open aren't touched: they keep running even if the new list lacks their device.
void NullAudioDevice::setDevices(std::vector<AudioDeviceInfo> devices) {
    std::lock_guard lock(mutex_);
    devices_ = std::move(devices);
}

int NullAudioDevice::setDefaultOutput(std::uint32_t device) {
    std::lock_guard lock(mutex_);
    // A set refusal comes before the look-up, so its status is returned even for an id that isn't
    // listed.
    if (defaultRefusal_ != 0) {
        return defaultRefusal_;
    }
    const auto found = std::find_if(devices_.begin(), devices_.end(), [&](const AudioDeviceInfo& info) {
        return info.id == device && info.outputChannels > 0;
    });
    if (!connected_ || found == devices_.end()) {
        return kAudioParameterError;
    }
    for (AudioDeviceInfo& info : devices_) {
        info.isDefaultOutput = info.id == device;
    }
    return 0;
}

void NullAudioDevice::refuseDefaultOutput(int status) {
    std::lock_guard lock(mutex_);
    defaultRefusal_ = status;
}

void NullAudioDevice::refuseSampleRate(std::uint32_t rate) {
    std::lock_guard lock(mutex_);
    refusedRates_.insert(rate);
}

void NullAudioDevice::disconnect() {
    std::lock_guard lock(mutex_);
    connected_ = false;
    // Lost streams stay in the list until their owners destroy them, so they still count as open
    // but no longer as running.
    for (Stream* stream : streams_) {
        stream->lose();
    }
}

void NullAudioDevice::reconnect() {
    std::lock_guard lock(mutex_);
    connected_ = true;
}

std::vector<NullAudioDevice::RenderedBlock> NullAudioDevice::renderOutputs(std::uint32_t frames) {
    std::lock_guard lock(mutex_);
    std::vector<RenderedBlock> blocks;
    for (Stream* stream : streams_) {
        if (!stream->running() || stream->source() == nullptr) {
            continue;
        }
        RenderedBlock block;
        // Buffers start at zero, so whatever a source leaves unwritten is silence. A stereo stream
        // asked for 256 frames gets two lists of 256 floats.
        block.channels.assign(stream->channels(), std::vector<float>(frames, 0.0f));
        std::vector<float*> pointers;
        for (auto& channel : block.channels) {
            pointers.push_back(channel.data());
        }
        block.status = stream->source()->render(std::span<float* const>(pointers.data(), pointers.size()), frames,
                                                block.silence);
        // A failed render may have written part of the block, so the samples are cleared and only
        // the status tells of the attempt.
        if (block.status != 0) {
            for (auto& channel : block.channels) {
                std::fill(channel.begin(), channel.end(), 0.0f);
            }
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void NullAudioDevice::captureInputs(const std::vector<std::vector<float>>& channels) {
    std::lock_guard lock(mutex_);
    // `front()` and `channels.size() - 1` below need at least one list.
    if (channels.empty()) {
        return;
    }
    // The first list's length stands for all of them, because the sink gets bare pointers with
    // this one frame count.
    const auto frames = static_cast<std::uint32_t>(channels.front().size());
    for (Stream* stream : streams_) {
        if (!stream->running() || stream->sink() == nullptr) {
            continue;
        }
        std::vector<const float*> pointers;
        for (std::uint32_t c = 0; c < stream->channels(); ++c) {
            // A stream with more channels than were supplied gets the last list again: with one
            // list, channel 1 of a stereo stream uses index min(1, 0) = 0. Surplus lists are
            // ignored.
            pointers.push_back(channels[std::min<std::size_t>(c, channels.size() - 1)].data());
        }
        stream->sink()->capture(std::span<const float* const>(pointers.data(), pointers.size()), frames);
    }
}

std::size_t NullAudioDevice::openStreamCount() const {
    std::lock_guard lock(mutex_);
    return streams_.size();
}

std::size_t NullAudioDevice::runningStreamCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(streams_.begin(), streams_.end(), [](const Stream* stream) { return stream->running(); }));
}

void NullAudioDevice::remove(Stream* stream) {
    std::lock_guard lock(mutex_);
    // Erasing keeps the others in opening order, which `renderOutputs` promises for its blocks.
    streams_.erase(std::remove(streams_.begin(), streams_.end(), stream), streams_.end());
}

} // namespace zav
