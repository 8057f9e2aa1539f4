/*
 * Passes handoff requests made through the EditorHandoffPresenter interface on to the static
 * functions of NativeEditorHandoff, adding the environment it was built with.
 */
#pragma once

#include "delivery/EditorSending.h"
#include "delivery/views/NativeEditorHandoff.h"

// The handoff windows `sendToEditor` shows, as the interface makes them (`NativeEditorHandoff`). Main
// thread only.
namespace zav {

class NativeHandoffPresenter final : public EditorHandoffPresenter {
public:
    explicit NativeHandoffPresenter(NativeEditorHandoff::Environment environment)
        : environment_(environment) {}

    void presentCompact(const std::vector<NativeEditorAudio>& sounds, NativeEditorDestination destination,
                        const std::optional<std::filesystem::path>& sourceFolder) override {
        // A Failure thrown for an unavailable sound is not caught here and reaches the caller.
        NativeEditorHandoff::present(sounds, destination, sourceFolder, environment_);
    }

    void presentPrepared(NativeEditorDestination destination,
                         const std::vector<NativeEditorAsset>& assets) override {
        NativeEditorHandoff::presentPrepared(destination, assets, environment_);
    }

private:
    // The struct is copied but holds raw pointers, so what they point to has to outlive the
    // presenter too.
    NativeEditorHandoff::Environment environment_;
};

} // namespace zav
