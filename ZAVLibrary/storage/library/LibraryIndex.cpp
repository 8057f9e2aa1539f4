#include "storage/library/LibraryIndex.h"

#include "platform/AtomicFile.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "storage/library/IndexJSONWriter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <fcntl.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <memory>
#include <simdjson.h>
#include <span>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace zav {
namespace {

// Stored dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr double kReferenceDateOffset = 978307200.0;

double secondsSinceReferenceDate(std::chrono::system_clock::time_point date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count() - kReferenceDateOffset;
}

// The stored date is informational only, so one far outside the clock's range is clamped, not refused.
std::chrono::system_clock::time_point dateFromReferenceSeconds(double seconds) {
    constexpr double kLimit = 9.0e9; // about the year 2255; the clock holds ±292 years in nanoseconds
    const double clamped =
        std::isfinite(seconds) ? std::clamp(seconds + kReferenceDateOffset, -kLimit, kLimit) : 0.0;
    const std::chrono::duration<double> sinceEpoch(clamped);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

// ---- Reading ---------------------------------------------------------------------------------------

// Anonymous memory for one large buffer, asked to use huge pages: a 300 MB index read or written in
// 4 KiB pages spends much of its time in page faults.
class LargeBuffer {
public:
    explicit LargeBuffer(std::size_t size)
        : size_(size) {
        if (size_ == 0) {
            return;
        }
        void* memory = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            throw std::bad_alloc();
        }
        ::madvise(memory, size_, MADV_HUGEPAGE);
        data_ = static_cast<char*>(memory);
    }
    ~LargeBuffer() {
        if (data_ != nullptr) {
            ::munmap(data_, size_);
        }
    }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() { return data_ != nullptr ? data_ : empty_; }
    std::size_t size() const { return size_; }

private:
    std::size_t size_ = 0;
    char* data_ = nullptr;
    char empty_[1] = {};
};

// A read-only mapping, unmapped when it goes.
class Mapping {
public:
    Mapping() = default;
    Mapping(void* address, std::size_t size)
        : address_(address)
        , size_(size) {}
    ~Mapping() {
        if (address_ != nullptr) {
            ::munmap(address_, size_);
        }
    }
    Mapping(Mapping&& other) noexcept
        : address_(std::exchange(other.address_, nullptr))
        , size_(std::exchange(other.size_, 0)) {}
    Mapping& operator=(Mapping&& other) noexcept {
        std::swap(address_, other.address_);
        std::swap(size_, other.size_);
        return *this;
    }

    const char* data() const { return static_cast<const char*>(address_); }

private:
    void* address_ = nullptr;
    std::size_t size_ = 0;
};

// The whole file followed by simdjson's padding of zero bytes.
struct PaddedFile {
    Mapping mapping;                     // when mapped
    std::unique_ptr<LargeBuffer> buffer; // when read
    std::size_t length = 0;

    const char* data() const { return buffer ? buffer->data() : mapping.data(); }
    simdjson::padded_string_view view() const {
        return simdjson::padded_string_view(data(), length, length + simdjson::SIMDJSON_PADDING);
    }
};

// The file mapped from the page cache, its padding the zero bytes after its end in its last page and
// zero pages of an anonymous mapping behind that. A first load in a new process then reads the text
// where it lies instead of copying 300 MB into memory that must first be cleared page by page. The
// index is only ever replaced by renaming a new file over it, never rewritten in place, so the mapped
// file keeps its length while it is read. Nothing when the file cannot be mapped.
std::optional<PaddedFile> mapPadded(int fd, std::size_t size) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t total = (size + simdjson::SIMDJSON_PADDING + page - 1) / page * page;
    void* reserved = ::mmap(nullptr, total, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED) {
        return std::nullopt;
    }
    PaddedFile file;
    file.mapping = Mapping(reserved, total);
    if (::mmap(reserved, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        return std::nullopt;
    }
    ::madvise(reserved, size, MADV_WILLNEED);
    file.length = size;
    return file;
}

// The whole file, mapped or else read; nothing when it cannot be opened or read.
std::optional<PaddedFile> readPadded(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size > 0) {
        if (auto mapped = mapPadded(fd, size)) {
            return mapped;
        }
    }
    PaddedFile file;
    file.buffer = std::make_unique<LargeBuffer>(size + simdjson::SIMDJSON_PADDING);
    char* bytes = file.buffer->data();
    while (file.length < size) {
        const ssize_t count = ::read(fd, bytes + file.length, size - file.length);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (count == 0) {
            break; // the file shrank while we read it; what we have decides
        }
        file.length += static_cast<std::size_t>(count);
    }
    std::fill_n(bytes + file.length, simdjson::SIMDJSON_PADDING, '\0');
    return file;
}

// Any decoding problem: a missing key, a wrong type, a number out of range.
struct DecodeError {};

using simdjson::ondemand::object;
using simdjson::ondemand::value;

std::string text(value field) {
    return std::string(std::string_view(field.get_string()));
}

// An integer field. A real with an integral value (1.0, 2e3) reads as that integer, as the platform's
// JSON decoder reads it, so that a tool that rewrites the file with its own number formatting does not
// make the whole index unusable; a fraction, a value outside 64 bits or anything but a number is refused.
// (Reals are read with get_double: this simdjson's get_number reads a real with 19 digits or more before
// its point as 0.)
std::int64_t integer(value field) {
    // Nearly every stored integer is written as one; get_int64 leaves the value unread when it fails.
    if (const simdjson::simdjson_result<std::int64_t> plain = field.get_int64();
        plain.error() == simdjson::SUCCESS) {
        return plain.value_unsafe();
    }
    const simdjson::ondemand::number_type type = field.get_number_type();
    switch (type) {
    case simdjson::ondemand::number_type::signed_integer:
        return field.get_int64();
    case simdjson::ondemand::number_type::unsigned_integer:
        break; // 2^63 or more
    case simdjson::ondemand::number_type::floating_point_number: {
        constexpr double kTwoTo63 = 9223372036854775808.0;
        const double real = field.get_double();
        if (real >= -kTwoTo63 && real < kTwoTo63 && std::trunc(real) == real) {
            return static_cast<std::int64_t>(real);
        }
        break;
    }
    }
    throw DecodeError{};
}

double number(value field) {
    return field.get_double();
}

// Heights element by element, each an integer from 0 to 255, else DecodeError.
template <class Elements>
std::vector<std::uint8_t> heightsOneByOne(Elements elements) {
    std::vector<std::uint8_t> result;
    result.reserve(90);
    for (auto element : elements) {
        const std::int64_t height = integer(element.value());
        if (height < 0 || height > 255) {
            throw DecodeError{};
        }
        result.push_back(static_cast<std::uint8_t>(height));
    }
    return result;
}

// Heights as the index is written, "[h,h,…]" with plain integers up to 255 and nothing else, read
// straight from the text at `at` into `result`: the position after the closing bracket, or nothing, with
// `result` of no use, for anything else. The text must hold a byte that is no digit, comma or bracket
// somewhere after `at`, or end with a closing bracket, so that the reading stops within it. The heights
// are gathered on the stack and handed over in one piece, so that the list is allocated once at its size
// and no store into it makes the compiler read the vector's bounds again.
const char* readPlainHeights(const char* at, std::vector<std::uint8_t>& result) {
    if (*at != '[') {
        return nullptr;
    }
    ++at;
    if (*at == ']') {
        result.clear();
        return at + 1;
    }
    std::array<std::uint8_t, 1024> gathered; // written before it is read
    std::uint8_t* out = gathered.data();
    const auto digit = [](char c) {
        return static_cast<unsigned>(static_cast<unsigned char>(c)) - unsigned{'0'};
    };
    while (true) {
        unsigned height = digit(*at);
        if (height > 9) {
            return nullptr;
        }
        ++at;
        if (height != 0) { // no leading zeros
            if (const unsigned second = digit(*at); second <= 9) {
                height = height * 10 + second;
                ++at;
                if (const unsigned third = digit(*at); third <= 9) {
                    height = height * 10 + third;
                    ++at;
                }
            }
        }
        if (height > 255 || out == gathered.end()) {
            return nullptr; // too high, or longer than any list this program writes (read value by value)
        }
        *out++ = static_cast<std::uint8_t>(height);
        if (*at != ',') {
            if (*at != ']') {
                return nullptr;
            }
            result.assign(gathered.data(), out);
            return at + 1;
        }
        ++at;
    }
}

