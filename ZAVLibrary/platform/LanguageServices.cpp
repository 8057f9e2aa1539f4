#include "platform/LanguageServices.h"

#include "platform/Utf8.h"

#include "platform/ChildProcess.h"
#include "platform/Failure.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio> // the CLD2 header uses FILE without including it
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

// Language recognition with CLD2, translation with Apertium, language names with ICU.
//
// Recognition: CLD2 first runs in its ordinary mode, which names a language only when it has enough
// text. That answer's probability is CLD2's share of the text in percent ÷ 100, halved when CLD2 calls
// it unreliable. Short texts ("perro ladrando") usually come back unknown; CLD2 then runs again in its
// best-effort mode, whose guess counts less the shorter the text: percent ÷ 100 × min(1, letters ÷ 24),
// letters being CLD2's count of text bytes. So "perro ladrando" (16 bytes, 93 %) gives "es" with 0.62,
// "lluvia fuerte" (known in the ordinary mode) "es" with 0.93, while a lone word such as "riser" (best
// effort "it", 7 bytes) stays below 0.3. CLD2's codes are ISO 639-1 where one exists; a region or script
// suffix is dropped ("zh-Hant" → "zh"); unknown and made-up languages (Klingon, Pig Latin) give none.
//
// Translation: Debian's Apertium pairs, each a "mode" in /usr/share/apertium/modes named with the
// three-letter codes ("spa-eng.mode") or, in older packages, the two-letter ones ("gl-en.mode"). A pair
// is installed when the apertium tool and its mode are there; supported when Debian 12 offers a package
// for it (the table below, from `apt-cache search apertium`, the pairs with English) but it is not
// installed; unsupported otherwise. The tool runs without a shell as `apertium -u <mode> <file>` (unknown
// words are passed on unmarked), the file holding the text. $ZAV_APERTIUM and $ZAV_APERTIUM_MODES
// replace the tool and the modes folder (for tests).
namespace zav {
namespace {

constexpr double unreliableShare = 0.5;
constexpr double bestEffortFullLength = 24.0;

std::string lowerAscii(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

// "es", "es-MX", "es_ES" and "ES" all stand for "es".
std::string primaryCode(std::string_view code) {
    const std::size_t end = code.find_first_of("-_");
    return lowerAscii(code.substr(0, end));
}

std::optional<std::string> isoCode(CLD2::Language language) {
    if (language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE ||
        language == CLD2::X_KLINGON) {
        return std::nullopt;
    }
    const char* raw = CLD2::LanguageCode(language);
    if (raw == nullptr) {
        return std::nullopt;
    }
    const std::string code = primaryCode(raw);
    if (code.empty() || code == "un" || code == "xxx" || code == "xx" || code.starts_with("zz")) {
        return std::nullopt;
    }
    return code;
}

struct Detection {
    CLD2::Language language = CLD2::UNKNOWN_LANGUAGE;
    int percent = 0;
    int textBytes = 0;
    bool reliable = false;
};

Detection detect(const std::string& text, int flags) {
    CLD2::CLDHints hints{nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    std::array<CLD2::Language, 3> languages{};
    std::array<int, 3> percents{};
    std::array<double, 3> scores{};
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    CLD2::ExtDetectLanguageSummaryCheckUTF8(text.data(), static_cast<int>(text.size()), true, &hints, flags,
                                            languages.data(), percents.data(), scores.data(), nullptr,
                                            &textBytes, &reliable, &validPrefix);
    return {languages[0], percents[0], textBytes, reliable};
}

// Two-letter codes and the three-letter names Apertium's modes use for them.
struct LanguageNames {
    std::string_view twoLetter;
    std::array<std::string_view, 3> threeLetter;
};
constexpr std::array<LanguageNames, 10> apertiumNames = {{
    {"en", {"eng", "", ""}},
    {"es", {"spa", "", ""}},
    {"ca", {"cat", "", ""}},
    {"gl", {"glg", "", ""}},
    {"eo", {"epo", "", ""}},
    {"eu", {"eus", "", ""}},
    {"is", {"isl", "", ""}},
    {"mk", {"mkd", "", ""}},
    // Serbo-Croatian: CLD2 names its standard varieties apart.
    {"sr", {"hbs", "srp", ""}},
    {"hr", {"hbs", "hrv", ""}},
}};

// Debian 12's Apertium packages that translate between English and another language (apertium-eng-spa,
// apertium-eng-cat, apertium-en-gl, apertium-eo-en, apertium-eu-en, apertium-isl-eng, apertium-mkd-eng,
// apertium-hbs-eng), by the other language's two-letter code.
constexpr std::array<std::string_view, 10> debianPairsWithEnglish = {"es", "ca", "gl", "eo", "eu",
                                                                     "is", "mk", "sr", "hr", "bs"};

// The Debian package of each of those pairs, in the same order.
constexpr std::array<std::string_view, 10> debianPairPackages = {
    "apertium-eng-spa", "apertium-eng-cat", "apertium-en-gl",   "apertium-eo-en",   "apertium-eu-en",
    "apertium-isl-eng", "apertium-mkd-eng", "apertium-hbs-eng", "apertium-hbs-eng", "apertium-hbs-eng"};

std::vector<std::string> modeNames(const std::string& code) {
    std::vector<std::string> names{code};
    for (const LanguageNames& entry : apertiumNames) {
        if (entry.twoLetter == code) {
            for (const std::string_view three : entry.threeLetter) {
                if (!three.empty()) {
                    names.emplace_back(three);
                }
            }
        }
    }
    if (code == "bs") {
        names.emplace_back("hbs");
        names.emplace_back("bos");
    }
    return names;
}

// The translator and its modes; the variables let tests stand in a tool of their own.
std::string translatorExecutable() {
    if (const char* variable = std::getenv("ZAV_APERTIUM"); variable != nullptr && variable[0] != '\0') {
        return variable;
    }
    return "apertium";
}

std::filesystem::path modesFolder() {
    if (const char* variable = std::getenv("ZAV_APERTIUM_MODES");
        variable != nullptr && variable[0] != '\0') {
        return variable;
    }
    return "/usr/share/apertium/modes";
}

// The installed mode that translates `source` into `target`, or none.
std::optional<std::string> installedMode(const std::string& source, const std::string& target) {
    if (!findExecutable(translatorExecutable())) {
        return std::nullopt;
    }
    const std::filesystem::path folder = modesFolder();
    std::error_code error;
    for (const std::string& from : modeNames(source)) {
        for (const std::string& to : modeNames(target)) {
            const std::string mode = from + "-" + to;
            if (std::filesystem::is_regular_file(folder / (mode + ".mode"), error)) {
                return mode;
            }
        }
    }
    return std::nullopt;
}

bool offeredByDebian(const std::string& source, const std::string& target) {
    const auto offered = [](const std::string& code) {
        return std::find(debianPairsWithEnglish.begin(), debianPairsWithEnglish.end(), code) !=
               debianPairsWithEnglish.end();
    };
    return (source == "en" && offered(target)) || (target == "en" && offered(source));
}

// A temporary file (mode 0600) holding a text, removed with the object.
class TextFile {
public:
    explicit TextFile(std::string_view text) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zav-translation-XXXXXX").string();
        const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (descriptor < 0) {
            throw std::system_error(errno, std::generic_category(), "cannot create the translator's input");
        }
        path_ = pattern;
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t count = ::write(descriptor, text.data() + written, text.size() - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                const int error = errno;
                ::close(descriptor);
                std::filesystem::remove(path_);
                throw std::system_error(error, std::generic_category(),
                                        "cannot write the translator's input");
            }
            written += static_cast<std::size_t>(count);
        }
        ::close(descriptor);
    }
    ~TextFile() {
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string trimmedOutput(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const std::size_t begin = text.find_first_not_of(blanks);
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(blanks);
    return std::string(text.substr(begin, end - begin + 1));
}

} // namespace

std::optional<LanguageHypothesis> recognizeLanguage(std::string_view text) {
    const std::string input = wellFormedUtf8(text); // CLD2 reads only well-formed UTF-8
    if (input.empty()) {
        return std::nullopt;
    }
    const Detection ordinary = detect(input, 0);
    if (const auto code = isoCode(ordinary.language); code && ordinary.percent > 0) {
        const double share = ordinary.percent / 100.0;
        return LanguageHypothesis{*code, ordinary.reliable ? share : share * unreliableShare};
    }
    const Detection guess = detect(input, CLD2::kCLDFlagBestEffort);
    if (const auto code = isoCode(guess.language); code && guess.percent > 0) {
        const double length = std::min(1.0, guess.textBytes / bestEffortFullLength);
        return LanguageHypothesis{*code, guess.percent / 100.0 * length};
    }
    return std::nullopt;
}

TranslationAvailability translationAvailability(std::string_view sourceCode, std::string_view targetCode) {
    const std::string source = primaryCode(sourceCode);
    const std::string target = primaryCode(targetCode);
    if (source.empty() || target.empty() || source == target) {
        return TranslationAvailability::unsupported;
    }
    if (installedMode(source, target)) {
        return TranslationAvailability::installed;
    }
    if (offeredByDebian(source, target)) {
        return TranslationAvailability::supported;
    }
    return TranslationAvailability::unsupported;
}

std::optional<std::string> translationPackage(std::string_view sourceCode, std::string_view targetCode) {
    const std::string source = primaryCode(sourceCode);
    const std::string target = primaryCode(targetCode);
    if (source == target || (source != "en" && target != "en")) {
        return std::nullopt;
    }
    const std::string& other = source == "en" ? target : source;
    const auto found = std::find(debianPairsWithEnglish.begin(), debianPairsWithEnglish.end(), other);
    if (found == debianPairsWithEnglish.end()) {
        return std::nullopt;
    }
    return std::string(debianPairPackages[static_cast<std::size_t>(found - debianPairsWithEnglish.begin())]);
}

Task<std::string> translateText(std::string text, std::string sourceCode, std::string targetCode,
                                std::chrono::milliseconds timeout) {
    co_await checkCancellation();
    const std::optional<std::string> mode = installedMode(primaryCode(sourceCode), primaryCode(targetCode));
    if (!mode) {
        throw Failure("The translator for this language is not installed.");
    }
    // The text goes in a private temporary file that apertium reads: its script reads standard input
    // through /dev/stdin, which cannot be opened on the socket our child processes get as input.
    std::optional<TextFile> input;
    try {
        input.emplace(text);
    } catch (const std::system_error&) {
        throw Failure("The translator could not be started.");
    }
    ChildProcessOptions options;
    options.captureStandardOutput = true;
    options.captureStandardError = true;
    std::vector<std::string> arguments{"-u", *mode, input->path().string()};
    Task<ChildProcessResult> run =
        runChildProcessAsync(translatorExecutable(), std::move(arguments), std::move(options),
                             std::chrono::duration<double>(timeout));
    ChildProcessResult result;
    try {
        result = co_await std::move(run);
    } catch (const std::system_error&) {
        throw Failure("The translator could not be started.");
    }
    switch (result.ending) {
    case ChildProcessEnding::cancelled:
        throw CancellationError();
    case ChildProcessEnding::timedOut:
        throw Failure("The translator took too long to answer.");
    case ChildProcessEnding::signalled:
    case ChildProcessEnding::exited:
        break;
    }
    if (!result.succeeded()) {
        throw Failure("The translator could not translate the text.");
    }
    co_return trimmedOutput(result.standardOutput);
}

std::string localizedLanguageName(std::string_view code) {
    const std::string key(code);
    if (key.empty()) {
        return key;
    }
    const icu::Locale locale(key.c_str());
    if (locale.isBogus()) {
        return key;
    }
    icu::UnicodeString name;
    locale.getDisplayLanguage(icu::Locale::getDefault(), name);
    std::string result;
    name.toUTF8String(result);
    // ICU gives back the code itself when it has no name for it.
    if (result.empty()) {
        return key;
    }
    return result;
}

} // namespace zav
