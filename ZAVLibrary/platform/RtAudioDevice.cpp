#include "platform/RtAudioDevice.h"

#include "platform/Failure.h"

#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// RtAudio reports errors in two ways: thrown `RtAudioError`s, and an error callback without a context
// argument that it calls on whichever thread met the error. The callback is routed by two thread-local
// pointers: the stream whose realtime callback runs on this thread, and the error text a main-thread call
// is collecting.
namespace zav {
namespace {

class RtAudioStream;

thread_local RtAudioStream* callbackStream = nullptr;
thread_local std::string* collectedError = nullptr;

constexpr std::size_t kMaxChannels = 16;

// ALSA prints its configuration complaints (no card, no mixer) to stderr from inside the library; the
// device layer reports what matters itself.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void installQuietAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(quietAlsa); });
}

void onRtAudioError(RtAudioError::Type type, const std::string& text);

bool isWarning(RtAudioError::Type type) {
    return type == RtAudioError::WARNING || type == RtAudioError::DEBUG_WARNING;
}

// Collects what RtAudio reports through its callback during main-thread calls in its scope.
class CollectedErrors {
public:
    CollectedErrors()
        : outer_(std::exchange(collectedError, &text_)) {}
    ~CollectedErrors() { collectedError = outer_; }
    CollectedErrors(const CollectedErrors&) = delete;
    CollectedErrors& operator=(const CollectedErrors&) = delete;
    bool any() const { return !text_.empty(); }

private:
    std::string text_;
    std::string* outer_;
};

// Runs one RtAudio call on the calling thread and turns whatever it reports into a `Failure`.
template <class Call>
auto guarded(const std::string& sentence, Call&& call) -> decltype(call()) {
    CollectedErrors errors;
    try {
        if constexpr (std::is_void_v<decltype(call())>) {
            call();
            if (errors.any()) {
                throw Failure(sentence);
            }
        } else {
            auto result = call();
            if (errors.any()) {
                throw Failure(sentence);
            }
            return result;
        }
    } catch (const RtAudioError&) {
        throw Failure(sentence);
    }
}

// The sound systems' client libraries keep process-wide state for their device probes and client opens:
// libjack its message buffer, which two threads opening clients at once corrupt (a crash). Every RtAudio
// call that probes, opens or closes holds this lock. A server that hangs holds it
// too: the calls behind it wait on their guard's threads, as they would on the server, and go on once it
// answers.
std::unique_lock<std::mutex> soundSystemLock() {
    static std::mutex mutex;
    return std::unique_lock<std::mutex>(mutex);
}

// The first compiled sound system that offers a device, as RtAudio's own choice makes it, each probe
// behind the lock; with none offering one, the last tried. RtAudio's PulseAudio probe is never made: it
// dies on a server without a sink, and the server has a backend of its own.
std::unique_ptr<RtAudio> openApi() {
    installQuietAlsa();
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::unique_ptr<RtAudio> chosen;
    for (const RtAudio::Api candidate : apis) {
        if (candidate == RtAudio::RTAUDIO_DUMMY || candidate == RtAudio::LINUX_PULSE) {
            continue;
        }
        const auto lock = soundSystemLock();
        auto api = guarded(kNoOutputDeviceMessage, [candidate] { return std::make_unique<RtAudio>(candidate); });
        api->showWarnings(false);
        unsigned count = 0;
        try {
            CollectedErrors errors;
            count = api->getDeviceCount();
        } catch (const RtAudioError&) {
        }
        chosen = std::move(api);
        if (count > 0) {
            break;
        }
    }
    if (!chosen) {
        throw Failure(kNoOutputDeviceMessage);
    }
    return chosen;
}

std::vector<AudioDeviceInfo> listDevices(RtAudio& api) {
    std::vector<AudioDeviceInfo> devices;
    const auto lock = soundSystemLock();
    CollectedErrors errors;
    try {
        // With no device at all RtAudio still names a default device 0: only the count tells.
        const unsigned count = api.getDeviceCount();
        const unsigned defaultOut = count > 0 ? api.getDefaultOutputDevice() : 0;
        const unsigned defaultIn = count > 0 ? api.getDefaultInputDevice() : 0;
        for (unsigned id = 0; id < count; ++id) {
            const RtAudio::DeviceInfo raw = api.getDeviceInfo(id);
            if (!raw.probed) {
                continue;
            }
            AudioDeviceInfo info;
            info.id = id;
            info.uid = raw.name;
            info.name = raw.name;
            info.outputChannels = raw.outputChannels;
            info.inputChannels = raw.inputChannels;
            info.preferredSampleRate = raw.preferredSampleRate;
            info.sampleRates.assign(raw.sampleRates.begin(), raw.sampleRates.end());
            info.isDefaultOutput = id == defaultOut && raw.outputChannels > 0;
            info.isDefaultInput = id == defaultIn && raw.inputChannels > 0;
            devices.push_back(std::move(info));
        }
    } catch (const RtAudioError&) {
        devices.clear();
    }
    return devices;
}

class RtAudioStream final : public AudioStream {
public:
    RtAudioStream(std::unique_ptr<RtAudio> api, std::shared_ptr<AudioRenderSource> source,
                  std::shared_ptr<AudioCaptureSink> sink)
        : api_(std::move(api))
        , source_(std::move(source))
        , sink_(std::move(sink)) {}

