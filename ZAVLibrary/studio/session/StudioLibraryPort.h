#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace zav {

// What the Studio session needs of the library model: its state dictionary, where Studio keeps its view
// choices. The page hands in `LibraryModelStudioPort` over the library model; tests an in-memory one.
// Main thread only.
class StudioLibraryPort {
public:
    virtual ~StudioLibraryPort() = default;
    // The stored value, or null when the key is absent.
    virtual const nlohmann::json* stateValue(const std::string& key) const = 0;
    // Stores the value (and saves the state as the library model does).
    virtual void setStateValue(const std::string& key, nlohmann::json value) = 0;
};

} // namespace zav
