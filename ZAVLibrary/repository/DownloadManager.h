#pragma once

#include "platform/Executor.h"
#include "platform/Failure.h"
#include "platform/Task.h"
#include "repository/InboxEntry.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace zav {

class HttpClient;

// Fetches one sound from an http or https link into a folder the caller names, under a clean name that
// never replaces an earlier download, with a provenance sidecar beside it. The answer is checked before
// anything is kept; nothing is written before the folder is made. Failures of the link or the answer are
// `DownloadManager::Failure` (one sentence, no full stop); the file system's own errors pass through.
class DownloadManager {
public:
    // What the caller knows about the sound; empty when unknown.
    struct Request {
        std::string title;
        std::string source;
        std::string sourcePage;
        std::string author;
        std::string license;

        friend bool operator==(const Request&, const Request&) = default;
    };

    class Failure : public zav::Failure {
    public:
        using zav::Failure::Failure;
    };

    static constexpr const char* kUserAgent = "ZAVLibrary/1.0 (Linux)";
    static constexpr std::int64_t kSizeLimit = 209'715'200; // 200 MB
    static constexpr int kIdleSeconds = 60;
    static constexpr std::array<const char*, 8> knownAudioExtensions = {"wav", "mp3", "aif",  "aiff",
                                                                        "m4a", "caf", "flac", "ogg"};

    static constexpr const char* kNotHttpMessage = "Only http and https links can be downloaded";
    static constexpr const char* kUnreachableMessage = "Could not reach the server";
    static constexpr const char* kTooLargeMessage = "That file is larger than 200 MB";
    static constexpr const char* kWebPageMessage =
        "That link opens a web page, not a sound file. Copy the link to the audio file itself";
    static constexpr const char* kEmptyMessage = "The link returned an empty file";
    static constexpr const char* kNotSoundMessage =
        "That link isn't a sound file. Copy the link to the audio file itself";

    // Downloads on `background` (the transfer and the file work) and comes back to the calling task's
    // executor. Cancelling the task during the transfer ends it with "Could not reach the server".
    static Task<InboxEntry> download(std::string link, std::filesystem::path folder, Request request,
                                     HttpClient& session, Executor& background);

    // The whole download, blocking its thread; `stop` ends the transfer.
    static InboxEntry downloadNow(const std::string& link, const std::filesystem::path& folder,
                                  const Request& request, HttpClient& session, std::stop_token stop = {});

    // The extension a content type names (compared lower-cased and whole), or none.
    static std::optional<std::string> fileExtension(const std::optional<std::string>& contentType);

    // The file name for a link: its last path piece, percent-decoded, without its extension, cleaned (see
    // `repositoryNames::cleanedStem`, the number sign included), "download-" and the epoch seconds when
    // nothing is left, then "." and `extension`.
    static std::string sanitizedFileName(std::string_view link, std::string_view extension);

    // The first of "<stem>.<ext>", "<stem> 2.<ext>", … that neither a file nor a sidecar holds in `folder`.
    // A download claims its name in one exclusive step (this answer alone can go stale).
    static std::string uniqueFileName(std::string_view name, const std::filesystem::path& folder);

    // SHA-256 as 64 lower-case hexadecimal digits.
    static std::string sha256Hex(std::string_view bytes);
};

} // namespace zav
