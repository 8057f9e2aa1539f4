#pragma once

#include "model/DeliveryServices.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// The file to hand out for each sound of a drag, when every one has one now: its own file when the
// edit is neutral and there is no region, else the prepared copy whose settings (all sixteen fields) and
// region equal the request's. None for an empty list, for a missing source, and for a request without
// an existing prepared copy. A sound requested twice keeps the file of its last request.
std::optional<std::map<std::string, std::filesystem::path>>
partitionDragRequests(const std::vector<NativeDragRequest>& requests,
                      const std::map<std::string, NativePreparedCopy>& prepared);

} // namespace zav