// The same for a list's whole text.
bool plainHeights(std::string_view raw, std::vector<std::uint8_t>& result) {
    if (raw.empty() || raw.back() != ']') {
        return false;
    }
    return readPlainHeights(raw.data(), result) == raw.data() + raw.size();
}

// The heights of one list: the plain form read from the text, any other read value by value on its own
// (the list's text parsed as a document of its own), so that what is taken or refused is as before.
std::vector<std::uint8_t> heights(value field) {
    simdjson::ondemand::array list = field.get_array();
    const std::string_view raw = list.raw_json();
    std::vector<std::uint8_t> result;
    if (plainHeights(raw, result)) {
        return result;
    }
    const simdjson::padded_string padded(raw);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document document = parser.iterate(padded);
    result = heightsOneByOne(document.get_array());
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
        throw DecodeError{};
    }
    return result;
}

// Keys are matched after unescaping, in any order; a key given twice keeps its last value; unknown
// keys are skipped.
template <std::size_t N>
struct RequiredKeys {
    unsigned seen = 0;
    void mark(std::size_t bit) { seen |= 1u << bit; }
    void require() const {
        if (seen != (1u << N) - 1) {
            throw DecodeError{};
        }
    }
};

PeakSnapshot decodePeak(object fields) {
    PeakSnapshot peak;
    RequiredKeys<4> keys;
    for (auto field : fields) {
        const std::string_view key = field.unescaped_key();
        if (key == "d") {
            peak.d = number(field.value());
            keys.mark(0);
        } else if (key == "r") {
            peak.r = integer(field.value());
            keys.mark(1);
        } else if (key == "c") {
            peak.c = integer(field.value());
            keys.mark(2);
        } else if (key == "p") {
            peak.p = heights(field.value());
            keys.mark(3);
        } else if (key == "pc") {
            value channels = field.value();
            if (channels.is_null()) {
                peak.pc.reset();
                continue;
            }
            std::vector<std::vector<std::uint8_t>> perChannel;
            if (keys.seen & (1u << 2)) {
                perChannel.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(peak.c, 0, 8)));
            }
            for (auto channel : channels.get_array()) {
                perChannel.push_back(heights(channel.value()));
            }
            peak.pc = std::move(perChannel);
        }
    }
    keys.require();
    return peak;
}

// ---- The plain form ----------------------------------------------------------------------------
//
// Nearly every piece is spelled exactly as this program writes it. Such a piece is read straight from its
// text; anything else (another key order, spaces, escapes, a number spelled otherwise, a value out of
// range) is left to simdjson, so what is taken or refused stays as the general reading decides.

// Takes `expected` off the front of `rest`; false when `rest` does not begin with it. The length is known
// when compiling, so the comparison is a few loads rather than a library call.
template <std::size_t N>
bool take(std::string_view& rest, const char (&expected)[N]) {
    constexpr std::size_t length = N - 1;
    if (rest.size() < length || std::memcmp(rest.data(), expected, length) != 0) {
        return false;
    }
    rest.remove_prefix(length);
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The longest run of digits at `from` in `text`.
std::size_t digitsAt(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - from;
}

// Takes a number off the front of `rest` when it is spelled as JSON spells one; with `integral`, only
// one without fraction or exponent. Nothing, and `rest` as it was, otherwise.
std::optional<std::string_view> takeNumber(std::string_view& rest, bool integral) {
    std::size_t length = rest.starts_with('-') ? 1 : 0;
    const std::size_t whole = digitsAt(rest, length);
    if (whole == 0 || (whole > 1 && rest[length] == '0')) {
        return std::nullopt;
    }
    length += whole;
    if (!integral) {
        if (length < rest.size() && rest[length] == '.') {
            const std::size_t fraction = digitsAt(rest, length + 1);
            if (fraction == 0) {
                return std::nullopt;
            }
            length += 1 + fraction;
        }
        if (length < rest.size() && (rest[length] == 'e' || rest[length] == 'E')) {
            std::size_t at = length + 1;
            if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) {
                ++at;
            }
            const std::size_t exponent = digitsAt(rest, at);
            if (exponent == 0) {
                return std::nullopt;
            }
            length = at + exponent;
        }
    }
    const std::string_view number = rest.substr(0, length);
    rest.remove_prefix(length);
    return number;
}

// An integer spelled plainly, within 64 bits. Up to 18 digits cannot overflow and are added up here.
std::optional<std::int64_t> takeInteger(std::string_view& rest) {
    const std::optional<std::string_view> number = takeNumber(rest, true);
    if (!number) {
        return std::nullopt;
    }
    const bool negative = number->front() == '-';
    if (number->size() - (negative ? 1 : 0) <= 18) {
        std::int64_t value = 0;
        for (const char c : number->substr(negative ? 1 : 0)) {
            value = value * 10 + (c - '0');
        }
        return negative ? -value : value;
    }
    std::int64_t value = 0;
    if (std::from_chars(number->data(), number->data() + number->size(), value).ec != std::errc{}) {
        return std::nullopt;
    }
    return value;
}

// A real, correctly rounded as simdjson rounds it; nothing for one too large or too small for a double,
// which simdjson then judges.
std::optional<double> takeReal(std::string_view& rest) {
    const std::optional<std::string_view> number = takeNumber(rest, false);
    double value = 0;
    if (!number ||
        std::from_chars(number->data(), number->data() + number->size(), value).ec != std::errc{}) {
        return std::nullopt;
    }
    return value;
}

// A list of heights in the plain form, up to its closing bracket; `rest` must end in a closing brace.
std::optional<std::vector<std::uint8_t>> takeHeights(std::string_view& rest) {
    std::vector<std::uint8_t> result;
    const char* end = rest.empty() ? nullptr : readPlainHeights(rest.data(), result);
    if (end == nullptr) {
        return std::nullopt;
    }
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return result;
}

// {"d":…,"r":…,"c":…,"p":[…]} with ,"pc":[[…],…] before the closing brace when there are channels.
std::optional<PeakSnapshot> plainPeak(std::string_view text) {
    if (!text.ends_with('}')) {
        return std::nullopt; // the lists are read up to a byte that ends them
    }
    PeakSnapshot peak;
    std::optional<double> d;
    std::optional<std::int64_t> r;
    std::optional<std::int64_t> c;
    std::optional<std::vector<std::uint8_t>> p;
    if (!(take(text, "{\"d\":") && (d = takeReal(text)) && take(text, ",\"r\":") && (r = takeInteger(text)) &&
          take(text, ",\"c\":") && (c = takeInteger(text)) && take(text, ",\"p\":") &&
          (p = takeHeights(text)))) {
        return std::nullopt;
    }
    peak.d = *d;
    peak.r = *r;
    peak.c = *c;
    peak.p = std::move(*p);
    if (take(text, ",\"pc\":[")) {
        std::vector<std::vector<std::uint8_t>> perChannel;
        perChannel.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(peak.c, 0, 8)));
        if (!take(text, "]")) {
            do {
                std::optional<std::vector<std::uint8_t>> channel = takeHeights(text);
                if (!channel) {
                    return std::nullopt;
                }
                perChannel.push_back(std::move(*channel));
            } while (take(text, ","));
            if (!take(text, "]")) {
                return std::nullopt;
            }
        }
        peak.pc = std::move(perChannel);
    }
    if (text != "}") {
        return std::nullopt;
    }
    return peak;
}

