#include "platform/PulseAudioDevice.h"

#include "platform/Failure.h"
#include "platform/GuardedAudioDevice.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <thread>

namespace zav {
namespace {

constexpr std::uint32_t kPulseMaxChannels = 16;
constexpr const char* kPulseClientName = "ZAV Library";

// The rates a stream may ask for; the server converts them to its sink's or source's own rate.
constexpr std::array<std::uint32_t, 11> kPulseStreamRates{8'000,  11'025, 16'000, 22'050,  32'000, 44'100,
                                                          48'000, 88'200, 96'000, 176'400, 192'000};

using PulseClock = std::chrono::steady_clock;

// Holds the lock of a threaded main loop: no callback of its connection runs meanwhile.
class PulseLock {
public:
    explicit PulseLock(pa_threaded_mainloop* loop)
        : loop_(loop) {
        pa_threaded_mainloop_lock(loop_);
    }
    ~PulseLock() { pa_threaded_mainloop_unlock(loop_); }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

// One connection to the server: a main loop thread of its own and a context on it. Every callback runs
// on that thread with the loop's lock held; the caller waits under the same lock until the answer it
// needs has come, or its deadline passes.
class PulseConnection {
public:
    enum class Outcome { ready, noServer, noAnswer };

    PulseConnection()
        : loop_(pa_threaded_mainloop_new()) {}
    ~PulseConnection() {
        if (loop_ == nullptr) {
            return;
        }
        {
            PulseLock lock(loop_);
            if (context_ != nullptr) {
                pa_context_set_state_callback(context_, nullptr, nullptr);
                pa_context_disconnect(context_);
                pa_context_unref(context_);
                context_ = nullptr;
            }
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    Outcome connect(PulseClock::time_point deadline) {
        if (loop_ == nullptr || pa_threaded_mainloop_start(loop_) < 0) {
            return Outcome::noServer;
        }
        PulseLock lock(loop_);
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, kPulseClientName);
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "com.zavlib.mac");
        context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), kPulseClientName, properties);
        pa_proplist_free(properties);
        if (context_ == nullptr) {
            return Outcome::noServer;
        }
        pa_context_set_state_callback(context_, &PulseConnection::contextState, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return Outcome::noServer;
        }
        const bool settled = waitUntil(
            [this] {
                const pa_context_state_t state = pa_context_get_state(context_);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            deadline);
        if (!settled) {
            return Outcome::noAnswer;
        }
        return pa_context_get_state(context_) == PA_CONTEXT_READY ? Outcome::ready : Outcome::noServer;
    }

    // With the lock held: waits for `done` (asked after every callback), false when the deadline passed
    // or the connection broke first.
    bool waitUntil(const std::function<bool()>& done, PulseClock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - PulseClock::now());
        if (done()) {
            return true;
        }
        if (left.count() <= 0) {
            return false;
        }
        timedOut_ = false;
        pa_time_event* timer = pa_context_rttime_new(context_, pa_rtclock_now() + static_cast<pa_usec_t>(left.count()),
                                                     &PulseConnection::timerFired, this);
        bool answered = false;
        while (true) {
            if (done()) {
                answered = true;
                break;
            }
            if (timedOut_ || broken()) {
                break;
            }
            pa_threaded_mainloop_wait(loop_);
        }
        if (timer != nullptr) {
            pa_threaded_mainloop_get_api(loop_)->time_free(timer);
        }
        return answered;
    }

    // Waits for an operation to end; false when it did not in time (it is cancelled then).
    bool finish(pa_operation* operation, PulseClock::time_point deadline) {
        if (operation == nullptr) {
            return false;
        }
        const bool done =
            waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; }, deadline);
        if (!done) {
            pa_operation_cancel(operation);
        }
        pa_operation_unref(operation);
        return done;
    }

    // The context failed or ended (the server went away). With the lock held.
    bool broken() const { return context_ == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }
    // The same from any thread, as the state callback last saw it.
    bool lost() const { return lost_.load(std::memory_order_acquire); }

    void signal() { pa_threaded_mainloop_signal(loop_, 0); }

