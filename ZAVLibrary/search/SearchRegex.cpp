/*
 * Compiles search patterns with PCRE2, finds and replaces their matches, and escapes plain text
 * for use inside a pattern. A machine-code compile asks a process-wide cache first and stores its
 * result there, while an interpreted one goes straight to PCRE2. All matching runs through find,
 * on which matches and replaceAll are built. Compiled programs are shared between copies and
 * threads, the cache sits behind a mutex, and each thread has its own block for match results.
 */
#include "search/SearchRegex.h"

// Must stand before pcre2.h is included: it makes the plain pcre2_ names mean the 8-bit library,
// whose code units are the bytes of UTF-8.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>
#include <unicode/utf8.h>

namespace zav {

struct SearchRegex::Program {
    explicit Program(pcre2_code* code)
        : code(code) {}
    // Sole owner of the PCRE2 code: a copy would free the same block twice. Sharing goes through
    // the shared_ptr in SearchRegex instead.
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() { pcre2_code_free(code); }

    pcre2_code* code;
};

namespace {

// Match data is per call in PCRE2; one block per thread avoids an allocation per match. Patterns of
// search capture nothing, so one pair (the whole match) is all that is read.
class ThreadMatchData {
public:
    ThreadMatchData()
        : data_(pcre2_match_data_create(1, nullptr)) {}
    ThreadMatchData(const ThreadMatchData&) = delete;
    ThreadMatchData& operator=(const ThreadMatchData&) = delete;
    ~ThreadMatchData() { pcre2_match_data_free(data_); }
    pcre2_match_data* get() const { return data_; }

private:
    pcre2_match_data* data_;
};

// The block is overwritten by the thread's next match, so offsets must be copied out of it before
// find runs again on this thread.
pcre2_match_data* threadMatchData() {
    thread_local ThreadMatchData data;
    return data.get();
}

// The byte offset just after the code point that begins at `at`, which must be below text.size().
// For a two-byte letter at 0 this gives 2. An ill-formed byte still moves it forward by at least
// one, so replaceAll cannot stall on it.
std::size_t nextCodePointEnd(std::string_view text, std::size_t at) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(bytes, i, static_cast<int32_t>(text.size()), c);
    (void)c;
    return static_cast<std::size_t>(i);
}

} // namespace

SearchRegex::SearchRegex(std::shared_ptr<const Program> program, std::string pattern)
    : program_(std::move(program))
    , pattern_(std::move(pattern)) {}

namespace {

// The last patterns made into machine code, kept for the next query: typing changes one word at a time,
// and making a pattern's machine code costs far more than matching it against a word.
class MachineCodeCache {
public:
    static constexpr std::size_t kKept = 32;

    // Hands out a copy that shares the compiled program, so a pattern pushed out of the cache
    // later stays alive for whoever still holds it.
    std::optional<SearchRegex> find(std::string_view pattern) {
        const std::lock_guard lock(mutex_);
        for (Kept& kept : kept_) {
            if (kept.regex.pattern() == pattern) {
                kept.lastUse = ++uses_;
                return kept.regex;
            }
        }
        return std::nullopt;
    }

    void keep(const SearchRegex& regex) {
        const std::lock_guard lock(mutex_);
        if (kept_.size() < kKept) {
            kept_.push_back({regex, ++uses_});
            return;
        }
        // The cache is full, so the entry with the smallest stamp, the one unused for longest,
        // gives up its place. The list cannot be empty here.
        Kept& oldest = *std::min_element(kept_.begin(), kept_.end(),
                                         [](const Kept& a, const Kept& b) { return a.lastUse < b.lastUse; });
        oldest = {regex, ++uses_};
    }

private:
    struct Kept {
        SearchRegex regex;
        std::uint64_t lastUse = 0;
    };
    std::mutex mutex_;
    std::vector<Kept> kept_;
    // Counts hits and stores alike, under the mutex, so no two entries carry the same stamp and
    // their order of use is exact.
    std::uint64_t uses_ = 0;
};

MachineCodeCache& machineCodeCache() {
    static MachineCodeCache cache;
    return cache;
}

} // namespace

