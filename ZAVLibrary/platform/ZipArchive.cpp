/*
 * Expands zip archives and packs folders into them through libarchive. Expansion takes two passes
 * over the file: the first reads headers only, for the declared size and the top-level names, and
 * the second opens the archive afresh and writes its entries. Both get their entries from the same
 * header check, so a name is split into components and vetted before it is used. Files are reached
 * through folder descriptors, one component at a time, rather than by whole paths. Packing lists
 * the folder first, then hands the sorted entries to a writer whose target, a path or an open
 * descriptor, the caller supplies as a callback.
 */
#include "platform/ZipArchive.h"

#include "platform/StateFiles.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zav {

namespace fs = std::filesystem;

namespace {

// Both the block size libarchive reads an archive with and the size of the buffer that files are
// packed through.
constexpr std::size_t kZipBlockBytes = 64 * 1024;

struct ZipReadCloser {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
struct ZipWriteCloser {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
struct ZipEntryFree {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};
using ZipReaderHandle = std::unique_ptr<archive, ZipReadCloser>;
using ZipWriterHandle = std::unique_ptr<archive, ZipWriteCloser>;

// A file descriptor closed when the scope ends.
class ZipDescriptor {
public:
    explicit ZipDescriptor(int fd = -1)
        : fd_(fd) {}
    // The source is left with -1, so its destructor closes nothing and one descriptor is never
    // closed twice.
    ZipDescriptor(ZipDescriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    // The other descriptor is taken over before the own one is closed. `openZipFolders` relies on
    // this to step down a level: assigning the child closes its parent.
    ZipDescriptor& operator=(ZipDescriptor&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.fd_, -1));
        }
        return *this;
    }
    ~ZipDescriptor() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// The text is copied because it belongs to the handle, which is freed while the exception made
// from it is on its way out. A null handle, as when no writer could be made, gives the fallback.
std::string zipArchiveMessage(archive* handle, std::string_view fallback) {
    const char* text = handle ? archive_error_string(handle) : nullptr;
    return text && *text ? std::string(text) : std::string(fallback);
}

// The error number is passed in, not read from errno here, because cleanup or string building
// before the throw could change errno.
[[noreturn]] void throwZipIO(const std::string& what, const fs::path& path, int error) {
    throw ZipArchiveError(ZipArchiveError::Reason::io,
                          what + " " + path.string() + ": " + std::generic_category().message(error));
}

ZipReaderHandle openZipReader(const fs::path& file) {
    ZipReaderHandle reader(archive_read_new());
    if (!reader) {
        throw ZipArchiveError(ZipArchiveError::Reason::damaged, "out of memory");
    }
    // The seekable reader takes every entry's sizes from the central directory.
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_filename(reader.get(), file.c_str(), kZipBlockBytes) != ARCHIVE_OK) {
        throw ZipArchiveError(ZipArchiveError::Reason::unlisted, zipArchiveMessage(reader.get(), "cannot open"));
    }
    return reader;
}

// The entry's path as safe components below the destination, and whether it is a folder; none for an
// entry that must not be written: no name, an absolute name, a ".." component, a link or anything but
// a folder or a regular file.
struct SafeZipEntry {
    std::vector<std::string> components;
    bool folder = false;
};

// Splits the name at each slash and drops empty and "." parts, so "./a//b" becomes {a, b}. A ".."
// part refuses the entry wherever it stands, even in "a/../b", which would end up inside the
// destination.
std::optional<SafeZipEntry> safeZipEntry(archive_entry* entry) {
    const char* name = archive_entry_pathname(entry);
    if (!name || !*name || name[0] == '/') {
        return std::nullopt;
    }
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry)) {
        return std::nullopt;
    }
    const mode_t type = archive_entry_filetype(entry);
    const std::string_view text(name);
    SafeZipEntry safe;
    // An entry may come without a type (0). A trailing slash then decides: "a/" is a folder and
    // "a" a regular file.
    safe.folder = type == AE_IFDIR || (type == 0 && text.ends_with('/'));
    if (!safe.folder && type != AE_IFREG && type != 0) {
        return std::nullopt;
    }
    std::size_t start = 0;
    // `find` gives npos after the last slash, which `min` turns into the end of the text. For
    // "a/b/" the parts are "a", "b" and an empty one at position 4, which is skipped; the next
    // start, 5, is past the size and ends the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        const std::string_view part = text.substr(start, end - start);
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            safe.components.emplace_back(part);
        }
        start = end + 1;
    }
    // Names such as "." or "./" leave no component to create, and the callers take front() and
    // back() of the list, so they must never get an empty one.
    if (safe.components.empty()) {
        return std::nullopt;
    }
    return safe;
}

