#pragma once

#include <string>
#include <string_view>

// File names are bytes; the library's identities, index and documents are UTF-8 text. A name that is
// UTF-8 is its own text. Any other byte of a name becomes a replacement character (U+FFFD) followed by
// an invisible tag character (U+E0000 + byte − 0x80) that keeps the byte, so the name reads with
// replacement characters wherever it is shown and still turns back into the very bytes the file system
// gave. A real U+FFFD that happens to stand before a tag character is written the same way, byte by
// byte, so that every text decodes to the one name it came from. Any thread.
namespace zav {

// The length of the well-formed UTF-8 sequence at the start of `text` (no overlong form, no surrogate,
// nothing above U+10FFFF), or 0 when there is none there.
std::size_t utf8SequenceLength(std::string_view text);

// True when every byte of `text` belongs to a well-formed UTF-8 sequence.
bool isWellFormedUTF8(std::string_view text);

// The text of a file name or relative path given as the file system's bytes (a UTF-8 name unchanged).
std::string fileNameText(std::string_view bytes);

// The file system's bytes of a text made by `fileNameText` (any other text: itself, as UTF-8).
std::string fileNameBytes(std::string_view text);

} // namespace zav
