#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// File copies and moves that never lose or half-write a file of the user's. Every copy and write below is
// made under a partial-copy name (LockedPartialFile: locked, and noted in the journal of partial files, so
// that the next start removes what a kill left) and, once whole, gets the person's permission bits (0666
// less the umask), whatever the source's were. Errors are std::filesystem::filesystem_error naming the
// file. Any thread.
namespace zav {

// Copies `source` (a regular file; a symbolic link is refused) to `target` only when no file exists
// there: the bytes go to a temporary file in the target's folder, which is then linked under the target
// name in one exclusive step, so two copies racing for one name never both win and nobody sees a half
// copy. False when the name is taken; throws when the copy itself fails (nothing is left behind).
bool copyFileExclusive(const std::filesystem::path& source, const std::filesystem::path& target);

// Copies `source` over `target`, replacing a file there through a temporary file and a rename, so a
// failed copy leaves the old target as it was.
void copyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

// Writes `bytes` to `target` only when no file exists there (same exclusive step as above).
bool writeFileExclusive(const std::filesystem::path& target, std::string_view bytes);

// The same three over open folders: the source is `sourceName` in `sourceFolder`, the target `targetName`
// (or `name`) in `targetFolder` (or `folder`), so that no link swapped into a path between a check and the
// work can lead the work elsewhere. The shown paths only name the files in errors.
bool copyFileExclusiveAt(int sourceFolder, const std::string& sourceName, int targetFolder,
                         const std::string& targetName, const std::filesystem::path& shownSource,
                         const std::filesystem::path& shownTarget);
void copyFileReplacingAt(int sourceFolder, const std::string& sourceName,
                         const std::filesystem::path& shownSource, const std::filesystem::path& target);
bool writeFileExclusiveAt(int folder, const std::string& name, std::string_view bytes,
                          const std::filesystem::path& shownTarget);

// The next name to try in a folder, or none when there is none left.
using NextFreeName = std::function<std::optional<std::string>()>;

// Writes `pieces` one after another into one temporary file in `folder`, once, then gives it the first
// name from `nextName` that no file holds, each try one exclusive step; the name it got. Throws the
// write's error, or "file exists" when `nextName` runs out (nothing is left behind either way).
std::string writeFileUnderFreeName(const std::filesystem::path& folder, std::span<const std::string> pieces,
                                   const NextFreeName& nextName);

// The same for a copy of `source` (a regular file; a symbolic link is refused).
std::string copyFileUnderFreeName(const std::filesystem::path& source, const std::filesystem::path& folder,
                                  const NextFreeName& nextName);

// The same over open folders: `sourceName` in `sourceFolder` copied once into `targetFolder`, then named.
std::string copyFileUnderFreeNameAt(int sourceFolder, const std::string& sourceName, int targetFolder,
                                    const std::filesystem::path& shownSource,
                                    const std::filesystem::path& shownFolder, const NextFreeName& nextName);

// Moves `from` to `to` only when nothing exists at `to` (one exclusive rename). False when `to` is taken.
bool moveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// The same for `from` in the open folder `fromFolder` and `to` in `toFolder` (names, no "/").
bool moveFileNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to,
                         const std::filesystem::path& shownFrom, const std::filesystem::path& shownTo);

} // namespace zav
