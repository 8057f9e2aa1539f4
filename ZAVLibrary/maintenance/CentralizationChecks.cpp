// Location checks, file identity and digests: nothing is trusted that was seen earlier.
#include "maintenance/SoundCentralization.h"

#include "maintenance/CentralizationText.h"
#include "maintenance/Fs.h"
#include "platform/Failure.h"
#include "platform/Sha256.h"

#include <algorithm>
#include <vector>

namespace zav {

using centralization::isMarkerFileName;
using centralization::isProjectExtension;
using centralization::lowerExtension;

SoundCentralization::SoundCentralization()
    : fs_(Fs::system()) {}

SoundCentralization::SoundCentralization(const Fs& fs)
    : fs_(fs) {}

// Works on the text of the path alone, without the disk. Trailing slashes must go because
// `isInside` compares strings: "/a/b/../c/" becomes "/a/c". The root "/" keeps its slash.
std::filesystem::path SoundCentralization::standardized(const std::filesystem::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// A plain comparison of bytes, so both paths must be standardized first. The slash after the
// prefix is what keeps "/a/bc" out of "/a/b"; a folder counts as inside itself. "/" is handled
// apart because it already ends in the slash.
bool SoundCentralization::isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::string& inner = path.native();
    const std::string& outer = folder.native();
    if (outer == "/") {
        return inner.starts_with('/');
    }
    return inner == outer ||
           (inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/');
}

// The extension is replaced, not added to: "kick.wav" gives "kick.provenance.json". "kick.aif" in
// the same folder gives the same path, which is why `makePlan` checks the sidecar along with the
// sound.
std::filesystem::path SoundCentralization::sidecarOf(const std::filesystem::path& sound) {
    std::filesystem::path sidecar = sound;
    sidecar.replace_extension("provenance.json");
    return sidecar;
}

// Falls back to the standardized path when the file system gives no real path, so a missing folder
// is not reported here; callers check that themselves.
std::filesystem::path SoundCentralization::resolvedFolderURL(const std::filesystem::path& folder) const {
    if (std::optional<std::filesystem::path> real = fs_.realPath(folder)) {
        return standardized(*real);
    }
    return standardized(folder);
}

std::vector<std::filesystem::path>
SoundCentralization::validateRoots(const std::vector<std::filesystem::path>& roots,
                                   const std::filesystem::path& destination) const {
    // A path that cannot be examined counts as no folder, so the caller gets one of the messages
    // below in place of a file system error.
    const auto isFolder = [this](const std::filesystem::path& path) {
        try {
            return fs_.stat(path).kind == Fs::Kind::folder;
        } catch (const std::filesystem::filesystem_error&) {
            return false;
        }
    };
    if (!isFolder(destination)) {
        throw Failure("Choose an existing central library folder.");
    }
    const std::filesystem::path central = resolvedFolderURL(destination);
    std::vector<std::filesystem::path> resolved;
    for (const std::filesystem::path& root : roots) {
        std::filesystem::path real = resolvedFolderURL(root);
        // Compared after resolving, so two spellings that lead to the same folder are scanned
        // once.
        if (std::find(resolved.begin(), resolved.end(), real) == resolved.end()) {
            resolved.push_back(std::move(real));
        }
    }
    // Counts the bytes that do not continue a UTF-8 sequence, which is the number of code points:
    // "é" counts as one.
    const auto characters = [](const std::filesystem::path& path) {
        return std::count_if(path.native().begin(), path.native().end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    // A folder's path is shorter than that of anything inside it, so outer folders come first and
    // one pass over `result` finds the nested ones: "/s/drums" is kept before "/s/drums/old" is
    // met and dropped. Paths of equal length keep the order they were given in.
    std::stable_sort(resolved.begin(), resolved.end(),
                     [&](const auto& a, const auto& b) { return characters(a) < characters(b); });
    std::vector<std::filesystem::path> result;
    for (const std::filesystem::path& root : resolved) {
        if (!isFolder(root)) {
            throw Failure("The scan location is unavailable: " + root.string());
        }
        // The central folder and what lies in it are not sources. A root that contains the central
        // folder is kept.
        if (isInside(root, central)) {
            continue;
        }
        if (std::any_of(result.begin(), result.end(),
                        [&](const auto& kept) { return isInside(root, kept); })) {
            continue;
        }
        result.push_back(root);
    }
    // Reached with an empty list, and also when each root lies inside the central folder.
    if (result.empty()) {
        throw Failure("Choose at least one location to scan.");
    }
    return result;
}

void SoundCentralization::checkContainment(const std::filesystem::path& file,
                                           const std::filesystem::path& root) const {
    const std::filesystem::path item = standardized(file);
    // `root` must be given in resolved form. Resolving it again and comparing shows whether a part
    // of its path now leads somewhere else.
    if (!isInside(item, root) || resolvedFolderURL(root) != root) {
        throw Failure("A folder changed since review. Scan again: " + root.string());
    }
    std::filesystem::path step = item;
    // Climbs from the item up to and including `root`, since a link at any level would lead the
    // transfer elsewhere. The check above makes `root` an ancestor of the item or the item itself;
    // the test for a relative path also ends the climb at "/", whose parent is itself.
    for (;;) {
        try {
            if (fs_.lstat(step).kind == Fs::Kind::symlink) {
                throw Failure("Symbolic links are not transferred: " + step.string());
            }
        } catch (const std::filesystem::filesystem_error&) {
            // Not there yet, or unreadable: the steps that use the item will say so.
        }
        if (step == root || !step.has_relative_path()) {
            return;
        }
        step = step.parent_path();
    }
}

// `lstat` describes a link itself, so a link put in place of the sound is refused as not regular.
// Inode and device can tell a replaced file from the first one even when size and time agree.
// Errors of `lstat` pass through to the caller.
SoundCentralization::Stamp SoundCentralization::fileStamp(const std::filesystem::path& file) const {
    const Fs::Attributes attributes = fs_.lstat(file);
    if (attributes.kind != Fs::Kind::regular || !attributes.hasModified) {
        throw Failure("The sound is no longer a regular file: " + file.string());
    }
    return Stamp{attributes.size, attributes.modified, attributes.inode, attributes.device};
}

// Reads in blocks of 1 MiB, so memory use does not grow with the file. The stop flag is checked
// before each block and leaves by an exception; a null `cancellation` means the digest runs to its
// end.
std::string SoundCentralization::fileDigest(const std::filesystem::path& file,
                                            const Cancellation* cancellation) const {
    constexpr std::size_t chunk = 1 << 20;
    const std::unique_ptr<Fs::Reader> reader = fs_.openRead(file);
    std::vector<char> buffer(chunk);
    Sha256 digest;
    for (;;) {
        if (cancellation != nullptr) {
            cancellation->check();
        }
        const std::size_t got = reader->read(buffer);
        if (got == 0) {
            break;
        }
        // A read may return less than a block, so just the `got` bytes are hashed and not what an
        // earlier read left in the buffer.
        digest.update(buffer.data(), got);
    }
    const Sha256Digest bytes = digest.finish();
    return hexEncodeDigest(bytes);
}

// Looks in the sound's own folder and then in each folder above it up to `root`, so a project file
// at the top of the root covers the sounds deep below it. A sound outside `root` gives false.
bool SoundCentralization::projectNearby(const std::filesystem::path& file,
                                        const std::filesystem::path& root) const {
    std::filesystem::path folder = standardized(file).parent_path();
    if (!isInside(folder, root)) {
        return false;
    }
    for (;;) {
        // A project may itself be a folder with a project extension; a sound inside one is found
        // by the folder's own name.
        if (isProjectExtension(lowerExtension(folder))) {
            return true;
        }
        std::vector<std::string> names;
        try {
            names = fs_.list(folder);
        } catch (const std::filesystem::filesystem_error&) {
        }
        for (const std::string& name : names) {
            bool isFolder = false;
            try {
                isFolder = fs_.lstat(folder / name).kind == Fs::Kind::folder;
            } catch (const std::filesystem::filesystem_error&) {
            }
            // A subfolder beside the sound does not count, whatever its name. If `lstat` fails,
            // `isFolder` stays false and the name alone decides.
            if (!isFolder && (isProjectExtension(lowerExtension(name)) || isMarkerFileName(name))) {
                return true;
            }
        }
        if (folder == root || !folder.has_relative_path()) {
            return false;
        }
        folder = folder.parent_path();
        if (!isInside(folder, root)) {
            return false;
        }
    }
}

} // namespace zav
