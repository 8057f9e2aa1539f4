/*
 * Connects one folder, lists the sounds below it and copies chosen ones into the library. The
 * connection lives in the user defaults as a bookmark and a label: `connect` writes both, and
 * `openConnected` turns the bookmark back into a folder and starts access, or throws a `Failure`.
 * `list` yields entries whose `rel` path is relative to that folder, and `copyIntoLibrary` takes
 * such paths back. Each of them goes through `resolveInside` again before its file is read, so a
 * path is never used just because it was once listed.
 */
#include "repository/CloudStore.h"

#include "platform/AudioFileReader.h"
#include "platform/FolderBookmark.h"
#include "platform/LocalizedCompare.h"
#include "platform/TextCase.h"
#include "platform/UserDefaults.h"
#include "platform/Utf8.h"
#include "repository/RepositoryFileNames.h"
#include "storage/files/FormatBridge.h"
#include "storage/files/LibraryFileCopy.h"
#include "storage/library/LibraryPaths.h"

#include <algorithm>
#include <cctype>

namespace zav {
namespace {

namespace fs = std::filesystem;

using libraryPaths::kMostCandidates;

bool isAudioExtension(const std::string& ext) {
    return std::any_of(CloudStore::audioExtensions.begin(), CloudStore::audioExtensions.end(),
                       [&](const char* known) { return ext == known; });
}

// The lower-cased extension after the last dot of a name (none for a dot at the start).
std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string()
                                                : lowercasedBytes(std::string_view(name).substr(dot + 1));
}

// Any failure to open or read the format gives none, so one broken file does not stop a listing.
// 88200 frames at a rate of 44100 give 2 seconds.
std::optional<double> lengthInSeconds(const fs::path& file) {
    try {
        const auto reader = openAudioFile(file);
        const AudioFileFormat& format = reader->format();
        if (!format.frameCount || *format.frameCount < 1 || !(format.sampleRate > 0)) {
            return std::nullopt;
        }
        return static_cast<double>(*format.frameCount) / format.sampleRate;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// "a/b/c.wav" gives "a/b"; a file at the top gives an empty string.
std::string folderPart(const std::string& rel) {
    const auto slash = rel.rfind('/');
    return slash == std::string::npos ? std::string() : rel.substr(0, slash);
}

} // namespace

std::string CloudStore::Failure::messageFor(CloudError error) {
    switch (error) {
    case CloudError::notConnected:
        return "No cloud folder is connected";
    case CloudError::denied:
        return "The system would not grant access to that folder";
    }
    return {};
}

CloudStore::FolderPanel CloudStore::folderPanel() {
    return {"Choose a cloud folder of sounds",
            "Pick a folder that already lives in iCloud Drive, Dropbox, Google Drive or OneDrive. ZAV Vorlek "
            "will "
            "list the sounds in it and copy the ones you keep into your library.",
            "Connect"};
}

CloudStore::CloudStore()
    : CloudStore(Services{}) {}

CloudStore::CloudStore(Services services)
    : services_(std::move(services)) {}

UserDefaults& CloudStore::defaults() const {
    return services_.defaults != nullptr ? *services_.defaults : UserDefaults::standard();
}

FolderAccess& CloudStore::access() const {
    return services_.folderAccess != nullptr ? *services_.folderAccess : FolderAccess::system();
}

// Only looks for a stored string and does not resolve it, so this can be true while
// `openConnected` throws because the folder is gone.
bool CloudStore::isConnected() const {
    const auto value = defaults().value(kBookmarkKey);
    return value && value->is_string();
}

std::string CloudStore::label() const {
    return defaults().string(kLabelKey).value_or(std::string());
}

// Forgets the two stored keys only; no file is touched.
void CloudStore::disconnect() {
    defaults().remove(kBookmarkKey);
    defaults().remove(kLabelKey);
}

// None covers a missing chooser, a cancelled choice and a folder that yields no bookmark. Nothing
// is written before all three are passed, so an earlier connection survives each of them.
std::optional<CloudStore::Connection> CloudStore::connect() {
    if (!services_.chooser) {
        return std::nullopt;
    }
    const auto chosen = services_.chooser(folderPanel());
    if (!chosen) {
        return std::nullopt;
    }
    const auto bookmark = FolderBookmark::make(*chosen);
    if (!bookmark) {
        return std::nullopt;
    }
    const fs::path folder = chosen->lexically_normal();
    // A path ending in a slash has no filename, so its parent supplies the name: "/music/Sounds/"
    // gives "Sounds". The root folder has no name either way and gets "/" below.
    std::string label = (folder.has_filename() ? folder : folder.parent_path()).filename().string();
    if (label.empty()) {
        label = "/";
    }
    defaults().set(kBookmarkKey, bookmark->data());
    defaults().set(kLabelKey, label);
    return Connection{chosen->string(), label};
}

FolderAccessScope CloudStore::openConnected() const {
    const auto stored = defaults().string(kBookmarkKey);
    if (!stored) {
        throw Failure(CloudError::notConnected);
    }
    const auto bookmark = FolderBookmark::fromData(*stored);
    // Stored data that is no bookmark and a bookmark that leads nowhere are reported alike. The
    // stored keys stay in place, so a later call can succeed once the folder is back.
    const auto folder = bookmark ? bookmark->resolve() : std::nullopt;
    if (!folder) {
        throw Failure(CloudError::notConnected);
    }
    // A bookmark whose stored form has aged is renewed; the label stays.
    if (const auto renewed = FolderBookmark::make(*folder); renewed && renewed->data() != *stored) {
        defaults().set(kBookmarkKey, renewed->data());
    }
    // Access has to be granted before the scope is built around it; a refusal leaves by the throw,
    // with no scope made.
    if (!access().startAccessing(*folder)) {
        throw Failure(CloudError::denied);
    }
    return FolderAccessScope(access(), *folder);
}

std::vector<CloudStore::Entry> CloudStore::listConnected(std::stop_token stop) const {
    return withAccess([&stop](const fs::path& folder) { return list(folder, stop); });
}

// Walks the tree with its own stack instead of recursion. A folder that cannot be read is passed
// over. A stop request is noticed between folders, not within one, and what was found so far is
// still returned, in order.
std::vector<CloudStore::Entry> CloudStore::list(const fs::path& folder, std::stop_token stop) {
    struct Pending {
        fs::path path;
        std::string rel;
        int level = 0;
    };
    std::vector<Entry> entries;
    std::vector<Pending> stack{{folder.lexically_normal(), std::string(), 0}};
    while (!stack.empty() && entries.size() < kMostEntries && !stop.stop_requested()) {
        const Pending current = std::move(stack.back());
        stack.pop_back();
        // The chosen folder is level 0, so folders at level `kMostLevels` are put on the stack but
        // not read.
        if (current.level >= kMostLevels) {
            continue;
        }
        std::error_code error;
        fs::directory_iterator items(current.path, fs::directory_options::none, error);
        if (error) {
            continue;
        }
        for (const fs::directory_iterator end; items != end && entries.size() < kMostEntries;
             items.increment(error)) {
            if (error) {
                break;
            }
            const fs::directory_entry& item = *items;
            const std::string name = item.path().filename().string();
            // Leaves out hidden items and names that are not well-formed UTF-8: `rel` must lead
            // back to the same file later, which a repaired name would not.
            if (name.empty() || name.front() == '.' || wellFormedUtf8(name) != name) {
                continue;
            }
            const std::string rel = current.rel.empty() ? name : current.rel + "/" + name;
            std::error_code statusError;
            // Does not follow links, so a link is neither a folder nor a regular file here and is
            // skipped. That also keeps the walk from circling through a link to a parent folder.
            const fs::file_status status = item.symlink_status(statusError);
            if (statusError) {
                continue;
            }
            if (fs::is_directory(status)) {
                stack.push_back({item.path(), rel, current.level + 1});
                continue;
            }
            if (!fs::is_regular_file(status)) {
                continue;
            }
            const std::string ext = extensionOf(name);
            if (!isAudioExtension(ext)) {
                continue;
            }
            std::error_code sizeError;
            const auto size = item.file_size(sizeError);
            Entry entry;
            entry.rel = rel;
            entry.name = name;
            // A size that cannot be read counts as 0; the sound is listed all the same.
            entry.bytes = sizeError ? 0 : static_cast<std::int64_t>(size);
            entry.ext = ext;
            // A file that needs conversion is not opened here, so its length stays none.
            if (!FormatBridge::needsConversion(item.path())) {
                entry.seconds = lengthInSeconds(item.path());
            }
            entries.push_back(std::move(entry));
        }
    }
    // The walk's order depends on the stack and the file system, hence the sort. It comes after
    // the entry limit, so a cut listing holds the first entries met, not the first by name.
    std::sort(entries.begin(), entries.end(), entryOrder);
    return entries;
}

// Compares the folder parts first, so the files of one folder stay together: by whole paths alone,
// "a/b/x.wav" would fall between "a/a.wav" and "a/c.wav". Lower-casing both sides first makes the
// order ignore case.
bool CloudStore::entryOrder(const Entry& a, const Entry& b) {
    const std::string left = lowercasedBytes(a.rel);
    const std::string right = lowercasedBytes(b.rel);
    const int folders = localizedStandardCompare(folderPart(left), folderPart(right));
    if (folders != 0) {
        return folders < 0;
    }
    return localizedStandardCompare(left, right) < 0;
}

// Checks the path twice, first piece by piece as text, then with links resolved. None means it was
// refused or could not be resolved.
std::optional<fs::path> CloudStore::resolveInside(std::string_view rel, const fs::path& root) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= rel.size()) {
        const auto slash = rel.find('/', start);
        const std::string_view piece =
            rel.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Empty pieces are dropped, so "/a//b.wav" is read as "a/b.wav" below the root and a
        // leading slash does not make it absolute.
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    if (pieces.empty() || pieces.size() > kMostPathComponents) {
        return std::nullopt;
    }
    for (const std::string_view piece : pieces) {
        // A ".." is refused outright, even where it would stay inside the root. A NUL would end
        // the path early once it reaches a system call.
        if (piece == ".." || piece == "." || piece.find(':') != std::string_view::npos ||
            piece.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
    }
    const fs::path base = root.lexically_normal();
    fs::path result = base;
    for (const std::string_view piece : pieces) {
        result /= fs::path(std::string(piece));
    }
    result = result.lexically_normal();
    std::error_code error;
    // Resolves links in the part of the path that exists, so a link that leads out of the root
    // shows its real target. A missing file is no error here; `copyIntoLibrary` tests for that
    // itself.
    const fs::path resolvedRoot = fs::weakly_canonical(base, error);
    if (error) {
        return std::nullopt;
    }
    const fs::path resolved = fs::weakly_canonical(result, error);
    if (error) {
        return std::nullopt;
    }
    std::string prefix = resolvedRoot.string();
    // Without the closing slash, a root "/music/Set" would also accept "/music/Set2/a.wav".
    if (!prefix.ends_with('/')) {
        prefix += '/';
    }
    if (!resolved.string().starts_with(prefix)) {
        return std::nullopt;
    }
    // Returns the path as named, not its resolved form, so a link keeps its own file name.
    return result;
}

// A leading dot belongs to the stem and starts no extension: ".Kick.WAV" gives ".Kick" and "wav",
// and ".wav" gives ".wav" with no extension.
std::pair<std::string, std::string> CloudStore::splitName(std::string_view fileName) {
    const bool dotted = fileName.starts_with('.');
    const std::string_view rest = dotted ? fileName.substr(1) : fileName;
    const auto dot = rest.rfind('.');
    std::string stem;
    std::string ext;
    if (dot == std::string_view::npos || dot == 0) {
        stem = std::string(rest);
    } else {
        stem = std::string(rest.substr(0, dot));
        ext = lowercasedBytes(rest.substr(dot + 1));
    }
    return {(dotted ? "." : "") + stem, ext};
}

std::string CloudStore::sanitizedStem(std::string_view stem) {
    std::string clean = repositoryNames::cleanedStem(stem, false);
    // A stem with nothing left after cleaning still needs a file name.
    return clean.empty() ? std::string("sound") : clean;
}

// The first path that is refused or missing ends the whole call with a `Failure`; files copied
// before it stay in the destination.
std::map<std::string, std::string> CloudStore::copyIntoLibrary(const std::vector<std::string>& rels,
                                                               const fs::path& cloudRoot,
                                                               const fs::path& destination) {
    std::map<std::string, std::string> copied;
    for (const std::string& rel : rels) {
        const auto file = resolveInside(rel, cloudRoot);
        std::error_code error;
        if (!file || !fs::exists(*file, error)) {
            throw Failure(CloudError::denied);
        }
        // The copy reads the file itself: a link inside the folder that stays inside it is followed.
        const fs::path source = fs::weakly_canonical(*file, error);
        if (error) {
            throw Failure(CloudError::denied);
        }
        // The name comes from `file`, not `source`, so a copy made through a link is called after
        // the link.
        const auto [stem, ext] = splitName(file->filename().string());
        const std::string clean = sanitizedStem(stem);
        const std::string suffix = ext.empty() ? std::string() : "." + ext;
        // Offers one name per call, with `k` kept between calls: "Kick.wav", then "Kick 2.wav",
        // "Kick 3.wav" and so on. None after `kMostCandidates` names ends the search.
        auto next = [clean, suffix, k = 0]() mutable -> std::optional<std::string> {
            if (++k > kMostCandidates) {
                return std::nullopt;
            }
            return clean + (k > 1 ? " " + std::to_string(k) : std::string()) + suffix;
        };
        copied[rel] = copyFileUnderFreeName(source, destination, next);
    }
    return copied;
}

} // namespace zav
