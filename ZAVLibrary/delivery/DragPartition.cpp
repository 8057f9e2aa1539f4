/*
 * Resolves a drag request by request and gives up on the first one without a usable file, so the
 * caller gets a complete map or nothing. The file system is asked on each call, so the answer
 * holds just for that moment.
 */
#include "delivery/DragPartition.h"

namespace zav {
namespace {

// The existence test of the file manager: the path names something that is there (links followed).
bool fileExists(const std::filesystem::path& file) {
    // The error_code overload reports failures without throwing; an unreadable path then counts as
    // absent.
    std::error_code error;
    return !file.empty() && std::filesystem::exists(file, error);
}

} // namespace

std::optional<std::map<std::string, std::filesystem::path>>
partitionDragRequests(const std::vector<NativeDragRequest>& requests,
                      const std::map<std::string, NativePreparedCopy>& prepared) {
    if (requests.empty()) {
        return std::nullopt;
    }
    std::map<std::string, std::filesystem::path> files;
    for (const NativeDragRequest& request : requests) {
        if (!fileExists(request.source)) {
            return std::nullopt;
        }
        if (!request.settings.hasEffects() && !request.region) {
            files[request.id] = request.source;
            continue;
        }
        const auto found = prepared.find(request.id);
        // Matching the id is not enough: a copy prepared for earlier settings or another region
        // would carry the wrong sound.
        if (found == prepared.end() || !(found->second.settings == request.settings) ||
            found->second.region != request.region || !fileExists(found->second.url)) {
            return std::nullopt;
        }
        files[request.id] = found->second.url;
    }
    return files;
}

} // namespace zav
