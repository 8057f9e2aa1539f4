/*
 * Works out the folders the program writes to, prepares them at start and tells which build is
 * running. The folder functions build on one another: the base folders come from the test run's
 * folder or the XDG locations, and the application folder, journal and overrides file are joined
 * onto them, so redirecting a base redirects what lies below it. A comparison-build tag in the
 * bundle's JSON changes the application folder's name, which keeps such a build's data apart. The
 * start-up preparation sweeps old leftovers before it sets the journal. Making a variation's file
 * name stands apart and works on the title alone.
 */
#include "storage/app/ApplicationFolders.h"

#include "platform/AtomicFile.h"
#include "platform/BundleInfo.h"
#include "platform/FileNameCharacters.h"
#include "platform/Places.h"
#include "platform/StateFiles.h"
#include "platform/TestRun.h"
#include "platform/UserDefaults.h"

#include <charconv>
#include <cstdint>
#include <memory>
#include <system_error>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <vector>

namespace zav {
namespace {

constexpr std::string_view kComparisonBuildKey = "ZAVComparisonBuild";
constexpr std::int64_t kLowestComparisonBuild = 251;
constexpr int32_t kVariationNameCharacters = 80;
constexpr std::size_t kVariationNameBytes = 240;

// Malformed bytes come back from U8_NEXT as a negative value and are stored as U+FFFD, so the
// character tests and the append in variationFileName get only real code points.
std::vector<UChar32> decodeUtf8(std::string_view text) {
    std::vector<UChar32> codePoints;
    // The byte count is an upper bound, as each code point takes at least one byte.
    codePoints.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        codePoints.push_back(c < 0 ? 0xFFFD : c);
    }
    return codePoints;
}

// The category test takes U+0000 to U+001F and U+007F to U+009F. Format characters such as the
// zero-width joiner are not in it, so joined emoji stay whole.
bool isForbiddenInFileName(UChar32 c) {
    return isForbiddenFileNameMark(static_cast<char32_t>(c)) || u_charType(c) == U_CONTROL_CHAR;
}

// The longest prefix of `text` with at most `characters` grapheme clusters and `bytes` UTF-8 bytes.
icu::UnicodeString prefixOfCharacters(const icu::UnicodeString& text, int32_t characters, std::size_t bytes) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        breaks.reset(); // fall back to code points below
    } else {
        breaks->setText(text);
    }

    // The cut counts UTF-16 units, as ICU indexes strings that way, while the byte limit is
    // counted separately in UTF-8.
    int32_t cut = 0;
    std::size_t usedBytes = 0;
    for (int32_t count = 0; count < characters && cut < text.length(); ++count) {
        int32_t next = breaks ? breaks->following(cut) : cut + U16_LENGTH(text.char32At(cut));
        // DONE is -1; taken as a position it would move the cut backwards, so the end of the text
        // stands in for it.
        if (next == icu::BreakIterator::DONE || next > text.length()) {
            next = text.length();
        }
        std::size_t segmentBytes = 0;
        for (int32_t i = cut; i < next;) {
            const UChar32 c = text.char32At(i);
            segmentBytes += static_cast<std::size_t>(U8_LENGTH(c));
            i += U16_LENGTH(c);
        }
        // A cluster that does not fit is left out whole. With a limit of 240 bytes, family emoji
        // of 25 bytes each stop after nine (225), because a tenth would make 250.
        if (usedBytes + segmentBytes > bytes) {
            break;
        }
        usedBytes += segmentBytes;
        cut = next;
    }
    return icu::UnicodeString(text, 0, cut);
}

} // namespace

std::filesystem::path applicationSupportFolder() {
    if (isTestRun()) {
        return testRunFolder() / "Application Support";
    }
    return xdgDataHome();
}

std::filesystem::path cachesFolder() {
    if (isTestRun()) {
        return testRunFolder() / "Caches";
    }
    return xdgCacheHome();
}

std::filesystem::path userDownloadsFolder() {
    if (isTestRun()) {
        const std::filesystem::path folder = testRunFolder() / "Downloads";
        std::filesystem::create_directories(folder);
        return folder;
    }
    std::error_code firstError;
    const std::filesystem::path desktopFolder = xdgDownloadFolder();
    // The error-code overload lets a failure fall through to the fallback; the calls without one
    // throw. A folder that already exists is no error.
    std::filesystem::create_directories(desktopFolder, firstError);
    if (!firstError) {
        return desktopFolder;
    }
    const std::filesystem::path fallback = homeFolder() / "Downloads";
    std::filesystem::create_directories(fallback);
    return fallback;
}

// The list is walked front to back at start, so the logs' parent is prepared before the logs
// folder inside it.
std::vector<std::filesystem::path> applicationPrivateFolders() {
    // The logs' parent is the program's state folder (in a test run, the run's own folder).
    return {applicationFolder(), cachesFolder() / "com.zavlib.mac", logsFolder().parent_path(), logsFolder(),
            UserDefaults::standardFile().parent_path()};
}

