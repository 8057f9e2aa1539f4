#include "search/NativeAudioSearch.h"
#include "search/WindowResampler.h"

#include "platform/AudioFileReader.h"
#include "platform/ThreadPool.h"
#include "storage/analysis/AnalysisCaches.h"
#include "storage/files/FormatBridge.h"
#include "storage/files/PlayableDamage.h"
#include "storage/library/FileNameText.h"

#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>

namespace zav {

namespace {

using Kind = NativeAudioSearchFailure::Kind;

struct FileAttributes {
    std::optional<std::int64_t> size;
    std::optional<double> modified;
};

std::optional<FileAttributes> attributesOf(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    FileAttributes attributes;
    attributes.size = static_cast<std::int64_t>(info.st_size);
    attributes.modified =
        static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    return attributes;
}

void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// One window read from `start` and mixed down to mono, at the file's own rate.
std::vector<float> readMono(AudioFileReader& file, std::int64_t start, std::int64_t frames,
                            const std::stop_token& stop) {
    throwIfStopped(stop);
    file.seek(start);
    const AudioFileFormat& format = file.format();
    const std::size_t channels = format.channelCount;
    if (channels == 0 || frames <= 0) {
        throw NativeAudioSearchFailure(Kind::unreadable);
    }
    // Read in chunks and mix down as we go, so a window of many channels never sits in memory whole.
    const std::size_t chunk = AudioFileLimits::readChunkFrames;
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(chunk));
    std::vector<float*> pointers(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        pointers[c] = buffers[c].data();
    }
    std::vector<float> mono;
    mono.reserve(static_cast<std::size_t>(frames));
    const auto wanted = static_cast<std::size_t>(frames);
    const float scale = 1.0f / static_cast<float>(channels);
    while (mono.size() < wanted) {
        const std::size_t request = std::min(chunk, wanted - mono.size());
        const std::size_t got = file.read(pointers, request);
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i < got; ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c) {
                sum += buffers[c][i];
            }
            const float mean = channels == 1 ? sum : sum * scale;
            // A sample that is not a number cannot be embedded; the whole sound is refused.
            if (!std::isfinite(mean)) {
                throw NativeAudioSearchFailure(Kind::unreadable);
            }
            mono.push_back(std::clamp(mean, -1.0f, 1.0f));
        }
    }
    // A window inside a length the file states exactly that cannot be read to its end: the file is
    // damaged, and is not heard from the part that is there.
    if (mono.empty() || (file.completeness().exactLength && mono.size() < wanted)) {
        throw NativeAudioSearchFailure(Kind::unreadable);
    }
    return mono;
}

// Mono samples at `rate` to at most 480,000 samples at 48 kHz, with the band of the fastest band-limited
// sinc converter: 80% of the band (past 17 kHz from 44.1 kHz), above the highest mel band the front end
// uses. Whole-number rates go through the index's own polyphase filter; any other rate through
// libsamplerate's converter.
std::vector<float> resampleMono(std::vector<float> mono, double rate) {
    if (rate == NativeAudioSearch::kIndexRate) {
        return mono;
    }
    if (const std::optional<WindowResampler> resampler = WindowResampler::between(rate, NativeAudioSearch::kIndexRate)) {
        std::vector<float> resampled = resampler->convert(mono, NativeAudioSearch::kResampleCapacity);
        if (resampled.empty()) {
            throw NativeAudioSearchFailure(Kind::unreadable);
        }
        resampled.resize(std::min(resampled.size(), NativeAudioSearch::kMaxWindowSamples));
        return resampled;
    }
    std::vector<float> resampled(NativeAudioSearch::kResampleCapacity);
    SRC_DATA data{};
    data.data_in = mono.data();
    data.input_frames = static_cast<long>(mono.size());
    data.data_out = resampled.data();
    data.output_frames = static_cast<long>(resampled.size());
    data.src_ratio = NativeAudioSearch::kIndexRate / rate;
    data.end_of_input = 1;
    if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0 || data.output_frames_gen <= 0) {
        throw NativeAudioSearchFailure(Kind::unreadable);
    }
    resampled.resize(
        std::min(static_cast<std::size_t>(data.output_frames_gen), NativeAudioSearch::kMaxWindowSamples));
    return resampled;
}

