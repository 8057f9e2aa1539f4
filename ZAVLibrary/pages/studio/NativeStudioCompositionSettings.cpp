// The composition settings sheet: name, time units, loudness target, tempo, beat length and duration of
// the open sound in one window-modal alert; "Done" hands its answer to the session.
#include "pages/studio/NativeStudioController.h"

#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioCompositionSettings.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>

namespace zav {

namespace {

constexpr int kCompositionNameWidth = 240;
constexpr int kCompositionNumberWidth = 96;

// The sheet's controls, found again after the alert ends (any of them may be gone by then).
struct StudioCompositionControls {
    QPointer<QLineEdit> name;
    QPointer<NativePopup> time;
    QPointer<NativePopup> loudness;
    QPointer<QLineEdit> tempo;
    QPointer<NativePopup> bars;
    QPointer<QLineEdit> duration;
    QPointer<NativePopup> durationEntry;
};

// The popup has no parent yet; the layout it is added to gives it one. `selected` is an index into
// `titles`. For a popup that fills a row by itself, the accessible name set here is replaced by
// the row's title.
NativePopup* compositionPopup(const std::vector<std::string>& titles, std::size_t selected, const QString& name) {
    auto* popup = new NativePopup;
    popup->setObjectName(name);
    QStringList items;
    for (const std::string& title : titles) {
        items.push_back(QString::fromStdString(title));
    }
    popup->addItems(items);
    popup->selectItem(static_cast<int>(selected));
    popup->setAccessibleName(name);
    return popup;
}

QLineEdit* compositionField(const std::string& text, int width, const QString& name) {
    auto* field = new QLineEdit(QString::fromStdString(text));
    field->setObjectName(name);
    field->setFixedWidth(width);
    return field;
}

// The grid of labelled rows, in the sheet's order.
QWidget* makeCompositionGrid(const StudioCompositionForm& form, StudioCompositionControls& controls) {
    // Returned without a parent, with `controls` filled on the way, so the caller has to see that
    // the grid is deleted.
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("studioCompositionSheet"));
    auto* rows = new QGridLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setVerticalSpacing(8);
    rows->setHorizontalSpacing(12);

    controls.name = compositionField(form.name, kCompositionNameWidth, QStringLiteral("studioCompositionName"));
    controls.time = compositionPopup(StudioCompositionEntries::timeTitles(), form.timeIndex,
                                     QStringLiteral("studioCompositionTime"));
    controls.loudness = compositionPopup(StudioCompositionEntries::loudnessTitles(), form.loudnessIndex,
                                         QStringLiteral("studioCompositionLoudness"));
    controls.tempo = compositionField(form.tempo, kCompositionNumberWidth, QStringLiteral("studioCompositionTempo"));
    controls.bars = compositionPopup(StudioCompositionEntries::barsTitles(), form.barsIndex,
                                     QStringLiteral("studioCompositionBars"));
    controls.duration =
        compositionField(form.duration, kCompositionNumberWidth, QStringLiteral("studioCompositionDuration"));
    controls.durationEntry = compositionPopup(StudioCompositionEntries::durationTitles(), form.durationIndex,
                                              QStringLiteral("studioCompositionDurationEntry"));
    // The number field and its popup share the last row, so they are put in one horizontal stack
    // that the grid can treat as a single control.
    std::unique_ptr<NativeStackView> duration = makeStack({controls.duration.data(), controls.durationEntry.data()}, false, 12);
    duration->setStackAlignment(StackAlignment::center);