    ~RtAudioStream() override {
        stop();
        const auto lock = soundSystemLock();
        CollectedErrors errors;
        try {
            if (api_->isStreamOpen()) {
                api_->closeStream();
            }
        } catch (const RtAudioError&) {
        }
    }
    RtAudioStream(const RtAudioStream&) = delete;
    RtAudioStream& operator=(const RtAudioStream&) = delete;

    void open(const AudioDeviceInfo& device, const AudioStreamFormat& format, bool output) {
        RtAudio::StreamParameters parameters;
        parameters.deviceId = device.id;
        parameters.nChannels = format.channels;
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED;
        // ALSA needs the callback thread at realtime priority; the sound servers time their clients
        // themselves (and RtAudio's PulseAudio backend announces the setting on stderr).
        if (api_->getCurrentApi() == RtAudio::LINUX_ALSA) {
            options.flags |= RTAUDIO_SCHEDULE_REALTIME;
        }
        options.streamName = "ZAV Library";
        unsigned bufferFrames = format.bufferFrames;
        const std::uint32_t rate = streamRate(device, format, output);
        const std::string refused = refusedRateMessage(device, output, rate);
        guarded(refused, [&] {
            const auto lock = soundSystemLock();
            api_->openStream(output ? &parameters : nullptr, output ? nullptr : &parameters, RTAUDIO_FLOAT32,
                             rate, &bufferFrames, &RtAudioStream::callback, this, &options, &onRtAudioError);
        });
        if (!api_->isStreamOpen()) {
            throw Failure(refused);
        }
        channels_ = format.channels;
        bufferFrames_ = bufferFrames;
        sampleRate_ = api_->getStreamSampleRate();
    }

    void start() override {
        if (isRunning()) {
            return;
        }
        if (failed_.load(std::memory_order_acquire)) {
            throw Failure("The audio device stopped working. Choose another output and try again.");
        }
        guarded("The audio device could not be started.", [&] { api_->startStream(); });
        started_ = true;
    }

    void stop() override {
        if (!started_) {
            return;
        }
        started_ = false;
        CollectedErrors errors;
        try {
            if (api_->isStreamRunning()) {
                api_->abortStream();
            }
        } catch (const RtAudioError&) {
        }
    }

    bool isRunning() const override {
        return started_ && !failed_.load(std::memory_order_acquire) && api_->isStreamRunning();
    }

    std::uint32_t sampleRate() const override { return sampleRate_; }
    std::uint32_t channels() const override { return channels_; }
    std::uint32_t bufferFrames() const override { return bufferFrames_; }