    // Called on the loop's thread, with its lock held, when the context fails or ends. Set before
    // `connect`.
    std::function<void()> onLost;

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

private:
    static void contextState(pa_context* context, void* self) {
        auto* connection = static_cast<PulseConnection*>(self);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            connection->lost_.store(true, std::memory_order_release);
            if (connection->onLost) {
                connection->onLost();
            }
        }
        connection->signal();
    }
    static void timerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* connection = static_cast<PulseConnection*>(self);
        connection->timedOut_ = true;
        connection->signal();
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool timedOut_ = false;
    std::atomic<bool> lost_{false};
};

// What one listing gathers, filled by the callbacks on the loop thread.
struct PulseListing {
    PulseConnection* connection = nullptr;
    bool haveServer = false;
    bool haveSinks = false;
    bool haveSources = false;
    bool failed = false;
    std::string defaultSink;
    std::string defaultSource;
    std::vector<PulseAudioDevice::ServerDevice> devices;

    bool complete() const { return haveServer && haveSinks && haveSources; }
};

std::string pulseText(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

void pulseServerInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* listing = static_cast<PulseListing*>(data);
    if (info != nullptr) {
        // No sink (or no source) on the server: no default either.
        listing->defaultSink = pulseText(info->default_sink_name);
        listing->defaultSource = pulseText(info->default_source_name);
    } else {
        listing->failed = true;
    }
    listing->haveServer = true;
    listing->connection->signal();
}

void pulseSinkInfo(pa_context*, const pa_sink_info* info, int end, void* data) {
    auto* listing = static_cast<PulseListing*>(data);
    if (end != 0) {
        listing->failed = listing->failed || end < 0;
        listing->haveSinks = true;
        listing->connection->signal();
        return;
    }
    if (info == nullptr || info->name == nullptr) {
        return;
    }
    listing->devices.push_back(PulseAudioDevice::ServerDevice{true, info->name, pulseText(info->description),
                                                              info->sample_spec.channels, info->sample_spec.rate,
                                                              false});
}

void pulseSourceInfo(pa_context*, const pa_source_info* info, int end, void* data) {
    auto* listing = static_cast<PulseListing*>(data);
    if (end != 0) {
        listing->failed = listing->failed || end < 0;
        listing->haveSources = true;
        listing->connection->signal();
        return;
    }
    // A sink's monitor records what is played, not what a microphone hears.
    if (info == nullptr || info->name == nullptr || info->monitor_of_sink != PA_INVALID_INDEX) {
        return;
    }
    listing->devices.push_back(PulseAudioDevice::ServerDevice{false, info->name, pulseText(info->description),
                                                              info->sample_spec.channels, info->sample_spec.rate,
                                                              false});
}

// The server's sinks and sources over a ready connection; none when it did not answer in time.
std::optional<std::vector<PulseAudioDevice::ServerDevice>> listServerDevices(PulseConnection& connection,
                                                                             PulseClock::time_point deadline) {
    PulseLock lock(connection.loop());
    PulseListing listing;
    listing.connection = &connection;
    pa_context* context = connection.context();
    pa_operation* operations[] = {
        pa_context_get_server_info(context, &pulseServerInfo, &listing),
        pa_context_get_sink_info_list(context, &pulseSinkInfo, &listing),
        pa_context_get_source_info_list(context, &pulseSourceInfo, &listing),
    };
    bool answered = true;
    for (pa_operation* operation : operations) {
        // After a time-out the rest are cancelled at once (their callbacks must not outlive `listing`).
        answered = connection.finish(operation, answered ? deadline : PulseClock::now()) && answered;
    }
    if (!answered || !listing.complete() || listing.failed) {
        return std::nullopt;
    }
    for (PulseAudioDevice::ServerDevice& device : listing.devices) {
        device.isDefault = device.name == (device.output ? listing.defaultSink : listing.defaultSource);
    }
    return std::move(listing.devices);
}

// Whether the server still lists the sink (`output`) or source of that name; true when it cannot say.
bool stillListed(const std::string& name, bool output, PulseClock::time_point deadline) {
    PulseConnection connection;
    if (connection.connect(deadline) != PulseConnection::Outcome::ready) {
        return true; // nothing better known: the first answer stands
    }
    const auto server = listServerDevices(connection, deadline);
    return !server || std::any_of(server->begin(), server->end(), [&](const PulseAudioDevice::ServerDevice& device) {
               return device.output == output && device.name == name;
           });
}

