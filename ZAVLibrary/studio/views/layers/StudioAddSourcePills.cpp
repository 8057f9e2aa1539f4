/*
 * Turns the view models of the add-source pills into widgets and wires each to its action.
 * makeAddSourcePills creates the pills, makeEmptyActions lays a set of them out in a row, and
 * applyRecordPill later updates a pill from a recording state. Whether an action is set decides
 * both if its pill is enabled and which tool tip it shows.
 */
#include "studio/views/layers/StudioAddSourcePills.h"

#include "design/ColourHelpers.h"
#include "studio/views/NativeStudioPill.h"

#include <QHBoxLayout>
#include <QWidget>

namespace zav {

namespace {

// Returns a reference into `actions`, so the result must not be kept longer than that object.
// Video leaves the switch and shares the final return, which gives a result on every path.
const std::function<void()>& addSourceAction(const StudioAddSourceActions& actions, StudioAddSourcePill::Action action) {
    switch (action) {
    case StudioAddSourcePill::Action::record:
        return actions.record;
    case StudioAddSourcePill::Action::fromComputer:
        return actions.fromComputer;
    case StudioAddSourcePill::Action::library:
        return actions.library;
    case StudioAddSourcePill::Action::video:
        break;
    }
    return actions.video;
}

DynamicColour pillTint(const StudioPillTint& tint) {
    return adaptiveHexColour(tint.light, tint.dark);
}

} // namespace

std::vector<NativeStudioPill*> makeAddSourcePills(const StudioAddSourceActions& actions) {
    std::vector<NativeStudioPill*> pills;
    for (const StudioAddSourcePill& model : studioAddSourcePills()) {
        const std::function<void()>& action = addSourceAction(actions, model.action);
        // The pill is created without a parent, so it belongs to the caller until a layout or
        // parent takes it.
        auto* pill = new NativeStudioPill(QString::fromStdString(model.title), QString::fromStdString(model.symbol),
                                          NativeStudioPill::Style::bordered, action,
                                          model.toggles ? QAccessible::CheckBox : QAccessible::Button);
        pill->setTint(pillTint(model.tint));
        pill->setObjectName(QStringLiteral("studioAddSource-") + QString::fromStdString(model.symbol));
        // An empty std::function converts to false: the pill is then disabled and its tool tip
        // gives the reason instead of the usual text.
        pill->setEnabled(static_cast<bool>(action));
        pill->setToolTip(QString::fromStdString(action ? model.toolTip : actions.missingReason));
        pills.push_back(pill);
    }
    return pills;
}

// The row has no parent and belongs to the caller. Adding the pills to its layout makes them the
// row's children, so the pointers in `made` do not own them and dangle once the row is deleted.
QWidget* makeEmptyActions(const StudioAddSourceActions& actions, std::vector<NativeStudioPill*>* made) {
    auto* row = new QWidget;
    // The length is passed explicitly, so the conversion does not rely on a terminating zero.
    row->setObjectName(QString::fromUtf8(kStudioEmptyActionsIdentifier.data(),
                                         static_cast<qsizetype>(kStudioEmptyActionsIdentifier.size())));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(kStudioEmptyActionsSpacing));
    const std::vector<NativeStudioPill*> pills = makeAddSourcePills(actions);
    for (NativeStudioPill* pill : pills) {
        layout->addWidget(pill, 0, Qt::AlignVCenter);
    }
    if (made != nullptr) {
        *made = pills;
    }
    // Gives the row its layout's preferred size now, before a parent layout has placed it.
    row->adjustSize();
    return row;
}

void applyRecordPill(NativeStudioPill& pill, const StudioRecordPillState& state) {
    pill.setTint(pillTint(state.tint));
    pill.setOn(state.on);
    pill.setToolTip(QString::fromStdString(state.toolTip));
    pill.setTitle(QString::fromStdString(state.title));
    // Runs after the title is set, since a new title can change the width the pill asks its layout
    // for.
    pill.updateGeometry();
}

} // namespace zav
