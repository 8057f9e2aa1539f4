/*
 * Reads a JSON object from disk and turns each failure it meets into an empty object, so a caller
 * can look up keys without testing for errors first.
 */
#include "search/CatalogResource.h"

#include "platform/BundleInfo.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <string>

namespace zav {

std::filesystem::path catalogPath() {
    return resourcesFolder() / "catalog.json";
}

nlohmann::json readCatalog(const std::filesystem::path& path) {
    std::string text;
    try {
        // A folder opens like a file and fails only when read, by throwing.
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            return nlohmann::json::object();
        }
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) {
            return nlohmann::json::object();
        }
    } catch (const std::exception&) {
        return nlohmann::json::object();
    }
    // With exceptions off, bad syntax or an empty file gives a discarded value, which is not an
    // object either; the one check below therefore covers both broken text and valid JSON such as
    // [1].
    nlohmann::json catalog = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!catalog.is_object()) {
        return nlohmann::json::object();
    }
    return catalog;
}

nlohmann::json loadCatalog() {
    return readCatalog(catalogPath());
}

} // namespace zav