std::optional<SearchRegex> SearchRegex::compile(std::string_view pattern, Matching matching) {
    if (matching == Matching::machineCode) {
        if (std::optional<SearchRegex> kept = machineCodeCache().find(pattern)) {
            return kept;
        }
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                     PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C,
                                     &errorCode, &errorOffset, nullptr);
    if (code == nullptr) {
        return std::nullopt;
    }
    // From here on the program owns the code, and every return path frees it or passes it on.
    auto program = std::make_shared<const Program>(code);
    // Interpreted patterns stay out of the cache, so a hit there has always been through the JIT
    // step.
    if (matching == Matching::interpreted) {
        return SearchRegex(std::move(program), std::string(pattern));
    }
    // The JIT is an optimisation only; the interpreter runs when it is unavailable.
    (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    // The JIT step changes the code block, so it comes before the cache can show the program to
    // other threads.
    SearchRegex regex(std::move(program), std::string(pattern));
    machineCodeCache().keep(regex);
    return regex;
}

std::string SearchRegex::escape(std::string_view text) {
    std::string out;
    // Room for a backslash before each byte; control characters need six bytes and may make the
    // string grow.
    out.reserve(text.size() * 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            out += "\xEF\xBF\xBD"; // U+FFFD
        } else if (c >= 0x80) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7F) {
            // The longest form, such as \x{0a} for a line feed, is six characters and the closing
            // zero, which fits in eight.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x{%02x}", static_cast<unsigned>(c));
            out += hex;
        } else {
            // PCRE2 reads a backslash before ASCII punctuation or a blank as that literal
            // character, so "a+b" becomes "a\+b". Before a letter or digit it could mean a class
            // or a group reference, which is why those go out bare above.
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

std::optional<std::pair<std::size_t, std::size_t>> SearchRegex::find(std::string_view subject,
                                                                     std::size_t from) const {
    // A start equal to the size is allowed, since an empty match can stand at the very end.
    if (from > subject.size()) {
        return std::nullopt;
    }
    pcre2_match_data* data = threadMatchData();
    const int result = pcre2_match(program_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                   subject.size(), from, 0, data, nullptr);
    // 0 means the ovector was too small for the groups; the whole match is still in pair 0.
    if (result < 0) {
        // Covers both no match and a matching error, such as a resource limit reached; callers
        // cannot tell them apart.
        return std::nullopt;
    }
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
    return std::make_pair(static_cast<std::size_t>(ovector[0]), static_cast<std::size_t>(ovector[1]));
}

bool SearchRegex::matches(std::string_view subject) const {
    return find(subject).has_value();
}

// `copied` marks how much of the subject is already in `out`, `from` where the next search begins.
// The whole subject is passed each time, so look-behind still sees the text before `from`. With
// pattern "x*" and replacement "-", "abc" becomes "-a-b-c-": an empty match before each letter and
// one at the end.
std::string SearchRegex::replaceAll(std::string_view subject, std::string_view replacement) const {
    std::string out;
    std::size_t copied = 0;
    std::size_t from = 0;
    while (from <= subject.size()) {
        const auto match = find(subject, from);
        if (!match) {
            break;
        }
        out.append(subject.substr(copied, match->first - copied));
        out.append(replacement);
        copied = match->second;
        if (match->second > match->first) {
            from = match->second;
        } else if (match->second < subject.size()) {
            // An empty match: keep the next character and look again after it.
            from = nextCodePointEnd(subject, match->second);
            out.append(subject.substr(copied, from - copied));
            copied = from;
        } else {
            // An empty match at the end has its replacement written already; searching again would
            // find the same place forever.
            break;
        }
    }
    // The rest after the last match, or the whole subject when nothing matched.
    out.append(subject.substr(copied));
    return out;
}

} // namespace zav
