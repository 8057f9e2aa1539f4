/*
 * Downloads one sound into memory, checks the answer, and then writes it to a folder with its
 * provenance record. downloadNow drives the path: BodyCollector checks the response head, then
 * counts, hashes and stores the chunks, and the link or the content type settles the extension.
 * sanitizedFileName then gives the wanted name, and freeNames feeds candidates to the file writer.
 * The sidecar comes last because it is named after the file that was really saved. download runs
 * that same blocking function on a background executor.
 */
#include "repository/DownloadManager.h"

#include "platform/DateText.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/PercentDecoding.h"
#include "platform/Sha256.h"
#include "platform/TextCase.h"
#include "repository/RepositoryFileNames.h"
#include "storage/files/LibraryFileCopy.h"
#include "storage/library/LibraryPaths.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;

// The 200 MB limit is exactly 200 blocks of this size.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
using libraryPaths::kMostCandidates;

// The last piece of a URL path, as Foundation names it: trailing slashes aside, "/" for a path of slashes.
std::string lastPathComponent(std::string_view path) {
    // The loop stops at one character, so "///" shrinks to "/" and an empty path stays empty.
    // "/a/kick.wav//" ends up as "kick.wav".
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (path == "/") {
        return "/";
    }
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Name and extension at the last dot; a dot at the start or end separates nothing.
std::pair<std::string, std::string> splitExtension(std::string_view name) {
    // "kick.v2.wav" splits into "kick.v2" and "wav", while ".wav" and "kick." come back whole with
    // an empty extension.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
        return {std::string(name), std::string()};
    }
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot + 1))};
}

// The link itself is examined, not its target, so a dangling symbolic link still counts as holding
// its name. A status that can't be read counts as absent.
bool isPresent(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The candidates "<stem>.<ext>", "<stem> 2.<ext>", … whose sidecar is not there either.
NextFreeName freeNames(std::string name, fs::path folder) {
    // Each call moves on to the next number, so a writer that finds a name taken can simply ask
    // again. "kick.wav" yields "kick.wav", then "kick 2.wav", and none once kMostCandidates have
    // been tried.
    auto [base, extension] = splitExtension(name);
    const std::string suffix = extension.empty() ? std::string() : "." + extension;
    // A structured binding is captured by an init-capture (C++20 allows the plain form, Clang 14 not).
    return [stem = std::move(base), suffix, folder, k = 0]() mutable -> std::optional<std::string> {
        while (++k <= kMostCandidates) {
            const std::string candidate = stem + (k > 1 ? " " + std::to_string(k) : std::string()) + suffix;
            // The sidecar's name must be free as well, or a new sound would be paired with a
            // record left by another one.
            if (!isPresent(folder / candidate) && !isPresent(folder / Provenance::sidecarName(candidate))) {
                return candidate;
            }
        }
        return std::nullopt;
    };
}

// The body as it arrives, in blocks of 1 MiB so that memory never grows past the limit by more than one
// block and nothing is copied to grow it.
class BodyCollector final : public HttpReceiver {
public:
    void head(const HttpResponseHead& head) override {
        head_ = head;
        // A status of 0 passes as no status at all; 404 ends with "The server returned 404".
        if (head.status != 0 && (head.status < 200 || head.status > 299)) {
            throw DownloadManager::Failure("The server returned " + std::to_string(head.status));
        }
        // This refuses early on the announced length, which may be absent or wrong, so chunk
        // counts the real bytes again. Exactly 209,715,200 bytes is still accepted.
        if (head.expectedLength > DownloadManager::kSizeLimit) {
            throw DownloadManager::Failure(DownloadManager::kTooLargeMessage);
        }
        if (head.contentType) {
            const std::string type = lowercasedBytes(*head.contentType);
            // The search for "html" also catches types outside "text/", such as
            // "application/xhtml+xml".
            if (type.starts_with("text/") || type.find("html") != std::string::npos) {
                throw DownloadManager::Failure(DownloadManager::kWebPageMessage);
            }
        }
        if (head.expectedLength >= 1) {
            // Reserves slots for the blocks, not their bytes: 3,000,000 announced bytes give 2 + 1
            // = 3 slots. It follows the size check, which keeps the count small.
            blocks_.reserve(static_cast<std::size_t>(head.expectedLength) / kBlockBytes + 1);
        }
    }

    void chunk(std::string_view bytes) override {
        // Tested before anything is kept, so size_ never passes the limit.
        if (size_ + static_cast<std::int64_t>(bytes.size()) > DownloadManager::kSizeLimit) {
            throw DownloadManager::Failure(DownloadManager::kTooLargeMessage);
        }
        // The hash and the count must take the chunk before the loop below, which eats `bytes`
        // down to nothing.
        digest_.update(bytes);
        size_ += static_cast<std::int64_t>(bytes.size());
        while (!bytes.empty()) {
            if (blocks_.empty() || blocks_.back().size() == kBlockBytes) {
                blocks_.emplace_back();
                blocks_.back().reserve(kBlockBytes);
            }
            // A chunk may straddle blocks: with 1,000,000 bytes in the last block, a chunk of
            // 100,000 puts 48,576 there and 51,424 in a new one.
            const std::size_t room = kBlockBytes - blocks_.back().size();
            const std::size_t take = std::min(room, bytes.size());
            blocks_.back().append(bytes.substr(0, take));
            bytes.remove_prefix(take);
        }
    }

    const HttpResponseHead& response() const { return head_; }
    const std::vector<std::string>& blocks() const { return blocks_; }
    std::int64_t size() const { return size_; }
    // Not const, since it finishes the running hash; downloadNow asks for it once, after the
    // transfer.
    std::string digest() { return hexEncodeDigest(digest_.finish()); }

private:
    HttpResponseHead head_;
    std::vector<std::string> blocks_;
    std::int64_t size_ = 0;
    Sha256 digest_;
};

} // namespace