    // The order here is the order of the rows. `release` gives up the stack to the grid, which
    // becomes its parent when the row is added below.
    const std::pair<const char*, QWidget*> entries[] = {
        {"Name", controls.name.data()},       {"Time", controls.time.data()},
        {"Loudness", controls.loudness.data()}, {"Tempo (BPM)", controls.tempo.data()},
        {"Beat length", controls.bars.data()}, {"Duration (seconds)", duration.release()},
    };
    int row = 0;
    for (const auto& [title, control] : entries) {
        std::unique_ptr<NativeLabel> label = makeWrappingLabel(QString::fromUtf8(title), TextStyle::body, false);
        label->setTextColour(NativePalette::textPrimary());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        control->setAccessibleName(QString::fromUtf8(title));
        rows->addWidget(label.release(), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        rows->addWidget(control, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
    // The size is fixed after the last row is in; taken earlier, the hint would leave out the rows
    // still to come.
    grid->setFixedSize(grid->sizeHint());
    return grid;
}

StudioCompositionForm readCompositionControls(const StudioCompositionControls& controls,
                                              const StudioCompositionForm& opened) {
    // Starts from the values the sheet opened with, so a control that no longer exists counts as
    // unchanged instead of blank.
    StudioCompositionForm chosen = opened;
    // A popup with nothing selected reports a negative index, which must not be cast to an
    // unsigned type. With entry 2 chosen the result is 2; with -1, or the popup gone, it is the
    // index the sheet opened with.
    const auto index = [](const QPointer<NativePopup>& popup, std::size_t fallback) {
        return popup && popup->indexOfSelectedItem() >= 0 ? static_cast<std::size_t>(popup->indexOfSelectedItem())
                                                          : fallback;
    };
    if (controls.name) {
        chosen.name = controls.name->text().toStdString();
    }
    chosen.timeIndex = index(controls.time, opened.timeIndex);
    chosen.loudnessIndex = index(controls.loudness, opened.loudnessIndex);
    if (controls.tempo) {
        chosen.tempo = controls.tempo->text().toStdString();
    }
    chosen.barsIndex = index(controls.bars, opened.barsIndex);
    if (controls.duration) {
        chosen.duration = controls.duration->text().toStdString();
    }
    chosen.durationIndex = index(controls.durationEntry, opened.durationIndex);
    return chosen;
}

} // namespace

void NativeStudioController::showCompositionSettings() {
    // The alert is modal to the page's window, so without a visible page in a window there is
    // nothing to attach it to.
    if (!root_ || !root_->isVisible() || root_->window() == nullptr) {
        return;
    }
    StudioCompositionAnswer answer;
    // The sound's id and its form are taken before the alert, so the answer still names the sound
    // it was asked about if the session moves to another one meanwhile.
    answer.mixID = session_->mix().id;
    answer.opened = studioCompositionForm(session_->mix(), session_->document().unitsRate);

    StudioCompositionControls controls;
    QWidget* grid = makeCompositionGrid(answer.opened, controls);
    // The grid may be deleted along with the alert's own widgets. The weak pointer then reads
    // null, and the `delete` calls below do nothing.
    const QPointer<QWidget> form(grid);
    NativeAlert alert;
    alert.messageText = QStringLiteral("Composition settings");
    alert.accessory = grid;
    alert.initialFocus = controls.name.data();
    alert.addButton(QStringLiteral("Done"));
    alert.addButton(QStringLiteral("Cancel"));
    // The alert holds this method until it is answered while events go on being handled, and the
    // controller may be destroyed in that time.
    const QPointer<NativeStudioController> self(this);
    const int response = services_.present ? services_.present(alert) : presentAlert(alert);
    // From here to the return, only locals may be touched; `session_` and `services_` are gone
    // with the controller.
    if (!self) {
        delete form.data();
        return;
    }
    // "Done" was added first, so it is response 0. Any other way of ending the alert leaves `done`
    // false.
    answer.done = response == alertResponse(0);
    // Must be read before the form is deleted: the controls go with it, and each value would fall
    // back to the opened one.
    answer.chosen = readCompositionControls(controls, answer.opened);
    delete form.data();
    // Called after "Cancel" as well; `done` in the answer tells the session which it was.
    session_->applyCompositionSettings(answer);
}

} // namespace zav
