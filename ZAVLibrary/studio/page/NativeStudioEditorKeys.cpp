// The Edit menu's Copy and Paste on the Studio page: the selected layer's pitch and loudness keys. The
// session answers on the start page too (copy does nothing there, paste beeps).
#include "studio/page/NativeStudioController.h"

#include "studio/session/StudioPageSession.h"

namespace zav {

void NativeStudioController::copyKeys() { session_->copyKeys(); }

void NativeStudioController::pasteKeys() { session_->pasteKeys(); }

} // namespace zav
