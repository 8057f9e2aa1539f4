#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Zip archives through libarchive: packing a folder under its own name, measuring an archive from its
// own entries, and expanding one into a folder by our own loop that writes only folders and regular
// files and counts every byte it writes. No archive entry can make the expansion write outside its
// destination: an archive that names an absolute path, a ".." component, a link or a device is refused
// before anything is written. Synchronous; any thread.
namespace zav {

// Why an archive was refused or could not be handled.
class ZipArchiveError : public std::runtime_error {
public:
    enum class Reason {
        unlisted, // the entries could not be read, one is unsafe, or there are too many
        tooLarge, // the listing or the bytes written pass the limit
        damaged,  // libarchive failed while reading or writing data; what() carries its message
        io,       // a file or folder of ours could not be made or written; what() names it
        repeated, // two entries have the same name; what() is that name, as the archive gives it
    };
    ZipArchiveError(Reason reason, const std::string& message)
        : std::runtime_error(message)
        , reason_(reason) {}
    Reason reason() const { return reason_; }

private:
    Reason reason_;
};

struct ZipLimits {
    std::uint64_t bytes = std::uint64_t(1) << 33; // an archive may expand to this many bytes, not one more
    std::size_t entries = 100'000;
};

// The uncompressed size the archive's entries declare, or none when they cannot be listed: unreadable
// or not a zip, an entry without a declared size, an unsafe entry, or more than `maxEntries` entries.
std::optional<std::uint64_t> zipUncompressedSize(const std::filesystem::path& archive,
                                                 std::size_t maxEntries = ZipLimits{}.entries);

// Expands `archive` into `destination` (created when missing; its parent must exist). First lists the
// archive (`unlisted` when it cannot, `tooLarge` when the declared size passes the limit; nothing is
// written then), then writes its folders (0700) and regular files (0600 while written, then 0666 less
// the umask, as copies into the library keep them; never replacing one) and stops with `tooLarge` as soon
// as the bytes written pass the limit. What was written stays: the caller owns
// the destination and removes it on failure. Returns the top-level names in the archive's order.
std::vector<std::string> expandZip(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                   const ZipLimits& limits = {});

// Packs `source` (a folder) into a new zip archive at `destination`, its entries under the folder's own
// name ("name/", "name/file"), as `ditto -c -k --keepParent` does. Folders and regular files only;
// links are left out. A file at `destination` is replaced. On failure the partial archive is removed
// and `damaged` (libarchive's message) or `io` is thrown.
void zipFolder(const std::filesystem::path& source, const std::filesystem::path& destination);

// The same into the open, empty file `file` (written from its position, left open), for an archive
// written under a name its writer holds locked. On failure the file is emptied; removing it is the caller's.
void zipFolderInto(const std::filesystem::path& source, int file);

} // namespace zav
