#include "pages/studio/NativeStudioController.h"

#include "studio/session/StudioSession.h"

#include <QWidget>

// The page's side of the reference video: the open panel that chooses it.
namespace zav {

void NativeStudioController::chooseReferenceVideo() {
    if (!services_.chooseMovie) {
        return;
    }
    const auto movie = services_.chooseMovie(
        root_ ? root_->window() : nullptr,
        QStringLiteral("Choose a video to work to. Studio shows it while you compose; the file isn't changed or copied."));
    if (movie) {
        session_->importReferenceVideo(*movie);
    }
}

} // namespace zav
