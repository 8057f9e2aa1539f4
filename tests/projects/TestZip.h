#pragma once

// Zip archives as the tests need them, hostile ones too: any entry name, links and devices, and the
// bytes of an archive to patch afterwards. Written with libarchive's own writer.
#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace zav::testing {

struct TestZipEntry {
    TestZipEntry(std::string entryName, std::string bytes = {}, mode_t entryType = AE_IFREG,
                 std::string target = {}, bool hard = false)
        : name(std::move(entryName))
        , data(std::move(bytes))
        , type(entryType)
        , linkTarget(std::move(target))
        , hardLink(hard) {}
    std::string name;
    std::string data;        // regular files
    mode_t type = AE_IFREG;  // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR…
    std::string linkTarget;  // links
    bool hardLink = false;
};

// Writes `entries` as a zip archive at `file`. `options` go to libarchive ("zip:encryption=zipcrypt").
inline void writeTestZip(const std::filesystem::path& file, const std::vector<TestZipEntry>& entries,
                         const std::string& options = {}, const std::string& passphrase = {}) {
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    if (!options.empty() && archive_write_set_options(writer, options.c_str()) != ARCHIVE_OK) {
        const std::string message = archive_error_string(writer) ? archive_error_string(writer) : "options";
        archive_write_free(writer);
        throw std::runtime_error(message);
    }
    if (!passphrase.empty()) {
        archive_write_set_passphrase(writer, passphrase.c_str());
    }
    if (archive_write_open_filename(writer, file.c_str()) != ARCHIVE_OK) {
        archive_write_free(writer);
        throw std::runtime_error("cannot open the test archive");
    }
    for (const TestZipEntry& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        archive_entry_set_filetype(entry, item.type);
        archive_entry_set_perm(entry, item.type == AE_IFDIR ? 0755 : 0644);
        if (item.type == AE_IFLNK) {
            archive_entry_set_symlink(entry, item.linkTarget.c_str());
        }
        if (item.hardLink) {
            archive_entry_set_hardlink(entry, item.linkTarget.c_str());
        }
        if (item.type == AE_IFREG) {
            archive_entry_set_size(entry, static_cast<la_int64_t>(item.data.size()));
        }
        archive_write_header(writer, entry);
        if (item.type == AE_IFREG && !item.data.empty()) {
            archive_write_data(writer, item.data.data(), item.data.size());
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

} // namespace zav::testing
