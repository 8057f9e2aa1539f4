// The library store's synchronous folder work: the downloads listing, copies under free names, folder
// imports, gathering into "All Sounds" and the per-sound loop of batch file actions.

#include "platform/AtomicFile.h"
#include "platform/FailureSentence.h"
#include "platform/FolderDescriptor.h"
#include "platform/Sha256.h"
#include "platform/Task.h"
#include "storage/files/LibraryFileActionResult.h"
#include "storage/files/LibraryFileCopy.h"
#include "storage/files/Provenance.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryPaths.h"
#include "storage/library/LibraryScan.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zav {
namespace {

namespace fs = std::filesystem;
using libraryPaths::isWithin;
using libraryPaths::resolvesWithin;
using libraryPaths::trimmed;

constexpr const char* kImportsFolder = "Imports";
constexpr const char* kImportedFallback = "Imported";
constexpr const char* kAllSoundsFolder = "All Sounds";
using libraryPaths::kMostCandidates;

using libraryPaths::notPermitted;

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// The free-name candidate number `n` (1 is the name itself): "stem.ext", "stem 2.ext", …
std::string candidateName(const std::string& stem, const std::string& extension, int n) {
    std::string name = stem;
    if (n > 1) {
        name += " " + std::to_string(n);
    }
    if (!extension.empty()) {
        name += "." + extension;
    }
    return name;
}

std::string extensionWithoutDot(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension.empty() ? extension : extension.substr(1);
}


} // namespace

std::vector<DownloadRecord> LibraryStore::listDownloads(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error) {
        return {};
    }
    for (const fs::directory_iterator end; listing != end; listing.increment(error)) {
        if (error) {
            return {};
        }
        names.push_back(listing->path().filename().string());
    }
    std::sort(names.begin(), names.end());

    std::vector<DownloadRecord> rows;
    for (const std::string& name : names) {
        if (!hasAudioFileExtension(name)) {
            continue;
        }
        DownloadRecord row;
        row.file = name;
        row.name = fs::path(name).stem().string();
        try {
            row.provenance = Provenance::decode(readFile(folder / Provenance::sidecarName(name)));
        } catch (const std::exception&) {
            row.provenance.reset();
        }
        const auto size = fs::file_size(folder / name, error);
        row.sizeKb = error ? 0 : static_cast<std::int64_t>(size / 1024);
        rows.push_back(std::move(row));
    }
    return rows;
}

namespace {

// The path of `path` below `root` as written ("a/b"; "" for the root itself), or none when it does not lie
// there.
std::optional<std::string> relativeBelow(const fs::path& path, const fs::path& root) {
    const fs::path normal = path.lexically_normal();
    const fs::path base = root.lexically_normal();
    if (!isWithin(normal, base, true)) {
        return std::nullopt;
    }
    std::string rest = trimmed(normal).substr(std::min(trimmed(base).size(), trimmed(normal).size()));
    const auto first = rest.find_first_not_of('/');
    return first == std::string::npos ? std::string() : rest.substr(first);
}

// The digest of `name` in the open folder `folder` (a regular file, never through a link), as bytes; none
// when it cannot be read.
std::optional<std::string> digestAt(int folder, const std::string& name) {
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::nullopt;
    }
    Sha256 digest;
    std::vector<char> buffer(1 << 16);
    bool whole = false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                whole = got == 0;
                break;
            }
            digest.update(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (!whole) {
        return std::nullopt;
    }
    const Sha256Digest bytes = digest.finish();
    return std::string(bytes.begin(), bytes.end());
}

