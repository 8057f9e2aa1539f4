#pragma once

#include "model/NativeEditorDestination.h"
#include "platform/Executor.h"
#include "platform/Sha256.h"
#include "platform/Task.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Files for editors that take files: every sound of a send is checked as audio and measured, and, when
// asked, copied as a 16-bit PCM WAV that any editor imports. A copy is either numbered in a folder the
// caller gives ("01-Door-slam.wav") or content-addressed in a cache folder, where a copy made earlier from
// the same audio is used again without rendering.
namespace zav {

inline constexpr const char* kSelectSoundFirstMessage = "Select a sound first";
inline constexpr const char* kPreparedAudioEmptyMessage = "The prepared audio is empty";

// The text every cache digest starts with, before the source's bytes.
inline constexpr std::string_view kEditorCopyDigestPrefix = "resolve-wav-v1";
// The piece size the source is hashed in, so long files never sit in memory whole.
inline constexpr std::size_t kEditorCopyHashPiece = 1'048'576;

// Called after each copy with (position from 0, plus 1) / 2, rounded toward zero: 0, 1, 1, 2, 2, …
struct EditorAssetProgressHook {
    std::function<void(std::int64_t)> progress;
};
// Called right after each copy is made, before it is read back, with its position from 0 and its file.
struct EditorAssetCopyHook {
    std::function<void(std::size_t, const std::filesystem::path&)> copied;
};
// What a caller hears of each copy: nothing, progress, or every copy's file. Hooks run only when copies
// are made, on the thread that runs `prepareEditorAssets`.
using EditorAssetHook = std::variant<std::monostate, EditorAssetProgressHook, EditorAssetCopyHook>;

// Writes the whole playable `source` as a 16-bit PCM WAV at `destination` (replacing a file there);
// throws on failure and leaves no file behind; `CancellationError` once `stop` is requested. Any thread.
using EditorWAVRenderer = std::function<void(const std::filesystem::path& source,
                                             const std::filesystem::path& destination, std::stop_token stop)>;

// The renderer of copies: the offline Sound FX renderer with every effect off and no region.
EditorWAVRenderer neutralWAVRenderer();

struct EditorAssetServices {
    // Empty: `neutralWAVRenderer()`.
    EditorWAVRenderer render;
    // Where copies are rendered, away from the caller's executor. None: the shared pool's
    // user-initiated executor.
    Executor* background = nullptr;
};

// Checks `sounds` and, with `convert`, makes a WAV copy of each, in order; gives one asset per sound in
// the order of `sounds`. Awaited on the main thread, one sound at a time; the copies are made on the
// background executor, where cancelling the caller does not stop a copy already started (the caller's
// cancellation is seen before the next sound).
// - No sounds: throws `Failure` "Select a sound first"; nothing is made.
// - With `convert`, `folder` is created with its parents first (also when `cacheFolder` is given; it then
//   stays empty). Each sound's playable form (`FormatBridge::playableURL`) is copied by
//   `prepareEditorWAV` under the stem of its title, the hook is called, and the copy is read back.
// - Without `convert`, each sound's own file is opened and measured and handed over as it is.
// - A file or copy without frames or without a positive sample rate throws "The prepared audio is
//   empty"; other errors (audio files, file system, renderer, cancellation) pass through as they are.
// A failure ends the call; copies already written stay on disk (the caller removes its folder).
Task<std::vector<NativeEditorAsset>> prepareEditorAssets(std::vector<NativeEditorAudio> sounds,
                                                         std::filesystem::path folder, bool convert,
                                                         std::optional<std::filesystem::path> cacheFolder,
                                                         EditorAssetHook hook = {},
                                                         EditorAssetServices services = {});

// The stem of a copy for a sound's title: the title without its path extension, made safe for a file
// name (`safeFileStem`, fallback "Project"), at most 80 characters.
std::string editorCopyStem(std::string_view title);

// The name of a numbered copy: the position plus 1 as "%02d-", the stem and ".wav" ("01-Hit.wav",
// "100-Hit.wav").
std::string numberedCopyName(std::size_t position, std::string_view stem);

// The cache digest of a source: SHA-256 over "resolve-wav-v1" and then every byte of the file, read in
// pieces of 1 MiB; `stop` is checked after each piece is read (`CancellationError`). Throws the file
// system's error when the file cannot be opened or read. Any thread.
Sha256Digest editorCopyDigest(const std::filesystem::path& source, std::stop_token stop = {});

// Makes one copy and gives its file. Synchronous; run it away from the main thread.
// - Without a cache folder the copy is `numberedCopyName` in `folder`.
// - With one it is "<digest>/<stem>.wav" in the cache folder (the digest folder is created); a file there
//   that opens as audio with at least one frame is given back without rendering.
// The copy is rendered to a locked partial file beside it (`LockedPartialFile`: ".preparing-", a new UUID
// and ".wav") and then moved into place without ever replacing a good copy that appeared meanwhile
// (another preparation of the same audio finished first: that copy is kept and given back); an unreadable
// or empty file in the way is replaced. The partial file is removed however the call ends (one a kill
// left behind, by the next start's sweep of the journal of partial files), and an existing copy is never
// removed.
std::filesystem::path prepareEditorWAV(const std::filesystem::path& source,
                                       const std::optional<std::filesystem::path>& cacheFolder,
                                       const std::string& stem, const std::filesystem::path& folder,
                                       std::size_t position, std::stop_token stop = {},
                                       const EditorWAVRenderer& render = {});

// Removes the file or folder at `url` with everything in it; any error is dropped.
void removeItemIgnoringErrors(const std::filesystem::path& url) noexcept;

// The length, rounded rate and channel count of an audio file, counted by decoding when the file does
// not state its length. Throws the audio reader's error.
struct MeasuredAudio {
    std::int64_t frames = 0;
    double sampleRate = 0;
    std::int64_t channels = 0;
};
MeasuredAudio measureAudioFile(const std::filesystem::path& file);

} // namespace zav