// A text without escapes or control characters, in valid UTF-8, taken off the front of `rest` without
// its quotes. Sixteen bytes are looked at together where SSE2 is there: names and paths are mostly
// plain ASCII.
std::optional<std::string_view> takeText(std::string_view& rest) {
    if (!rest.starts_with('"')) {
        return std::nullopt;
    }
    std::size_t i = 1;
#if defined(__x86_64__)
    // Quotes, backslashes and, compared as signed bytes, control characters and everything beyond ASCII.
    for (; i + 16 <= rest.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest.data() + i));
        const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'))),
                                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special)); mask != 0) {
            i += static_cast<std::size_t>(__builtin_ctz(mask));
            break;
        }
    }
#endif
    unsigned seen = 0; // every byte from here or'ed together: bit 0x80 marks text beyond ASCII
    for (; i < rest.size(); ++i) {
        const auto c = static_cast<unsigned char>(rest[i]);
        if (c == '"') {
            const std::string_view text = rest.substr(1, i - 1);
            if ((seen & 0x80u) != 0 && !simdjson::validate_utf8(text.data(), text.size())) {
                return std::nullopt;
            }
            rest.remove_prefix(i + 1);
            return text;
        }
        if (c == '\\' || c < 0x20) {
            return std::nullopt;
        }
        seen |= c;
    }
    return std::nullopt;
}

// {"id":…,"name":…,"file":…,"pack":…,"category":…,"rel":…,"sizeKb":…,"size":…,"modified":…,
// "peakFailures":…}
std::optional<LibraryIndex::IndexedItem> plainItem(std::string_view text) {
    std::optional<std::string_view> id;
    std::optional<std::string_view> name;
    std::optional<std::string_view> file;
    std::optional<std::string_view> pack;
    std::optional<std::string_view> category;
    std::optional<std::string_view> rel;
    std::optional<std::int64_t> sizeKb;
    std::optional<std::int64_t> size;
    std::optional<double> modified;
    std::optional<std::int64_t> peakFailures;
    if (!(take(text, "{\"id\":") && (id = takeText(text)) && take(text, ",\"name\":") &&
          (name = takeText(text)) && take(text, ",\"file\":") && (file = takeText(text)) &&
          take(text, ",\"pack\":") && (pack = takeText(text)) && take(text, ",\"category\":") &&
          (category = takeText(text)) && take(text, ",\"rel\":") && (rel = takeText(text)) &&
          take(text, ",\"sizeKb\":") && (sizeKb = takeInteger(text)) && take(text, ",\"size\":") &&
          (size = takeInteger(text)) && take(text, ",\"modified\":") && (modified = takeReal(text)) &&
          take(text, ",\"peakFailures\":") && (peakFailures = takeInteger(text)) && text == "}")) {
        return std::nullopt;
    }
    LibraryIndex::IndexedItem item;
    item.id = *id;
    item.name = *name;
    item.file = *file;
    item.pack = *pack;
    item.category = *category;
    item.rel = *rel;
    item.sizeKb = *sizeKb;
    item.size = *size;
    item.modified = *modified;
    item.peakFailures = *peakFailures;
    return item;
}

LibraryIndex::IndexedItem decodeItem(object fields) {
    LibraryIndex::IndexedItem item;
    RequiredKeys<10> keys;
    for (auto field : fields) {
        const std::string_view key = field.unescaped_key();
        if (key == "id") {
            item.id = text(field.value());
            keys.mark(0);
        } else if (key == "name") {
            item.name = text(field.value());
            keys.mark(1);
        } else if (key == "file") {
            item.file = text(field.value());
            keys.mark(2);
        } else if (key == "pack") {
            item.pack = text(field.value());
            keys.mark(3);
        } else if (key == "category") {
            item.category = text(field.value());
            keys.mark(4);
        } else if (key == "rel") {
            item.rel = text(field.value());
            keys.mark(5);
        } else if (key == "sizeKb") {
            item.sizeKb = integer(field.value());
            keys.mark(6);
        } else if (key == "size") {
            item.size = integer(field.value());
            keys.mark(7);
        } else if (key == "modified") {
            item.modified = number(field.value());
            keys.mark(8);
        } else if (key == "peakFailures") {
            item.peakFailures = integer(field.value());
            keys.mark(9);
        }
    }
    keys.require();
    return item;
}

// The document is read in two passes. The first walks the top level once and only notes where each
// item object and each peak object lies (skipping over them is cheap); the second decodes those
// pieces in parallel chunks, each piece parsed as its own small document by the chunk's own parser.
// A piece lies inside the padded buffer, so the bytes after it serve as its padding.
struct PieceMap {
    std::vector<std::string_view> items;
    std::vector<std::pair<std::string_view, std::string_view>> peaks; // id and piece
};

struct TopLevel {
    LibraryIndex index; // everything but items and peaks
    PieceMap pieces;
    std::deque<std::string> ids; // the peaks' ids when copied out of the parser
};

// How the peaks' ids are kept: as views of the parser's own unescaped text, valid while the parser is
// neither used again nor gone, or copied.
enum class IDs { inParser, copied };

TopLevel readTopLevel(simdjson::ondemand::parser& parser, simdjson::padded_string_view json, IDs ids,
                      std::size_t expectedPieces = 0) {
    simdjson::ondemand::document document = parser.iterate(json);
    TopLevel top;
    RequiredKeys<5> keys;
    for (auto field : document.get_object()) {
        const std::string_view key = field.unescaped_key();
        if (key == "schema") {
            top.index.schema = integer(field.value());
            keys.mark(0);
        } else if (key == "root") {
            top.index.root = text(field.value());
            keys.mark(1);
        } else if (key == "savedAt") {
            top.index.savedAt = dateFromReferenceSeconds(number(field.value()));
            keys.mark(2);
        } else if (key == "items") {
            top.pieces.items.clear();
            top.pieces.items.reserve(expectedPieces);
            for (auto item : field.value().get_array()) {
                object fields = item.get_object();
                top.pieces.items.push_back(fields.raw_json());
            }
            keys.mark(3);
        } else if (key == "peaks") {
            top.pieces.peaks.clear();
            top.pieces.peaks.reserve(expectedPieces);
            for (auto entry : field.value().get_object()) {
                std::string_view id = entry.unescaped_key();
                if (ids == IDs::copied) {
                    id = top.ids.emplace_back(id);
                }
                object fields = entry.value().get_object();
                top.pieces.peaks.emplace_back(id, fields.raw_json());
            }
            keys.mark(4);
        }
    }
    keys.require();
    // Nothing may follow the top-level object.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) {
        throw DecodeError{};
    }
    return top;
}

// The skeleton as the index writes it, {"schema":…,"root":…,"savedAt":…,"items":[{},…],"peaks":{…:{},…}}
// with plain texts, read straight from its text; the placeholders and the peaks' ids are views of it.
// Nothing for any other spelling, which `readTopLevel` then reads.
std::optional<TopLevel> plainSkeleton(std::string_view text, std::size_t expectedPieces) {
    std::optional<std::int64_t> schema;
    std::optional<std::string_view> root;
    std::optional<double> savedAt;
    if (!(take(text, "{\"schema\":") && (schema = takeInteger(text)) && take(text, ",\"root\":") &&
          (root = takeText(text)) && take(text, ",\"savedAt\":") && (savedAt = takeReal(text)) &&
          take(text, ",\"items\":["))) {
        return std::nullopt;
    }
    TopLevel top;
    top.index.schema = *schema;
    top.index.root = std::string(*root);
    top.index.savedAt = dateFromReferenceSeconds(*savedAt);
    top.pieces.items.reserve(expectedPieces);
    if (!take(text, "]")) {
        do {
            if (!text.starts_with("{}")) {
                return std::nullopt;
            }
            top.pieces.items.push_back(text.substr(0, 2));
            text.remove_prefix(2);
        } while (take(text, ","));
        if (!take(text, "]")) {
            return std::nullopt;
        }
    }
    if (!take(text, ",\"peaks\":{")) {
        return std::nullopt;
    }
    top.pieces.peaks.reserve(expectedPieces);
    if (!take(text, "}")) {
        do {
            const std::optional<std::string_view> id = takeText(text);
            if (!id || !take(text, ":") || !text.starts_with("{}")) {
                return std::nullopt;
            }
            top.pieces.peaks.emplace_back(*id, text.substr(0, 2));
            text.remove_prefix(2);
        } while (take(text, ","));
        if (!take(text, "}")) {
            return std::nullopt;
        }
    }
    if (text != "}") {
        return std::nullopt;
    }
    return top;
}

