#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zav {

// A compiled regular expression for search: PCRE2 in UTF mode, case-sensitive, with look-around and
// the Unicode classes \p{L} and \p{N}.
//
// Compiled once (per query word or per translation phrase) and then shared: copies share the one
// compiled program, which is immutable, so one value may be matched from many threads at once.
// Subjects are UTF-8; ill-formed bytes in a subject never match anything and never raise an error.
// Text from the user must go through `escape` before it becomes part of a pattern.
class SearchRegex {
public:
    // How a pattern is run: made into machine code when compiled (worth it for a pattern matched
    // against many texts, costly to make), or interpreted (for one matched against a few short texts).
    enum class Matching { machineCode, interpreted };

    // The compiled pattern, or none when it does not compile.
    static std::optional<SearchRegex> compile(std::string_view pattern, Matching matching = Matching::machineCode);

    // `text` made literal inside a pattern, character by character: ASCII letters and digits stay,
    // other printable ASCII characters get a backslash, control characters become \x{..}, and every
    // other character is kept as it is (ill-formed bytes become U+FFFD first).
    static std::string escape(std::string_view text);

    // True when the pattern matches anywhere in `subject`.
    bool matches(std::string_view subject) const;

    // The byte range [first, second) of the first match starting at or after byte `from`.
    std::optional<std::pair<std::size_t, std::size_t>> find(std::string_view subject,
                                                            std::size_t from = 0) const;

    // `subject` with every non-overlapping match replaced by `replacement`, taken literally.
    std::string replaceAll(std::string_view subject, std::string_view replacement) const;

    const std::string& pattern() const { return pattern_; }

private:
    struct Program;
    SearchRegex(std::shared_ptr<const Program> program, std::string pattern);

    std::shared_ptr<const Program> program_;
    std::string pattern_;
};

} // namespace zav