// The converted copy of a sound made in this process, as the converter tool makes it: the whole sound
// decoded by the linked decoders (libsndfile, then the FFmpeg libraries), resampled to 44.1 kHz with its
// channels kept, written as 16-bit little-endian Core Audio Format. False when the sound cannot be
// decoded or the copy cannot be written, or when `stop` is requested.
bool writeConvertedCopy(const std::filesystem::path& source, const std::filesystem::path& destination,
                        const std::stop_token& stop) {
    constexpr int copyRate = 44'100;
    try {
        const std::unique_ptr<AudioFileReader> file = openAudioFile(source);
        const AudioFileFormat format = file->format();
        const auto channels = static_cast<std::size_t>(format.channelCount);
        SF_INFO info{};
        info.samplerate = copyRate;
        info.channels = static_cast<int>(channels);
        info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
        const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> copy(sf_open(destination.c_str(), SFM_WRITE, &info),
                                                                sf_close);
        if (!copy) {
            return false;
        }
        sf_command(copy.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
        const double ratio = copyRate / format.sampleRate;
        // Whole-number rates through the index's own polyphase filter, any other through libsamplerate.
        const std::optional<WindowResampler> polyphase =
            ratio == 1.0 ? std::nullopt : WindowResampler::between(format.sampleRate, copyRate);
        std::optional<WindowResampler::Stream> stream;
        if (polyphase) {
            stream.emplace(*polyphase, channels);
        }
        int error = 0;
        const std::unique_ptr<SRC_STATE, SRC_STATE* (*)(SRC_STATE*)> resampler(
            ratio == 1.0 || stream ? nullptr : src_new(SRC_SINC_FASTEST, static_cast<int>(channels), &error),
            src_delete);
        if (ratio != 1.0 && !stream && !resampler) {
            return false;
        }
        std::vector<float> streamed;
        const std::size_t chunk = AudioFileLimits::readChunkFrames;
        std::vector<std::vector<float>> planes(channels, std::vector<float>(chunk));
        std::vector<float*> pointers(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            pointers[c] = planes[c].data();
        }
        std::vector<float> interleaved(chunk * channels);
        std::vector<float> resampled((static_cast<std::size_t>(static_cast<double>(chunk) * ratio) + 64) * channels);
        bool ended = false;
        while (!ended) {
            if (stop.stop_requested()) {
                return false;
            }
            const std::size_t got = file->read(pointers, chunk);
            ended = got == 0;
            if (stream) {
                streamed.clear();
                if (ended) {
                    stream->finish(streamed);
                } else {
                    stream->push(pointers, got, streamed);
                }
                const auto made = static_cast<sf_count_t>(streamed.size() / channels);
                if (made > 0 && sf_writef_float(copy.get(), streamed.data(), made) != made) {
                    return false;
                }
                continue;
            }
            for (std::size_t i = 0; i < got; ++i) {
                for (std::size_t c = 0; c < channels; ++c) {
                    interleaved[i * channels + c] = planes[c][i];
                }
            }
            if (!resampler) {
                if (got > 0 && sf_writef_float(copy.get(), interleaved.data(), static_cast<sf_count_t>(got)) !=
                                   static_cast<sf_count_t>(got)) {
                    return false;
                }
                continue;
            }
            // At the end the resampler is drained: asked again until it gives nothing more.
            std::size_t offered = 0;
            do {
                SRC_DATA data{};
                data.data_in = interleaved.data() + offered * channels;
                data.input_frames = static_cast<long>(got - offered);
                data.data_out = resampled.data();
                data.output_frames = static_cast<long>(resampled.size() / channels);
                data.src_ratio = ratio;
                data.end_of_input = ended ? 1 : 0;
                if (src_process(resampler.get(), &data) != 0) {
                    return false;
                }
                offered += static_cast<std::size_t>(data.input_frames_used);
                const auto made = static_cast<sf_count_t>(data.output_frames_gen);
                if (made > 0 && sf_writef_float(copy.get(), resampled.data(), made) != made) {
                    return false;
                }
                if (ended && made == 0) {
                    break;
                }
            } while (offered < got || ended);
        }
        return sf_error(copy.get()) == SF_ERR_NO_ERROR;
    } catch (const std::exception&) {
        return false;
    }
}

// How many documents per thread of the pool are made ready for the model at a time.
constexpr std::size_t kPreparedPerThread = 4;

// What embedding a document needs before the audio model: the file's attributes when read and the front
// end's features of its windows, or what went wrong on the way.
struct PreparedSound {
    FileAttributes attributes;
    std::vector<std::vector<float>> features;
    // The windows' embeddings one after another, where the model ran beside the other documents too.
    std::vector<float> embeddings;
    std::exception_ptr error;
    bool addedCopy = false; // a new converted copy went into the bridge's cache
};

// The part of embedding a document that may run beside other documents' parts: attributes, the bridge's
// converted copy, the windows and their features. Failures are kept, to be met in document order.
PreparedSound prepareSound(const std::filesystem::path& url, const NativeAudioSearch::Frontend& frontend,
                           const std::optional<NativeAudioSearch::Predictor>& model, const std::stop_token& stop) {
    PreparedSound prepared;
    try {
        const auto attributes = attributesOf(url);
        if (!attributes) {
            throw std::filesystem::filesystem_error("The sound's attributes cannot be read", url,
                                                    std::error_code(errno, std::generic_category()));
        }
        prepared.attributes = *attributes;
        // A sound the bridge converts is given its copy here, decoded by the linked libraries; one they
        // cannot read is left to the bridge's converter.
        FormatBridge::Outcome playable = FormatBridge::playableURLNow(
            url, [&](const std::filesystem::path& temporary) { return writeConvertedCopy(url, temporary, stop); },
            FormatBridge::Trimming::byCaller, &prepared.addedCopy);
        throwIfStopped(stop);
        if (playable.kind == FormatBridge::Outcome::Kind::native && FormatBridge::needsConversion(url)) {
            playable = FormatBridge::playableURLNow(url, stop);
            throwIfStopped(stop);
        }
        // A converted format is heard only when what is opened holds the whole sound (the windows below
        // check a file that is opened as it is).
        if (FormatBridge::needsConversion(url) && FormatBridge::playableIsDamaged(url, playable, stop)) {
            throw NativeAudioSearchFailure(Kind::unreadable);
        }
        std::vector<std::vector<float>> windows = NativeAudioSearch::decodeWindows(playable.url, stop);
        prepared.features.reserve(windows.size());
        for (std::vector<float>& window : windows) {
            throwIfStopped(stop);
            prepared.features.push_back(frontend(window, stop));
            std::vector<float>().swap(window);
        }
        if (model) {
            for (std::vector<float>& features : prepared.features) {
                throwIfStopped(stop);
                const auto frames = static_cast<std::int64_t>(NativeAudioSearch::kFeatureFrames);
                const auto bands = static_cast<std::int64_t>(NativeAudioSearch::kFeatureBands);
                if (features.size() != NativeAudioSearch::kFeatureFrames * NativeAudioSearch::kFeatureBands) {
                    throw NativeAudioSearchFailure(Kind::invalidModel);
                }
                ModelFeatures inputs;
                inputs.emplace("features", MultiArray{{1, 1, frames, bands}, std::move(features)});
                const std::vector<float> embedding = NativeAudioSearch::readEmbedding((*model)(inputs));
                prepared.embeddings.insert(prepared.embeddings.end(), embedding.begin(), embedding.end());
            }
            prepared.features.clear();
        }
    } catch (...) {
        prepared.error = std::current_exception();
        prepared.features.clear();
    }
    return prepared;
}

// One group of documents made ready for the model on the pool: started ahead (`post`) so that it runs
// while the model stage works through the group before it, or run by whoever needs it first (`finish`).
// It holds copies of what it reads, so it never outlives anything of the run's.
class PreparedGroup {
public:
    PreparedGroup(std::size_t begin, std::size_t end, std::vector<std::size_t> wanted,
                  std::vector<std::filesystem::path> urls, NativeAudioSearch::Frontend frontend,
                  std::optional<NativeAudioSearch::Predictor> model, ThreadPool& pool, const std::stop_token& stop)
        : begin_(begin)
        , end_(end)
        , wanted_(std::move(wanted))
        , urls_(std::move(urls))
        , frontend_(std::move(frontend))
        , model_(std::move(model))
        , pool_(pool)
        , stopped_(stop, [this] { stop_.request_stop(); }) {}

    std::size_t begin() const { return begin_; }
    std::size_t end() const { return end_; }
    const std::vector<std::size_t>& wanted() const { return wanted_; }

    static void post(const std::shared_ptr<PreparedGroup>& group) {
        group->pool_.post(TaskPriority::utility, [group] { group->run(); });
    }

    // The prepared sounds, one for each of `wanted`, once every one is ready.
    std::vector<PreparedSound>& finish() {
        run();
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] { return done_; });
        return sounds_;
    }

    // Whatever is still to do is dropped quickly (a run that ends early does not wait for it).
    void abandon() { stop_.request_stop(); }