// Copies `source` into the open folder `folder` (`folderRel` below the library root) under the first
// free name made from `name`; the copy's relative path, or none. The names are probed before any byte is
// copied, and the bytes are copied once whatever number of names turn out taken.
std::optional<std::string> copyUniqueInto(const fs::path& source, std::string_view name, int folder,
                                          const fs::path& shownFolder, const std::string& folderRel,
                                          LibraryStore::ImportNaming& naming) {
    const std::string extension = extensionWithoutDot(source);
    const std::string stem = fs::path(std::string(name)).stem().string();
    const fs::path sourceFolder = source.has_parent_path() ? source.parent_path() : fs::path(".");
    std::error_code error;
    const FolderDescriptor from = openFolder(sourceFolder, error);
    if (error) {
        return std::nullopt;
    }
    const std::string sourceName = source.filename().string();
    struct stat sourceInfo {};
    if (::fstatat(from.get(), sourceName.c_str(), &sourceInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(sourceInfo.st_mode)) {
        return std::nullopt;
    }
    const auto relOf = [&folderRel](const std::string& file) {
        return folderRel.empty() ? file : folderRel + "/" + file;
    };
    LibraryStore::ImportNaming::Pattern& pattern = naming.patterns[stem + '/' + extension];
    const auto size = static_cast<std::uintmax_t>(sourceInfo.st_size);
    // The first name neither given out nor taken, from the pattern's first open number on (everything below
    // it is known to be one or the other), or none when the names run out. Taken names found on the way are
    // remembered for later answers.
    const auto firstFree = [&]() -> std::optional<std::string> {
        for (int n = pattern.firstOpen; n <= kMostCandidates; ++n) {
            std::string candidate = candidateName(stem, extension, n);
            if (naming.used.contains(candidate) || pattern.taken.contains(candidate)) {
                continue;
            }
            struct stat info {};
            if (::fstatat(folder, candidate.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
                pattern.firstOpen = n;
                return candidate;
            }
            pattern.taken.insert(candidate);
            if (S_ISREG(info.st_mode)) {
                pattern.unreadBySize[static_cast<std::uintmax_t>(info.st_size)].push_back(
                    std::move(candidate));
            }
        }
        pattern.firstOpen = kMostCandidates + 1;
        return std::nullopt;
    };
    // A taken file with the source's bytes, given out at most once; each file is read at most once a run.
    const auto identicalTaken = [&]() -> std::optional<std::string> {
        if (!naming.reuseIdentical) {
            return std::nullopt;
        }
        const std::string sizeKey = std::to_string(size) + ":";
        if (const auto unread = pattern.unreadBySize.find(size); unread != pattern.unreadBySize.end()) {
            for (const std::string& taken : unread->second) {
                if (const auto digest = digestAt(folder, taken)) {
                    pattern.bySizeAndDigest[sizeKey + *digest].push_back(taken);
                }
            }
            pattern.unreadBySize.erase(unread);
        }
        const auto sameSize = pattern.bySizeAndDigest.lower_bound(sizeKey);
        if (pattern.bySizeAndDigest.empty() || sameSize == pattern.bySizeAndDigest.end() ||
            !sameSize->first.starts_with(sizeKey)) {
            return std::nullopt;
        }
        const auto digest = digestAt(from.get(), sourceName);
        if (!digest) {
            return std::nullopt;
        }
        const auto found = pattern.bySizeAndDigest.find(sizeKey + *digest);
        if (found == pattern.bySizeAndDigest.end()) {
            return std::nullopt;
        }
        std::string reused = std::move(found->second.front());
        found->second.pop_front();
        if (found->second.empty()) {
            pattern.bySizeAndDigest.erase(found);
        }
        return reused;
    };
    const std::optional<std::string> first = firstFree();
    if (const std::optional<std::string> reused = identicalTaken()) {
        naming.used.insert(*reused);
        naming.reused.insert(*reused);
        return relOf(*reused);
    }
    if (!first) {
        return std::nullopt;
    }
    // Another writer may take the name between the probe and the copy: publishing then moves on.
    std::optional<std::string> offered;
    const NextFreeName nextName = [&]() -> std::optional<std::string> {
        if (offered) {
            pattern.taken.insert(*offered);
            offered = firstFree();
        } else {
            offered = first;
        }
        return offered;
    };
    try {
        const std::string chosen =
            copyFileUnderFreeNameAt(from.get(), sourceName, folder, source, shownFolder, nextName);
        naming.used.insert(chosen);
        return relOf(chosen);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> LibraryStore::copyUnique(const fs::path& source, std::string_view name,
                                                    const fs::path& destination, const fs::path& root,
                                                    ImportNaming& naming) {
    // The destination is opened beneath the root before anything is written, and the copy is made
    // through that descriptor: a destination that leads out of the library gets no copy.
    const auto folderRel = relativeBelow(destination, root);
    if (!folderRel) {
        return std::nullopt;
    }
    std::error_code error;
    const FolderDescriptor rootFolder = openFolder(root, error);
    const FolderDescriptor folder =
        rootFolder ? openFolderBeneath(rootFolder.get(), *folderRel, error) : FolderDescriptor();
    if (!folder) {
        return std::nullopt;
    }
    return copyUniqueInto(source, name, folder.get(), destination, *folderRel, naming);
}

std::optional<std::string> LibraryStore::copyUnique(const fs::path& source, std::string_view name,
                                                    const fs::path& destination, const fs::path& root,
                                                    std::unordered_set<std::string>& usedNames) {
    ImportNaming naming;
    naming.used = std::move(usedNames);
    std::optional<std::string> copied = copyUnique(source, name, destination, root, naming);
    usedNames = std::move(naming.used);
    return copied;
}

LibraryStore::ImportCounts LibraryStore::importFolder(const fs::path& folder, const fs::path& root,
                                                      std::stop_token stop) {
    std::error_code error;
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error) {
        throw LibraryStoreError(LibraryStoreError::Code::unreadableFolder);
    }
    // The imported folder's own name; a hidden name would hide the import from the library.
    std::string name = fs::path(trimmed(folder)).filename().string();
    name.erase(0,
               name.find_first_not_of('.') == std::string::npos ? name.size() : name.find_first_not_of('.'));
    if (name.empty()) {
        name = kImportedFallback;
    }
    const fs::path target = root / kImportsFolder / name;

    // Made and opened beneath the library folder, one folder at a time and never through a link.
    std::error_code rootError;
    const FolderDescriptor rootFolder = openFolder(root, rootError);
    if (!rootFolder) {
        throw LibraryStoreError(LibraryStoreError::Code::noSourceFolder);
    }
    std::error_code targetError;
    const FolderDescriptor targetFolder =
        openFolderBeneath(rootFolder.get(), std::string(kImportsFolder) + "/" + name, targetError, true);
    if (targetError == std::errc::too_many_symbolic_link_levels || targetError == std::errc::not_a_directory ||
        targetError == std::errc::cross_device_link) {
        notPermitted(target);
    }
    if (!targetFolder) {
        throw fs::filesystem_error("cannot create the folder", target, targetError);
    }
    const fs::path realTarget = targetFolder.currentPath();

    const fs::path source = fs::path(trimmed(folder.lexically_normal()));
    ImportCounts counts;
    std::map<std::string, ImportNaming> naming; // per destination subfolder
    for (const fs::recursive_directory_iterator end; entries != end; entries.increment(error)) {
        if (error || stop.stop_requested()) {
            break;
        }
        const fs::path& path = entries->path();
        const fs::file_status status = entries->symlink_status(error);
        if (error) {
            continue;
        }
        if (fs::is_directory(status)) {
            // Hidden folders are not imported, and an import never copies its own output.
            if (isHidden(path) || fs::weakly_canonical(path, error) == realTarget) {
                entries.disable_recursion_pending();
            }
            continue;
        }
        if (isHidden(path) || !hasAudioFileExtension(path.filename().string())) {
            continue;
        }
        if (!isWithin(path.lexically_normal(), source, false)) {
            continue;
        }
        if (!fs::is_regular_file(status)) {
            ++counts.skipped; // a symbolic link or another kind of file: said, not copied
            continue;
        }
        const fs::path relativeFolder = path.lexically_normal().parent_path().lexically_relative(source);
        const std::string subfolder = relativeFolder == "." ? std::string() : relativeFolder.string();
        const fs::path destination = subfolder.empty() ? target : target / subfolder;
        // Made and opened beneath the library folder, one folder at a time and never through a link.
        const auto destinationRel = relativeBelow(destination, root);
        std::error_code folderError;
        const FolderDescriptor folder =
            destinationRel && rootFolder
                ? openFolderBeneath(rootFolder.get(), *destinationRel, folderError, true)
                : FolderDescriptor();
        if (!folder) {
            ++counts.failed;
            continue;
        }
        const auto copied = copyUniqueInto(path, path.filename().string(), folder.get(), destination,
                                           *destinationRel, naming[subfolder]);
        if (copied) {
            ++counts.imported;
        } else {
            ++counts.failed;
        }
    }
    return counts;
}

LibraryStore::GatherCounts LibraryStore::gatherAllSounds(const fs::path& root, std::stop_token stop) {
    const fs::path gather = root / kAllSoundsFolder;
    std::error_code error;
    // Made and opened beneath the library folder; links and copies go in through that descriptor, so the
    // folder cannot be swapped for a link that leads out.
    const FolderDescriptor rootFolder = openFolder(root, error);
    if (error) {
        throw LibraryStoreError(LibraryStoreError::Code::unreadableLibrary);
    }
    const FolderDescriptor gatherFolder = openFolderBeneath(rootFolder.get(), kAllSoundsFolder, error, true);
    if (error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory) {
        notPermitted(gather);
    }
    if (error) {
        throw fs::filesystem_error("cannot create the folder", gather, error);
    }
    const fs::path realGather = gatherFolder.currentPath();

    fs::recursive_directory_iterator entries(root, fs::directory_options::skip_permission_denied, error);
    if (error) {
        throw LibraryStoreError(LibraryStoreError::Code::unreadableLibrary);
    }
    GatherCounts counts;
    std::unordered_set<std::string> usedNames;
    for (const fs::recursive_directory_iterator end; entries != end; entries.increment(error)) {
        if (error || stop.stop_requested()) {
            break;
        }
        const fs::path& path = entries->path();
        const fs::file_status status = entries->symlink_status(error);
        if (error) {
            continue;
        }
        if (fs::is_directory(status)) {
            if (isHidden(path) || fs::weakly_canonical(path, error) == realGather) {
                entries.disable_recursion_pending();
            }
            continue;
        }
        const std::string name = path.filename().string();
        if (isHidden(path) || !hasAudioFileExtension(name)) {
            continue;
        }
        if (fs::is_symlink(status)) {
            ++counts.skipped; // it may lead out of the library
            continue;
        }
        if (!fs::is_regular_file(status)) {
            continue;
        }
        const std::string stem = path.stem().string();
        const std::string extension = extensionWithoutDot(path);
        std::string chosen;
        for (int n = 1; n <= kMostCandidates && chosen.empty(); ++n) {
            std::string candidate = candidateName(stem, extension, n);
            if (!usedNames.contains(candidate)) {
                chosen = std::move(candidate);
            }
        }
        struct stat existing {};
        if (chosen.empty() ||
            ::fstatat(gatherFolder.get(), chosen.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
            continue; // gathered by an earlier run
        }
        usedNames.insert(chosen);
        if (::linkat(AT_FDCWD, path.c_str(), gatherFolder.get(), chosen.c_str(), 0) == 0) {
            ++counts.linked;
            continue;
        }
        if (errno == EEXIST) {
            continue;
        }
        try {
            std::error_code sourceError;
            const FolderDescriptor from = openFolder(path.parent_path(), sourceError);
            if (!from) {
                ++counts.failed;
            } else if (copyFileExclusiveAt(from.get(), name, gatherFolder.get(), chosen, path, gather / chosen)) {
                ++counts.copied;
            }
        } catch (const std::exception&) {
            ++counts.failed;
        }
    }
    return counts;
}

LibraryFileActionResult LibraryStore::performFileAction(LibraryFileAction action, const fs::path& root,
                                                        const std::vector<std::string>& paths,
                                                        const FileOperation& operation, std::stop_token stop,
                                                        const FileCheckedHook& checked) {
    LibraryFileActionResult result;
    result.action = action;
    result.sourcePath = root.string();
    result.requested = static_cast<std::int64_t>(paths.size());
    std::error_code rootError;
    const FolderDescriptor rootFolder = openFolder(root, rootError);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& rel = paths[i];
        if (stop.stop_requested()) {
            result.remaining.assign(paths.begin() + static_cast<std::ptrdiff_t>(i), paths.end());
            break;
        }
        // Finding the sound and acting on it are one step: its folder is opened beneath the library
        // folder (no link followed, nothing outside reached) and the operation works through that
        // descriptor, so a folder swapped for a link after this point changes nothing.
        // The relative path is the library's text of the name: its file is found by the bytes it stands for.
        const std::string normal = fs::path(fileNameBytes(rel)).lexically_normal().string();
        std::string folderPart;
        std::string name;
        FolderDescriptor folder;
        struct stat info {};
        const bool found = !rel.starts_with('/') && rootFolder && splitBeneathPath(normal, folderPart, name) &&
                           (folder = openFolderBeneath(rootFolder.get(), folderPart, rootError)) &&
                           ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(info.st_mode);
        if (!found) {
            result.failures.push_back(
                {rel, LibraryStoreError(LibraryStoreError::Code::soundNotInLibrary).message()});
            continue;
        }
        if (checked) {
            checked(rel);
        }
        try {
            operation(FileTarget{folder.get(), name, root / normal}, action);
            result.completed.push_back(rel);
        } catch (const CancellationError&) {
            result.remaining.assign(paths.begin() + static_cast<std::ptrdiff_t>(i), paths.end());
            break;
        } catch (const std::exception& failure) {
            result.failures.push_back({rel, failureSentence(failure)});
        }
    }
    return result;
}

} // namespace zav
