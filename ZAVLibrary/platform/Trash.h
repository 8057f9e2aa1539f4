#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

// The desktop's trash, as the freedesktop.org Trash specification lays it out: every trash folder holds
// "files/" with the trashed items and "info/" with one "<name>.trashinfo" per item that records where it
// came from and when. Items on the home file system go to the home trash; items on another file system go
// to that volume's own trash (".Trash/<uid>" when the volume offers a shared ".Trash" with the sticky bit,
// else ".Trash-<uid>"), so trashing is always a rename and never a copy.
//
// Trashing never deletes anything: when no trash can take the item, it stays where it was and the call
// throws. Safe from any thread; two calls at once never pick the same name in a trash.
namespace zav {

struct TrashedItem {
    std::filesystem::path trashedPath; // the item's new place in "files/"
    std::filesystem::path infoPath;    // its ".trashinfo" in "info/"
};

// The home trash: $XDG_DATA_HOME/Trash (~/.local/share/Trash); in a test run the per-run folder's "Trash".
// Nothing is created.
std::filesystem::path homeTrashFolder();

// Moves the file, folder or symbolic link at `path` (a link is moved itself, never what it points to)
// into the trash of its file system. The ".trashinfo" is created exclusively and written out before the
// item moves, so the trash never holds an item whose origin is unknown; the name in the trash is the
// item's own, or "<stem> 2<.ext>", "<stem> 3<.ext>"… when taken (shortened when the info file's name would
// be too long). Throws std::filesystem::filesystem_error naming the item when it cannot be trashed; the
// item is then untouched and no info file is left behind.
TrashedItem moveToTrash(const std::filesystem::path& path);

// The same with another home trash folder (tests, and callers that keep a trash of their own).
TrashedItem moveToTrash(const std::filesystem::path& path, const std::filesystem::path& homeTrash);

// The same for the item `name` (no "/") in the open folder `folder`: the item moved is the one in that
// folder, wherever the folder lies by then, never what a path leads to at the moment of the move.
TrashedItem moveToTrashAt(int folder, const std::string& name);
TrashedItem moveToTrashAt(int folder, const std::string& name, const std::filesystem::path& homeTrash);

// The "Path" value of a .trashinfo: every byte except the unreserved characters of a URI
// (A–Z a–z 0–9 - . _ ~) and "/" written as "%" and two upper-case hexadecimal digits.
std::string encodeTrashInfoPath(std::string_view path);

// The whole text of a .trashinfo for an already encoded path and a deletion time in local time
// ("YYYY-MM-DDThh:mm:ss", no time zone, as the specification asks).
std::string trashInfoText(std::string_view encodedPath, const std::tm& localDeletionTime);

} // namespace zav