// The next entry (`entry`) in its safe form; none at the end. Throws `unreadable` when its header cannot
// be read, and `unlisted` past `maxEntries` entries or for an entry that must not be written.
std::optional<SafeZipEntry> nextSafeZipEntry(archive* reader, archive_entry*& entry, std::size_t& count,
                                             std::size_t maxEntries, ZipArchiveError::Reason unreadable) {
    // `entry` belongs to the reader and is good only until the next header is read, so callers use
    // it before they ask again.
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) {
        return std::nullopt;
    }
    // A warning still leaves a usable header; only worse results stop the pass.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
        throw ZipArchiveError(unreadable, zipArchiveMessage(reader, "unreadable entry"));
    }
    // Counted before the test, so an archive of exactly `maxEntries` entries passes. Folders count
    // too.
    if (++count > maxEntries) {
        throw ZipArchiveError(ZipArchiveError::Reason::unlisted, "too many entries");
    }
    std::optional<SafeZipEntry> safe = safeZipEntry(entry);
    if (!safe) {
        throw ZipArchiveError(ZipArchiveError::Reason::unlisted, "unsafe entry");
    }
    return safe;
}

struct ZipListing {
    std::uint64_t bytes = 0;
    std::vector<std::string> topNames;
};

// Reads every header; throws `unlisted` for anything that keeps the archive from being listed safely.
ZipListing listZip(const fs::path& file, std::size_t maxEntries) {
    ZipReaderHandle reader = openZipReader(file);
    ZipListing listing;
    std::size_t count = 0;
    archive_entry* entry = nullptr;
    // Keyed by components and not by the raw name, so "a/b" and "a//b" count as the same file.
    // Folders are not entered, as an archive may name one repeatedly. A file and a folder of one
    // name pass here, but the expansion fails on them with `io`.
    std::set<std::vector<std::string>> files;
    while (const std::optional<SafeZipEntry> safe =
               nextSafeZipEntry(reader.get(), entry, count, maxEntries, ZipArchiveError::Reason::unlisted)) {
        if (!safe->folder) {
            // A second entry of one name could only overwrite the first: the archive is refused as it is.
            if (!files.insert(safe->components).second) {
                throw ZipArchiveError(ZipArchiveError::Reason::repeated, archive_entry_pathname(entry));
            }
            if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) < 0) {
                throw ZipArchiveError(ZipArchiveError::Reason::unlisted, "entry without a size");
            }
            const auto size = static_cast<std::uint64_t>(archive_entry_size(entry));
            // The sum stops at UINT64_MAX instead of wrapping. With 10 bytes so far and a size of
            // UINT64_MAX - 5, wrapping would give 4, which would slip under the limit in
            // `expandZip`.
            listing.bytes = size > UINT64_MAX - listing.bytes ? UINT64_MAX : listing.bytes + size;
        }
        const std::string& top = safe->components.front();
        // A linear search over a vector keeps the order of first appearance, which `expandZip`
        // returns; a set would sort the names.
        if (std::find(listing.topNames.begin(), listing.topNames.end(), top) == listing.topNames.end()) {
            listing.topNames.push_back(top);
        }
    }
    return listing;
}