// Chunks of about 2,000 pieces, at most a few per pool thread.
std::size_t chunkCount(std::size_t pieces) {
    const std::size_t byThreads = ThreadPool::shared().threadCount() * 4;
    return std::clamp<std::size_t>(pieces / 2048, 1, std::max<std::size_t>(byThreads, 1));
}

// Makes room in the calling thread's allocator for about `bytes` of small allocations it is about to
// make. The C library's allocator gives each thread an area of its own that grows a page at a time as
// records are made, each step a system call that holds the process's memory map against every other
// thread's page faults. Taking the room in blocks just below the size the allocator would map on its own,
// and handing them back, grows the area in a few steps; the blocks are never written, so they cost no
// memory. With another allocator this is a few allocations and frees.
void makeRoomForAllocations(std::size_t bytes) {
    constexpr std::size_t kBlock = 120 * 1024; // the allocator maps blocks of 128 KiB and more on their own
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(bytes / kBlock + 1);
    for (std::size_t made = 0; made < bytes; made += kBlock) {
        blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlock));
    }
}

// `decode(chunk, i, text, parse)` decodes piece i, its text as it stands or the object `parse()` reads
// from it with the chunk's parser; each chunk first makes room for `bytesPerPiece` of allocations per
// piece. `alongside`, when given, runs on one thread while the chunks run on the others.
template <class Decode>
void decodeInChunks(std::size_t count, const char* bufferEnd,
                    const std::function<std::string_view(std::size_t)>& piece, std::size_t bytesPerPiece,
                    Decode decode, const std::function<void()>& alongside = {}) {
    if (count == 0) {
        if (alongside) {
            alongside();
        }
        return;
    }
    const std::size_t chunks = chunkCount(count);
    const std::size_t first = alongside ? 1 : 0;
    std::atomic<bool> failed{false};
    ThreadPool::shared().parallelFor(first + chunks, [&](std::size_t task) {
        if (task < first) {
            alongside();
            return;
        }
        const std::size_t chunk = task - first;
        const std::size_t begin = count * chunk / chunks;
        const std::size_t end = count * (chunk + 1) / chunks;
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document;
        try {
            makeRoomForAllocations((end - begin) * bytesPerPiece);
            for (std::size_t i = begin; i < end && !failed.load(std::memory_order_relaxed); ++i) {
                const std::string_view text = piece(i);
                const auto parse = [&]() -> object {
                    const auto capacity = static_cast<std::size_t>(bufferEnd - text.data());
                    document = parser.iterate(text.data(), text.size(), capacity);
                    return document.get_object();
                };
                decode(chunk, i, text, parse);
            }
        } catch (...) {
            failed = true;
        }
    });
    if (failed) {
        throw DecodeError{};
    }
}

// Decodes the pieces the top level noted: items and peaks in parallel chunks, each piece parsed as its own
// small document by its chunk's parser. The ids the pieces name must stay valid until it returns.
LibraryIndex decodePieces(TopLevel top, const char* bufferEnd) {
    LibraryIndex index = std::move(top.index);
    const PieceMap& pieces = top.pieces;

    // The peaks decode in parallel chunks, each into its place; the map is then made on one thread, in
    // stored order so that a later id replaces an earlier one, while the items decode on the others.
    // While the peaks decode, one thread makes the room for the items and the map.
    const std::size_t count = pieces.peaks.size();
    std::vector<PeakSnapshot> decoded(count);
    // A waveform of 90 slices in two channels takes four lists of about 100 bytes; an item four texts of
    // about 60, and a map entry a node of about 150 and its id of about 80.
    decodeInChunks(
        count, bufferEnd, [&pieces](std::size_t i) { return pieces.peaks[i].second; }, 400,
        [&decoded](std::size_t, std::size_t i, std::string_view text, const auto& parse) {
            std::optional<PeakSnapshot> peak = plainPeak(text);
            decoded[i] = peak ? std::move(*peak) : decodePeak(parse());
        },
        [&index, &pieces, count] {
            index.items.resize(pieces.items.size());
            index.peaks.reserve(count);
        });
    decodeInChunks(
        pieces.items.size(), bufferEnd, [&pieces](std::size_t i) { return pieces.items[i]; }, 256,
        [&index](std::size_t, std::size_t i, std::string_view text, const auto& parse) {
            std::optional<LibraryIndex::IndexedItem> item = plainItem(text);
            index.items[i] = item ? std::move(*item) : decodeItem(parse());
        },
        [&index, &pieces, &decoded] {
            makeRoomForAllocations(decoded.size() * 240);
            for (std::size_t i = 0; i < decoded.size(); ++i) {
                index.peaks.insert_or_assign(std::string(pieces.peaks[i].first), std::move(decoded[i]));
            }
        });
    return index;
}

// The general reading: one walk over the whole document notes the pieces.
LibraryIndex decodeByWalk(simdjson::padded_string_view json) {
    TopLevel top;
    {
        simdjson::ondemand::parser parser;
        top = readTopLevel(parser, json, IDs::copied);
    }
    return decodePieces(std::move(top), json.data() + json.capacity());
}

// ---- Splitting in parallel -------------------------------------------------------------------------
//
// A large index is mostly objects three levels down (items and peaks). Its bytes are split in parallel
// chunks: one pass finds, for each chunk, how it changes the string state (by the parity of unescaped
// quotes) and the nesting depth, the latter both for a start outside and inside a string, so that the
// state and depth each chunk begins at follow from the chunks before it; a second pass notes where each
// object three levels down opens and closes. The document with each of those objects replaced by "{}"
// (the skeleton: the ids of the peaks and little else) is then read like the whole document, and each
// object is parsed once, as its own document. Replacing a span that is balanced and outside strings
// keeps everything around it as it was, so when the skeleton and every object are valid, so is the
// whole, and the values are those the walk would read. Anything else (an object the skeleton does not
// use, a bracket closed by the other kind) leaves the decision to the walk.
//
// A backslash escapes the byte after it wherever it stands, as simdjson reads it; a backslash outside
// a string makes the text invalid, which the parsers then find.

struct SplitFailure {};

struct Span {
    std::size_t begin = 0; // the opening brace
    std::size_t end = 0;   // one past the closing brace
};

// The bytes of interest in 64 bytes of text, one bit per byte (bit i for byte i).
struct BlockMasks {
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t opens = 0;  // '{' and '['
    std::uint64_t closes = 0; // '}' and ']'
};

// Fills `out[k]` with the masks of the 64 bytes at `bytes + 64 k`, for k below `blocks`. Bit 0x20 set
// turns '[' into '{' and ']' into '}', and no other byte into either.
using MaskBlocks = void (*)(const char* bytes, std::size_t blocks, BlockMasks* out);

#if defined(__x86_64__)
// The masks of 16 bytes, placed at bit `shift`.
void addMasks(const char* bytes, int shift, BlockMasks& masks) {
    const __m128i plain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i folded = _mm_or_si128(plain, _mm_set1_epi8(0x20));
    const auto bits = [shift](__m128i hits) {
        return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(hits))) << shift;
    };
    masks.quotes |= bits(_mm_cmpeq_epi8(plain, _mm_set1_epi8('"')));
    masks.backslashes |= bits(_mm_cmpeq_epi8(plain, _mm_set1_epi8('\\')));
    masks.opens |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')));
    masks.closes |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
}