    // From the realtime thread, through the error callback: the device has gone.
    void markFailed() { failed_.store(true, std::memory_order_release); }

private:
    static int callback(void* output, void* input, unsigned frames, double, RtAudioStreamStatus, void* context) {
        auto* self = static_cast<RtAudioStream*>(context);
        callbackStream = self;
        const std::uint32_t channels = std::min<std::uint32_t>(self->channels_, kMaxChannels);
        if (self->failed_.load(std::memory_order_acquire)) {
            if (output != nullptr) {
                std::memset(output, 0, sizeof(float) * frames * self->channels_);
            }
            return 2; // abort: the device is gone
        }
        if (output != nullptr && self->source_) {
            std::array<float*, kMaxChannels> pointers{};
            for (std::uint32_t c = 0; c < channels; ++c) {
                pointers[c] = static_cast<float*>(output) + static_cast<std::size_t>(c) * frames;
            }
            bool silence = false;
            const int status = self->source_->render(std::span<float* const>(pointers.data(), channels), frames,
                                                     silence);
            if (status != 0) {
                std::memset(output, 0, sizeof(float) * frames * self->channels_);
            }
        }
        if (input != nullptr && self->sink_) {
            std::array<const float*, kMaxChannels> pointers{};
            for (std::uint32_t c = 0; c < channels; ++c) {
                pointers[c] = static_cast<const float*>(input) + static_cast<std::size_t>(c) * frames;
            }
            self->sink_->capture(std::span<const float* const>(pointers.data(), channels), frames);
        }
        return 0;
    }

    std::unique_ptr<RtAudio> api_;
    std::shared_ptr<AudioRenderSource> source_;
    std::shared_ptr<AudioCaptureSink> sink_;
    std::atomic<bool> failed_{false};
    bool started_ = false;
    std::uint32_t sampleRate_ = 0;
    std::uint32_t channels_ = 0;
    std::uint32_t bufferFrames_ = 0;
};

// A lost connection or a vanished card reaches the stream's thread as a warning that repeats on every
// block; anything that is not a plain warning is fatal too.
bool meansDeviceLost(RtAudioError::Type type, const std::string& text) {
    if (!isWarning(type)) {
        return true;
    }
    return text.find("Connection terminated") != std::string::npos ||
           text.find("No such device") != std::string::npos || text.find("Bad file descriptor") != std::string::npos;
}

void onRtAudioError(RtAudioError::Type type, const std::string& text) {
    if (collectedError != nullptr) {
        if (!isWarning(type) && collectedError->empty()) {
            *collectedError = text;
        }
        return;
    }
    if (callbackStream != nullptr && meansDeviceLost(type, text)) {
        callbackStream->markFailed();
    }
}

class RtAudioDevice final : public AudioDevice {
public:
    std::vector<AudioDeviceInfo> devices() override {
        try {
            auto api = openApi();
            return listDevices(*api);
        } catch (const Failure&) {
            return {};
        }
    }

    std::unique_ptr<AudioStream> openOutput(const AudioStreamFormat& format, std::shared_ptr<AudioRenderSource> source,
                                            std::optional<std::uint32_t> device) override {
        return open(format, std::move(source), nullptr, device, true);
    }

    std::unique_ptr<AudioStream> openInput(const AudioStreamFormat& format, std::shared_ptr<AudioCaptureSink> sink,
                                           std::optional<std::uint32_t> device) override {
        return open(format, nullptr, std::move(sink), device, false);
    }

private:
    std::unique_ptr<AudioStream> open(const AudioStreamFormat& format, std::shared_ptr<AudioRenderSource> source,
                                      std::shared_ptr<AudioCaptureSink> sink, std::optional<std::uint32_t> device,
                                      bool output) {
        const char* const missing = output ? kNoOutputDeviceMessage : kNoInputDeviceMessage;
        if (format.channels == 0 || format.channels > kMaxChannels || format.bufferFrames == 0) {
            throw Failure(missing);
        }
        auto api = openApi();
        const std::vector<AudioDeviceInfo> list = listDevices(*api);
        const std::optional<AudioDeviceInfo> chosen = streamDevice(list, device, output, format.channels);
        if (!chosen) {
            throw Failure(missing);
        }
        auto stream = std::make_unique<RtAudioStream>(std::move(api), std::move(source), std::move(sink));
        stream->open(*chosen, format, output);
        return stream;
    }
};

} // namespace

std::unique_ptr<AudioDevice> makeRtAudioDevice() {
    return std::make_unique<RtAudioDevice>();
}

} // namespace zav
