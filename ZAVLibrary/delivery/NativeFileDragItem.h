#pragma once

#include <filesystem>
#include <string>

namespace zav {

// One sound put on a drag: the file handed to whoever takes the drop, and the library sound's id for
// drops inside the application. Made with both; the views write a list of them into one drag payload
// (see delivery/views/SoundDragData.h).
struct NativeFileDragItem {
    std::filesystem::path file;
    std::string id;

    NativeFileDragItem(std::filesystem::path file, std::string id)
        : file(std::move(file))
        , id(std::move(id)) {}

    friend bool operator==(const NativeFileDragItem&, const NativeFileDragItem&) = default;
};

} // namespace zav
