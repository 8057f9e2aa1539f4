/*
 * Connects the dock to NativeFXController, which holds the open panels. This class stores only the
 * last model's address and asks the controllers afresh which sound is shown.
 */
#include "player/views/SoundFXPanel.h"

#include "model/NativeLibraryModel.h"
#include "player/views/NativeFXController.h"
#include "player/views/NativeFXPanel.h"

namespace zav {

void NativeSoundFXPanel::showPanel(NativeLibraryModel& model, const LibrarySnapshot::Item& sound,
                                   QWidget& window, QWidget& anchor) {
    // Kept for comparison with identity() only; it is not dereferenced and does not keep the model
    // alive.
    model_ = &model;
    NativeFXController::Environment environment;
    environment.queue = &queue_;
    // shared_from_this needs a model that a shared_ptr already owns.
    NativeFXController::showPanel(std::make_shared<LibrarySoundFXModel>(model.shared_from_this()), sound,
                                  &window, &anchor, std::move(environment));
}

std::optional<std::string> NativeSoundFXPanel::shownSoundID() const {
    for (const NativeFXController* open : NativeFXController::openControllers()) {
        // A controller whose panel is hidden counts as closed.
        if (open->model().identity() == model_ && open->panel() && open->panel()->isVisible()) {
            return open->target().id;
        }
    }
    return std::nullopt;
}

} // namespace zav