// One stream on its own connection. The callbacks run on the connection's loop thread under its lock;
// `active_` is read there and written under the same lock, so once `stop` has taken the lock and
// cleared it, no render or capture call follows.
class PulseStream final : public AudioStream {
public:
    PulseStream(std::unique_ptr<PulseConnection> connection, std::shared_ptr<AudioRenderSource> source,
                std::shared_ptr<AudioCaptureSink> sink)
        : connection_(std::move(connection))
        , source_(std::move(source))
        , sink_(std::move(sink)) {}

    ~PulseStream() override {
        stop();
        PulseLock lock(connection_->loop());
        if (fill_ != nullptr) {
            pa_threaded_mainloop_get_api(connection_->loop())->defer_free(fill_);
            fill_ = nullptr;
        }
        if (stream_ != nullptr) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_moved_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
    }
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Connects the stream to `device` (none: the server's default sink); throws `Failure`.
    void open(const std::optional<std::string>& device, const AudioStreamFormat& format, std::uint32_t rate,
              const std::string& refused, const char* missing, PulseClock::time_point deadline) {
        channels_ = format.channels;
        bufferFrames_ = format.bufferFrames;
        sampleRate_ = rate;
        const std::size_t samples = static_cast<std::size_t>(channels_) * bufferFrames_;
        planar_.assign(samples, 0.0f);
        interleaved_.assign(samples, 0.0f);
        for (std::uint32_t c = 0; c < channels_; ++c) {
            pointers_[c] = planar_.data() + static_cast<std::size_t>(c) * bufferFrames_;
        }

        PulseLock lock(connection_->loop());
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, static_cast<std::uint8_t>(channels_)};
        pa_channel_map map;
        const pa_channel_map* layout = pa_channel_map_init_auto(&map, channels_, PA_CHANNEL_MAP_DEFAULT);
        stream_ = pa_stream_new(connection_->context(), kPulseClientName, &spec, layout);
        if (stream_ == nullptr) {
            throw Failure(refused);
        }
        pa_stream_set_state_callback(stream_, &PulseStream::streamState, this);
        const auto frameBytes = static_cast<std::uint32_t>(sizeof(float) * channels_);
        pa_buffer_attr buffer;
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        const char* name = device ? device->c_str() : nullptr;
        int connected = 0;
        if (source_) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection_->loop());
            fill_ = api->defer_new(api, &PulseStream::fillNow, this);
            api->defer_enable(fill_, 0);
            buffer.tlength = frameBytes * bufferFrames_ * 4;
            buffer.minreq = frameBytes * bufferFrames_;
            pa_stream_set_write_callback(stream_, &PulseStream::writable, this);
            pa_stream_set_moved_callback(stream_, &PulseStream::moved, this);
            connected = pa_stream_connect_playback(stream_, name, &buffer, flags, nullptr, nullptr);
        } else {
            // Captured sound comes in pieces of at most 20 ms (handed on in blocks of up to `bufferFrames_`),
            // so that a short take has its sound when it ends.
            buffer.fragsize = frameBytes * std::min(bufferFrames_, std::max<std::uint32_t>(rate / 50, 64));
            pa_stream_set_read_callback(stream_, &PulseStream::readable, this);
            connected = pa_stream_connect_record(stream_, name, &buffer, flags);
        }
        if (connected < 0) {
            throw Failure(refused);
        }
        const bool settled = connection_->waitUntil(
            [this] {
                const pa_stream_state_t state = pa_stream_get_state(stream_);
                return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
            },
            deadline);
        if (!settled) {
            throw Failure(connection_->broken() ? missing : kSoundServerNotAnsweringMessage);
        }
        if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
            // The sink or source went between the listing and the connection.
            const int error = pa_context_errno(connection_->context());
            throw Failure(error == PA_ERR_NOENTITY || error == PA_ERR_KILLED ? missing : refused);
        }
        if (source_ && onNullFallback(stream_)) {
            throw Failure(missing); // the last sink went between the listing and the connection
        }
        if (const pa_sample_spec* granted = pa_stream_get_sample_spec(stream_); granted != nullptr) {
            sampleRate_ = granted->rate;
        }
    }

    void start() override {
        if (isRunning()) {
            return;
        }
        if (failed()) {
            throw Failure("The audio device stopped working. Choose another output and try again.");
        }
        PulseLock lock(connection_->loop());
        active_ = true;
        release(pa_stream_cork(stream_, 0, nullptr, nullptr));
        // What the server asked for while the stream was stopped is rendered on the loop's thread now.
        if (fill_ != nullptr) {
            pa_threaded_mainloop_get_api(connection_->loop())->defer_enable(fill_, 1);
        }
        started_ = true;
    }

    void stop() override {
        if (!started_) {
            return;
        }
        started_ = false;
        PulseLock lock(connection_->loop());
        active_ = false;
        if (stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY) {
            release(pa_stream_cork(stream_, 1, nullptr, nullptr));
            release(pa_stream_flush(stream_, nullptr, nullptr));
        }
    }

    bool isRunning() const override { return started_ && !failed(); }

    std::uint32_t sampleRate() const override { return sampleRate_; }
    std::uint32_t channels() const override { return channels_; }
    std::uint32_t bufferFrames() const override { return bufferFrames_; }