void maskBlocksSSE2(const char* bytes, std::size_t blocks, BlockMasks* out) {
    for (std::size_t block = 0; block < blocks; ++block) {
        BlockMasks masks;
        addMasks(bytes + block * 64, 0, masks);
        addMasks(bytes + block * 64 + 16, 16, masks);
        addMasks(bytes + block * 64 + 32, 32, masks);
        addMasks(bytes + block * 64 + 48, 48, masks);
        out[block] = masks;
    }
}

__attribute__((target("avx2"))) inline std::uint64_t bits64(__m256i low, __m256i high) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32);
}

__attribute__((target("avx2"))) void maskBlocksAVX2(const char* bytes, std::size_t blocks, BlockMasks* out) {
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i lower = _mm256_set1_epi8(0x20);
    const __m256i open = _mm256_set1_epi8('{');
    const __m256i close = _mm256_set1_epi8('}');
    for (std::size_t block = 0; block < blocks; ++block) {
        const char* at = bytes + block * 64;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const __m256i lowFolded = _mm256_or_si256(low, lower);
        const __m256i highFolded = _mm256_or_si256(high, lower);
        out[block].quotes = bits64(_mm256_cmpeq_epi8(low, quote), _mm256_cmpeq_epi8(high, quote));
        out[block].backslashes =
            bits64(_mm256_cmpeq_epi8(low, backslash), _mm256_cmpeq_epi8(high, backslash));
        out[block].opens = bits64(_mm256_cmpeq_epi8(lowFolded, open), _mm256_cmpeq_epi8(highFolded, open));
        out[block].closes = bits64(_mm256_cmpeq_epi8(lowFolded, close), _mm256_cmpeq_epi8(highFolded, close));
    }
}

__attribute__((target("avx512bw"))) void maskBlocksAVX512(const char* bytes, std::size_t blocks,
                                                          BlockMasks* out) {
    const __m512i quote = _mm512_set1_epi8('"');
    const __m512i backslash = _mm512_set1_epi8('\\');
    const __m512i lower = _mm512_set1_epi8(0x20);
    const __m512i open = _mm512_set1_epi8('{');
    const __m512i close = _mm512_set1_epi8('}');
    for (std::size_t block = 0; block < blocks; ++block) {
        const __m512i plain = _mm512_loadu_si512(bytes + block * 64);
        const __m512i folded = _mm512_or_si512(plain, lower);
        out[block].quotes = _mm512_cmpeq_epi8_mask(plain, quote);
        out[block].backslashes = _mm512_cmpeq_epi8_mask(plain, backslash);
        out[block].opens = _mm512_cmpeq_epi8_mask(folded, open);
        out[block].closes = _mm512_cmpeq_epi8_mask(folded, close);
    }
}
#else
void maskBlocksPlain(const char* bytes, std::size_t blocks, BlockMasks* out) {
    for (std::size_t block = 0; block < blocks; ++block) {
        BlockMasks masks;
        for (int i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(bytes[block * 64 + static_cast<std::size_t>(i)]);
            const std::uint64_t bit = std::uint64_t{1} << i;
            masks.quotes |= c == '"' ? bit : 0;
            masks.backslashes |= c == '\\' ? bit : 0;
            masks.opens |= (c | 0x20) == '{' ? bit : 0;
            masks.closes |= (c | 0x20) == '}' ? bit : 0;
        }
        out[block] = masks;
    }
}
#endif

// The widest form this processor runs.
MaskBlocks maskBlocks() {
#if defined(__x86_64__)
    static const MaskBlocks chosen = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512bw")) {
            return &maskBlocksAVX512;
        }
        if (__builtin_cpu_supports("avx2")) {
            return &maskBlocksAVX2;
        }
        return &maskBlocksSSE2;
    }();
    return chosen;
#else
    return &maskBlocksPlain;
#endif
}

int popcount(std::uint64_t bits) {
    return __builtin_popcountll(bits);
}

// The chunk walks come in two builds, chosen when the program loads: one with the processor's own
// instruction for counting bits, and one without, which calls the compiler's library for it.
#if defined(__x86_64__)
#define ZAV_WITH_BIT_COUNT __attribute__((target_clones("popcnt", "default")))
#else
#define ZAV_WITH_BIT_COUNT
#endif