private:
    void run() {
        if (claimed_.exchange(true)) {
            return;
        }
        sounds_.resize(wanted_.size());
        const std::stop_token stop = stop_.get_token();
        // The largest files first: a long sound started last would hold up the whole group while the
        // other threads have nothing left to take.
        std::vector<std::pair<std::uintmax_t, std::size_t>> order;
        order.reserve(urls_.size());
        for (std::size_t w = 0; w < urls_.size(); ++w) {
            std::error_code unreadable;
            const std::uintmax_t size = std::filesystem::file_size(urls_[w], unreadable);
            order.emplace_back(unreadable ? 0 : size, w);
        }
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // On one thread fewer than the pool's, so that the model stage, which goes on meanwhile on the
        // index's own thread, keeps a processor of its own; on all of them when the model runs here too.
        std::atomic<std::size_t> next{0};
        const std::size_t spare = model_ ? 0 : 1;
        const std::size_t lanes = std::min(order.size(), std::max<std::size_t>(1, pool_.parallelism() - spare));
        try {
            pool_.parallelFor(
                lanes,
                [&](std::size_t) {
                    for (std::size_t at = next++; at < order.size(); at = next++) {
                        const std::size_t w = order[at].second;
                        sounds_[w] = prepareSound(urls_[w], frontend_, model_, stop);
                    }
                },
                TaskPriority::utility);
        } catch (...) {
        }
        // The cache is trimmed once for the group's new copies, not after each of them.
        if (std::any_of(sounds_.begin(), sounds_.end(), [](const PreparedSound& sound) { return sound.addedCopy; })) {
            FormatBridge::trimConversionCache();
        }
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_.notify_all();
    }

    const std::size_t begin_;
    const std::size_t end_;
    const std::vector<std::size_t> wanted_;
    const std::vector<std::filesystem::path> urls_;
    const NativeAudioSearch::Frontend frontend_;
    const std::optional<NativeAudioSearch::Predictor> model_;
    ThreadPool& pool_;
    std::stop_source stop_;
    std::stop_callback<std::function<void()>> stopped_;
    std::atomic<bool> claimed_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    bool done_ = false;
    std::vector<PreparedSound> sounds_;
};

