#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zav {

// The library's folder tree for browsing pools as folders: which folders hold sounds, how many lie
// directly in each, and which folders lie below which. Folders are relative paths with "/" between their
// components; the library's top folder is "". A plain value.
struct NativeFolderPoolIndex {
    std::string rootName;                                     // the top folder's display name
    std::vector<std::string> paths;                           // folders holding sounds, in Finder order
    std::map<std::string, std::vector<std::string>> children; // folder to its direct subfolders' paths
    std::map<std::string, std::int64_t> counts;               // sounds lying directly in a folder

    friend bool operator==(const NativeFolderPoolIndex&, const NativeFolderPoolIndex&) = default;
};

} // namespace zav
