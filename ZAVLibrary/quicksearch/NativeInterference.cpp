#include "quicksearch/NativeInterference.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::NativeInterference {
namespace {

constexpr std::string_view kOwnBundleIdentifier = "com.zavlib.mac";
constexpr std::size_t kDiagnosisBytes = 65'536;
constexpr std::size_t kTailBytes = 32'768;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + static_cast<std::int64_t>(dayOfEra) - 719'468;
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned daysInMonth(int year, unsigned month) {
    static constexpr std::array<unsigned, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Reads `count` decimal digits at `at`; none when any is missing.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Appends the UTF-8 sequence at `text[i]` when it is valid, else U+FFFD; returns the bytes consumed.
std::size_t appendDecoded(std::string_view text, std::size_t i, std::string& out) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        out.push_back(static_cast<char>(lead));
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    std::size_t used = 1;
    if (length > 0) {
        for (; used < length && i + used < text.size(); ++used) {
            const unsigned char next = byte(i + used);
            const unsigned char min = used == 1 ? low : 0x80;
            const unsigned char max = used == 1 ? high : 0xBF;
            if (next < min || next > max) {
                break;
            }
        }
        if (used == length) {
            out.append(text.substr(i, length));
            return length;
        }
    }
    out.append("\xEF\xBF\xBD");
    return used;
}

// Calls `visit(date, rest)` for every line of `text` that splits at its first space into a date-time
// that reads and a non-empty rest.
template <typename Visit>
void forEachEntry(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t space = line.find(' ');
        if (line.empty() || space == 0 || space == std::string_view::npos || space + 1 == line.size()) {
            continue;
        }
        if (const auto date = parseInternetDateTime(line.substr(0, space))) {
            visit(*date, line.substr(space + 1));
        }
    }
}

} // namespace

std::string appDisplayName(bool comparisonBuild) {
    return comparisonBuild ? "ZAV Vorlek A-251" : "ZAV Vorlek";
}

std::string keyboardAdvice(bool comparisonBuild) {
    return "Some apps move the keyboard to the window under the pointer (focus follows mouse). If you use "
           "one, "
           "turn that off or exclude " +
           appDisplayName(comparisonBuild) +
           " in it. Until then, keep the pointer over the panel while you type.";
}

std::string quitAdvice(bool comparisonBuild) {
    return "Some apps quit other apps automatically when their windows close. If you use one, add " +
           appDisplayName(comparisonBuild) + " to the apps it never quits.";
}

bool isSystemOrSelf(const std::optional<std::string>& bundleIdentifier) {
    return !bundleIdentifier || bundleIdentifier->empty() || bundleIdentifier->starts_with("com.apple.") ||
           *bundleIdentifier == kOwnBundleIdentifier;
}

std::optional<Clock::time_point> parseInternetDateTime(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SS then Z or ±HH:MM / ±HHMM.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':') {
        return std::nullopt;
    }
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *month < 1 || *month > 12 || *day < 1 ||
        static_cast<unsigned>(*day) > daysInMonth(*year, static_cast<unsigned>(*month)) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    std::int64_t offsetSeconds = 0;
    const std::string_view zone = text.substr(19);
    if (zone != "Z") {
        if (zone.size() != 6 && zone.size() != 5) {
            return std::nullopt;
        }
        if (zone[0] != '+' && zone[0] != '-') {
            return std::nullopt;
        }
        const bool colon = zone.size() == 6;
        if (colon && zone[3] != ':') {
            return std::nullopt;
        }
        const auto zoneHours = digits(zone, 1, 2);
        const auto zoneMinutes = digits(zone, colon ? 4 : 3, 2);
        if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59) {
            return std::nullopt;
        }
        offsetSeconds = (*zoneHours * 3600 + *zoneMinutes * 60) * (zone[0] == '-' ? -1 : 1);
    }
    const std::int64_t days =
        daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    const std::int64_t seconds = days * 86'400 + *hour * 3600 + *minute * 60 + *second - offsetSeconds;
    return Clock::time_point(std::chrono::seconds(seconds));
}

