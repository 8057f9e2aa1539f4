#pragma once

#include "model/NativeLibraryModel.h"
#include "studio/session/StudioLibraryPort.h"

namespace zav {

// The library model as the Studio session's port; the program links the library model.
class LibraryModelStudioPort final : public StudioLibraryPort {
public:
    explicit LibraryModelStudioPort(NativeLibraryModel& model)
        : model_(model) {}
    const nlohmann::json* stateValue(const std::string& key) const override { return model_.stateValue(key); }
    void setStateValue(const std::string& key, nlohmann::json value) override {
        model_.setStateValue(key, std::move(value));
    }

private:
    NativeLibraryModel& model_;
};

} // namespace zav
