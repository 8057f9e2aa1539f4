/*
 * Applies the fold state of inspector sections and the state of record labels to their widgets.
 */
#include "studio/views/layers/StudioInspectorFolding.h"

#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioRecordPills.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/StudioViewUtilities.h"

#include <QLabel>

namespace zav {

namespace {

constexpr double kInspectorSectionAppearStep = 0.03;

} // namespace

void toggleInspectorSection(StudioSession& session, const std::string& title, NativeStudioFoldHeading& heading,
                            QWidget& body) {
    // The session flips and holds the state; heading and body only follow the value it returns.
    const bool folded = session.toggleInspectorSection(title);
    heading.setFolded(folded);
    body.setVisible(!folded);
    // Only unfolding animates, and the body is already visible by then.
    if (!folded) {
        animateAppear({&body}, kInspectorSectionAppearStep);
    }
}

void applyRecordLabel(QLabel& label, const StudioRecordLabel& state) {
    label.setText(QString::fromStdString(state.text));
    label.setVisible(state.shown);
}

} // namespace zav
