#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The shared word splitter of search: the ordered words of a text, duplicates kept.
//
// A blank goes in wherever an ASCII lower-case letter or ASCII digit is directly followed by an ASCII
// capital, found on the raw text ("DoorSlam2" reads as "Door Slam2"; "caf\u00e9Bar" stays whole); the
// text is folded (foldSearchText); it is split at every character that is not a letter, a combining mark
// or a number; trailing ASCII digits are cut from each piece ("slam2" gives "slam"; numerals of other
// scripts stay); empty pieces are dropped. So the words are folded, free of
// separators and in text order. Pure, safe from any thread, never fails; invalid UTF-8 bytes act as
// separators.
//
// Other subsystems use it too (the library model's fields, pool inference); it lives here because
// search sits below them.
std::vector<std::string> tokenizeForSearch(std::string_view text);

} // namespace zav