// Bit i of the result is the parity of bits 0…i of `bits`.
std::uint64_t prefixParity(std::uint64_t bits) {
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// Walks a byte range 64 bytes at a time, keeping which bytes are escaped and which lie inside a string
// (the opening quote counts as inside, the closing one as outside). The range's last block is copied
// into zeros, which are none of the bytes of interest.
class BlockScanner {
public:
    // `inString` is the state the range begins in; whether its first byte is escaped is read from the
    // backslashes before it.
    BlockScanner(const char* text, std::size_t begin, std::size_t end, bool inString)
        : text_(text)
        , position_(begin)
        , end_(end)
        , inString_(inString ? ~std::uint64_t{0} : 0) {
        std::size_t backslashes = 0;
        while (backslashes < begin && text[begin - 1 - backslashes] == '\\') {
            ++backslashes;
        }
        escapeNext_ = backslashes % 2 != 0;
    }

    // The next block, or false at the end of the range. `base` is the position of its bit 0; `strings`
    // marks the bytes inside a string; `opens` and `closes` mark all brackets, inside strings or not.
    bool next(std::size_t& base, std::uint64_t& strings, std::uint64_t& opens, std::uint64_t& closes) {
        if (buffered_ == taken_) {
            if (position_ >= end_) {
                return false;
            }
            fill();
        }
        const BlockMasks& masks = buffer_[taken_++];
        const std::uint64_t escaped = escapedBytes(masks.backslashes);
        strings = prefixParity(masks.quotes & ~escaped) ^ inString_;
        inString_ = (strings >> 63) != 0 ? ~std::uint64_t{0} : 0;
        opens = masks.opens;
        closes = masks.closes;
        base = position_;
        position_ += 64;
        return true;
    }

    bool endsInString() const { return inString_ != 0; }

private:
    // The bytes escaped by a backslash before them; backslashes are rare, so they are taken one by one.
    std::uint64_t escapedBytes(std::uint64_t backslashes) {
        std::uint64_t escaped = escapeNext_ ? 1 : 0;
        escapeNext_ = false;
        std::uint64_t rest = backslashes & ~escaped;
        while (rest != 0) {
            const int i = __builtin_ctzll(rest);
            if (i == 63) {
                escapeNext_ = true;
                break;
            }
            escaped |= std::uint64_t{1} << (i + 1);
            rest &= ~((std::uint64_t{2} << (i + 1)) - 1); // the backslash and the byte it escapes
        }
        return escaped;
    }

    // Masks the blocks from `position_` on, as many as the buffer holds.
    void fill() {
        const std::size_t whole = std::min((end_ - position_) / 64, buffer_.size());
        maskBlocks_(text_ + position_, whole, buffer_.data());
        buffered_ = whole;
        if (whole < buffer_.size() && position_ + whole * 64 < end_) {
            std::array<char, 64> last{};
            std::copy(text_ + position_ + whole * 64, text_ + end_, last.begin());
            maskBlocks_(last.data(), 1, buffer_.data() + whole);
            ++buffered_;
        }
        taken_ = 0;
    }

    const char* text_;
    std::size_t position_;
    std::size_t end_;
    std::uint64_t inString_;
    bool escapeNext_ = false;
    MaskBlocks maskBlocks_ = maskBlocks();
    std::array<BlockMasks, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::size_t taken_ = 0;
};

// How a chunk changes the string state and the depth, for a start outside and for a start inside a
// string (the bytes inside a string in one reading are those outside it in the other).
struct ChunkSummary {
    bool flipsString = false;
    std::int64_t depthChangeOutside = 0;
    std::int64_t depthChangeInside = 0;
};

ZAV_WITH_BIT_COUNT ChunkSummary summarizeChunk(const char* text, std::size_t begin, std::size_t end) {
    BlockScanner scanner(text, begin, end, false);
    ChunkSummary summary;
    std::size_t base = 0;
    std::uint64_t strings = 0;
    std::uint64_t opens = 0;
    std::uint64_t closes = 0;
    while (scanner.next(base, strings, opens, closes)) {
        if ((opens | closes) == 0) {
            continue;
        }
        const int outside = popcount(opens & ~strings) - popcount(closes & ~strings);
        summary.depthChangeOutside += outside;
        summary.depthChangeInside += popcount(opens) - popcount(closes) - outside;
    }
    summary.flipsString = scanner.endsInString();
    return summary;
}

// Where a chunk opens and closes objects three levels down (and lists, whose brackets are only
// checked), given the string state and depth it begins at.
struct ChunkScan {
    bool inString = false;
    std::int64_t depth = 0;
    std::vector<std::pair<std::size_t, char>> opens;  // position and bracket, depth 2 to 3
    std::vector<std::pair<std::size_t, char>> closes; // position and bracket, depth 3 to 2
};

ZAV_WITH_BIT_COUNT ChunkScan scanChunk(const char* text, std::size_t begin, std::size_t end, bool inString,
                                       std::int64_t depth) {
    BlockScanner scanner(text, begin, end, inString);
    ChunkScan scan;
    std::size_t base = 0;
    std::uint64_t strings = 0;
    std::uint64_t opens = 0;
    std::uint64_t closes = 0;
    while (scanner.next(base, strings, opens, closes)) {
        opens &= ~strings;
        closes &= ~strings;
        if ((opens | closes) == 0) {
            continue;
        }
        // An open at depth 2 or a close at depth 3 is only possible when the depth can come down to
        // 3 (or up to 2) within the block.
        if (depth - popcount(closes) >= 3 || depth + popcount(opens) < 2) {
            depth += popcount(opens) - popcount(closes);
            continue;
        }
        for (std::uint64_t brackets = opens | closes; brackets != 0; brackets &= brackets - 1) {
            const int bit = __builtin_ctzll(brackets);
            const std::size_t position = base + static_cast<std::size_t>(bit);
            if ((opens >> bit) & 1) {
                ++depth;
                if (depth == 3) {
                    scan.opens.emplace_back(position, text[position]);
                }
            } else {
                if (depth == 3) {
                    scan.closes.emplace_back(position, text[position]);
                }
                --depth;
            }
        }
    }
    scan.inString = scanner.endsInString();
    scan.depth = depth;
    return scan;
}

std::vector<Span> splitObjects(const char* text, std::size_t length) {
    constexpr std::size_t kSmallestChunk = 1 << 16;
    const std::size_t byThreads = std::max<std::size_t>(1, ThreadPool::shared().threadCount() * 4);
    const std::size_t chunks = std::clamp<std::size_t>(length / kSmallestChunk, 1, byThreads);
    const auto begin = [&](std::size_t chunk) { return length * chunk / chunks; };
    ThreadPool& pool = ThreadPool::shared();

    std::vector<ChunkSummary> summaries(chunks);
    pool.parallelFor(chunks, [&](std::size_t chunk) {
        summaries[chunk] = summarizeChunk(text, begin(chunk), begin(chunk + 1));
    });
    std::vector<std::uint8_t> startsInString(chunks, 0);
    std::vector<std::int64_t> startDepth(chunks, 0);
    for (std::size_t chunk = 1; chunk < chunks; ++chunk) {
        const ChunkSummary& before = summaries[chunk - 1];
        const bool inside = startsInString[chunk - 1] != 0;
        startsInString[chunk] = (inside != before.flipsString) ? 1 : 0;
        startDepth[chunk] =
            startDepth[chunk - 1] + (inside ? before.depthChangeInside : before.depthChangeOutside);
    }
    std::vector<ChunkScan> scans(chunks);
    pool.parallelFor(chunks, [&](std::size_t chunk) {
        scans[chunk] =
            scanChunk(text, begin(chunk), begin(chunk + 1), startsInString[chunk] != 0, startDepth[chunk]);
    });
    if (scans.back().inString || scans.back().depth != 0) {
        throw SplitFailure{};
    }
    std::vector<Span> spans;
    std::size_t close = 0;
    std::size_t closeChunk = 0;
    for (const ChunkScan& scan : scans) {
        for (const auto& [position, bracket] : scan.opens) {
            while (closeChunk < chunks && close == scans[closeChunk].closes.size()) {
                ++closeChunk;
                close = 0;
            }
            if (closeChunk == chunks) {
                throw SplitFailure{};
            }
            const auto [closing, closeBracket] = scans[closeChunk].closes[close++];
            if (closing < position || (bracket == '{') != (closeBracket == '}')) {
                throw SplitFailure{};
            }
            if (bracket == '{') {
                spans.push_back({position, closing + 1});
            }
        }
    }
    return spans;
}

// The document split into objects three levels down and the skeleton around them, then read.
LibraryIndex decodeBySplit(simdjson::padded_string_view json) {
    const char* text = json.data();
    const std::vector<Span> spans = splitObjects(text, json.size());
    // The skeleton, every span replaced by "{}", padded for simdjson. Where each span's "{}" lies is
    // known from the lengths before it, so the text between spans is copied in parallel chunks.
    std::vector<std::size_t> placeholders(spans.size()); // where each span's "{}" lies in the skeleton
    std::size_t removed = 0;
    for (std::size_t k = 0; k < spans.size(); ++k) {
        placeholders[k] = spans[k].begin - removed;
        removed += spans[k].end - spans[k].begin - 2;
    }
    const std::size_t length = json.size() - removed;
    const std::size_t capacity = length + simdjson::SIMDJSON_PADDING;
    const auto skeletonBytes = std::make_unique_for_overwrite<char[]>(capacity);
    char* skeleton = skeletonBytes.get();
    const std::size_t chunks = spans.empty() ? 0 : chunkCount(spans.size());
    ThreadPool::shared().parallelFor(chunks, [&](std::size_t chunk) {
        for (std::size_t k = spans.size() * chunk / chunks; k < spans.size() * (chunk + 1) / chunks; ++k) {
            const std::size_t from = k == 0 ? 0 : spans[k - 1].end;
            std::copy(text + from, text + spans[k].begin,
                      skeleton + placeholders[k] - (spans[k].begin - from));
            skeleton[placeholders[k]] = '{';
            skeleton[placeholders[k] + 1] = '}';
        }
    });
    const std::size_t tail = spans.empty() ? 0 : spans.back().end;
    std::copy(text + tail, text + json.size(), skeleton + (length - (json.size() - tail)));
    std::fill(skeleton + length, skeleton + capacity, '\0');

    // The skeleton (or, when it is not spelled plainly, its parser) holds the peaks' ids until the pieces
    // are decoded.
    simdjson::ondemand::parser parser;
    std::optional<TopLevel> plain = plainSkeleton(std::string_view(skeleton, length), spans.size());
    TopLevel top = plain ? std::move(*plain)
                         : readTopLevel(parser, simdjson::padded_string_view(skeleton, length, capacity),
                                        IDs::inParser, spans.size());
    // Every object must be one the top level took, each once: then each is parsed below.
    if (top.pieces.items.size() + top.pieces.peaks.size() != spans.size()) {
        throw SplitFailure{};
    }
    std::vector<std::uint8_t> taken(spans.size(), 0);
    // The pieces come in the order of their placeholders (unless the peaks come before the items), so
    // the one after the last found is tried first.
    std::size_t next = 0;
    const auto original = [&](std::string_view piece) {
        const auto offset = static_cast<std::size_t>(piece.data() - skeleton);
        std::size_t which = next;
        if (which >= placeholders.size() || placeholders[which] != offset) {
            const auto found = std::lower_bound(placeholders.begin(), placeholders.end(), offset);
            if (found == placeholders.end() || *found != offset) {
                throw SplitFailure{};
            }
            which = static_cast<std::size_t>(found - placeholders.begin());
        }
        next = which + 1;
        if (piece != "{}" || taken[which] != 0) {
            throw SplitFailure{};
        }
        taken[which] = 1;
        return std::string_view(text + spans[which].begin, spans[which].end - spans[which].begin);
    };
    for (std::string_view& item : top.pieces.items) {
        item = original(item);
    }
    for (auto& peak : top.pieces.peaks) {
        peak.second = original(peak.second);
    }
    return decodePieces(std::move(top), text + json.capacity());
}

// The split reading when it applies, else the walk; both give the same index for the same text.
LibraryIndex decodeDocument(simdjson::padded_string_view json) {
    std::optional<LibraryIndex> split;
    try {
        split = decodeBySplit(json);
    } catch (const SplitFailure&) {
    } catch (const DecodeError&) {
    } catch (const simdjson::simdjson_error&) {
    }
    if (split) {
        return std::move(*split);
    }
    return decodeByWalk(json);
}

std::optional<LibraryIndex> decodePadded(simdjson::padded_string_view json) {
    try {
        return decodeDocument(json);
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const simdjson::simdjson_error&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// ---- Checking --------------------------------------------------------------------------------------

using TextField = std::string LibraryIndex::IndexedItem::*;

// The position of the first item whose text (id or path) repeats an earlier one, or `count`.
std::size_t firstRepeat(std::span<const LibraryIndex::IndexedItem> items, TextField field) {
    std::unordered_set<std::string_view, CanonicalHash, CanonicalEqual> seen;
    seen.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!seen.insert(items[i].*field).second) {
            return i;
        }
    }
    return items.size();
}

// The same for both texts of many items, in parallel: texts that compare equal hash alike, so the items
// are split by the hash of the text into parts, each walked in stored order with a set of its own; the
// earliest repeat any part finds is the first of all.
std::array<std::size_t, 2> firstRepeatsInParallel(std::span<const LibraryIndex::IndexedItem> items,
                                                  std::array<TextField, 2> fields) {
    constexpr std::size_t kParts = 16;
    ThreadPool& pool = ThreadPool::shared();
    std::array<std::vector<std::size_t>, 2> hashes;
    for (auto& each : hashes) {
        each.resize(items.size());
    }
    const std::size_t chunks = chunkCount(items.size());
    pool.parallelFor(chunks * 2, [&](std::size_t task) {
        const std::size_t which = task % 2;
        const std::size_t chunk = task / 2;
        for (std::size_t i = items.size() * chunk / chunks; i < items.size() * (chunk + 1) / chunks; ++i) {
            hashes[which][i] = CanonicalHash{}(items[i].*fields[which]);
        }
    });
    const auto partOf = [](std::size_t hash) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> 60);
    };
    static_assert(kParts == 16);
    std::array<std::array<std::size_t, kParts>, 2> firsts{};
    pool.parallelFor(kParts * 2, [&](std::size_t task) {
        const std::size_t which = task % 2;
        const std::size_t part = task / 2;
        const std::vector<std::size_t>& hash = hashes[which];
        const TextField field = fields[which];
        // An open table of positions plus one (zero: empty), at least twice as large as the part, probed
        // one slot after the other from the hash's low bits; texts that compare equal hash alike, so only
        // equal hashes are compared.
        const auto inPart = static_cast<std::size_t>(
            std::count_if(hash.begin(), hash.end(), [&](std::size_t each) { return partOf(each) == part; }));
        const std::size_t capacity = std::bit_ceil(inPart * 2 + 16);
        const std::size_t mask = capacity - 1;
        std::vector<std::size_t> slots(capacity, 0);
        firsts[which][part] = items.size();
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (partOf(hash[i]) != part) {
                continue;
            }
            for (std::size_t slot = hash[i] & mask;; slot = (slot + 1) & mask) {
                const std::size_t held = slots[slot];
                if (held == 0) {
                    slots[slot] = i + 1;
                    break;
                }
                if (hash[held - 1] == hash[i] && canonicallyEqual(items[held - 1].*field, items[i].*field)) {
                    firsts[which][part] = i;
                    return;
                }
            }
        }
    });
    return {*std::min_element(firsts[0].begin(), firsts[0].end()),
            *std::min_element(firsts[1].begin(), firsts[1].end())};
}

