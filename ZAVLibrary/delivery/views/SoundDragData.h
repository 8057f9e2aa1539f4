#pragma once

#include "delivery/NativeFileDragItem.h"
#include "model/LibrarySending.h"

#include <QMimeData>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The payload of a drag of sounds. Applications that take files read "text/uri-list", which lists the
// items' files in drag order; drops inside the application read the sound ids from
// "application/x-com.zavlib.sound-ids", one id per line in drag order.
//
// Unlike a pasteboard with one item per sound, a QMimeData holds one payload per type, so all ids share
// one payload. The list of file names under "NSFilenamesPboardType" has no reader here and is left out.
// Main thread only.
namespace zav {

inline constexpr char kSoundIDsMimeType[] = "application/x-com.zavlib.sound-ids";

// The payload for these items: their files (items without a file add none) and their ids. An id that
// holds a line break cannot be written one per line and is left out of the ids.
std::unique_ptr<QMimeData> makeSoundDragData(const std::vector<NativeFileDragItem>& items);

// The sound ids of a payload, in order, empty lines skipped (a line may end in CR LF); none without the
// ids type.
std::vector<std::string> soundIDsFromDragData(const QMimeData& data);

// Files on the clipboard as file managers paste them: their URLs ("text/uri-list") and the same list
// under "x-special/gnome-copied-files" (the word "copy", then one URL a line).
std::unique_ptr<QMimeData> copiedFilesData(const std::vector<std::filesystem::path>& files);

// What a finished drag did with the sounds, as the sending record keeps it: copied, moved or linked, and
// none for anything else (a cancelled drag, a drop that was ignored).
NativeDragOperation dragOperation(Qt::DropAction action);

} // namespace zav
