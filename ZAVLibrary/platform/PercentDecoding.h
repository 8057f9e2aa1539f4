#pragma once

#include <string>
#include <string_view>

namespace zav {

// `text` with each "%XX" escape (two hexadecimal digits, either case) turned into its byte; a "%" that
// starts no such escape, and anything else, stays as it is. The bytes are not checked for UTF-8. Pure.
std::string percentDecoded(std::string_view text);

} // namespace zav
