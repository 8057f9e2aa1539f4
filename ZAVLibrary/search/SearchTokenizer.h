#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The shared word splitter of search: the ordered words of a text, duplicates kept.
//
// A blank goes in wherever a lower-case letter or a digit is followed by an upper-case letter
// ("DoorSlam2" reads as "Door Slam2"); the text is folded (foldSearchText); it is split at every
// character that is not a letter, a combining mark or a number; trailing decimal digits are cut from
// each piece ("slam2" gives "slam"); empty pieces are dropped. So the words are folded, free of
// separators and in text order. Pure, safe from any thread, never fails; invalid UTF-8 bytes act as
// separators.
//
// Other subsystems use it too (the library model's fields, pool inference); it lives here because
// search sits below them.
std::vector<std::string> tokenizeForSearch(std::string_view text);

} // namespace zav
