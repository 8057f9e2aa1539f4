#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

namespace zav {

// The catalogue shipped with the application: "catalog.json" in the NativeResources folder
// (resourcesFolder()). Search reads its "traits", "synonyms", "translations" and "pools".
std::filesystem::path catalogPath();

// The catalogue file at `path` as a JSON object. A file that is missing, unreadable, not JSON or not
// an object gives an empty object; nothing is reported. Any thread.
nlohmann::json readCatalog(const std::filesystem::path& path);

// readCatalog(catalogPath()).
nlohmann::json loadCatalog();

} // namespace zav