// How many groups after the one the model works through are made ready at the same time.
constexpr std::size_t kGroupsAhead = 3;

// Lets the groups still running ahead go when the run ends, however it ends.
struct AbandonedOnExit {
    std::deque<std::shared_ptr<PreparedGroup>>& groups;
    ~AbandonedOnExit() {
        for (const auto& group : groups) {
            group->abandon();
        }
    }
};

} // namespace

// ---- Is a record current? ---------------------------------------------------------------------------

namespace {

// The path a record keeps: the standardized path as text (`fileNameText`), so that a name that is not
// UTF-8 survives the cache file, whose strings are UTF-8, and still names its own file.
std::string recordPath(const std::filesystem::path& url) {
    return fileNameText(AnalysisCaches::standardizedPath(url));
}

} // namespace

bool NativeAudioSearch::isRecordCurrent(const Heard& record, const std::filesystem::path& url) {
    if (record.path != recordPath(url)) {
        return false;
    }
    const auto attributes = attributesOf(url);
    return attributes && attributes->size && *attributes->size == record.bytes && attributes->modified &&
           *attributes->modified == record.modified;
}

std::optional<std::vector<float>> NativeAudioSearch::FirstWindows::of(const std::filesystem::path& file) const {
    const auto found = byPath_.find(recordPath(file));
    if (found == byPath_.end()) {
        return std::nullopt;
    }
    const Entry& entry = found->second;
    const auto attributes = attributesOf(file);
    if (!attributes || !attributes->size || *attributes->size != entry.bytes || !attributes->modified ||
        *attributes->modified != entry.modified) {
        return std::nullopt;
    }
    std::vector<std::vector<float>> windows = NativeAudioSearch::windows(entry.first, mapping_.get());
    if (windows.empty() || windows.front().size() != kDimensions) {
        return std::nullopt;
    }
    return std::move(windows.front());
}

