#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zav {

// The searchable form of one sound's texts: each text folded (foldSearchText) and its words
// (tokenizeForSearch of the folded text, in order, duplicates kept). Built once per sound, compared
// against every query.
struct NativeSearchFields {
    std::string name;
    std::string tags;
    std::string category; // category, pack and pool name as the caller assembles them
    std::string heard;    // the sound classes heard in the audio
    std::vector<std::string> nameWords;
    std::vector<std::string> tagWords;
    std::vector<std::string> categoryWords;
    std::vector<std::string> heardWords;

    bool operator==(const NativeSearchFields&) const = default;
};

// Folds the four raw texts and splits each into its words.
NativeSearchFields makeSearchFields(std::string_view name, std::string_view tags, std::string_view category,
                                    std::string_view heard);

} // namespace zav
