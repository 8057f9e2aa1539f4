/*
 * Classifies file names, builds the keys by which paths are sorted and compared, and turns errors
 * into text for the scan and the run. The extension tests expect what lowerExtension returns,
 * lower case and without the dot, while the package and marker tests take a whole name. Name keys
 * build on the composed form, so two spellings of an accented letter are made equal before case is
 * removed. Text that is not valid UTF-8 is not passed through Unicode conversion into a result, so
 * its bytes are not replaced. Nothing here keeps state between calls.
 */
#include "maintenance/CentralizationText.h"

#include "maintenance/Fs.h"
#include "platform/Failure.h"
#include "search/SearchText.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace zav::centralization {
namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

constexpr std::array<std::string_view, 8> audioExtensions{"wav", "mp3", "aif",  "aiff",
                                                          "m4a", "caf", "flac", "ogg"};

constexpr std::array<std::string_view, 18> projectExtensions{
    "prproj", "aep", "aepx", "drp",    "dra",       "rpp",    "als",  "ptx",        "sesx",
    "cpr",    "npr", "veg",  "fcpxml", "fcpbundle", "logicx", "band", "zavproject", "zavproj"};

constexpr std::array<std::string_view, 3> markerNames{"draft_content.json", "draft_info.json",
                                                      "draft_meta_info.json"};

// Folders that stand for one document or program rather than a place holding files of the user's.
constexpr std::array<std::string_view, 16> packageExtensions{
    "app",       "bundle", "framework", "plugin", "kext", "component", "vst",           "vst3",
    "aaxplugin", "appex",  "xpc",       "pkg",    "mpkg", "rtfd",      "photoslibrary", "musiclibrary"};

// Changes only A to Z and leaves bytes of multi-byte characters alone, whatever the locale.
std::string asciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// ICU replaces malformed sequences with U+FFFD, so only well-formed text comes back byte for byte
// the same.
bool isWellFormedUtf8(std::string_view text) {
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string back;
    unicode.toUTF8String(back);
    return back == text;
}

} // namespace

std::string lowerExtension(const std::filesystem::path& path) {
    // "Loop.WAV" gives "wav". A name such as ".wav" counts as having no extension, and "a." has
    // only the dot, so both give an empty text.
    const std::string extension = path.filename().extension().string();
    return extension.empty() ? std::string() : asciiLower(std::string_view(extension).substr(1));
}

bool isAudioExtension(std::string_view lowerExtension) {
    return contains(audioExtensions, lowerExtension);
}

bool isProjectExtension(std::string_view lowerExtension) {
    return contains(projectExtensions, lowerExtension);
}

bool isMarkerFileName(std::string_view name) {
    return contains(markerNames, asciiLower(name));
}

bool isPackageName(std::string_view name) {
    const std::string extension = lowerExtension(std::filesystem::path(std::string(name)));
    return !extension.empty() && (contains(packageExtensions, extension) || isProjectExtension(extension));
}

std::string composed(std::string_view text) {
    // ASCII text is already in composed form, so the common case needs no conversion.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(text);
    }
    // Converting malformed bytes would turn different ones into the same replacement character,
    // and two distinct names could then look equal.
    if (!isWellFormedUtf8(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::UnicodeString normal = nfc->normalize(unicode, status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::string out;
    normal.toUTF8String(out);
    return out;
}

std::string nameKey(std::string_view path) {
    const std::string composedPath = composed(path);
    // Plain ASCII needs no Unicode rules, and malformed text cannot be converted without loss, so
    // both get the ASCII lowering only.
    if (std::all_of(composedPath.begin(), composedPath.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
        !isWellFormedUtf8(composedPath)) {
        return asciiLower(composedPath);
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(composedPath.data(), static_cast<int32_t>(composedPath.size())));
    // The root locale keeps keys independent of the user's language; Turkish rules, for instance,
    // would turn "I" into a dotless i.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

std::string cutText(std::string_view text, std::size_t characters, std::size_t bytes) {
    std::string out;
    std::size_t count = 0;
    for (const std::string_view character : searchCharacters(text)) {
        // Whichever limit is reached first ends the text, and a character that does not fit is
        // left out whole. With 3 characters and 4 bytes allowed, "a" followed by two two-byte
        // letters keeps "a" and one letter, 3 bytes, since the next would make 5.
        if (count == characters || out.size() + character.size() > bytes) {
            break;
        }
        out += character;
        ++count;
    }
    return out;
}

bool itemExists(const Fs& fs, const std::filesystem::path& path) {
    try {
        fs.stat(path);
        return true;
    } catch (const std::filesystem::filesystem_error& error) {
        // A name too long for the file system cannot be taken either.
        return error.code() != std::errc::no_such_file_or_directory &&
               error.code() != std::errc::not_a_directory && error.code() != std::errc::filename_too_long;
    }
}

std::string describe(const std::exception& error) {
    // A Failure already carries a sentence meant for display.
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        return failure->message();
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        // Uses the error code's text because what() of a file error may also contain the operation
        // and paths, which callers add themselves where needed.
        std::string message = system->code().message();
        if (!message.empty() && message.back() != '.') {
            message += '.';
        }
        return message;
    }
    return error.what();
}

} // namespace zav::centralization