Task<std::shared_ptr<const NativeAudioSearch::FirstWindows>> NativeAudioSearch::firstWindows() {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    restoreCacheNow();
    auto made = std::make_shared<FirstWindows>();
    made->modelIdentity_ = configuration_.modelIdentity;
    made->mapping_ = mapping_;
    made->byPath_.reserve(records_.size());
    std::size_t seen = 0;
    for (const auto& [key, record] : records_) {
        if (++seen % 4096 == 0) {
            co_await checkCancellation();
        }
        Vectors first = record.vectors;
        if (auto* memory = std::get_if<std::vector<float>>(&first.value)) {
            if (memory->size() < kDimensions) {
                continue;
            }
            memory->resize(kDimensions);
        } else {
            auto& stored = std::get<Vectors::Stored>(first.value);
            if (stored.count == 0) {
                continue;
            }
            stored.count = 1;
        }
        made->byPath_.insert_or_assign(record.path, FirstWindows::Entry{record.bytes, record.modified, std::move(first)});
    }
    co_return std::shared_ptr<const FirstWindows>(std::move(made));
}

// ---- Decoding the windows ---------------------------------------------------------------------------

std::vector<std::vector<float>> NativeAudioSearch::decodeWindows(const std::filesystem::path& url,
                                                                 std::stop_token stop) {
    const std::unique_ptr<AudioFileReader> file = openAudioFile(url);
    return decodeWindows(*file, std::move(stop));
}

std::vector<std::vector<float>> NativeAudioSearch::decodeWindows(AudioFileReader& file,
                                                                 std::stop_token stop) {
    const AudioFileFormat& format = file.format();
    const std::int64_t length = format.frameCount.value_or(0);
    if (length <= 0 || !(format.sampleRate > 0) || file.completeness().cutShort) {
        throw NativeAudioSearchFailure(Kind::unreadable);
    }
    const auto tenSeconds = static_cast<std::int64_t>(std::floor(kWindowSeconds * format.sampleRate));
    const std::int64_t frames = std::min(length, tenSeconds);
    const std::int64_t last = std::max<std::int64_t>(0, length - frames);
    std::vector<std::int64_t> starts{0, last / 2, last};
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // The file is read in order; the windows are then resampled at the same time on the shared pool.
    std::vector<std::vector<float>> windows;
    windows.reserve(starts.size());
    for (const std::int64_t start : starts) {
        windows.push_back(readMono(file, start, frames, stop));
    }
    if (format.sampleRate != kIndexRate) {
        ThreadPool::shared().parallelFor(
            windows.size(),
            [&](std::size_t w) { windows[w] = resampleMono(std::move(windows[w]), format.sampleRate); },
            TaskPriority::utility);
    }
    return windows;
}

std::vector<float> NativeAudioSearch::readWindow(AudioFileReader& file, std::int64_t start,
                                                 std::int64_t frames, std::stop_token stop) {
    return resampleMono(readMono(file, start, frames, stop), file.format().sampleRate);
}

// ---- Embedding one document -------------------------------------------------------------------------

Task<void> NativeAudioSearch::embedDocument(Document document) {
    const auto attributes = attributesOf(document.url);
    if (!attributes) {
        throw std::filesystem::filesystem_error("The sound's attributes cannot be read", document.url,
                                                std::error_code(errno, std::generic_category()));
    }
    const FormatBridge::Outcome playable = co_await FormatBridge::playableURL(document.url);
    co_await checkCancellation();
    const std::stop_token stop = co_await currentStopToken();
    // A converted format is heard only when what is opened holds the whole sound (the windows below
    // check a file that is opened as it is).
    if (FormatBridge::needsConversion(document.url) && FormatBridge::playableIsDamaged(document.url, playable, stop)) {
        throw NativeAudioSearchFailure(Kind::unreadable);
    }
    const std::vector<std::vector<float>> windows = decodeWindows(playable.url, stop);
    std::vector<float> values;
    values.reserve(windows.size() * kDimensions);
    for (const auto& window : windows) {
        throwIfStopped(stop);
        const std::vector<float> embedding = audioEmbeddingNow(window, stop);
        values.insert(values.end(), embedding.begin(), embedding.end());
    }
    storeRecord(document, attributes->size.value_or(-1), attributes->modified.value_or(0), std::move(values));
}

