#pragma once

#include "model/NativeFolderPoolIndex.h"
#include "storage/library/LibrarySnapshot.h"

#include <span>
#include <string>

namespace zav {

// The folder tree of the library from its sounds' relative paths alone (nothing on disk is read).
// Empty path components are dropped, so "a//b.wav" and "/a/b.wav" lie in "a"; a sound with one
// component lies in the top folder "". `counts` holds the sounds lying directly in each folder (an item
// listed twice counts twice); `children` lists every folder on the way to one that holds sounds, also
// folders holding none themselves; `paths` and every child list are in Finder order (case-blind,
// numbers by value), ties in byte order. Pure; any thread.
NativeFolderPoolIndex buildFolderPoolIndex(std::string rootName,
                                           std::span<const LibrarySnapshot::Item> items);

} // namespace zav