private:
    bool failed() const { return failed_.load(std::memory_order_acquire) || connection_->lost(); }

    static void release(pa_operation* operation) {
        if (operation != nullptr) {
            pa_operation_unref(operation);
        }
    }

    static bool onNullFallback(pa_stream* stream) {
        const char* device = pa_stream_get_device_name(stream);
        return device != nullptr && std::strcmp(device, PulseAudioDevice::kNullFallbackSink) == 0;
    }

    // The server moved the stream: onto its null fallback when the last real sink went, where nothing is
    // heard, which is the output going away.
    static void moved(pa_stream* stream, void* self) {
        if (onNullFallback(stream)) {
            static_cast<PulseStream*>(self)->failed_.store(true, std::memory_order_release);
        }
    }

    static void streamState(pa_stream* stream, void* self) {
        auto* me = static_cast<PulseStream*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            // The sink or source went and the server had nowhere to move the stream, or the server died.
            me->failed_.store(true, std::memory_order_release);
        }
        me->connection_->signal();
    }

    // What the server asks for while stopped waits for `start`; the library keeps the count.
    static void writable(pa_stream*, std::size_t bytes, void* self) {
        auto* me = static_cast<PulseStream*>(self);
        if (me->active_) {
            me->fill(bytes);
        }
    }

    static void fillNow(pa_mainloop_api* api, pa_defer_event* event, void* self) {
        auto* me = static_cast<PulseStream*>(self);
        api->defer_enable(event, 0);
        if (me->active_ && me->stream_ != nullptr && pa_stream_get_state(me->stream_) == PA_STREAM_READY) {
            const std::size_t writable = pa_stream_writable_size(me->stream_);
            if (writable != static_cast<std::size_t>(-1)) {
                me->fill(writable);
            }
        }
    }

    // Whole blocks of `bufferFrames_`, rendered and interleaved, until the server has what it asked for.
    void fill(std::size_t bytes) {
        const std::size_t frameBytes = sizeof(float) * channels_;
        const std::size_t blockBytes = frameBytes * bufferFrames_;
        std::size_t wanted = bytes;
        while (wanted >= frameBytes) {
            renderBlock();
            if (pa_stream_write(stream_, interleaved_.data(), blockBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                return;
            }
            wanted = wanted > blockBytes ? wanted - blockBytes : 0;
        }
    }

    void renderBlock() noexcept {
        const std::uint32_t frames = bufferFrames_;
        bool rendered = false;
        if (active_ && !failed_.load(std::memory_order_relaxed)) {
            bool silence = false;
            rendered = source_->render(std::span<float* const>(pointers_.data(), channels_), frames, silence) == 0;
        }
        if (!rendered) {
            std::fill(interleaved_.begin(), interleaved_.end(), 0.0f);
            return;
        }
        for (std::uint32_t c = 0; c < channels_; ++c) {
            const float* from = pointers_[c];
            for (std::uint32_t k = 0; k < frames; ++k) {
                interleaved_[static_cast<std::size_t>(k) * channels_ + c] = from[k];
            }
        }
    }

    static void readable(pa_stream* stream, std::size_t, void* self) {
        auto* me = static_cast<PulseStream*>(self);
        while (pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
                return;
            }
            if (data != nullptr && me->active_) {
                me->captureFrom(static_cast<const float*>(data), bytes / (sizeof(float) * me->channels_));
            }
            pa_stream_drop(stream); // a hole (no data) is dropped too
        }
    }

    void captureFrom(const float* data, std::size_t frames) noexcept {
        std::array<const float*, kPulseMaxChannels> pointers{};
        for (std::uint32_t c = 0; c < channels_; ++c) {
            pointers[c] = pointers_[c];
        }
        while (frames > 0) {
            const auto chunk = static_cast<std::uint32_t>(std::min<std::size_t>(frames, bufferFrames_));
            for (std::uint32_t k = 0; k < chunk; ++k) {
                for (std::uint32_t c = 0; c < channels_; ++c) {
                    pointers_[c][k] = data[static_cast<std::size_t>(k) * channels_ + c];
                }
            }
            sink_->capture(std::span<const float* const>(pointers.data(), channels_), chunk);
            data += static_cast<std::size_t>(chunk) * channels_;
            frames -= chunk;
        }
    }

    std::unique_ptr<PulseConnection> connection_;
    std::shared_ptr<AudioRenderSource> source_;
    std::shared_ptr<AudioCaptureSink> sink_;
    pa_stream* stream_ = nullptr;
    pa_defer_event* fill_ = nullptr;
    std::vector<float> planar_;
    std::vector<float> interleaved_;
    std::array<float*, kPulseMaxChannels> pointers_{};
    std::atomic<bool> failed_{false};
    bool active_ = false;  // under the loop's lock
    bool started_ = false; // the owner's thread
    std::uint32_t sampleRate_ = 0;
    std::uint32_t channels_ = 0;
    std::uint32_t bufferFrames_ = 0;
};