std::optional<std::string> DownloadManager::fileExtension(const std::optional<std::string>& contentType) {
    if (!contentType) {
        return std::nullopt;
    }
    const std::string type = lowercasedBytes(*contentType);
    static const std::pair<const char*, const char*> kTypes[] = {
        {"audio/wav", "wav"},      {"audio/x-wav", "wav"},   {"audio/wave", "wav"},
        {"audio/vnd.wave", "wav"}, {"audio/mpeg", "mp3"},    {"audio/mp3", "mp3"},
        {"audio/aiff", "aiff"},    {"audio/x-aiff", "aiff"}, {"audio/mp4", "m4a"},
        {"audio/x-m4a", "m4a"},    {"audio/m4a", "m4a"},     {"audio/flac", "flac"},
        {"audio/x-flac", "flac"},  {"audio/ogg", "ogg"},     {"application/ogg", "ogg"},
        {"audio/x-caf", "caf"},
    };
    // A general type such as "application/octet-stream" is not in the table and gives none, which
    // downloadNow reports as not being a sound.
    for (const auto& [name, extension] : kTypes) {
        if (type == name) {
            return std::string(extension);
        }
    }
    return std::nullopt;
}

std::string DownloadManager::sanitizedFileName(std::string_view link, std::string_view extension) {
    const auto parsed = HttpLink::parse(link);
    // The piece is cut off before decoding, so a slash written as %2F is not taken for a
    // separator. A link that doesn't parse counts as an empty path.
    const std::string last = percentDecoded(lastPathComponent(parsed ? parsed->path : ""));
    std::string stem = repositoryNames::cleanedStem(splitExtension(last).first, true);
    if (stem.empty()) {
        // Two such downloads within one second start from the same name; the numbering in
        // freeNames tells them apart.
        stem = "download-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    }
    return stem + "." + std::string(extension);
}

std::string DownloadManager::uniqueFileName(std::string_view name, const fs::path& folder) {
    const auto next = freeNames(std::string(name), folder);
    if (auto free = next()) {
        return *free;
    }
    throw fs::filesystem_error("no free name for the download", folder / std::string(name),
                               std::make_error_code(std::errc::file_exists));
}

std::string DownloadManager::sha256Hex(std::string_view bytes) {
    return hexEncodeDigest(sha256(bytes));
}

InboxEntry DownloadManager::downloadNow(const std::string& link, const fs::path& folder,
                                        const Request& request, HttpClient& session, std::stop_token stop) {
    const auto url = HttpLink::parse(link);
    if (!url || (url->scheme != "http" && url->scheme != "https")) {
        throw Failure(kNotHttpMessage);
    }
    HttpRequest get;
    get.url = url->url;
    get.headers = {{"User-Agent", kUserAgent}};
    get.protocols = {"http", "https"};
    get.maxRedirects = 10;
    get.idleTimeout = std::chrono::seconds(kIdleSeconds);

    BodyCollector body;
    try {
        // `stop` is handed to the transfer alone; once this call returns, the checks and the
        // writing run to their end.
        session.get(get, body, stop);
    } catch (const Failure&) {
        // This handler stands first so that the collector's own sentences reach the caller instead
        // of the general one below.
        throw;
    } catch (const std::exception&) {
        throw Failure(kUnreachableMessage);
    }
    // A successful answer without a body, such as status 204, gets through head and is caught
    // here.
    if (body.size() == 0) {
        throw Failure(kEmptyMessage);
    }

    const std::string linkName = percentDecoded(lastPathComponent(url->path));
    // A known extension in the link wins over the content type: "kick.WAV" gives "wav". A link
    // ending in "/123" has none, so "audio/mpeg" makes it "mp3".
    std::string extension = lowercasedBytes(splitExtension(linkName).second);
    if (std::find(knownAudioExtensions.begin(), knownAudioExtensions.end(), extension) ==
        knownAudioExtensions.end()) {
        const auto named = fileExtension(body.response().contentType);
        if (!named) {
            throw Failure(kNotSoundMessage);
        }
        extension = *named;
    }
    const std::string wanted = sanitizedFileName(link, extension);

    fs::create_directories(folder);
    // The writer answers the name it really took, perhaps "kick 2.wav" for "kick.wav"; the record
    // and the sidecar must use that one.
    const std::string saved = writeFileUnderFreeName(folder, body.blocks(), freeNames(wanted, folder));

    Provenance record;
    record.schema = 1;
    const std::string stem = splitExtension(saved).first;
    record.title = request.title.empty() ? stem : request.title;
    record.file = saved;
    record.source = request.source;
    record.sourceUrl = link;
    record.sourcePage = request.sourcePage;
    record.author = request.author;
    record.license = request.license;
    record.licenseName = Provenance::shortLicenseName(request.license);
    record.retrieved = utcTimestampNow();
    record.sizeBytes = body.size();
    // Whole kilobytes, rounded down: 1,500 bytes give 1 and anything under 1,024 gives 0.
    record.sizeKb = body.size() / 1024;
    record.sha256 = body.digest();
    try {
        writeFileAtomically(folder / Provenance::sidecarName(saved), record.encode());
    } catch (const std::exception&) {
        // The sound is saved; it is listed without provenance.
    }
    return InboxEntry{saved, stem, link, record.sizeKb, record};
}

Task<InboxEntry> DownloadManager::download(std::string link, fs::path folder, Request request,
                                           HttpClient& session, Executor& background) {
    const std::stop_token stop = co_await currentStopToken();
    HttpClient* client = &session;
    // The work owns its strings and paths, but holds the client by pointer, so the caller must
    // keep `session` alive until the task ends.
    auto work = [link = std::move(link), folder = std::move(folder), request = std::move(request), client,
                 stop] { return downloadNow(link, folder, request, *client, stop); };
    auto transfer = runOn(background, std::move(work));
    co_return co_await transfer;
}

} // namespace zav
