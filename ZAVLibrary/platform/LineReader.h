#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Splits a byte stream into lines at line feeds, holding at most one line's worth of bytes: a line
// longer than the limit is read to its end and dropped, never buffered whole. Used by the AI relay on
// its standard input and on its socket. One thread at a time.
namespace zav {

class LineReader {
public:
    // Fills `into` with up to `size` bytes; gives the count, 0 at the end of the stream, or a negative
    // number on an error (which ends the stream too). May block.
    using Read = std::function<long(char* into, std::size_t size)>;

    // `longest`: the longest line kept, without its line feed. `keepLastLine`: whether bytes after the
    // last line feed count as a line at the end of the stream (standard input) or are dropped (socket
    // replies, which are whole only with their line feed).
    LineReader(Read read, std::size_t longest, bool keepLastLine);

    // The next line without its line feed; none at the end of the stream.
    std::optional<std::string> next();

    // Called from `next` once for every line that was too long, when its end has been read (its line
    // feed, or the end of the stream), so that a reader can answer it before the next line. It is given
    // the line's last bytes (at most `kOversizedTail`), where a request names its id.
    void onOversizedLine(std::function<void(std::string_view tail)> callback) { onOversized_ = std::move(callback); }
    static constexpr std::size_t kOversizedTail = 256;

    // Bytes read but not yet given as lines (a test looks at how much is held).
    std::size_t heldBytes() const { return buffer_.size() - start_; }

private:
    bool fill();

    Read read_;
    // Ends the dropped line: hands its tail to the callback and forgets it.
    void reportOversized(std::string_view lastPiece);
    // Keeps the last `kOversizedTail` bytes of what is dropped.
    void keepTail(std::string_view dropped);

    std::function<void(std::string_view)> onOversized_;
    std::string tail_; // the end of the line being dropped
    std::size_t longest_;
    bool keepLastLine_;
    std::string buffer_;
    std::size_t start_ = 0;   // first byte not yet given out
    std::size_t scanned_ = 0; // bytes from start_ known to hold no line feed
    bool dropping_ = false;   // inside a line that is too long, until its line feed
    bool ended_ = false;
};

// A reader of a file descriptor for LineReader: read(2), retried on EINTR.
LineReader::Read readFromDescriptor(int fd);

} // namespace zav
