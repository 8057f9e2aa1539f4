// The library store's file actions: batches of duplicates and moves to the Trash, imports of outside
// files and folders, gathering, copies out of the library and saved variations.

#include "platform/AtomicFile.h"
#include "platform/FolderDescriptor.h"
#include "platform/ThreadPool.h"
#include "platform/Trash.h"
#include "platform/Utf8.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/files/LibraryFileActionResult.h"
#include "storage/files/LibraryFileCopy.h"
#include "storage/library/FileNameText.h"
#include "storage/library/LibraryPaths.h"
#include "storage/library/LibraryStore.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>

namespace zav {
namespace {

namespace fs = std::filesystem;

using libraryPaths::kMostCandidates;

using libraryPaths::notPermitted;

// Walks the text one sequence at a time. A length of 0 must end the walk, since adding it to i
// would loop forever on the same byte. Empty text counts as valid.
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t value = 0;
        const std::size_t length = utf8SequenceAt(text, i, value);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// The folder name of an import: trimmed, and refused when it is empty, ".", "..", hidden, longer than a
// file name may be, not UTF-8, or holds a slash or backslash.
std::string importFolderName(std::string_view given) {
    // Only ASCII blanks are trimmed. Bytes of multi-byte UTF-8 characters are all 0x80 or above,
    // so trimming bytewise cannot cut a character in half; a no-break space stays in the name.
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    std::size_t first = 0;
    std::size_t last = given.size();
    while (first < last && isBlank(given[first])) {
        ++first;
    }
    while (last > first && isBlank(given[last - 1])) {
        --last;
    }
    const std::string name(given.substr(first, last - first));
    // "  Rain " becomes "Rain", while ".", ".." and ".cache" all fall to the leading-dot test.
    // NAME_MAX is compared with bytes, not characters. A NUL is refused because a system call
    // would read "a\0b" as "a" and use another folder than the one named.
    const bool usable = !name.empty() && name.front() != '.' && name.size() <= NAME_MAX &&
                        name.find_first_of("/\\") == std::string::npos &&
                        name.find('\0') == std::string::npos && isValidUtf8(name);
    if (!usable) {
        throw fs::filesystem_error("The file name is invalid.", fs::path(std::string(given)),
                                   std::make_error_code(std::errc::invalid_argument));
    }
    return name;
}

// The arguments are taken by value so that the coroutine's frame owns them while the batch runs on
// the pool.
Task<LibraryFileActionResult> runFileAction(LibraryFileAction action, fs::path root,
                                            std::vector<std::string> paths,
                                            LibraryStore::FileOperation operation,
                                            LibraryStore::FileCheckedHook checked) {
    const std::stop_token stop = co_await currentStopToken();
    if (!operation) {
        // The operation's signature has no stop token, so the default one captures it; a duplicate
        // can then give up between two candidate names.
        operation = [stop](const LibraryStore::FileTarget& target, LibraryFileAction kind) {
            LibraryStore::defaultFileOperation(target, kind, stop);
        };
    }
    co_return LibraryStore::performFileAction(action, root, paths, operation, stop, checked);
}

// The folder `rel` beneath the library folder `root`, made where missing, one folder at a time and never
// through a link: writing through it cannot reach outside the library. A link in the way is refused as a
// place the library may not write to; other errors are thrown as they are.
FolderDescriptor libraryFolderBeneath(const fs::path& root, const std::string& rel) {
    std::error_code error;
    const FolderDescriptor rootFolder = openFolder(root, error);
    // Checked before the next call, which needs a valid descriptor of the library folder to start
    // from.
    if (error) {
        throw fs::filesystem_error("cannot open the folder", root, error);
    }
    FolderDescriptor folder = openFolderBeneath(rootFolder.get(), rel, error, true);
    // A plain file standing where a folder is needed also gives not_a_directory, so it is reported
    // as not permitted and not as a failure to create.
    if (error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory ||
        error == std::errc::cross_device_link) {
        notPermitted(root / rel);
    }
    if (error) {
        throw fs::filesystem_error("cannot create the folder", root / rel, error);
    }
    return folder;
}

Task<LibraryStore::ImportedFiles> runImportFiles(std::vector<fs::path> files, std::string name, fs::path root,
                                                 std::shared_ptr<LibraryStore::ImportNaming> naming) {
    const fs::path folder = root / "Imports" / name;
    // Done before the first copy: when a link is in the way this throws and no file is copied. The
    // name has passed importFolderName and holds no slash, so it adds exactly one level below
    // "Imports".
    libraryFolderBeneath(root, "Imports/" + name);
    LibraryStore::ImportedFiles imported;
    // One naming object serves the whole loop. The caller may hand one in; otherwise a new one is
    // made here, because the loop dereferences it.
    if (!naming) {
        naming = std::make_shared<LibraryStore::ImportNaming>();
    }
    for (const fs::path& file : files) {
        const auto copy = LibraryStore::copyUnique(file, file.filename().string(), folder, root, *naming);
        if (copy) {
            imported.relativePaths.push_back(*copy);
        } else {
            // A file that yields no path is recorded and the loop goes on, so one bad file does
            // not cost the rest. An exception from the copy would end the import instead.
            imported.failed.push_back(file);
        }
    }
    co_return imported;
}

// Bridges to the synchronous import: the stop token belongs to the running task, so it is fetched
// inside the coroutine and passed on as a plain argument.
Task<LibraryStore::ImportCounts> runImportFolder(fs::path folder, fs::path root) {
    const std::stop_token stop = co_await currentStopToken();
    co_return LibraryStore::importFolder(folder, root, stop);
}

Task<LibraryStore::GatherCounts> runGather(fs::path root) {
    const std::stop_token stop = co_await currentStopToken();
    co_return LibraryStore::gatherAllSounds(root, stop);
}

} // namespace

// Reports trouble in the result where it can. For three paths, an unreachable source folder gives
// three failures with the same message, and a stop requested before the start gives three
// remaining paths. An empty list returns at once with requested 0.
Task<LibraryFileActionResult> LibraryStore::applyFileAction(LibraryFileAction action,
                                                            std::vector<std::string> paths) {
    LibraryFileActionResult result;
    result.action = action;
    if (paths.empty()) {
        co_return result;
    }
    result.requested = static_cast<std::int64_t>(paths.size());
    FolderAccessScope scope;
    try {
        scope = accessSourceRoot();
    } catch (const LibraryStoreError& error) {
        for (const std::string& path : paths) {
            result.failures.push_back({path, error.message()});
        }
        co_return result;
    }
    const fs::path root = scope.folder();
    result.sourcePath = root.string();
    const std::stop_token token = co_await currentStopToken();
    if (token.stop_requested()) {
        result.remaining = paths;
        co_return result;
    }
    try {
        // The assignment replaces the whole result, including the action, count and source path
        // set above; those survive only on the early returns or when this throws.
        // performFileAction therefore has to fill them in itself.
        result = co_await spawn(services_.pool->executor(TaskPriority::userInitiated),
                                runFileAction(action, root, paths, fileActionOperationOverride, fileActionCheckedHook),
                                token);
    } catch (const std::exception&) {
        // The batch never ran: nothing was touched.
        result.remaining = paths;
    }
    // Access to the library folder has to last until the pool has finished with it, so the scope
    // ends only after the await.
    scope.end();
    co_return result;
}

void LibraryStore::defaultFileOperation(const FileTarget& target, LibraryFileAction action,
                                        std::stop_token stop) {
    // Both kinds return from their case; a kind added to the enum without a case here would do
    // nothing and report no error.
    switch (action) {
    case LibraryFileAction::trash:
        moveToTrashAt(target.folder, target.name);
        return;
    case LibraryFileAction::duplicate:
        duplicateFile(target, stop);
        return;
    }
}

fs::path LibraryStore::duplicateFile(const fs::path& file, std::stop_token stop) {
    // A bare "Rain.wav" has an empty parent path, which cannot be opened, so "." stands in for it.
    // The returned path is still built from the file as given: "Rain copy.wav", without "./".
    const fs::path parent = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code error;
    const FolderDescriptor folder = openFolder(parent, error);
    if (error) {
        throw fs::filesystem_error("cannot open the folder", parent, error);
    }
    // The target carries only the raw descriptor, so the folder object must stay alive until this
    // call returns.
    return duplicateFile(FileTarget{folder.get(), file.filename().string(), file}, stop);
}

fs::path LibraryStore::duplicateFile(const FileTarget& target, std::stop_token stop) {
    const fs::path name(target.name);
    const std::string extension = name.extension().string();
    const std::string stem = name.stem().string();
    const fs::path shownFolder = target.path.parent_path();
    // "Rain.wav" gives "Rain copy.wav", then "Rain copy 2.wav", "Rain copy 3.wav" and so on. Only
    // the last extension is split off, so "a.b.wav" becomes "a.b copy.wav", and duplicating "Rain
    // copy.wav" gives "Rain copy copy.wav".
    for (int k = 1; k <= kMostCandidates; ++k) {
        // The first name is tried even when a stop was already requested; the token only cuts
        // short the search through further names.
        if (k > 1 && stop.stop_requested()) {
            throw CancellationError();
        }
        const std::string candidate =
            stem + " copy" + (k > 1 ? " " + std::to_string(k) : std::string()) + extension;
        // False means the candidate is taken, so the next number is tried; other trouble arrives
        // as an exception and ends the search.
        if (copyFileExclusiveAt(target.folder, target.name, target.folder, candidate, target.path,
                                shownFolder / candidate)) {
            return shownFolder / candidate;
        }
    }
    throw fs::filesystem_error("no free name for the copy", target.path,
                               std::make_error_code(std::errc::file_exists));
}

Task<LibraryStore::ImportedFiles> LibraryStore::importFiles(std::vector<fs::path> files,
                                                            std::string folderName,
                                                            std::shared_ptr<ImportNaming> naming) {
    // Comes before the name check, so an empty list succeeds even with an unusable folder name.
    if (files.empty()) {
        co_return ImportedFiles{};
    }
    // The name is settled before any access is opened. Unlike applyFileAction, a bad name or an
    // unreachable library is thrown to the awaiting caller.
    const std::string name = importFolderName(folderName);
    FolderAccessScope scope = accessSourceRoot();
    const std::stop_token token = co_await currentStopToken();
    ImportedFiles imported =
        co_await spawn(services_.pool->executor(TaskPriority::userInitiated),
                       runImportFiles(std::move(files), name, scope.folder(), std::move(naming)), token);
    scope.end();
    co_return imported;
}

Task<LibraryStore::ImportCounts> LibraryStore::importFolderInBackground(fs::path folder) {
    FolderAccessScope chosen;
    // A refusal is not an error: the scope then stays empty and the import goes ahead without it.
    // When access is granted, the scope takes over ending it.
    if (services_.folderAccess->startAccessing(folder)) {
        chosen = FolderAccessScope(*services_.folderAccess, folder);
    }
    FolderAccessScope scope = accessSourceRoot();
    const std::stop_token token = co_await currentStopToken();
    const ImportCounts counts = co_await spawn(services_.pool->executor(TaskPriority::userInitiated),
                                               runImportFolder(folder, scope.folder()), token);
    // Both scopes span the import, one for the folder that is read and one for the library that is
    // written.
    scope.end();
    chosen.end();
    co_return counts;
}

Task<LibraryStore::GatherCounts> LibraryStore::gatherAllSoundsInBackground() {
    FolderAccessScope scope = accessSourceRoot();
    const std::stop_token token = co_await currentStopToken();
    const GatherCounts counts = co_await spawn(services_.pool->executor(TaskPriority::userInitiated),
                                               runGather(scope.folder()), token);
    scope.end();
    co_return counts;
}

std::optional<fs::path> LibraryStore::copySoundOut(std::string_view rel, const fs::path& destination) {
    return copySoundOutTo(rel, destination, false);
}

std::optional<fs::path> LibraryStore::copySoundOutUnderFreeName(std::string_view rel, const fs::path& destination) {
    return copySoundOutTo(rel, destination, true);
}

// Two kinds of failure are kept apart: no library access, or no regular file at that path, returns
// nothing, while trouble at the destination is thrown.
std::optional<fs::path> LibraryStore::copySoundOutTo(std::string_view rel, const fs::path& destination,
                                                     bool keepExisting) {
    const auto root = sourceRootURL();
    if (!root || !services_.folderAccess->startAccessing(*root)) {
        return std::nullopt;
    }
    const FolderAccessScope scope(*services_.folderAccess, *root);
    // The sound is found beneath the library folder (no link followed) and read through its folder's
    // descriptor, so a folder swapped for a link meanwhile cannot make us copy a file from elsewhere.
    std::string folderPart;
    std::string name;
    // The path is normalised as text before it is split, so "Rain/../Drums/Kick.wav" is looked up
    // as "Drums/Kick.wav". An absolute path is refused first, because joining one to the library
    // folder would discard that folder.
    if (rel.starts_with('/') ||
        !splitBeneathPath(fs::path(fileNameBytes(rel)).lexically_normal().string(), folderPart, name)) {
        return std::nullopt;
    }
    std::error_code error;
    const FolderDescriptor rootFolder = openFolder(*root, error);
    const FolderDescriptor folder =
        rootFolder ? openFolderBeneath(rootFolder.get(), folderPart, error) : FolderDescriptor();
    struct stat info {};
    // The folder is tested first so that fstatat never gets an invalid descriptor. The device and
    // inode read here are used again below to recognise the sound at its destination.
    if (!folder || ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const fs::path source = *root / folderPart / name;
    const fs::path target = destination / name;
    struct stat there {};
    if (keepExisting) {
        const FolderDescriptor targetFolder = openFolder(destination, error);
        if (!targetFolder) {
            throw fs::filesystem_error("cannot open the folder", destination, error);
        }
        const fs::path stem = fs::path(name).stem();
        const std::string extension = fs::path(name).extension().string();
        // With "Kick.wav" and "Kick 2.wav" already there, the copy becomes "Kick 3.wav". Copying
        // into the sound's own folder needs no special case, since its own name is simply taken.
        for (int k = 1; k <= kMostCandidates; ++k) {
            const std::string candidate = k == 1 ? name : stem.string() + " " + std::to_string(k) + extension;
            if (copyFileExclusiveAt(folder.get(), name, targetFolder.get(), candidate, source,
                                    destination / candidate)) {
                return destination / candidate;
            }
        }
        throw fs::filesystem_error("no free name", target, std::make_error_code(std::errc::file_exists));
    }
    // Device and inode are compared rather than paths, so another spelling of the same folder is
    // recognised. stat follows links, so a link at the destination that leads to this very sound
    // also counts.
    if (::stat(target.c_str(), &there) == 0 && there.st_dev == info.st_dev && there.st_ino == info.st_ino) {
        return target; // copying a file onto itself: it is already there
    }
    // Any other file of that name at the destination is replaced.
    copyFileReplacingAt(folder.get(), name, source, target);
    return target;
}

std::string LibraryStore::saveVariation(std::string_view wavBytes, std::string_view title) {
    const auto root = sourceRootURL();
    if (!root || !services_.folderAccess->startAccessing(*root)) {
        throw LibraryStoreError(LibraryStoreError::Code::noSourceFolder);
    }
    const FolderAccessScope scope(*services_.folderAccess, *root);
    const fs::path shownFolder = *root / "Variations";
    const FolderDescriptor folder = libraryFolderBeneath(*root, "Variations");
    const std::string name = variationFileName(title);
    // Relies on variationFileName ending the name in a four-byte extension; the number has to go
    // before it, as in "Rain 2.wav".
    const std::string stem = name.substr(0, name.size() - 4); // without ".wav"
    for (int k = 1; k <= kMostCandidates; ++k) {
        const std::string candidate = k == 1 ? name : stem + " " + std::to_string(k) + ".wav";
        // The write refuses an existing name, so an earlier variation with the same title is kept
        // and the new one takes the next number.
        if (writeFileExclusiveAt(folder.get(), candidate, wavBytes, shownFolder / candidate)) {
            // The result is relative to the library folder, the form copySoundOut accepts.
            return "Variations/" + candidate;
        }
    }
    throw fs::filesystem_error("no free name for the variation", shownFolder / name,
                               std::make_error_code(std::errc::file_exists));
}

} // namespace zav
