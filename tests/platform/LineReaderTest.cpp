/*
 * Feeds a line reader from scripted read functions and checks which lines come out, so no real
 * file or socket is needed. A read function fills the buffer it is given and returns the byte
 * count, 0 at the end or a negative number on error. The tests cover splitting across chunk
 * borders, the length limit with its reports of dropped lines, the memory held during a huge line,
 * and a failing read. Each reader is drained until `next` gives no value.
 */
#include "platform/LineReader.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zav {
namespace {

// A stream that gives `chunks` one read each (cut further when the reader asks for less).
LineReader::Read chunked(std::vector<std::string> chunks) {
    // The position lives in the closure itself, hence `mutable`: `next` is the chunk being read
    // and `offset` the bytes of it already given.
    return [chunks = std::move(chunks), next = std::size_t{0},
            offset = std::size_t{0}](char* into, std::size_t size) mutable -> long {
        if (next == chunks.size()) {
            return 0;
        }
        // A chunk of 10 bytes read with room for 4 comes out as 4, 4 and 2. Chunks must not be
        // empty, since a count of 0 means the end of the stream.
        const std::size_t count = std::min(size, chunks[next].size() - offset);
        std::memcpy(into, chunks[next].data() + offset, count);
        offset += count;
        if (offset == chunks[next].size()) {
            ++next;
            offset = 0;
        }
        return static_cast<long>(count);
    };
}

std::vector<std::string> allLines(LineReader& reader) {
    std::vector<std::string> lines;
    while (auto line = reader.next()) {
        lines.push_back(*line);
    }
    return lines;
}

TEST(LineReader, splitsAtLineFeedsHoweverTheBytesArrive) {
    struct Case {
        std::vector<std::string> chunks;
        bool keepLastLine;
        std::vector<std::string> lines;
    };
    // The line feed is removed but a carriage return stays, and a zero byte is ordinary content,
    // which is why those strings are built with an explicit length.
    const Case cases[] = {
        {{"one\ntwo\n"}, true, {"one", "two"}},
        {{"o", "ne", "\nt", "wo\n"}, true, {"one", "two"}},
        {{"\n\n", "x\n"}, true, {"", "", "x"}},
        {{"a\r\n"}, true, {"a\r"}},
        {{"line\npartial"}, true, {"line", "partial"}},
        {{"line\npartial"}, false, {"line"}},
        {{std::string("nul\0byte\n", 9)}, true, {std::string("nul\0byte", 8)}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        LineReader reader(chunked(c.chunks), 1024, c.keepLastLine);
        EXPECT_EQ(allLines(reader), c.lines);
        EXPECT_EQ(reader.next(), std::nullopt) << "the end stays the end";
    }
}

TEST(LineReader, aLineLongerThanTheLimitIsDroppedWholeAndTheNextOneKept) {
    // The limit of 8 does not count the line feed: the 20 bytes of x and y are dropped though they
    // span two chunks, while "12345678" just fits.
    LineReader reader(
        chunked({"ok\n" + std::string(10, 'x'), std::string(10, 'y') + "\nafter\n", "12345678\n"}), 8, true);
    EXPECT_EQ(allLines(reader), (std::vector<std::string>{"ok", "after", "12345678"}));
    LineReader unfinished(chunked({"ok\n", std::string(50, 'z')}), 8, true);
    EXPECT_EQ(allLines(unfinished), (std::vector<std::string>{"ok"}))
        << "a too long last line is dropped too";
}

TEST(LineReader, eachTooLongLineIsReportedOnceWhenItEnds) {
    struct Case {
        std::vector<std::string> chunks;
        bool keepLastLine;
        std::vector<std::string> seen; // lines and "!" for each report, in order
    };
    // A report holds at most 256 bytes: of 300 a, 200 b and 100 c, the last 256 are 156 b and 100
    // c.
    const Case cases[] = {
        // Each report carries the dropped line's end, across the chunks it came in.
        {{"ok\n" + std::string(10, 'x'), std::string(10, 'y') + "\nafter\n"},
         true,
         {"ok", "!" + std::string(10, 'x') + std::string(10, 'y'), "after"}},
        // One byte over the limit, line feed in the same chunk: still too long.
        {{"123456789\n12345678\n"}, true, {"!123456789", "12345678"}},
        {{std::string(20, 'a') + "\n" + std::string(20, 'b') + "\n"},
         true,
         {"!" + std::string(20, 'a'), "!" + std::string(20, 'b')}},
        {{"ok\n", std::string(50, 'z')}, true, {"ok", "!" + std::string(50, 'z')}},
        {{"ok\n", std::string(9, 'z')}, true, {"ok", "!" + std::string(9, 'z')}},
        {{"ok\n", std::string(50, 'z')}, false, {"ok"}}, // an unfinished socket line is no request
        // Only the last bytes are kept of a long line.
        {{std::string(300, 'a'), std::string(200, 'b'), std::string(100, 'c') + "\nnext\n"},
         true,
         {"!" + std::string(156, 'b') + std::string(100, 'c'), "next"}},
    };
    for (const Case& c : cases) {
        LineReader reader(chunked(c.chunks), 8, c.keepLastLine);
        std::vector<std::string> seen;
        // Reports and lines go into the same list, so the comparison also proves that a report
        // comes between the lines around it.
        reader.onOversizedLine([&seen](std::string_view tail) { seen.push_back("!" + std::string(tail)); });
        while (auto line = reader.next()) {
            seen.push_back(*line);
        }
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(reader.next(), std::nullopt);
        EXPECT_EQ(seen, c.seen) << "reported once";
    }
}

TEST(LineReader, aHugeLineWithoutLineFeedIsNeverHeldWhole) {
    // 200 MB of one line, made as it is read, then a short line.
    const std::size_t total = 200u * 1024 * 1024;
    std::size_t given = 0;
    bool tailGiven = false;
    std::size_t mostHeld = 0;
    // The read function needs the reader that is built from it, so the pointer is set only after
    // construction; until then nothing is measured.
    LineReader* readerPointer = nullptr;
    LineReader reader(
        [&](char* into, std::size_t size) -> long {
            if (readerPointer != nullptr) {
                mostHeld = std::max(mostHeld, readerPointer->heldBytes());
            }
            if (given < total) {
                // Capping at what is left makes `given` end exactly at `total`, which is checked
                // below.
                const std::size_t count = std::min(size, total - given);
                std::memset(into, 'a', count);
                given += count;
                return static_cast<long>(count);
            }
            if (!tailGiven) {
                tailGiven = true;
                // The first line feed ends the huge line, so "next" is the first line the reader
                // may return.
                std::memcpy(into, "\nnext\n", 6);
                return 6;
            }
            return 0;
        },
        4u * 1024 * 1024, true);
    readerPointer = &reader;
    EXPECT_EQ(reader.next(), "next");
    EXPECT_EQ(given, total);
    // The bound is the 4 MB line limit plus 64 KB of slack, far below the 200 MB that went
    // through.
    EXPECT_LE(mostHeld, 4u * 1024 * 1024 + 64 * 1024);
}

TEST(LineReader, aReadErrorEndsTheStream) {
    int calls = 0;
    LineReader reader(
        [&calls](char* into, std::size_t) -> long {
            if (calls++ == 0) {
                std::memcpy(into, "a\nb", 3);
                return 3;
            }
            return -1;
        },
        16, false);
    // "b" was read before the error but has no line feed, and with `keepLastLine` false it is not
    // returned.
    EXPECT_EQ(allLines(reader), (std::vector<std::string>{"a"}));
}

} // namespace
} // namespace zav