// What the server says of a change of its default sink.
struct PulseSwitch {
    PulseConnection* connection = nullptr;
    bool answered = false;
    bool succeeded = false;
};

void pulseSwitched(pa_context*, int success, void* data) {
    auto* change = static_cast<PulseSwitch*>(data);
    change->answered = true;
    change->succeeded = success != 0;
    change->connection->signal();
}

// Tells `onChange` of the server's events on its sinks and its defaults, over a connection of its own.
// When the connection is lost (the server stopped or restarted) it says so once and connects again,
// every second, until the server is back; each new connection is told too, for what changed meanwhile.
class PulseWatch final : public AudioDeviceWatch {
public:
    PulseWatch(std::unique_ptr<PulseConnection> first, std::function<void()> onChange,
               std::chrono::milliseconds timeout)
        : onChange_(std::move(onChange))
        , timeout_(timeout) {
        subscribe(*first);
        thread_ = std::thread([this, connection = std::move(first)]() mutable { run(std::move(connection)); });
    }
    ~PulseWatch() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    PulseWatch(const PulseWatch&) = delete;
    PulseWatch& operator=(const PulseWatch&) = delete;

private:
    void subscribe(PulseConnection& connection) {
        PulseLock lock(connection.loop());
        connection.onLost = [this] { lost(); };
        if (connection.broken()) {
            lostNow_ = true;
            return;
        }
        pa_context_set_subscribe_callback(connection.context(), &PulseWatch::event, this);
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER);
        if (pa_operation* operation = pa_context_subscribe(connection.context(), mask, nullptr, nullptr)) {
            pa_operation_unref(operation);
        }
    }

    void run(std::unique_ptr<PulseConnection> connection) {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait(lock, [this] { return stopping_ || lostNow_; });
            if (stopping_) {
                break;
            }
            // The server went: what plays has moved or stopped.
            lock.unlock();
            connection.reset();
            onChange_();
            while (true) {
                auto next = std::make_unique<PulseConnection>();
                next->onLost = [this] { lost(); };
                const bool ready = next->connect(PulseClock::now() + timeout_) == PulseConnection::Outcome::ready;
                lock.lock();
                if (stopping_) {
                    lock.unlock();
                    next.reset();
                    lock.lock();
                    break;
                }
                lostNow_ = false;
                lock.unlock();
                if (ready) {
                    subscribe(*next);
                    connection = std::move(next);
                    onChange_();
                    lock.lock();
                    break;
                }
                next.reset();
                lock.lock();
                if (wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
                    break;
                }
                lock.unlock();
            }
        }
        lock.unlock();
        connection.reset();
    }

    void lost() {
        {
            std::lock_guard lock(mutex_);
            lostNow_ = true;
        }
        wake_.notify_all();
    }

    static void event(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* self) {
        static_cast<PulseWatch*>(self)->onChange_();
    }

    std::function<void()> onChange_;
    std::chrono::milliseconds timeout_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool lostNow_ = false;
    std::thread thread_;
};

