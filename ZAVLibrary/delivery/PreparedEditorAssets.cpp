#include "delivery/PreparedEditorAssets.h"

#include "model/NativeFXSettings.h"
#include "platform/AudioFileReader.h"
#include "platform/Failure.h"
#include "platform/SafeFileStem.h"
#include "platform/StateFiles.h"
#include "platform/ThreadPool.h"
#include "platform/WavFile.h"
#include "player/FXRenderer.h"
#include "storage/files/FormatBridge.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zav {
namespace fs = std::filesystem;

namespace {

// A file descriptor closed when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void throwFileError(const char* what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Whether the file opens as audio with at least one frame (anything else, a folder included, is not).
bool isUsableCopy(const fs::path& file) noexcept {
    try {
        return measureAudioFile(file).frames >= 1;
    } catch (...) {
        return false;
    }
}

// Puts the finished render at `copy`: into a free place; over a file in the way that is not a usable
// copy; never over a usable copy, which then stays and is used.
void placeRenderedCopy(const fs::path& rendered, const fs::path& copy) {
    errno = 0;
    const NoReplaceMove move = moveWithoutReplacing(rendered, copy);
    const int error = errno != 0 ? errno : EIO;
    if (move == NoReplaceMove::moved || isUsableCopy(copy)) {
        return;
    }
    if (move == NoReplaceMove::failed) {
        throwFileError("Could not move the prepared audio into place", copy, error);
    }
    std::error_code replaceError;
    fs::rename(rendered, copy, replaceError);
    if (replaceError) {
        throw fs::filesystem_error("Could not replace the prepared audio", rendered, copy, replaceError);
    }
}

NativeEditorAsset assetFor(const std::string& title, const fs::path& file) {
    const MeasuredAudio measured = measureAudioFile(file);
    if (measured.frames < 1 || !(measured.sampleRate > 0)) {
        throw Failure(kPreparedAudioEmptyMessage);
    }
    return NativeEditorAsset{title, file, measured.frames,
                             static_cast<std::int64_t>(std::llround(measured.sampleRate)), measured.channels};
}

} // namespace

EditorWAVRenderer neutralWAVRenderer() {
    return [](const fs::path& source, const fs::path& destination, std::stop_token stop) {
        renderFXEdit(source, NativeFXSettings{}, std::nullopt, destination, std::move(stop));
    };
}

MeasuredAudio measureAudioFile(const fs::path& file) {
    const std::unique_ptr<AudioFileReader> reader = openAudioFile(file);
    const AudioFileFormat& format = reader->format();
    MeasuredAudio measured{0, format.sampleRate, static_cast<std::int64_t>(format.channelCount)};
    if (format.frameCount) {
        measured.frames = *format.frameCount;
        return measured;
    }
    // The file does not say: count what decodes, a chunk at a time.
    constexpr std::size_t chunk = AudioFileLimits::readChunkFrames;
    std::vector<std::vector<float>> buffers(format.channelCount, std::vector<float>(chunk));
    std::vector<float*> pointers;
    for (auto& buffer : buffers) {
        pointers.push_back(buffer.data());
    }
    while (const std::size_t read = reader->read(pointers, chunk)) {
        measured.frames += static_cast<std::int64_t>(read);
    }
    return measured;
}

std::string editorCopyStem(std::string_view title) {
    // The safe stem is already at most 80 user-perceived characters.
    return safeFileStem(fs::path(std::string(title)).replace_extension().string(), "Project");
}

std::string numberedCopyName(std::size_t position, std::string_view stem) {
    char number[32];
    std::snprintf(number, sizeof number, "%02zu-", position + 1);
    return std::string(number) + std::string(stem) + ".wav";
}

Sha256Digest editorCopyDigest(const fs::path& source, std::stop_token stop) {
    const FileDescriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        throwFileError("Could not open the sound to prepare it", source, errno);
    }
    Sha256 hash;
    hash.update(kEditorCopyDigestPrefix);
    std::vector<char> piece(kEditorCopyHashPiece);
    for (;;) {
        const ssize_t read = ::read(file.get(), piece.data(), piece.size());
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError("Could not read the sound to prepare it", source, errno);
        }
        if (stop.stop_requested()) {
            throw CancellationError();
        }
        if (read == 0) {
            break;
        }
        hash.update(piece.data(), static_cast<std::size_t>(read));
    }
    return hash.finish();
}

fs::path prepareEditorWAV(const fs::path& source, const std::optional<fs::path>& cacheFolder,
                          const std::string& stem, const fs::path& folder, std::size_t position,
                          std::stop_token stop, const EditorWAVRenderer& render) {
    fs::path copy;
    if (!cacheFolder) {
        copy = folder / numberedCopyName(position, stem);
    } else {
        const fs::path digestFolder = *cacheFolder / hexEncodeDigest(editorCopyDigest(source, stop));
        fs::create_directories(digestFolder);
        copy = digestFolder / (stem + ".wav");
        if (isUsableCopy(copy)) {
            return copy;
        }
    }

    // ".preparing-", a new UUID and ".wav", locked and noted in the journal of partial files: removed here
    // however the render ends (after a move nothing is left at it), and by the next start's sweep of the
    // journal when a kill cut the render short.
    const LockedPartialFile partial(copy.parent_path(), ".preparing-", ".wav");
    (render ? render : neutralWAVRenderer())(source, partial.path(), stop);
    if (stop.stop_requested()) {
        throw CancellationError();
    }
    // Opened by the editor it is handed to, as any file of the user's.
    partial.giveUserFileMode();
    placeRenderedCopy(partial.path(), copy);
    return copy;
}

void removeItemIgnoringErrors(const fs::path& url) noexcept {
    try {
        std::error_code error;
        fs::remove_all(url, error);
    } catch (...) {
    }
}

Task<std::vector<NativeEditorAsset>> prepareEditorAssets(std::vector<NativeEditorAudio> sounds,
                                                         fs::path folder, bool convert,
                                                         std::optional<fs::path> cacheFolder,
                                                         EditorAssetHook hook, EditorAssetServices services) {
    if (sounds.empty()) {
        throw Failure(kSelectSoundFirstMessage);
    }
    if (convert) {
        fs::create_directories(folder);
    }
    Executor& background = services.background != nullptr
                               ? *services.background
                               : ThreadPool::shared().executor(TaskPriority::userInitiated);
    EditorWAVRenderer render = services.render ? services.render : neutralWAVRenderer();

    std::vector<NativeEditorAsset> assets;
    assets.reserve(sounds.size());
    for (std::size_t index = 0; index < sounds.size(); ++index) {
        co_await checkCancellation();
        const NativeEditorAudio& sound = sounds[index];
        if (!convert) {
            assets.push_back(assetFor(sound.title, sound.url));
            continue;
        }
        const FormatBridge::Outcome playable = co_await FormatBridge::playableURL(sound.url);
        // The copy is made in a task of its own: the caller's cancellation does not reach it.
        auto work = [source = playable.url, cacheFolder, stem = editorCopyStem(sound.title), folder, index,
                     render] {
            return prepareEditorWAV(source, cacheFolder, stem, folder, index, {}, render);
        };
        const fs::path copy = co_await runOn(background, std::move(work));
        if (const auto* progress = std::get_if<EditorAssetProgressHook>(&hook);
            progress && progress->progress) {
            progress->progress(static_cast<std::int64_t>((index + 1) / 2));
        } else if (const auto* copied = std::get_if<EditorAssetCopyHook>(&hook); copied && copied->copied) {
            copied->copied(index, copy);
        }
        assets.push_back(assetFor(sound.title, copy));
    }
    co_return assets;
}

} // namespace zav
