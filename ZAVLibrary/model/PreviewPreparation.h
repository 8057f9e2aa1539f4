#pragma once

#include "model/NativePreviewPreparation.h"

#include <functional>
#include <memory>
#include <vector>

namespace zav {

class LibraryModelContext;

// The model's `previewPreparation` and what each change of it does: the activity "preview" in the
// activity center (begun while preparing, finished when ready or failed, cancelled when idle) and one
// call of every observer per change. Setting the value it already has does nothing.
//
// Main thread only; observers are called synchronously inside `set`.
class PreviewPreparation {
public:
    static constexpr const char* kActivityID = "preview";
    static constexpr const char* kAudioTitle = "Preparing audio preview…";
    static constexpr const char* kFXTitle = "Preparing FX preview…";
    static constexpr const char* kReadyMessage = "Preview ready";

    explicit PreviewPreparation(LibraryModelContext& model)
        : model_(model) {}

    const NativePreviewPreparation& value() const { return value_; }
    void set(NativePreviewPreparation value);

    // Calls `block` after every change for as long as `owner` lives; not at registration.
    void observe(const std::shared_ptr<const void>& owner, std::function<void()> block);

private:
    void didSet(const NativePreviewPreparation& old);

    struct Observer {
        std::weak_ptr<const void> owner;
        std::function<void()> block;
    };

    LibraryModelContext& model_;
    NativePreviewPreparation value_;
    std::vector<Observer> observers_;
};

} // namespace zav
