#pragma once

#include "platform/Task.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Which file to open for a sound. Formats the player and the decoders are not trusted with ("ogg", "oga",
// "opus", "flac", "webm", "wv") are converted once by the `ffmpeg` tool into a 16-bit 44.1 kHz Core Audio
// Format copy, kept in the cache folder "converted" and reused while the source is unchanged; the folder is
// trimmed back to 4 GiB whenever a new copy makes it larger. Every other sound is opened as it is.
//
// No state in memory: everything lasting is on disk. Every function is safe from any thread and at the
// same time as the others; none throws.
namespace zav::FormatBridge {

struct Outcome {
    enum class Kind {
        native,    // open the sound's own file (it is opened directly, or no copy could be made)
        converted, // open the cached copy
    };
    Kind kind = Kind::native;
    std::filesystem::path url;

    static Outcome native(std::filesystem::path url) { return {Kind::native, std::move(url)}; }
    static Outcome converted(std::filesystem::path url) { return {Kind::converted, std::move(url)}; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// 4 GiB of ".caf" files.
inline constexpr std::uintmax_t kConversionCacheLimit = 4'294'967'296;

// True when the lower-cased extension is one of the converted formats. Looks at the name only.
bool needsConversion(const std::filesystem::path& source);

// The outcome for a sound. A format opened directly costs an extension comparison; a converted one a
// file-existence test when cached, else one conversion. Every failure gives `native` with the source.
// The awaiting task is suspended, not blocked; cancelling it stops a running conversion (the answer is
// then `native`).
Task<Outcome> playableURL(std::filesystem::path source);

// The same on the calling thread, which waits while the converter runs; `stop` ends the conversion.
Outcome playableURLNow(const std::filesystem::path& source, std::stop_token stop = {});

// Writes a converted copy into the fresh file it is given (in the cache folder: an empty file named by a
// new UUID and ".caf", locked by the bridge while the writer runs; the writer replaces its content, not
// the file) and answers whether it did; the file must then hold what the converter would have written.
using CopyWriter = std::function<bool(const std::filesystem::path& temporary)>;

// The same with the copy made by `write` instead of the converter tool (a decoder the program links,
// say): an entry that exists is used without calling it; a new copy moves into its entry and the cache is
// trimmed as after a conversion; when `write` fails the answer is `native` with the source (and the next
// `playableURL` tries the converter).
Outcome playableURLNow(const std::filesystem::path& source, const CopyWriter& write);

// When the cache is trimmed after a new copy: at once, or by the caller, who makes many copies in a row
// and trims once after them (`trimConversionCache`) instead of listing the whole folder after each.
enum class Trimming { afterEachCopy, byCaller };

// The same, trimming as `trimming` says; `added` (when given) is set when a new copy moved into its entry.
Outcome playableURLNow(const std::filesystem::path& source, const CopyWriter& write, Trimming trimming,
                       bool* added = nullptr);

// Runs the converter from `source` into `destination` (a fresh file of the caller's, which the converter
// overwrites, or a name not taken yet) and answers whether it
// ended with status 0. A converter that cannot be started, fails or runs longer than ten minutes is
// logged (category "formats") and answers false.
Task<bool> convert(std::filesystem::path source, std::filesystem::path destination);
bool convertNow(const std::filesystem::path& source, const std::filesystem::path& destination,
                std::stop_token stop = {});

// The converter: the executable named by $ZAV_FFMPEG when that is set, else "ffmpeg" from PATH.
std::filesystem::path converterExecutable();

// The converter's arguments. Paths are given as "file:" URLs, so that no file name is ever read as an
// option or as another protocol; the input's format is named for each converted extension and only local
// files may be opened, so a file that merely claims to be a sound (a playlist, a concat list) cannot make
// the tool read anything else. None for a source whose extension is not a converted one: the tool would
// guess its format. `convertNow` then refuses without starting the tool and logs it.
std::optional<std::vector<std::string>> converterArguments(const std::filesystem::path& source,
                                                           const std::filesystem::path& destination);

// True when `name` is a conversion's temporary copy: an upper-case UUID and ".caf".
bool isConversionTemporaryName(std::string_view name);

// The start's sweep of the cache folder: removes the temporary copies a killed conversion left (named as
// above, unchanged for a minute and locked by no running conversion, in this or another copy of the
// program). How many went.
std::size_t removeUnfinishedConversions();

// <caches folder>/com.zavlib.mac/converted. Not created.
std::filesystem::path conversionCacheFolder();

// The text a cache entry is named after: the source's absolute path, "|", its size in bytes, "|", its
// modification time in seconds since 1970 (`cacheSecondsText`). Unreadable values count as 0.
std::string conversionCacheKey(const std::filesystem::path& source);

// The shortest decimal text that reads back as the same double, never in exponent form, with ".0" added
// to a whole number: 1700000000 → "1700000000.0", 0.5 → "0.5".
std::string cacheSecondsText(double seconds);

// The cache entry of a source: the lower-case hexadecimal SHA-256 of its key, with the extension "caf".
// Creates the cache folder and its parents first (a failure is ignored).
std::filesystem::path conversionCacheURL(const std::filesystem::path& source);

// Deletes the oldest ".caf" files of the cache folder (exactly that extension, in lower case; one level)
// until their total is within the limit; other files are neither counted nor deleted. Logs the remaining
// size when it deleted anything.
void trimConversionCache();

// The same for any folder and limit; answers the total left (what could not be deleted still counts as
// gone, as the sizes of unreadable items count as 0).
std::uintmax_t trimConversionCache(const std::filesystem::path& folder, std::uintmax_t limit);

} // namespace zav::FormatBridge
