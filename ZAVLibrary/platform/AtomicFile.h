#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Whole-file reads and atomic whole-file writes.
//
// Both functions are safe from any thread; two writers of the same path at once leave one of the two
// contents whole (the last rename wins). Errors are std::filesystem::filesystem_error, whose what()
// carries the system's text and the path.
namespace zav {

// Who may read a file the program writes. `shared`: the old file's permission bits, new files 0666 less
// the umask (the user's own files: their library, sidecars, exports). `ownerOnly`: always 0600 (the
// program's own state and caches).
enum class FileAccess { shared, ownerOnly };

// Replaces the file at `path` with `bytes` so that a reader (or a crash) sees either the old content
// or the new, never a mix: creates missing parent folders, writes a temporary file in the same folder
// (`ownerOnly`: ".<name>.tmp-XXXXXX", which removeStaleTemporaryFiles removes from the program's own
// folders after a crash; `shared`: a LockedPartialFile, which only removeStalePartialCopies and the
// journal's sweep remove, as they can tell it is ours), syncs it, sets its permission bits as `access` says,
// renames it over the target and syncs the folder (best effort). A symbolic link at `path` is followed, so
// the file it points to is replaced and the link stays. On failure the temporary file is removed, the old
// file is untouched, and the error is thrown.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileAccess access = FileAccess::shared);

// The same for the file `name` (no "/") in the open folder `folder`: the temporary file is made in that
// folder and renamed over `name` there, so no link swapped into the folder's path meanwhile can lead the
// write elsewhere. A symbolic link at `name` is replaced itself, never followed. `shownPath` only names
// the file in errors.
void writeFileAtomicallyAt(int folder, const std::string& name, std::string_view bytes,
                           const std::filesystem::path& shownPath, FileAccess access = FileAccess::shared);

// The whole content of the file at `path`: the newest bytes a write asked of the background writer (see
// BackgroundFileWriter) is still to put there, else what the file holds. Throws when it cannot be opened
// or read.
std::string readFile(const std::filesystem::path& path);

// The whole content of the file `name` in the open folder `folder`; a symbolic link there is refused
// (ELOOP). Throws when it cannot be opened or read.
std::string readFileAt(int folder, const std::string& name, const std::filesystem::path& shownPath);

} // namespace zav