void NativeAudioSearch::storeRecord(const Document& document, std::int64_t bytes, double modified,
                                    std::vector<float> values) {
    Heard heard{recordPath(document.url), bytes, modified, Vectors::memory(std::move(values))};
    // The file must not have changed while it was embedded.
    if (!isRecordCurrent(heard, document.url)) {
        throw NativeAudioSearchFailure(Kind::unreadable);
    }
    const auto [stored, inserted] = records_.insert_or_assign(document.id, std::move(heard));
    recordStored(stored, inserted);
}

// ---- Batch indexing ---------------------------------------------------------------------------------

Task<void> NativeAudioSearch::indexDocuments(std::vector<Document> given, ProgressHandler progress) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    // Held by the body, not the frame: a run that fails before indexing (no model folder) still frees
    // the documents here, instead of wherever the finished task is dropped (often the main thread).
    std::vector<Document> documents = std::move(given);
    restoreCacheNow();
    checkModelFolder(configuration_.directory);

    {
        // Gone before the frame is: whoever holds the finished task (often the main thread) frees it.
        std::unordered_set<std::string> ids;
        ids.reserve(documents.size());
        for (const Document& document : documents) {
            ids.insert(document.id);
        }
        if (std::erase_if(records_, [&](const auto& entry) { return !ids.contains(entry.first); }) > 0) {
            recordsChanged();
        }
    }

    std::exception_ptr error;
    try {
        co_await runIndex(std::move(documents), std::move(progress));
    } catch (const CancellationError&) {
        error = std::make_exception_ptr(CancellationError());
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        try {
            saveCacheNow();
        } catch (const std::exception&) {
        }
        dropAudioModel();
        std::rethrow_exception(error);
    }
}