std::optional<ClosedEntry> parseClosedLine(std::string_view line) {
    constexpr std::string_view kClosed = "Closed: ";
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0 || space + 1 == line.size()) {
        return std::nullopt;
    }
    const std::string_view rest = line.substr(space + 1);
    if (!rest.starts_with(kClosed)) {
        return std::nullopt;
    }
    const auto date = parseInternetDateTime(line.substr(0, space));
    if (!date) {
        return std::nullopt;
    }
    return ClosedEntry{*date, std::string(rest.substr(kClosed.size()))};
}

std::string readTail(const std::filesystem::path& file, std::size_t limit) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // One byte more than asked shows whether the tail begins at the start of a line.
        const auto size = static_cast<std::size_t>(info.st_size);
        const std::size_t length = std::min(size, limit + 1);
        bytes.resize(length);
        std::size_t got = 0;
        while (got < length) {
            const ssize_t n =
                ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(size - length + got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        if (got == length && length > limit) {
            // A line cut by the start of the tail is dropped whole: its end could read as an entry.
            const std::size_t newline = bytes.find('\n');
            bytes.erase(0, newline == std::string::npos ? bytes.size() : newline + 1);
        }
    }
    ::close(fd);
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        i += appendDecoded(bytes, i, text);
    }
    return text;
}

std::vector<Problem> diagnose(const std::filesystem::path& log, int days, Clock::time_point now) {
    const std::string text = readTail(log, kDiagnosisBytes);
    const Clock::time_point oldest = now - std::chrono::seconds(static_cast<std::int64_t>(days) * 86'400);
    std::vector<Problem> problems;
    const auto add = [&](Problem problem) {
        if (std::find(problems.begin(), problems.end(), problem) == problems.end()) {
            problems.push_back(problem);
        }
    };
    forEachEntry(text, [&](Clock::time_point date, std::string_view rest) {
        if (date < oldest) {
            return;
        }
        if (rest.starts_with("Another window kept taking the keyboard")) {
            add(Problem::keyboard);
        } else if (rest.find("asked to quit") != std::string_view::npos || rest.starts_with("Quit at ")) {
            add(Problem::quit);
        }
    });
    return problems;
}

std::vector<ClosedEntry> readLogTail(std::size_t count, const std::filesystem::path& log) {
    const std::string text = readTail(log, kTailBytes);
    std::vector<ClosedEntry> closes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (auto entry = parseClosedLine(std::string_view(text).substr(start, end - start))) {
            closes.push_back(std::move(*entry));
        }
        start = end + 1;
    }
    if (closes.size() > count) {
        closes.erase(closes.begin(), closes.end() - static_cast<std::ptrdiff_t>(count));
    }
    return closes;
}

} // namespace zav::NativeInterference

namespace zav {

std::string quickSearchCloseReasonText(std::string_view token) {
    if (token == "Escape") {
        return "You pressed Esc";
    }
    if (token == "shortcut") {
        return "You pressed the shortcut again";
    }
    if (token == "sent") {
        return "Sounds sent to your editor";
    }
    if (token == "dropped") {
        return "Sounds dragged into an app";
    }
    if (token == "clicked outside" || token == "clicked elsewhere") {
        return "You clicked in another app";
    }
    if (token == "closed") {
        return "Closed";
    }
    constexpr std::string_view kSwitched = "switched to ";
    if (token.starts_with(kSwitched)) {
        return "You switched to " + std::string(token.substr(kSwitched.size()));
    }
    if (token.starts_with("another window")) {
        return "Another app took the keyboard";
    }
    std::string sentence(token);
    if (!sentence.empty() && sentence[0] >= 'a' && sentence[0] <= 'z') {
        sentence[0] = static_cast<char>(sentence[0] - 'a' + 'A');
    }
    return sentence;
}

} // namespace zav