bool prepareApplicationFolders() {
    bool allPrivate = true;
    for (const std::filesystem::path& folder : applicationPrivateFolders()) {
        // The call stands left of && so that it runs even after an earlier folder failed; the
        // other way round, the first failure would skip the rest.
        allPrivate = preparePrivateFolder(folder) && allPrivate;
        removeStaleTemporaryFiles(folder, true);
        // Sent copies are written under locked partial-copy names (renders and exports name theirs around
        // a UUID, which only the journal below tells from a file named so by the person).
        removeStalePartialCopies(folder, true);
    }
    // Copies saved to Downloads are too; only its top level holds ours, and a missing folder is not made.
    if (isTestRun()) {
        removeStalePartialCopies(testRunFolder() / "Downloads", false);
    } else {
        // Both places are swept because userDownloadsFolder may have handed out either one in an
        // earlier run.
        removeStalePartialCopies(xdgDownloadFolder(), false);
        removeStalePartialCopies(homeFolder() / "Downloads", false);
    }
    // Exports, packages and their staging folders go to folders the user chose, which no sweep can list,
    // and renders carry names no sweep of a folder can take for ours: the journal names them.
    const std::filesystem::path journal = partialFileJournalFolder();
    if (preparePrivateFolder(journal)) {
        // Leftovers are removed before the journal is set, so this sweep runs ahead of anything
        // this run's writers note there.
        removeJournaledPartialFiles(journal);
        setPartialFileJournal(journal);
    } else {
        allPrivate = false;
    }
    // Both parents are the same folder; the prefixes keep the two sweeps apart.
    removeUnlockedFolders(studioTemporaryParent(), kStudioTemporaryFolderPrefix);
    removeUnlockedFolders(voiceTakeParent(), kVoiceTakeFolderPrefix);
    return allPrivate;
}

std::filesystem::path studioTemporaryParent() {
    if (isTestRun()) {
        const std::filesystem::path folder = testRunFolder() / "Runtime";
        preparePrivateFolder(folder);
        return folder;
    }
    return privateTemporaryFolder();
}

std::filesystem::path voiceTakeParent() {
    return studioTemporaryParent();
}

std::filesystem::path partialFileJournalFolder() {
    return applicationFolder() / "Partial Files";
}

std::optional<std::string> comparisonBuildTag(const nlohmann::json& info) {
    if (!info.is_object()) {
        return std::nullopt;
    }
    const auto found = info.find(kComparisonBuildKey);
    if (found == info.end() || !found->is_string()) {
        return std::nullopt;
    }
    // A reference into `info`, not a copy; the pointers below stay valid as long as `info` is
    // unchanged.
    const std::string& text = found->get_ref<const std::string&>();
    if (!text.starts_with("A-") || text.size() == 2) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    const char* first = text.data() + 2;
    const char* last = text.data() + text.size();
    // A number too large for 64 bits gives an error, and "A-251x" stops before the x, so `end`
    // differs from `last`. "A--5" does parse, as -5, and falls to the lower limit.
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last) {
        return std::nullopt;
    }
    if (number < kLowestComparisonBuild) {
        return std::nullopt;
    }
    // Only the plain spelling counts: "A-0251" or "A-251 " name no build.
    if ("A-" + std::to_string(number) != text) {
        return std::nullopt;
    }
    return text;
}

std::string appFolderName(const nlohmann::json& info) {
    return comparisonBuildTag(info) ? "ZAV Library A-251" : "ZAV Library";
}

std::string appFolderName() {
    return appFolderName(mainBundleInfo());
}

std::filesystem::path applicationFolder() {
    return applicationSupportFolder() / appFolderName();
}

std::string buildIdentifier(const nlohmann::json& info) {
    if (auto tag = comparisonBuildTag(info)) {
        return *tag;
    }
    if (info.is_object()) {
        const auto version = info.find("CFBundleVersion");
        if (version != info.end() && version->is_string()) {
            return version->get<std::string>();
        }
    }
    return "\u2014";
}

nlohmann::json loadOverrides() {
    try {
        const std::string text = readFile(applicationFolder() / "overrides.json");
        // With exceptions off, bad JSON gives a discarded value, which is not an object, so it
        // ends at the empty object below.
        nlohmann::json parsed = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (parsed.is_object()) {
            return parsed;
        }
    } catch (const std::exception&) {
        // A missing or unreadable file is the same as none.
    }
    return nlohmann::json::object();
}

// Only the ends of the whole title are trimmed, not each piece: " Kick / Snare: 2 " becomes "Kick
// - Snare- 2.wav".
std::string variationFileName(std::string_view title) {
    std::vector<UChar32> codePoints = decodeUtf8(title);
    auto first = codePoints.begin();
    auto last = codePoints.end();
    while (first != last && u_isUWhiteSpace(*first)) {
        ++first;
    }
    while (last != first && u_isUWhiteSpace(*(last - 1))) {
        --last;
    }

    icu::UnicodeString joined;
    if (first == last) {
        joined = icu::UnicodeString::fromUTF8("variation");
    } else {
        // The hyphen is added when the next allowed character arrives, not at the forbidden one,
        // so runs and marks at either end add none: "a//b?" gives "a-b".
        bool pieceOpen = false;
        for (auto it = first; it != last; ++it) {
            if (isForbiddenInFileName(*it)) {
                pieceOpen = false;
                continue;
            }
            if (!pieceOpen && !joined.isEmpty()) {
                joined.append(static_cast<UChar32>('-'));
            }
            pieceOpen = true;
            joined.append(*it);
        }
        if (joined.isEmpty()) {
            joined = icu::UnicodeString::fromUTF8("variation");
        }
    }

    std::string name;
    // At most 240 bytes plus 4 for ".wav" make 244, which leaves 11 of the 255 for a clash suffix.
    prefixOfCharacters(joined, kVariationNameCharacters, kVariationNameBytes).toUTF8String(name);
    name += ".wav";
    return name;
}

} // namespace zav
