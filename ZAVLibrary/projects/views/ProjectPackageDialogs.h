#pragma once

#include "controls/dialogs/NativeAlert.h"
#include "projects/ProjectShare.h"
#include "projects/ProjectTransfer.h"

#include <QWidget>

#include <functional>

namespace zav {

class NativeCheck;
class NativeLabel;
class NativePopup;

// The accessory of the "Share project" sheet (390 × 170): the scope pop-up, three check boxes read only
// on "Export", and the estimate of what the scope keeps. Main thread only.
class NativeShareProjectSheet final : public QWidget {
public:
    // `estimate` gives the text for a scope; it is asked each time the user picks one.
    NativeShareProjectSheet(const QString& initialEstimate, std::function<QString(ShareScope scope)> estimate,
                            QWidget* parent = nullptr);

    ShareChoices choices() const;

    NativePopup& scope() const { return *scope_; }
    NativeCheck& includeAudio() const { return *audio_; }
    NativeCheck& includeNotes() const { return *notes_; }
    NativeCheck& includeLinks() const { return *links_; }
    NativeLabel& estimate() const { return *estimate_; }

private:
    NativePopup* scope_;
    NativeCheck* audio_;
    NativeCheck* notes_;
    NativeCheck* links_;
    NativeLabel* estimate_;
};

// "Share project" with "Export" and "Cancel" around `sheet` (which the alert's host takes).
NativeAlert makeShareProjectAlert(NativeShareProjectSheet& sheet);

// "Import <name>" with the preview's counts and kind, and "New project", "Cancel" and, when a project of
// the same name exists, "Merge" and "Replace".
NativeAlert makeImportPreviewAlert(const ProjectTransfer::Preview& preview, bool hasMatch);

} // namespace zav
