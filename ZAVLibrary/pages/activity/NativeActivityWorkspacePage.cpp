/*
 * Adapts the activity controller to the page interface of the workspace: each call goes straight
 * to the controller, which holds the visible flag and the ticker. The page owns the controller and
 * uses it unchecked, so it must be built with a non-null one.
 */
#include "pages/activity/NativeActivityWorkspacePage.h"

#include "controls/buttons/NativeButton.h"
#include "design/NativeSurface.h"
#include "pages/activity/NativeActivityLogController.h"

namespace zav {

NativeActivityWorkspacePage::NativeActivityWorkspacePage(std::unique_ptr<NativeActivityLogController> activity)
    : activity_(std::move(activity)) {}

// Defined here because destroying the `unique_ptr` needs the complete controller type, which the
// header only declares.
NativeActivityWorkspacePage::~NativeActivityWorkspacePage() = default;

QWidget& NativeActivityWorkspacePage::view() { return activity_->pageView(); }
QWidget* NativeActivityWorkspacePage::headerActions() { return &activity_->clearButton(); }
void NativeActivityWorkspacePage::setEmbeddedVisible(bool visible) { activity_->setEmbeddedVisible(visible); }
bool NativeActivityWorkspacePage::embeddedVisible() const { return activity_->embeddedVisible(); }
void NativeActivityWorkspacePage::reload() { activity_->reload(); }
void NativeActivityWorkspacePage::startTicker() { activity_->startTicker(); }
void NativeActivityWorkspacePage::stopTicker() { activity_->stopTicker(); }
bool NativeActivityWorkspacePage::tickerRunning() const { return activity_->tickerRunning(); }
void NativeActivityWorkspacePage::close() { activity_->close(); }

} // namespace zav
