#pragma once

#include <string>

class QLabel;
class QWidget;

// The inspector's folding sections and the clock line of a take, as the page applies them. Main thread.
namespace zav {

class NativeStudioFoldHeading;
class StudioSession;
struct StudioRecordLabel;

// A click on a section's heading: the session folds or opens `title` and stores the choice; the heading
// shows it and the body hides, or shows with the appear animation (a step of 0.03 s).
void toggleInspectorSection(StudioSession& session, const std::string& title, NativeStudioFoldHeading& heading,
                            QWidget& body);

// Shows or hides the clock line under the start page's Record pill.
void applyRecordLabel(QLabel& label, const StudioRecordLabel& state);

} // namespace zav
