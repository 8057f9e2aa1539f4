#pragma once

#include "platform/Failure.h"

#include <QString>

#include <functional>

#include <optional>
#include <vector>

class QWidget;

namespace zav {
class NativeAlert;
}

// How a direct command's failure reaches the user, and the one-line prompt pages ask a short value with.
// Main thread only; neither keeps state beyond the registry of notice targets.
namespace zav {

// A workspace window that can show a failure as a notice inside itself (a failure toast). The shell
// implements it and registers each workspace window while it exists.
class ErrorNoticeTarget {
public:
    virtual ~ErrorNoticeTarget() = default;
    virtual QWidget* noticeWindow() const = 0;
    // Shows `text` (never empty) as a failure notice in the window.
    virtual void postErrorNotice(const QString& text) = 0;
};

// Registration in order; a target is listed once and must be unregistered before it goes.
void registerErrorNoticeTarget(ErrorNoticeTarget& target);
void unregisterErrorNoticeTarget(ErrorNoticeTarget& target);

// The notice text of a failure: its message and its recovery suggestion, empty parts dropped, joined
// by one blank and trimmed.
QString errorNoticeText(const Failure& failure);

// Reports a failed command: as a notice in a workspace window when the failure offers no recovery, the
// application is active and a registered window is shown and not minimised (the active one, else the
// first registered); otherwise as an alert (`NativeAlert::fromError`), whose buttons only dismiss it.
void presentError(const Failure& failure);

// Where `presentError` would show a notice now; none when it would take the alert path.
ErrorNoticeTarget* errorNoticeTargetFor(const Failure& failure);

// Asks for a short text: `message` with `informative` text, a one-line field 360 × 24 holding
// `initialValue` with the keyboard in it, and "Save" (default) and "Cancel". Answers the field's text
// trimmed of white space at both ends (possibly empty) after "Save", nothing after anything else.
std::optional<QString> promptForText(const QString& message, const QString& initialValue = QString(),
                                     const QString& informative = QString());
// The same alert shown through `present` (a page's own way of asking).
std::optional<QString> promptForText(const QString& message, const QString& initialValue,
                                     const QString& informative,
                                     const std::function<int(const NativeAlert&)>& present);

} // namespace zav
