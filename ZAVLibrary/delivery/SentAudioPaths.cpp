/*
 * Decides whether a path lies inside one folder by comparing resolved text, and trims blanks from
 * UTF-8 text. The folder is resolved once into a prefix ending in "/"; a file is then resolved,
 * mostly through a cache of parent folders, and its relative path is what follows that prefix.
 * Stored paths are first checked as text, then take the same route. The trimming decodes whole
 * code points from either end and shares nothing with the path code.
 */
#include "delivery/SentAudioPaths.h"

#include <array>
#include <cstdint>
#include <sys/stat.h>

namespace zav {
namespace {

std::optional<std::string> resolved(const std::filesystem::path& path) {
    std::error_code error;
    // Made absolute first, because `weakly_canonical` may leave a relative path relative when none
    // of it exists. It resolves the part that exists and tidies the rest as text, so a file not
    // yet written gets a path too.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    if (error) {
        return std::nullopt;
    }
    return canonical.string();
}

// The Unicode space separators (category Zs).
bool isSpaceSeparator(std::uint32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point ending at `end` (exclusive) and its length; an ill-formed byte counts as itself.
std::pair<std::uint32_t, std::size_t> lastCodePoint(std::string_view text, std::size_t end) {
    // Steps back over at most three continuation bytes to reach the lead byte; `end` must be above
    // 0. For the bytes C3 A9 it stops at C3, and the result is (0x03 << 6) | 0x29 = 0xE9.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = end - start;
    std::uint32_t c = 0;
    if (length == 1 && lead < 0x80) {
        return {lead, 1};
    }
    if (length == 2 && (lead & 0xE0) == 0xC0) {
        c = lead & 0x1F;
    } else if (length == 3 && (lead & 0xF0) == 0xE0) {
        c = lead & 0x0F;
    } else if (length == 4 && (lead & 0xF8) == 0xF0) {
        c = lead & 0x07;
    } else {
        // The added bit lifts the value above the last code point, 0x10FFFF. A stray byte A0 would
        // otherwise pass for the no-break space U+00A0 and be trimmed.
        return {static_cast<unsigned char>(text[end - 1]) | 0x110000u, 1};
    }
    for (std::size_t i = start + 1; i < end; ++i) {
        c = (c << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    }
    return {c, length};
}

// The forward counterpart of `lastCodePoint`, with the same marking of ill-formed bytes; `start`
// must lie inside the text. A sequence cut off by the end of the text counts as one ill-formed
// byte.
std::pair<std::uint32_t, std::size_t> firstCodePoint(std::string_view text, std::size_t start) {
    const auto lead = static_cast<unsigned char>(text[start]);
    std::size_t length = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 1;
    if (start + length > text.size()) {
        return {lead | 0x110000u, 1};
    }
    if (length == 1) {
        return {lead < 0x80 ? lead : (lead | 0x110000u), 1};
    }
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. C2 A0 thus gives (0x02 << 6) | 0x20 = 0xA0.
    std::uint32_t c = lead & (0x7F >> length);
    for (std::size_t i = start + 1; i < start + length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) {
            return {lead | 0x110000u, 1};
        }
        c = (c << 6) | (byte & 0x3F);
    }
    return {c, length};
}

bool isBlank(std::uint32_t c) {
    return c == '\t' || isSpaceSeparator(c);
}

} // namespace

InsideFolder::InsideFolder(const std::filesystem::path& folder)
    : folder_(folder) {
    if (const std::optional<std::string> path = resolved(folder)) {
        prefix_ = *path;
        // The closing slash keeps neighbours out: without it, "/a/store2/x" would count as inside
        // "/a/store". The root folder already ends in one.
        if (!prefix_.ends_with('/')) {
            prefix_ += '/';
        }
    }
}

// The file's path with links and "." and ".." resolved, as far as it exists. A plain last component is
// appended to its folder's resolved path (cached); a link there, or a special name, resolves the whole.
std::optional<std::string> InsideFolder::resolvedPath(const std::filesystem::path& file,
                                                      bool plainFile) const {
    std::error_code error;
    const std::filesystem::path absolute = file.is_absolute() ? file : std::filesystem::absolute(file, error);
    if (error) {
        return std::nullopt;
    }
    const std::string name = absolute.filename().string();
    struct stat facts {};
    // `lstat` reports on the link itself. When it fails, as for a file that does not exist, the
    // path is treated as having no link at its end.
    const bool link = !plainFile && ::lstat(absolute.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode);
    if (name.empty() || name == "." || name == ".." || link) {
        return resolved(absolute);
    }
    const std::string parent = absolute.parent_path().string();
    // The key is the parent as spelled, before resolving. Failures are cached too, so a parent
    // that could not be resolved is not tried again by this object.
    auto found = resolvedParents_.find(parent);
    if (found == resolvedParents_.end()) {
        found = resolvedParents_.emplace(parent, resolved(parent)).first;
    }
    if (!found->second) {
        return std::nullopt;
    }
    const std::string& folder = *found->second;
    return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

std::optional<std::string> InsideFolder::relativePath(const std::filesystem::path& file) const {
    // An empty prefix must stop here: every text starts with the empty string, so
    // `relativeOfResolved` would take any path for an inside one. `resolveRecord` makes the same
    // check.
    if (prefix_.empty() || file.empty()) {
        return std::nullopt;
    }
    return relativeOfResolved(resolvedPath(file));
}

std::optional<std::string> InsideFolder::relativeOfResolved(const std::optional<std::string>& path) const {
    // The folder's own resolved path lacks the closing slash, so it is shorter than the prefix and
    // gives none.
    if (!path || path->size() <= prefix_.size() || !path->starts_with(prefix_)) {
        return std::nullopt;
    }
    std::string relative = path->substr(prefix_.size());
    // A trailing slash can survive resolving; dropping it gives a folder one relative path however
    // it was written.
    while (relative.ends_with('/')) {
        relative.pop_back();
    }
    if (relative.empty()) {
        return std::nullopt;
    }
    return relative;
}

std::optional<std::filesystem::path> InsideFolder::recordFile(std::string_view storedPath) const {
    std::optional<RecordFile> record = resolveRecord(storedPath);
    if (!record) {
        return std::nullopt;
    }
    return std::move(record->file);
}

std::optional<InsideFolder::RecordFile> InsideFolder::resolveRecord(std::string_view storedPath,
                                                                    bool plainFile) const {
    if (storedPath.empty() || storedPath.front() == '/' || storedPath.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t start = 0;
    // Whole components are compared, so "a..b" passes and "a/.." does not. The `<=` lets an empty
    // last component have its turn, after which `start` lies past the end and the loop stops.
    while (start <= storedPath.size()) {
        const std::size_t slash = std::min(storedPath.find('/', start), storedPath.size());
        if (storedPath.substr(start, slash - start) == "..") {
            return std::nullopt;
        }
        start = slash + 1;
    }
    // The returned file keeps the folder as the caller spelled it, while `relative` comes from the
    // resolved path; the two can differ where links are involved.
    std::filesystem::path file = folder_ / std::filesystem::path(std::string(storedPath));
    std::optional<std::string> relative =
        prefix_.empty() ? std::nullopt : relativeOfResolved(resolvedPath(file, plainFile));
    if (!relative) {
        return std::nullopt;
    }
    return RecordFile{std::move(file), std::move(*relative)};
}

std::string trimmedBlanks(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto [c, length] = firstCodePoint(text, start);
        if (!isBlank(c)) {
            break;
        }
        start += length;
    }
    // Bounded by `start`, so a text of nothing but blanks ends up empty. The three bytes of U+3000
    // are removed together, and a letter's bytes are not split.
    std::size_t end = text.size();
    while (end > start) {
        const auto [c, length] = lastCodePoint(text, end);
        if (!isBlank(c)) {
            break;
        }
        end -= length;
    }
    return std::string(text.substr(start, end - start));
}

} // namespace zav