Task<void> NativeAudioSearch::runIndex(std::vector<Document> documents, ProgressHandler progress) {
    const int total = static_cast<int>(documents.size());
    int ready = 0;
    int failed = 0;
    const std::stop_token stop = co_await currentStopToken();
    ThreadPool* pool = configuration_.pool != nullptr ? configuration_.pool : &ThreadPool::shared();
    // The documents from `preparedFrom` on that needed embedding when they were reached, made ready for
    // the model side by side; the model then runs and the records are kept one document after another, in
    // order, so that a failure or a cancellation leaves exactly what a run of one document at a time
    // would have left (the later documents' work is dropped).
    std::vector<std::optional<PreparedSound>> prepared;
    std::size_t preparedFrom = 0;
    const std::size_t groupSize = kPreparedPerThread * pool->parallelism();
    // The documents of [begin, end) that need embedding now, as a group to prepare; none when there are
    // none or the model cannot be loaded (each document then meets that in turn, as embedding them one
    // by one meets it).
    const auto groupOf = [&](std::size_t begin, std::size_t end) -> std::shared_ptr<PreparedGroup> {
        std::vector<std::size_t> wanted;
        std::vector<std::filesystem::path> urls;
        for (std::size_t j = begin; j < end; ++j) {
            const auto existing = records_.find(documents[j].id);
            if (existing == records_.end() || !isRecordCurrent(existing->second, documents[j].url)) {
                wanted.push_back(j);
                urls.push_back(documents[j].url);
            }
        }
        if (wanted.empty()) {
            return nullptr;
        }
        try {
            loadAudioModelNow();
        } catch (const std::exception&) {
            return nullptr;
        }
        if (!frontend_) {
            return nullptr;
        }
        // A trained pair's tower takes most of a document's time and may run on several threads at once,
        // so it runs on the pool beside the other documents; the shipped model stays on the index's thread.
        std::optional<Predictor> parallelModel;
        if (configuration_.directory && isHubFolder(*configuration_.directory)) {
            parallelModel = audioModel_;
        }
        return std::make_shared<PreparedGroup>(begin, end, std::move(wanted), std::move(urls), *frontend_,
                                               std::move(parallelModel), *pool, stop);
    };
    // The groups started ahead, in document order, and where the next one to start begins.
    std::deque<std::shared_ptr<PreparedGroup>> ahead;
    std::size_t startedUntil = 0;
    const AbandonedOnExit abandonAhead{ahead};
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const Document& document = documents[i];
        co_await checkCancellation();
        while (clock_->now() < holdUntil()) {
            co_await sleepFor(*clock_, std::chrono::duration<double>(kHoldWaitSeconds));
            co_await checkCancellation();
        }
        if (i >= preparedFrom + prepared.size()) {
            // A few documents at a time (a few times as many as run at once), so that the index's other
            // work waits no longer than for a few documents.
            const std::size_t end = std::min(documents.size(), i + groupSize);
            preparedFrom = i;
            prepared.assign(end - i, std::nullopt);
            std::shared_ptr<PreparedGroup> group;
            if (!ahead.empty() && ahead.front()->begin() == i && ahead.front()->end() == end) {
                group = std::move(ahead.front());
                ahead.pop_front();
            } else {
                group = groupOf(i, end);
            }
            startedUntil = std::max(startedUntil, end);
            // The next groups start now: their documents take the threads that this group's last (longest)
            // ones leave idle, and go on while the model works through this group.
            while (startedUntil < documents.size() && startedUntil < end + kGroupsAhead * groupSize) {
                const std::size_t next = std::min(documents.size(), startedUntil + groupSize);
                if (std::shared_ptr<PreparedGroup> started = groupOf(startedUntil, next)) {
                    PreparedGroup::post(started);
                    ahead.push_back(std::move(started));
                }
                startedUntil = next;
            }
            if (group) {
                std::vector<PreparedSound>& sounds = group->finish();
                for (std::size_t w = 0; w < group->wanted().size(); ++w) {
                    prepared[group->wanted()[w] - i] = std::move(sounds[w]);
                }
                group.reset();
            }
        }
        const auto existing = records_.find(document.id);
        if (existing != records_.end() && isRecordCurrent(existing->second, document.url)) {
            ++ready;
        } else {
            if (existing != records_.end()) {
                recordErasing(existing);
                records_.erase(existing);
            }
            bool succeeded = false;
            try {
                std::optional<PreparedSound>& ahead = prepared[i - preparedFrom];
                if (ahead) {
                    PreparedSound sound = std::move(*ahead);
                    ahead.reset();
                    if (sound.error) {
                        std::rethrow_exception(sound.error);
                    }
                    std::vector<float> values = std::move(sound.embeddings);
                    values.reserve(values.size() + sound.features.size() * kDimensions);
                    for (std::vector<float>& features : sound.features) {
                        throwIfStopped(stop);
                        const std::vector<float> embedding = audioEmbeddingOfFeatures(std::move(features));
                        values.insert(values.end(), embedding.begin(), embedding.end());
                    }
                    storeRecord(document, sound.attributes.size.value_or(-1), sound.attributes.modified.value_or(0),
                                std::move(values));
                } else {
                    co_await embedDocument(document);
                }
                succeeded = true;
            } catch (const CancellationError&) {
                throw;
            } catch (const NativeAudioSearchFailure& failure) {
                if (failure.kind() != Kind::unreadable) {
                    throw;
                }
            } catch (const std::exception&) {
            }
            ++(succeeded ? ready : failed);
        }
        if (i == 0 || (i + 1) % kCheckpointInterval == 0) {
            saveCacheNow();
        }
        if (progress) {
            co_await progress(IndexProgress{static_cast<int>(i) + 1, total, ready, failed});
        }
        co_await yieldNow();
    }
    saveCacheNow();
    dropAudioModel();
}

// ---- One document -----------------------------------------------------------------------------------

Task<void> NativeAudioSearch::indexDocument(Document document) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    restoreCacheNow();
    checkModelFolder(configuration_.directory);
    const auto existing = records_.find(document.id);
    if (existing != records_.end() && isRecordCurrent(existing->second, document.url)) {
        co_return;
    }
    co_await embedDocument(std::move(document));
    saveCacheNow();
}

Task<std::set<std::string>> NativeAudioSearch::currentDocumentIDs(std::vector<Document> documents) {
    auto self = shared_from_this();
    co_await resumeOn(executor());
    restoreCacheNow();
    std::set<std::string> result;
    for (const Document& document : documents) {
        co_await checkCancellation();
        const auto found = records_.find(document.id);
        if (found != records_.end() && isRecordCurrent(found->second, document.url)) {
            result.insert(document.id);
        }
    }
    // Freed here, on the index's executor, not wherever the finished task is dropped.
    std::vector<Document>().swap(documents);
    co_return result;
}

} // namespace zav