std::string pulseDeviceName(const PulseAudioDevice::ServerDevice& device,
                            const std::vector<PulseAudioDevice::ServerDevice>& all) {
    if (device.description.empty()) {
        return device.name;
    }
    const auto same = std::count_if(all.begin(), all.end(), [&](const PulseAudioDevice::ServerDevice& other) {
        return other.output == device.output && other.description == device.description;
    });
    return same > 1 ? device.description + " (" + device.name + ")" : device.description;
}

} // namespace

std::uint32_t PulseAudioDevice::IdTable::idFor(bool output, const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto key = std::make_pair(output, name);
    if (const auto found = ids_.find(key); found != ids_.end()) {
        return found->second;
    }
    const auto id = static_cast<std::uint32_t>(kIdTag | ids_.size());
    ids_.emplace(key, id);
    devices_.emplace(id, key);
    return id;
}

std::optional<std::pair<bool, std::string>> PulseAudioDevice::IdTable::deviceOf(std::uint32_t id) const {
    std::lock_guard lock(mutex_);
    if (const auto found = devices_.find(id); found != devices_.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::vector<AudioDeviceInfo> PulseAudioDevice::describe(const std::vector<ServerDevice>& server, IdTable& ids) {
    std::vector<AudioDeviceInfo> list;
    for (const ServerDevice& device : server) {
        // The server's stand-in once the last real sink went plays into nothing: no output device.
        if (device.channels == 0 || (device.output && device.name == kNullFallbackSink)) {
            continue;
        }
        AudioDeviceInfo info;
        info.id = ids.idFor(device.output, device.name);
        info.uid = device.name;
        info.name = pulseDeviceName(device, server);
        (device.output ? info.outputChannels : info.inputChannels) = device.channels;
        info.preferredSampleRate = device.rate;
        info.sampleRates.assign(kPulseStreamRates.begin(), kPulseStreamRates.end());
        if (device.rate > 0 && std::find(info.sampleRates.begin(), info.sampleRates.end(), device.rate) ==
                                   info.sampleRates.end()) {
            info.sampleRates.push_back(device.rate);
            std::sort(info.sampleRates.begin(), info.sampleRates.end());
        }
        (device.output ? info.isDefaultOutput : info.isDefaultInput) = device.isDefault;
        list.push_back(std::move(info));
    }
    return list;
}

PulseAudioDevice::PulseAudioDevice(AudioDevice* fallback, std::chrono::milliseconds timeout)
    : fallback_(fallback)
    , timeout_(timeout) {}

PulseAudioDevice::~PulseAudioDevice() = default;

std::vector<AudioDeviceInfo> PulseAudioDevice::devices() {
    const auto deadline = PulseClock::now() + timeout_;
    PulseConnection connection;
    switch (connection.connect(deadline)) {
    case PulseConnection::Outcome::noServer:
        return fallback_ != nullptr ? fallback_->devices() : std::vector<AudioDeviceInfo>{};
    case PulseConnection::Outcome::noAnswer:
        return {};
    case PulseConnection::Outcome::ready:
        break;
    }
    const auto server = listServerDevices(connection, deadline);
    return server ? describe(*server, ids_) : std::vector<AudioDeviceInfo>{};
}

std::unique_ptr<AudioStream> PulseAudioDevice::openOutput(const AudioStreamFormat& format,
                                                          std::shared_ptr<AudioRenderSource> source,
                                                          std::optional<std::uint32_t> device) {
    return open(format, std::move(source), nullptr, device, true);
}

std::unique_ptr<AudioStream> PulseAudioDevice::openInput(const AudioStreamFormat& format,
                                                         std::shared_ptr<AudioCaptureSink> sink,
                                                         std::optional<std::uint32_t> device) {
    return open(format, nullptr, std::move(sink), device, false);
}

std::unique_ptr<AudioStream> PulseAudioDevice::open(const AudioStreamFormat& format,
                                                    std::shared_ptr<AudioRenderSource> source,
                                                    std::shared_ptr<AudioCaptureSink> sink,
                                                    std::optional<std::uint32_t> device, bool output) {
    const char* const missing = output ? kNoOutputDeviceMessage : kNoInputDeviceMessage;
    if (format.channels == 0 || format.channels > kPulseMaxChannels || format.bufferFrames == 0) {
        throw Failure(missing);
    }
    const auto deadline = PulseClock::now() + timeout_;
    auto connection = std::make_unique<PulseConnection>();
    switch (connection->connect(deadline)) {
    case PulseConnection::Outcome::noServer:
        if (fallback_ == nullptr || (device && (*device & kIdTag) != 0)) {
            throw Failure(missing);
        }
        return output ? fallback_->openOutput(format, std::move(source), device)
                      : fallback_->openInput(format, std::move(sink), device);
    case PulseConnection::Outcome::noAnswer:
        throw Failure(kSoundServerNotAnsweringMessage);
    case PulseConnection::Outcome::ready:
        break;
    }
    const auto server = listServerDevices(*connection, deadline);
    if (!server) {
        throw Failure(kSoundServerNotAnsweringMessage);
    }
    const std::vector<AudioDeviceInfo> list = describe(*server, ids_);
    const std::optional<AudioDeviceInfo> chosen = streamDevice(list, device, output, format.channels);
    if (!chosen) {
        throw Failure(missing);
    }
    const std::uint32_t rate = streamRate(*chosen, format, output);
    const std::string refused = refusedRateMessage(*chosen, output, rate);
    // An output without a device plays on the server's default sink, whichever that is when it plays
    // (the server moves the stream when the default changes). An input always names its source: the
    // server's default source may be a monitor.
    std::optional<std::string> target;
    if (device || !output) {
        target = chosen->uid;
    }
    auto stream = std::make_unique<PulseStream>(std::move(connection), std::move(source), std::move(sink));
    try {
        stream->open(target, format, rate, refused, missing, deadline);
    } catch (const Failure& failure) {
        // PipeWire's server refuses a stream for a sink that went meanwhile with another error than "no
        // such entity": when the device is no longer listed, it is the missing device, not a refused rate.
        if (failure.message() == refused && !stillListed(chosen->uid, output, deadline)) {
            throw Failure(missing);
        }
        throw;
    }
    return stream;
}


int PulseAudioDevice::setDefaultOutput(std::uint32_t device) {
    const auto known = ids_.deviceOf(device);
    const auto deadline = PulseClock::now() + timeout_;
    PulseConnection connection;
    switch (connection.connect(deadline)) {
    case PulseConnection::Outcome::noServer:
        if (fallback_ == nullptr || (device & kIdTag) != 0) {
            return kAudioNoSystemDefaultError;
        }
        return fallback_->setDefaultOutput(device);
    case PulseConnection::Outcome::noAnswer:
        throw Failure(kSoundServerNotAnsweringMessage);
    case PulseConnection::Outcome::ready:
        break;
    }
    if (!known || !known->first) {
        return kAudioParameterError;
    }
    PulseLock lock(connection.loop());
    PulseSwitch change;
    change.connection = &connection;
    pa_operation* operation =
        pa_context_set_default_sink(connection.context(), known->second.c_str(), &pulseSwitched, &change);
    if (!connection.finish(operation, deadline) || !change.answered) {
        throw Failure(kSoundServerNotAnsweringMessage);
    }
    if (!change.succeeded) {
        const int error = pa_context_errno(connection.context());
        return error != 0 ? error : kAudioParameterError;
    }
    return 0;
}

bool PulseAudioDevice::hasSystemDefaultOutput() {
    PulseConnection connection;
    if (connection.connect(PulseClock::now() + timeout_) == PulseConnection::Outcome::noServer) {
        return fallback_ != nullptr && fallback_->hasSystemDefaultOutput();
    }
    return true;
}

std::unique_ptr<AudioDeviceWatch> PulseAudioDevice::watchOutputs(std::function<void()> onChange) {
    auto connection = std::make_unique<PulseConnection>();
    if (connection->connect(PulseClock::now() + timeout_) != PulseConnection::Outcome::ready) {
        // Without a server the fallback tells nothing; a server that does not answer now is read again
        // by whoever asked, as without a watch.
        return fallback_ != nullptr ? fallback_->watchOutputs(std::move(onChange)) : nullptr;
    }
    return std::make_unique<PulseWatch>(std::move(connection), std::move(onChange), timeout_);
}

} // namespace zav