// Walking the items in order and stopping at the first problem, with the checks of one item in the
// order empty identity, repeated id, repeated path, gives the same answer as these three scans run
// side by side: the earliest position any of them finds decides, and at that position the checks keep
// their order. (Every item before it passed all three, so its id and path are in the sets by then.)
LibraryIndex::LoadFailure validateItems(std::span<const LibraryIndex::IndexedItem> items) {
    const auto invalid = static_cast<std::size_t>(std::find_if(items.begin(), items.end(),
                                                               [](const LibraryIndex::IndexedItem& item) {
                                                                   return item.id.empty() || item.rel.empty();
                                                               }) -
                                                  items.begin());
    std::size_t repeatedID = items.size();
    std::size_t repeatedPath = items.size();
    if (items.size() >= 4096) {
        const auto repeats =
            firstRepeatsInParallel(items, {&LibraryIndex::IndexedItem::id, &LibraryIndex::IndexedItem::rel});
        repeatedID = repeats[0];
        repeatedPath = repeats[1];
    } else {
        repeatedID = firstRepeat(items, &LibraryIndex::IndexedItem::id);
        repeatedPath = firstRepeat(items, &LibraryIndex::IndexedItem::rel);
    }
    const std::size_t first = std::min({invalid, repeatedID, repeatedPath});
    if (first == items.size()) {
        return LibraryIndex::LoadFailure::none();
    }
    if (first == invalid) {
        return LibraryIndex::LoadFailure::invalidIdentity();
    }
    if (first == repeatedID) {
        return LibraryIndex::LoadFailure::duplicateIDs();
    }
    return LibraryIndex::LoadFailure::duplicatePaths();
}

// ---- Writing ---------------------------------------------------------------------------------------

bool writeItem(index_json::Writer& writer, const LibraryIndex::IndexedItem& item) {
    using namespace index_json;
    return writer.StartObject() && key(writer, "id") && string(writer, item.id) && key(writer, "name") &&
           string(writer, item.name) && key(writer, "file") && string(writer, item.file) &&
           key(writer, "pack") && string(writer, item.pack) && key(writer, "category") &&
           string(writer, item.category) && key(writer, "rel") && string(writer, item.rel) &&
           key(writer, "sizeKb") && writer.Int64(item.sizeKb) && key(writer, "size") &&
           writer.Int64(item.size) && key(writer, "modified") && writer.Double(item.modified) &&
           key(writer, "peakFailures") && writer.Int64(item.peakFailures) && writer.EndObject();
}

