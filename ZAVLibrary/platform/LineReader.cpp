/*
 * Cuts a byte stream into lines without keeping an overlong one whole. next() searches the buffer
 * for a line feed and, when there is none, calls fill() for one more chunk, so reading happens
 * only while a caller waits for a line. A line past the limit puts next() into dropping: its bytes
 * go through keepTail(), and once its line feed is found reportOversized() hands the last of them
 * to the callback before the search goes on.
 */
#include "platform/LineReader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace zav {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

LineReader::LineReader(Read read, std::size_t longest, bool keepLastLine)
    : read_(std::move(read))
    , longest_(longest)
    , keepLastLine_(keepLastLine) {}

bool LineReader::fill() {
    if (ended_) {
        return false;
    }
    // Keep the held bytes at the front so the buffer never grows past one line and one chunk.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    const long got = read_(buffer_.data() + old, kChunk);
    // The string was enlarged to give the reader room; this cuts it back to what arrived, or to
    // the old bytes at the end or on an error.
    buffer_.resize(old + static_cast<std::size_t>(got > 0 ? got : 0));
    if (got <= 0) {
        ended_ = true;
        return false;
    }
    return true;
}

std::optional<std::string> LineReader::next() {
    for (;;) {
        const char* begin = buffer_.data() + start_;
        const std::size_t held = buffer_.size() - start_;
        // Bytes before scanned_ are skipped, so a long line arriving in many chunks is not
        // searched from its start each time.
        const void* feed = std::memchr(begin + scanned_, '\n', held - scanned_);
        if (feed != nullptr) {
            const std::size_t length = static_cast<const char*>(feed) - begin;
            // The remainder of a long line can itself be short; without dropping_ it would pass as
            // a line of its own.
            const bool dropped = dropping_ || length > longest_;
            if (!dropped) {
                std::string line(begin, length);
                start_ += length + 1;
                scanned_ = 0;
                return line;
            }
            const std::string lastPiece(begin, length);
            start_ += length + 1;
            scanned_ = 0;
            dropping_ = false;
            reportOversized(lastPiece);
            continue;
        }
        scanned_ = held;
        if (held > longest_) {
            // Too long already: forget what is held (but its end) and skip to the next line feed.
            dropping_ = true;
            keepTail(std::string_view(buffer_).substr(start_));
            buffer_.clear();
            start_ = 0;
            scanned_ = 0;
        }
        if (!fill()) {
            const std::size_t rest = buffer_.size() - start_;
            if (keepLastLine_ && !dropping_ && rest > 0 && rest <= longest_) {
                std::string line = buffer_.substr(start_);
                buffer_.clear();
                start_ = 0;
                scanned_ = 0;
                return line;
            }
            const bool endedInsideLongLine = dropping_ || rest > longest_;
            const std::string lastPiece = buffer_.substr(start_);
            buffer_.clear();
            start_ = 0;
            scanned_ = 0;
            dropping_ = false;
            if (endedInsideLongLine && keepLastLine_) {
                reportOversized(lastPiece);
            }
            tail_.clear();
            return std::nullopt;
        }
    }
}

void LineReader::keepTail(std::string_view dropped) {
    // A dropped piece of 300 bytes replaces the tail with its last 256. A piece of 100 after a
    // tail of 200 makes 300, and the oldest 44 go.
    if (dropped.size() >= kOversizedTail) {
        tail_.assign(dropped.substr(dropped.size() - kOversizedTail));
        return;
    }
    tail_.append(dropped);
    if (tail_.size() > kOversizedTail) {
        tail_.erase(0, tail_.size() - kOversizedTail);
    }
}

void LineReader::reportOversized(std::string_view lastPiece) {
    keepTail(lastPiece);
    const std::string tail = std::exchange(tail_, {});
    if (onOversized_) {
        onOversized_(tail);
    }
}

LineReader::Read readFromDescriptor(int fd) {
    return [fd](char* into, std::size_t size) -> long {
        for (;;) {
            const ssize_t got = ::read(fd, into, size);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            return static_cast<long>(got);
        }
    };
}

} // namespace zav