// Opens (making when missing) each folder of `components` below `root`, never following a link; the
// descriptor of the last one.
ZipDescriptor openZipFolders(int root, const std::vector<std::string>& components, std::size_t count,
                          const fs::path& shown) {
    // A duplicate, so that closing `current` on the way down leaves the caller's `root` open for
    // the next entry. With a `count` of 0, as for a top-level file, this duplicate is the result.
    ZipDescriptor current(::dup(root));
    if (!current) {
        throwZipIO("Could not open", shown, errno);
    }
    for (std::size_t index = 0; index < count; ++index) {
        const char* name = components[index].c_str();
        // An existing name is accepted because an earlier entry may have made the folder. Whether
        // it really is a folder and not a link is settled by the open that follows.
        if (::mkdirat(current.get(), name, 0700) != 0 && errno != EEXIST) {
            throwZipIO("Could not create a folder in", shown, errno);
        }
        ZipDescriptor next(::openat(current.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            throwZipIO("Could not open a folder in", shown, errno);
        }
        current = std::move(next);
    }
    return current;
}

void writeZipBytes(int fd, const char* bytes, std::size_t size, const fs::path& shown) {
    // One write may take fewer bytes than asked, so the loop goes on from where it stopped, and
    // repeats a call that a signal interrupted.
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwZipIO("Could not write into", shown, errno);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

// A repeated file name gives none as well, and a sum too large for 64 bits comes back as
// UINT64_MAX.
std::optional<std::uint64_t> zipUncompressedSize(const fs::path& archive, std::size_t maxEntries) {
    try {
        return listZip(archive, maxEntries).bytes;
    } catch (const ZipArchiveError&) {
        return std::nullopt;
    }
}

std::vector<std::string> expandZip(const fs::path& file, const fs::path& destination, const ZipLimits& limits) {
    ZipListing listing;
    try {
        listing = listZip(file, limits.entries);
    } catch (const ZipArchiveError& error) {
        // Whatever fails in the first pass means the archive could not be listed, even the
        // `damaged` of a reader that could not be made. Only `repeated` keeps its reason, since
        // its message is the entry's name.
        throw ZipArchiveError(error.reason() == ZipArchiveError::Reason::repeated ? error.reason()
                                                                                 : ZipArchiveError::Reason::unlisted,
                              error.what());
    }
    if (listing.bytes > limits.bytes) {
        throw ZipArchiveError(ZipArchiveError::Reason::tooLarge, "the listing passes the limit");
    }
    // An existing destination is accepted here; the open below then refuses it when it is a link
    // or no folder.
    if (::mkdir(destination.c_str(), 0700) != 0 && errno != EEXIST) {
        throwZipIO("Could not create", destination, errno);
    }
    ZipDescriptor root(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root) {
        throwZipIO("Could not open", destination, errno);
    }

    ZipReaderHandle reader = openZipReader(file);
    std::uint64_t written = 0;
    std::size_t count = 0;
    archive_entry* entry = nullptr;
    // The same checks again: what is written is what this pass reads, whatever the listing said.
    while (const std::optional<SafeZipEntry> safe =
               nextSafeZipEntry(reader.get(), entry, count, limits.entries, ZipArchiveError::Reason::damaged)) {
        // Used in error messages only. Files are opened through the checked components, never
        // through this path.
        const fs::path shown = destination / archive_entry_pathname(entry);
        if (safe->folder) {
            openZipFolders(root.get(), safe->components, safe->components.size(), shown);
            continue;
        }
        // All components but the last are folders, so "a/b/c.wav" opens a and b, and c.wav is
        // created in b. Missing folders are made even when the archive has no entries for them.
        const ZipDescriptor parent = openZipFolders(root.get(), safe->components, safe->components.size() - 1, shown);
        // O_EXCL makes an existing name fail with `io`, so nothing already in the destination is
        // overwritten.
        const ZipDescriptor out(::openat(parent.get(), safe->components.back().c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out) {
            throwZipIO("Could not create", shown, errno);
        }
        std::int64_t position = 0;
        for (;;) {
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF) {
                break;
            }
            if (read != ARCHIVE_OK && read != ARCHIVE_WARN) {
                throw ZipArchiveError(ZipArchiveError::Reason::damaged, zipArchiveMessage(reader.get(), "unreadable data"));
            }
            // Blocks are appended with plain writes, which leave no gaps. A block at 4096 after
            // only 1000 bytes would land in the wrong place, so it is refused.
            if (offset != position) {
                throw ZipArchiveError(ZipArchiveError::Reason::damaged, "data out of order");
            }
            // Tested before writing, and as a subtraction that cannot wrap, since `written` never
            // passes the limit. With a limit of 100 and 90 written, a block of 10 still fits and
            // one of 11 throws.
            if (size > limits.bytes - written) {
                throw ZipArchiveError(ZipArchiveError::Reason::tooLarge, "the bytes written pass the limit");
            }
            writeZipBytes(out.get(), static_cast<const char*>(block), size, shown);
            written += size;
            position += static_cast<std::int64_t>(size);
        }
        // Whole now: a sound copied from here into the library keeps these bits, the user's usual ones.
        ::fchmod(out.get(), static_cast<mode_t>(userFileMode()));
    }
    return listing.topNames;
}

namespace {

// Packs `source` into the archive `open` starts; `discard` takes away what was written when packing fails.
void packFolder(const fs::path& source, const std::function<int(struct archive*)>& open,
                const std::function<void()>& discard) {
    std::error_code error;
    // Every folder and regular file, in name order so the same folder always packs the same way.
    std::vector<std::pair<fs::path, bool>> items{{fs::path(), true}};
    fs::recursive_directory_iterator walk(source, error);
    if (error) {
        throwZipIO("Could not list", source, error.value());
    }
    for (const fs::directory_entry& item : walk) {
        // symlink_status looks at the link itself, so links are neither folder nor regular file
        // here and drop out.
        const fs::file_status status = item.symlink_status(error);
        if (error) {
            throwZipIO("Could not look at", item.path(), error.value());
        }
        if (fs::is_directory(status) || fs::is_regular_file(status)) {
            items.emplace_back(item.path().lexically_relative(source), fs::is_directory(status));
        }
    }
    // Paths compare component by component, so a folder comes before its contents. The first item,
    // the empty path, stands for `source` itself and stays in front.
    std::sort(items.begin() + 1, items.end());
    // A path ending in a slash has an empty filename: for "x/clips/" the name comes from the
    // parent path, "x/clips", and is again "clips".
    const std::string parent = source.filename().empty() ? source.parent_path().filename().string()
                                                         : source.filename().string();

    // Failures before this point throw without `discard`, because `open` has not run and nothing
    // has been written.
    const auto fail = [&](ZipArchiveError::Reason reason, const std::string& message) {
        discard();
        throw ZipArchiveError(reason, message);
    };
    ZipWriterHandle writer(archive_write_new());
    if (!writer || archive_write_set_format_zip(writer.get()) != ARCHIVE_OK ||
        open(writer.get()) != ARCHIVE_OK) {
        fail(ZipArchiveError::Reason::damaged, zipArchiveMessage(writer.get(), "cannot create the archive"));
    }
    std::unique_ptr<archive_entry, ZipEntryFree> entry(archive_entry_new());
    std::vector<char> buffer(kZipBlockBytes);
    for (const auto& [relative, folder] : items) {
        const fs::path path = source / relative;
        std::string name = relative.empty() ? parent : parent + "/" + relative.generic_string();
        // One entry object serves all items, so it is cleared lest a folder inherit the size or
        // time of the file before it.
        archive_entry_clear(entry.get());
        ZipDescriptor input;
        struct stat info {};
        if (folder) {
            name += "/";
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
        } else {
            input.reset(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            // Size and time are taken from the open descriptor, so they belong to the very file
            // that is read below.
            if (!input || ::fstat(input.get(), &info) != 0) {
                // Saved first, because `discard` makes system calls of its own that may change
                // errno.
                const int code = errno;
                discard();
                throwZipIO("Could not read", path, code);
            }
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            archive_entry_set_size(entry.get(), info.st_size);
            archive_entry_set_mtime(entry.get(), info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
        }
        archive_entry_set_pathname_utf8(entry.get(), name.c_str());
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) {
            fail(ZipArchiveError::Reason::damaged, zipArchiveMessage(writer.get(), "cannot write an entry"));
        }
        // A folder leaves `input` empty and skips the loop; for a file the end of its data breaks
        // out.
        while (input) {
            const ssize_t got = ::read(input.get(), buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                const int code = errno;
                discard();
                throwZipIO("Could not read", path, code);
            }
            if (got == 0) {
                break;
            }
            if (archive_write_data(writer.get(), buffer.data(), static_cast<std::size_t>(got)) < 0) {
                fail(ZipArchiveError::Reason::damaged, zipArchiveMessage(writer.get(), "cannot write data"));
            }
        }
    }
    // Closing writes the archive's central directory. It is done explicitly because the handle's
    // deleter drops the result, and a failure here would go unnoticed.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        fail(ZipArchiveError::Reason::damaged, zipArchiveMessage(writer.get(), "cannot finish the archive"));
    }
}

} // namespace

void zipFolder(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    // A missing file is no error. A link at `destination` is itself removed, so the archive is not
    // written through it.
    fs::remove(destination, error);
    if (error) {
        throwZipIO("Could not remove", destination, error.value());
    }
    packFolder(
        source,
        [&destination](struct archive* writer) { return archive_write_open_filename(writer, destination.c_str()); },
        [&destination] {
            std::error_code ignored;
            fs::remove(destination, ignored);
        });
}

void zipFolderInto(const fs::path& source, int file) {
    packFolder(
        source, [file](struct archive* writer) { return archive_write_open_fd(writer, file); },
        [file] {
            // Best effort: the caller removes the file whatever is left in it.
            [[maybe_unused]] const int emptied = ::ftruncate(file, 0);
        });
}

} // namespace zav