// One value written on its own ("…" for a text, a number), or nothing when it cannot be written.
template <class Write>
std::optional<std::string> valueJSON(Write write) {
    index_json::Buffer buffer;
    index_json::Writer writer(buffer);
    if (!write(writer)) {
        return std::nullopt;
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Writes `count` elements in parallel chunks, each chunk into its own buffer, elements separated by
// commas; `write(writer, buffer, i)` writes element i. Nothing when any element cannot be written.
template <class Write>
std::optional<std::vector<index_json::Buffer>> encodeInChunks(std::size_t count, Write write) {
    std::vector<index_json::Buffer> chunks(count == 0 ? 0 : chunkCount(count));
    std::atomic<bool> failed{false};
    ThreadPool::shared().parallelFor(chunks.size(), [&](std::size_t chunk) {
        const std::size_t begin = count * chunk / chunks.size();
        const std::size_t end = count * (chunk + 1) / chunks.size();
        index_json::Buffer& buffer = chunks[chunk];
        buffer.Reserve((end - begin) * 600);
        index_json::Writer writer(buffer);
        for (std::size_t i = begin; i < end && !failed.load(std::memory_order_relaxed); ++i) {
            writer.Reset(buffer);
            if (i > 0) {
                buffer.Put(',');
            }
            if (!write(writer, buffer, i)) {
                failed = true;
            }
        }
    });
    if (failed) {
        return std::nullopt;
    }
    return chunks;
}

// The encoded document in one large buffer.
struct EncodedIndex {
    std::unique_ptr<LargeBuffer> buffer;
    std::size_t length = 0;
    std::string_view text() const { return {buffer->data(), length}; }
};

// The compact document, or nothing when a value cannot be written (text that is not UTF-8, a number
// that is not finite). Items and peaks are encoded in parallel chunks and joined.
std::optional<EncodedIndex> encodeDocument(const LibraryIndex& index,
                                           std::chrono::system_clock::time_point savedAt,
                                           std::span<const LibraryIndex::IndexedItem> items) {
    using namespace index_json;
    const auto schema = valueJSON([&](Writer& writer) { return writer.Int64(index.schema); });
    const auto root = valueJSON([&](Writer& writer) { return string(writer, index.root); });
    const auto date =
        valueJSON([&](Writer& writer) { return writer.Double(secondsSinceReferenceDate(savedAt)); });
    if (!schema || !root || !date) {
        return std::nullopt;
    }
    const auto itemChunks = encodeInChunks(items.size(), [&items](Writer& writer, Buffer&, std::size_t i) {
        return writeItem(writer, items[i]);
    });
    if (!itemChunks) {
        return std::nullopt;
    }
    std::vector<const PeaksByID::value_type*> entries;
    entries.reserve(index.peaks.size());
    for (const auto& entry : index.peaks) {
        entries.push_back(&entry);
    }
    const auto peakChunks =
        encodeInChunks(entries.size(), [&entries](Writer& writer, Buffer& buffer, std::size_t i) {
            if (!string(writer, entries[i]->first)) {
                return false;
            }
            buffer.Put(':');
            writer.Reset(buffer);
            return peaks(writer, entries[i]->second);
        });
    if (!peakChunks) {
        return std::nullopt;
    }

    const std::string head =
        "{\"schema\":" + *schema + ",\"root\":" + *root + ",\"savedAt\":" + *date + ",\"items\":[";
    constexpr std::string_view middle = "],\"peaks\":{";
    constexpr std::string_view tail = "}}";
    std::size_t length = head.size() + middle.size() + tail.size();
    for (const auto* chunks : {&*itemChunks, &*peakChunks}) {
        for (const auto& chunk : *chunks) {
            length += chunk.GetSize();
        }
    }
    EncodedIndex encoded;
    encoded.buffer = std::make_unique<LargeBuffer>(length);
    char* out = encoded.buffer->data();
    const auto append = [&out](std::string_view piece) { out = std::copy(piece.begin(), piece.end(), out); };
    append(head);
    for (const auto& chunk : *itemChunks) {
        append({chunk.GetString(), chunk.GetSize()});
    }
    append(middle);
    for (const auto& chunk : *peakChunks) {
        append({chunk.GetString(), chunk.GetSize()});
    }
    append(tail);
    encoded.length = length;
    return encoded;
}

} // namespace

std::string LibraryIndex::LoadFailure::reason() const {
    switch (kind) {
    case Kind::schema:
        return "the stored index is from schema " + std::to_string(payload) + ", this build writes " +
               std::to_string(kSchema);
    case Kind::tooManyItems:
        return "the stored index lists " + std::to_string(payload) + " items, over the " +
               std::to_string(kMaxItems) + " limit";
    case Kind::none:
        return "none";
    case Kind::missing:
        return "no stored index";
    case Kind::unreadable:
        return "the stored index could not be read";
    case Kind::corrupt:
        return "the stored index is not readable JSON";
    case Kind::wrongRoot:
        return "the stored index was built for a different folder";
    case Kind::duplicateIDs:
        return "the stored index contains repeated sound identifiers";
    case Kind::duplicatePaths:
        return "the stored index contains repeated relative paths";
    case Kind::invalidIdentity:
        return "the stored index contains missing sound identifiers or relative paths";
    }
    return "none";
}

LibraryIndex::LoadResult LibraryIndex::load(const std::filesystem::path& file, std::string_view root) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        // A path that cannot even be looked at counts as unreadable, not as missing.
        if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory) {
            return {std::nullopt, LoadFailure::unreadable()};
        }
        return {std::nullopt, LoadFailure::missing()};
    }
    std::optional<PaddedFile> bytes;
    try {
        bytes = readPadded(file);
    } catch (const std::bad_alloc&) {
        bytes.reset();
    }
    if (!bytes) {
        return {std::nullopt, LoadFailure::unreadable()};
    }
    std::optional<LibraryIndex> index = decodePadded(bytes->view());
    bytes.reset();
    if (!index) {
        return {std::nullopt, LoadFailure::corrupt()};
    }
    if (index->schema != kSchema) {
        return {std::nullopt, LoadFailure::schema(index->schema)};
    }
    if (index->items.size() > static_cast<std::size_t>(kMaxItems)) {
        return {std::nullopt, LoadFailure::tooManyItems(static_cast<std::int64_t>(index->items.size()))};
    }
    if (!canonicallyEqual(index->root, root)) {
        return {std::nullopt, LoadFailure::wrongRoot()};
    }
    if (const LoadFailure failure = validate(*index); !failure.isNone()) {
        return {std::nullopt, failure};
    }
    return {std::move(index), LoadFailure::none()};
}

LibraryIndex::LoadFailure LibraryIndex::validate(const LibraryIndex& index) {
    return validateItems(index.items);
}

bool LibraryIndex::save(const LibraryIndex& index, const std::filesystem::path& file) {
    try {
        // The copy the text describes is only a view here: a later time stamp and the first items.
        const auto savedAt = std::chrono::system_clock::now();
        std::span<const IndexedItem> items(index.items);
        if (items.size() > static_cast<std::size_t>(kMaxItems)) {
            items = items.first(static_cast<std::size_t>(kMaxItems));
        }
        if (!validateItems(items).isNone()) {
            return false;
        }
        const std::optional<EncodedIndex> json = encodeDocument(index, savedAt, items);
        if (!json) {
            return false;
        }
        writeFileAtomically(file, json->text(), FileAccess::ownerOnly);
        return true;
    } catch (...) {
        return false;
    }
}

std::string LibraryIndex::encode(const LibraryIndex& index) {
    const std::optional<EncodedIndex> json = encodeDocument(index, index.savedAt, index.items);
    return json ? std::string(json->text()) : std::string();
}

std::optional<LibraryIndex> LibraryIndex::decode(std::string_view json) {
    const simdjson::padded_string padded(json);
    return decodePadded(padded);
}

LibraryIndex::EntriesByPath LibraryIndex::entriesByPath(const LibraryIndex& index) {
    EntriesByPath entries;
    entries.reserve(index.items.size());
    for (const auto& item : index.items) {
        const auto peak = index.peaks.find(item.id);
        StoredEntry entry{item, peak == index.peaks.end() ? std::nullopt
                                                          : std::optional<PeakSnapshot>(peak->second)};
        entries.insert_or_assign(item.rel, std::move(entry));
    }
    return entries;
}

std::optional<LibraryScanResult> storedLibrary(std::optional<LibraryIndex> index, const std::string& root,
                                               const std::function<bool()>& isCancelled) {
    if (!index || index->items.empty()) {
        return std::nullopt;
    }
    const auto checkCancelled = [&isCancelled] {
        if (isCancelled && isCancelled()) {
            throw CancellationError();
        }
    };
    CanonicalStringSet packs;
    std::vector<LibrarySnapshot::Item> items;
    items.reserve(index->items.size());
    for (const auto& stored : index->items) {
        checkCancelled();
        packs.insert(stored.pack);
        items.push_back(
            {stored.id, stored.name, stored.file, stored.pack, stored.category, stored.rel, stored.sizeKb});
    }
    sortItemsByName(items);
    checkCancelled();
    LibraryScanResult result;
    result.library.root = root;
    result.library.total = static_cast<std::int64_t>(items.size());
    result.library.packs = sortedPacks(packs);
    result.library.items = std::move(items);
    result.peaks = std::move(index->peaks);
    return result;
}

} // namespace zav
