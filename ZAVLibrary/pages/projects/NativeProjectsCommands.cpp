// The Projects page's commands: creating, emptying and deleting projects, adding sounds, the details
// editor, copied paths and playlists, and the cue table's cells, selection, drags and drops.
#include "pages/projects/NativeProjectsController.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/LayoutKit.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "delivery/views/SoundDragData.h"
#include "design/ColourHelpers.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "pages/projects/NativeProjectCueCells.h"
#include "pages/projects/NativeProjectDetailsForm.h"
#include "platform/AtomicFile.h"
#include "platform/NumberFormat.h"
#include "projects/ProjectAddSounds.h"
#include "projects/ProjectCommands.h"
#include "projects/ProjectDetails.h"
#include "projects/ProjectsDocument.h"
#include "projects/views/LibrarySoundSource.h"
#include "projects/views/ProjectRepair.h"

#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <set>

namespace zav {

namespace {

QString commandText(const std::string& text) {
    return QString::fromStdString(text);
}

// Used by both updateSelectionSummary and fillWaveCell, so a row has the same accent whether it
// was selected while shown or filled when already selected.
const DynamicColour& selectedRowAccent() {
    static const DynamicColour accent = adaptiveHexColour("#3A3A3F", "#D4D4DA");
    return accent;
}

constexpr const char* kMadeInStudioFolder = "Imports/Made in Studio/";

} // namespace

// ---- Asking -----------------------------------------------------------------------------------------

int NativeProjectsController::askAlert(const NativeAlert& alert) {
    // When presentAlert is set it answers in place of the on-screen alert. The text prompt and the
    // sound picker below are handed this method too, so they follow the same switch.
    return prompts_.presentAlert ? prompts_.presentAlert(alert) : presentAlert(alert);
}

void NativeProjectsController::showFailure(const Failure& failure) {
    if (prompts_.presentError) {
        prompts_.presentError(failure);
    } else {
        presentError(failure);
    }
}

std::function<void(const Failure& failure)> NativeProjectsController::failurePresenter() {
    // The callback may outlive the controller. The guarded pointer then reads as null, and the
    // failure is still shown through the free function instead of being lost.
    return [self = QPointer<NativeProjectsController>(this)](const Failure& failure) {
        if (self) {
            self->showFailure(failure);
        } else {
            presentError(failure);
        }
    };
}

bool NativeProjectsController::confirm(const QString& message, const QString& informative, const QString& action) {
    NativeAlert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    // The action is added first, which makes it response 0. Cancel and every other answer count as
    // a refusal, so the order of these two lines must stay.
    alert.addButton(action);
    alert.addButton(QStringLiteral("Cancel"));
    return askAlert(alert) == alertResponse(0);
}

std::optional<std::filesystem::path> NativeProjectsController::libraryRoot() const {
    return model_.library().sourceRootURL();
}

// ---- Creating, emptying, deleting ----------------------------------------------------------------------

void NativeProjectsController::newProject() {
    const std::optional<QString> answer =
        prompts_.promptForText
            ? prompts_.promptForText(QStringLiteral("New project"), QString())
            : promptForText(QStringLiteral("New project"), QString(), QString(),
                            [this](const NativeAlert& alert) { return askAlert(alert); });
    // No answer and a name made only of spaces both end here, before a project is created. Spaces
    // around a real name are cut off, so "  Drums " is stored as "Drums".
    if (!answer || answer->trimmed().isEmpty()) {
        return;
    }
    view();
    const std::string id = model_.projects().createProject(answer->trimmed().toStdString());
    selectedID_ = id;
    detailSignature_.clear();
    refresh(QString());
}

void NativeProjectsController::confirmEmptyProject() {
    if (!selectedProject()) {
        return;
    }
    // The selection is tested again after the alert, because it may be cleared while the alert is
    // up and the id is dereferenced below.
    if (!confirm(QStringLiteral("Empty this project?"),
                 QStringLiteral("All its sounds come out of the list; the project and the audio files are kept."),
                 QStringLiteral("Empty project")) ||
        !selectedID_) {
        return;
    }
    // Only the cue list is replaced, with an empty array; the project's other keys are left as
    // they were.
    model_.projects().updateProject(*selectedID_, "Empty Project",
                                    [](nlohmann::json& project) { project["cues"] = nlohmann::json::array(); });
    renderDetail(false);
}

void NativeProjectsController::confirmDeleteProject() {
    if (!selectedProject()) {
        return;
    }
    // As in confirmEmptyProject, the id must still be there once the alert has closed.
    if (!confirm(QStringLiteral("Delete this project?"),
                 QStringLiteral("Its sounds stay in your library. The project itself can't be brought back."),
                 QStringLiteral("Delete project")) ||
        !selectedID_) {
        return;
    }
    NativeProjectStore& store = model_.projects();
    nlohmann::json& document = store.document();
    // The list is rebuilt without the selected project. An entry that has no text id cannot match
    // and is kept: with ids a, b and one missing, deleting b leaves a and the entry without an id.
    nlohmann::json kept = nlohmann::json::array();
    if (const auto list = document.find("projects"); list != document.end() && list->is_array()) {
        for (nlohmann::json& project : *list) {
            // The id has to be compared before the entry is moved into the new list, as the move
            // empties it.
            const std::string* id = jsonText(project, "id");
            if (!id || *id != *selectedID_) {
                kept.push_back(std::move(project));
            }
        }
    }
    // If "projects" was missing or not an array, the loop was skipped and the document now gets an
    // empty array.
    document["projects"] = std::move(kept);
    document["active"] = nullptr;
    // Cleared before the save and the refresh, so that neither runs with a selected id the
    // document no longer holds.
    selectedID_.reset();
    // The document was edited in place and not through updateProject, so this method raises the
    // revision and saves by itself.
    store.raisePresentationRevision();
    store.save();
    detailSignature_.clear();
    refresh(QString());
}

// ---- Adding sounds ------------------------------------------------------------------------------------

void NativeProjectsController::openInExplorer() {
    if (selectedID_ && onOpenSounds) {
        onOpenSounds(commandText(*selectedID_));
    }
}

void NativeProjectsController::addLibrarySounds() {
    if (!selectedProject()) {
        return;
    }
    const QString message = QStringLiteral("Add sounds to this project");
    std::optional<std::vector<LibrarySnapshot::Item>> chosen;
    if (prompts_.pickSounds) {
        chosen = prompts_.pickSounds(message);
    } else {
        LibrarySoundSource source(model_);
        chosen = pickSoundsInAlert(source, message, QString(), true,
                                   [this](const NativeAlert& alert) { return askAlert(alert); });
    }
    // A cancelled picker gives no value and an empty choice gives an empty list; both add nothing.
    // The selection is looked at again because it may have gone while the picker was open.
    if (chosen && !chosen->empty() && selectedID_) {
        model_.projects().addCues(*chosen, *selectedID_);
    }
}

void NativeProjectsController::addFromChoice(int index) {
    // The index is the position of the choice: 0 picks files, 1 types paths, and anything else,
    // such as -1 for no choice, does nothing.
    if (index == 0) {
        addSoundFiles();
    } else if (index == 1) {
        addSoundPaths();
    }
}

void NativeProjectsController::addSoundFiles() {
    if (!selectedProject()) {
        return;
    }
    std::vector<std::filesystem::path> files;
    if (prompts_.chooseSoundFiles) {
        files = prompts_.chooseSoundFiles();
    } else {
        // A cancelled file dialog returns an empty list, so addSounds is not reached.
        for (const QString& file : QFileDialog::getOpenFileNames(root_ ? root_->window() : nullptr)) {
            files.emplace_back(file.toStdString());
        }
    }
    if (!files.empty()) {
        addSounds(files);
    }
}

void NativeProjectsController::addSoundPaths() {
    if (!selectedProject()) {
        return;
    }
    auto field = std::make_unique<QPlainTextEdit>();
    field->setObjectName(QStringLiteral("projectSoundPaths"));
    field->setFixedSize(500, 110);
    field->setMaximumBlockCount(0);
    field->setAccessibleName(QStringLiteral("Sound paths"));
    // This pointer turns null if the alert's host deletes the editor together with its window, so
    // the text is read only from an editor that still exists.
    QPointer<QPlainTextEdit> text(field.get());
    NativeAlert alert;
    alert.messageText = QStringLiteral("Add sound paths");
    alert.informativeText =
        QStringLiteral("One absolute path or library-relative path per line. External audio is copied into your library.");
    alert.accessory = field.get();
    alert.initialFocus = field.get();
    alert.addButton(QStringLiteral("Add"));
    alert.addButton(QStringLiteral("Cancel"));
    QWidget* owned = field.release(); // the alert's host takes it; otherwise it is deleted below
    const int answer = askAlert(alert);
    const QString typed = text ? text->toPlainText() : QString();
    // No parent means that no host took the editor and it is still ours to delete. One that has a
    // parent is left to that parent.
    if (text && text->parent() == nullptr) {
        delete owned;
    }
    // The answer is tested only after the clean-up above; returning earlier on Cancel would leak
    // an editor that no host took.
    if (answer != alertResponse(0)) {
        return;
    }
    const std::optional<std::filesystem::path> root = libraryRoot();
    if (!root) {
        return;
    }
    addSounds(soundPathLines(typed.toStdString(), *root, QDir::homePath().toStdString()));
}

void NativeProjectsController::addSounds(const std::vector<std::filesystem::path>& files) {
    // The file picker, the typed paths and dropped files all end here. Without a job there is
    // nothing to keep; failures go to the presenter, which copes with the controller being gone.
    auto job = startAddingSounds(model_, mainQueue_, selectedID_, files, failurePresenter());
    if (job) {
        // With nine tasks and the oldest finished, one is dropped and eight stay. An unfinished
        // oldest task stops the loop, so the list can grow past eight until that task is done.
        addTasks_.push_back(std::move(*job));
        // Finished tasks are let go; the newest few stay for whoever watches them.
        while (addTasks_.size() > 8 && addTasks_.front().isDone()) {
            addTasks_.erase(addTasks_.begin());
        }
    }
}

// ---- Details --------------------------------------------------------------------------------------------

void NativeProjectsController::editDetails() {
    const std::optional<nlohmann::json> project = selectedProject();
    if (!project || !selectedID_) {
        return;
    }
    // The id is copied so that the save goes to the project the dialog was opened for, even if the
    // selection changes while it is up.
    const std::string id = *selectedID_;
    const std::vector<ProjectColour> colours = projectColours(model_.catalog());

    auto* colourPopup = new NativePopup;
    // "None" takes row 0, so the first entry of `colours` is row 1. The row number, not the
    // position in `colours`, is what details.colourIndex carries.
    colourPopup->addItem(QStringLiteral("None"));
    for (const ProjectColour& colour : colours) {
        colourPopup->addItem(commandText(colour.name.value_or("Color")));
    }
    colourPopup->selectItem(projectColourIndex(*project, colours));
    auto* statusPopup = new NativePopup;
    for (const auto& [value, label] : projectStatuses()) {
        statusPopup->addItem(commandText(label));
    }
    statusPopup->selectItem(projectStatusIndex(*project));
    setControlAccessibilityLabel(QStringLiteral("Status"), *statusPopup);
    const std::string* deadline = jsonText(*project, "deadline");
    auto* deadlineField =
        new NativeDeadlineField(deadline ? std::optional<std::string>(*deadline) : std::nullopt);
    std::map<std::string, QString> texts;
    for (const auto& [key, value] : projectDetailTexts(*project)) {
        texts[key] = commandText(value);
    }
    // From here on the form owns both popups and the deadline field, so deleting the form deletes
    // them as well.
    auto* form = new NativeProjectDetailsForm(texts, *colourPopup, statusPopup, deadlineField);
    form->setObjectName(QStringLiteral("projectDetailsForm"));
    QPointer<NativeProjectDetailsForm> guarded(form);

    NativeAlert alert;
    alert.messageText = QStringLiteral("Project details");
    alert.accessory = form;
    // The lookup throws when the key is absent, so the form must always have a field called
    // "name".
    alert.initialFocus = form->fields().at("name");
    alert.addButton(QStringLiteral("Save"));
    alert.addButton(QStringLiteral("Cancel"));
    const int answer = askAlert(alert);
    // The form is read before it goes: the host that showed it deletes it with its window.
    ProjectDetailsAnswer details;
    // The popups and the deadline field live and die with the form, so this one guard covers their
    // raw pointers too. They must not be touched outside this block after the alert.
    if (guarded) {
        for (const std::string& key : projectDetailKeys()) {
            details.texts[key] = guarded->text(key).toStdString();
        }
        details.colourIndex = colourPopup->indexOfSelectedItem();
        const int status = statusPopup->indexOfSelectedItem();
        // A negative row means no status is selected and is passed on as no value instead of as an
        // index.
        details.statusIndex = status >= 0 ? std::optional<int>(status) : std::nullopt;
        details.deadline = deadlineField->deadlineText();
        // A form without a parent was never taken by a host and is deleted here, after its last
        // value has been read.
        if (guarded->parent() == nullptr) {
            delete guarded.data();
        }
    }
    // The texts are empty when the form was gone before it could be read. Stopping then keeps a
    // confirmed dialog from overwriting the project with blanks.
    if (answer != alertResponse(0) || details.texts.empty()) {
        return;
    }
    // The same `colours` list that filled the popup is passed on, so the chosen row still points
    // at the same colour. Only refused links are reported to the user here.
    if (saveProjectDetails(model_.projects(), id, details, colours) == ProjectDetailsOutcome::invalidLinks) {
        NativeAlert refused;
        refused.messageText = QStringLiteral("Check your project links");
        refused.informativeText = QStringLiteral(
            "Use up to twenty HTTP or HTTPS addresses, with an optional label followed by |. No changes were saved.");
        askAlert(refused);
    }
}

// ---- More… ----------------------------------------------------------------------------------------------

void NativeProjectsController::runMoreAction(int index) {
    // The case numbers are positions in the menu that calls this, so a reordered menu needs the
    // same change here. An index outside 0 to 5 does nothing.
    switch (index) {
    case 0:
        shareProject();
        break;
    case 1:
        findMissingSounds();
        break;
    case 2:
        copyProjectPaths();
        break;
    case 3:
        exportPlaylist();
        break;
    case 4:
        confirmEmptyProject();
        break;
    case 5:
        confirmDeleteProject();
        break;
    default:
        break;
    }
}

void NativeProjectsController::findMissingSounds() {
    if (!selectedProject() || !selectedID_) {
        return;
    }
    // The prompts are built on the source, so it is declared first and destroyed last.
    LibrarySoundSource source(model_);
    NativeProjectRepairPrompts prompts(source);
    // The qualifier selects the free function. Without it the name would find this member, which
    // takes no arguments, and the call would not compile.
    zav::findMissingSounds(model_, *selectedID_, prompts);
}

std::vector<std::string> NativeProjectsController::availablePaths() const {
    const std::optional<std::filesystem::path> root = libraryRoot();
    return root ? availableCuePaths(*root, resolvedCues_) : std::vector<std::string>();
}

void NativeProjectsController::copyProjectPaths() {
    // Without a library folder the clipboard keeps its content; going on would replace it with the
    // text for an empty list of paths.
    if (!libraryRoot()) {
        return;
    }
    const QString text = commandText(projectPathsText(availablePaths()));
    if (prompts_.copyText) {
        prompts_.copyText(text);
    } else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
}

void NativeProjectsController::exportPlaylist() {
    const std::optional<nlohmann::json> project = selectedProject();
    const std::optional<std::filesystem::path> root = libraryRoot();
    if (!project || !root) {
        return;
    }
    const QString name = commandText(projectPlaylistFileName(*project));
    std::optional<std::filesystem::path> file;
    if (prompts_.chooseSaveFile) {
        file = prompts_.chooseSaveFile(name);
    } else {
        const QString chosen = QFileDialog::getSaveFileName(root_ ? root_->window() : nullptr, QString(), name);
        // A cancelled dialog returns an empty string, which leaves `file` without a value and ends
        // the export below.
        if (!chosen.isEmpty()) {
            file = chosen.toStdString();
        }
    }
    if (!file) {
        return;
    }
    // A failed write is shown to the user and does not escape into the caller's event handling.
    try {
        writeFileAtomically(*file, projectPlaylistText(availableCuePaths(*root, resolvedCues_)));
    } catch (const std::exception& error) {
        showFailure(Failure(error.what()));
    }
}

// ---- Selection ------------------------------------------------------------------------------------------

std::vector<int> NativeProjectsController::selectedCueRows() const {
    std::vector<int> rows;
    if (!cuesTable_) {
        return rows;
    }
    // Rows beyond the end of cues_ are dropped, so callers can index that list directly: with
    // three cues, a selected row 5 is ignored.
    for (const QModelIndex& index : cuesTable_->selectionModel()->selectedRows()) {
        if (index.row() >= 0 && std::size_t(index.row()) < cues_.size()) {
            rows.push_back(index.row());
        }
    }
    // The selection model lists rows in no promised order; callers get them from top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::optional<int> NativeProjectsController::lastSelectedRow() const {
    if (!cuesTable_) {
        return std::nullopt;
    }
    // The current row counts only while it is selected. Ctrl-clicking a selected row deselects it
    // but leaves it current, and then the last entry of the selection model's own list stands in.
    const QModelIndex current = cuesTable_->selectionModel()->currentIndex();
    if (current.isValid() && cuesTable_->selectionModel()->isRowSelected(current.row(), QModelIndex())) {
        return current.row();
    }
    const QModelIndexList rows = cuesTable_->selectionModel()->selectedRows();
    return rows.isEmpty() ? std::nullopt : std::optional<int>(rows.back().row());
}

void NativeProjectsController::updateSelectionSummary() {
    // The bar stands for its label and play button as well: both are used below without a test of
    // their own.
    if (!selectionBar_) {
        return;
    }
    const std::vector<int> rows = selectedCueRows();
    selectionBar_->setVisible(!rows.empty() && selectedID_.has_value());
    selectionCount_->setText(commandText(formatDecimal(std::int64_t(rows.size()))) + QStringLiteral(" selected"));
    // Only the cells standing over visible rows change; none is made for this.
    const std::set<int> selected(rows.begin(), rows.end());
    for (const auto& [row, cell] : waveCells_) {
        const bool wanted = selected.contains(row);
        // The accent is set only when it has to change, so cells whose selection state stayed the
        // same are left alone.
        if (cell->waveform().accent().has_value() != wanted) {
            cell->waveform().setAccent(wanted ? std::optional<DynamicColour>(selectedRowAccent()) : std::nullopt);
        }
    }
    // The play button follows the last selected row alone. With rows 2 and 5 selected and 5 the
    // last, it is off when row 5 has no library item, even if row 2 has one.
    const std::optional<int> last = lastSelectedRow();
    playSelection_->setEnabled(last && std::size_t(*last) < resolvedCues_.size() &&
                               resolvedCues_[std::size_t(*last)].item.has_value());
}

void NativeProjectsController::clearCueSelection() {
    if (cuesTable_) {
        cuesTable_->clearSelection();
    }
    // Called directly so that the bar, the count and the accents are up to date when this method
    // returns.
    updateSelectionSummary();
}

void NativeProjectsController::previewSelectedCue() {
    const std::optional<int> row = lastSelectedRow();
    if (!row || std::size_t(*row) >= cues_.size()) {
        return;
    }
    // The cue is resolved anew and not read from resolvedCues_, so the result does not depend on
    // when that list was last filled.
    const CueResolution resolution = model_.projects().resolveCue(cues_[std::size_t(*row)]);
    if (!resolution.item) {
        return;
    }
    // A sound from the studio folder goes back to the studio only when someone listens for that;
    // otherwise it plays like any other sound.
    if (resolution.item->rel.starts_with(kMadeInStudioFolder) && model_.onEditInStudio) {
        model_.onEditInStudio(*resolution.item);
    } else {
        model_.playSound(*resolution.item, false, false, std::nullopt, std::nullopt);
    }
}

void NativeProjectsController::removeSelectedCues() {
    const std::vector<int> rows = selectedCueRows();
    if (!selectedID_ || rows.empty()) {
        return;
    }
    // Rows are positions in the project's cue list: removing rows 0 and 2 from a, b, c, d leaves b
    // and d. The set is captured by reference, so the change must run before this method returns.
    const std::set<int> removed(rows.begin(), rows.end());
    model_.projects().updateProject(*selectedID_, "Remove Project Sounds", [&removed](nlohmann::json& project) {
        const auto cues = project.find("cues");
        // A project without a "cues" key passes a null value on, as the end iterator must not be
        // dereferenced.
        project["cues"] = cuesWithoutRows(cues == project.end() ? nlohmann::json() : *cues, removed);
    });
}

// ---- Cells ------------------------------------------------------------------------------------------------

void NativeProjectsController::fillWaveCell(NativeProjectWaveCell& cell, int row, bool selected) {
    std::optional<PeakSnapshot> peak;
    // The row is not checked here. placeCueCells limits it by the length of cues_, so
    // resolvedCues_ must have an entry for each of those cues.
    const CueResolution& resolution = resolvedCues_[std::size_t(row)];
    // A cue without a library item, or whose item has no peaks yet, leaves `peak` empty, and that
    // clears whatever a reused cell showed before.
    if (resolution.item) {
        if (const auto found = model_.peaks().find(resolution.item->id); found != model_.peaks().end()) {
            peak = found->second;
        }
    }
    NativeWaveformView& waveform = cell.waveform();
    const PeakSnapshot* shown = waveform.peak();
    // The waveform is touched only if one side has a peak and the other has none, or if both have
    // one and they differ. Refilling a cell with the same peak costs no more than the comparison.
    if (peak.has_value() != (shown != nullptr) || (peak && shown && !(*peak == *shown))) {
        waveform.setPeak(std::move(peak));
    }
    if (waveform.accent().has_value() != selected) {
        waveform.setAccent(selected ? std::optional<DynamicColour>(selectedRowAccent()) : std::nullopt);
    }
}

void NativeProjectsController::fillPreviewCell(NativeProjectPreviewCell& cell, int row) {
    // Copied and not referenced, because the click handler keeps it and may run after
    // resolvedCues_ has been replaced.
    const CueResolution resolution = resolvedCues_[std::size_t(row)];
    NativeProjectIconButton& button = cell.button();
    button.setEnabled(resolution.item.has_value());
    QString name;
    // The name comes from the library if the sound is there, else from the cue's own "name", else
    // it is the plain word "sound". The tooltip and the accessibility label both use it.
    if (resolution.item) {
        name = commandText(model_.displayName(*resolution.item));
    } else if (const std::string* cueName = jsonText(cues_[std::size_t(row)], "name")) {
        name = commandText(*cueName);
    } else {
        name = QStringLiteral("sound");
    }
    button.setToolTip(QStringLiteral("Preview ") + name);
    setControlAccessibilityLabel(QStringLiteral("Preview ") + name, button);
    // The button must not keep the model alive; a click after the model has gone does nothing.
    std::weak_ptr<NativeLibraryModel> weakModel = model_.weak_from_this();
    button.setHandler([weakModel, resolution] {
        auto model = weakModel.lock();
        if (model && resolution.item) {
            model->playSound(*resolution.item, false, false, std::nullopt, std::nullopt);
        }
    });
    // A reused cell may still be running the animation of the row it stood for before.
    button.actionIcon().stopAnimation();
}

void NativeProjectsController::placeCueCells() {
    if (!cuesTable_ || !cuesModel_) {
        return;
    }
    // These numbers must match the column order of cuesModel_.
    const int waveColumn = 1;
    const int actionsColumn = 5;
    const auto [first, count] = visibleTableRows(*cuesTable_);
    // The end row is held within both the cues and the rows the model shows. With first 10, count
    // 20 and 25 of each, rows 10 to 24 get cells.
    const int last = std::min(first + count, std::min(int(cues_.size()), cuesModel_->shownRowCount()));
    std::map<int, NativeProjectWaveCell*> waves;
    std::map<int, NativeProjectPreviewCell*> previews;
    // Cells of rows that are still visible are moved out of the old maps first, so what remains
    // there has scrolled away. Going from rows 0-9 to 3-12 keeps 3-9 and frees 0-2, which then
    // serve 10-12.
    for (int row = std::max(first, 0); row < last; ++row) {
        if (auto found = waveCells_.find(row); found != waveCells_.end()) {
            waves.emplace(row, found->second);
            waveCells_.erase(found);
        }
        if (auto found = previewCells_.find(row); found != previewCells_.end()) {
            previews.emplace(row, found->second);
            previewCells_.erase(found);
        }
    }
    // Cells out of view are hidden and kept for reuse, not deleted, so scrolling seldom has to
    // make new widgets.
    for (const auto& [row, cell] : waveCells_) {
        cell->hide();
        spareWaveCells_.push_back(cell);
    }
    for (const auto& [row, cell] : previewCells_) {
        cell->hide();
        sparePreviewCells_.push_back(cell);
    }
    waveCells_ = std::move(waves);
    previewCells_ = std::move(previews);
    const std::vector<int> rows = selectedCueRows();
    const std::set<int> selected(rows.begin(), rows.end());
    for (int row = std::max(first, 0); row < last; ++row) {
        if (!cuesTable_->isColumnHidden(waveColumn)) {
            // This is a reference into the map: a new row gets a null entry, and assigning to
            // `cell` below fills that entry.
            NativeProjectWaveCell*& cell = waveCells_[row];
            if (cell == nullptr) {
                if (!spareWaveCells_.empty()) {
                    cell = spareWaveCells_.back();
                    spareWaveCells_.pop_back();
                } else {
                    cell = new NativeProjectWaveCell(mainQueue_, cuesTable_->viewport());
                    cell->setObjectName(QStringLiteral("projectWave"));
                    // Counts the cells created; taking one from the spare list does not add to it.
                    ++waveCellsMade_;
                }
            }
            // Kept cells are moved as well, since scrolling shifts the rectangle of their row.
            // visualRect is in viewport coordinates, which is why the cells are children of the
            // viewport.
            cell->setGeometry(cuesTable_->visualRect(cuesModel_->index(row, waveColumn)));
            fillWaveCell(*cell, row, selected.contains(row));
            // A cell from the spare list was hidden when it was put there.
            cell->show();
        }
        if (!cuesTable_->isColumnHidden(actionsColumn)) {
            NativeProjectPreviewCell*& cell = previewCells_[row];
            if (cell == nullptr) {
                if (!sparePreviewCells_.empty()) {
                    cell = sparePreviewCells_.back();
                    sparePreviewCells_.pop_back();
                } else {
                    cell = new NativeProjectPreviewCell(cuesTable_->viewport());
                    cell->setObjectName(QStringLiteral("projectPreview"));
                }
            }
            cell->setGeometry(cuesTable_->visualRect(cuesModel_->index(row, actionsColumn)));
            // Filled again on every pass, so that the button's handler always belongs to the cue
            // now at this row.
            fillPreviewCell(*cell, row);
            cell->show();
        }
    }
}

// ---- Drags and drops ---------------------------------------------------------------------------------------

std::unique_ptr<QMimeData> NativeProjectsController::cueDragData(int row) {
    if (row < 0 || std::size_t(row) >= resolvedCues_.size() || !resolvedCues_[std::size_t(row)].item) {
        return nullptr;
    }
    const std::vector<int> selected = selectedCueRows();
    // Dragging a selected row takes the whole selection, while dragging any other row takes that
    // row alone. With rows 1 and 3 selected, a drag from 3 carries both and a drag from 5 carries
    // only 5.
    const bool rowSelected = std::find(selected.begin(), selected.end(), row) != selected.end();
    const std::vector<int> rows = rowSelected ? selected : std::vector<int>{row};
    std::vector<LibrarySnapshot::Item> items;
    for (const int index : rows) {
        if (std::size_t(index) < resolvedCues_.size() && resolvedCues_[std::size_t(index)].item) {
            items.push_back(*resolvedCues_[std::size_t(index)].item);
        }
    }
    if (items.size() != rows.size()) {
        return nullptr; // an unresolved row stops the whole drag
    }
    const std::optional<LibrarySending::Paths> files = model_.dragFileURLs(items);
    // The row under the pointer must have a file, or there is no drag. Other sounds without a file
    // are only left out by the loop below.
    if (!files || !files->contains(resolvedCues_[std::size_t(row)].item->id)) {
        return nullptr;
    }
    std::vector<NativeFileDragItem> dragged;
    for (const LibrarySnapshot::Item& item : items) {
        if (const auto found = files->find(item.id); found != files->end()) {
            dragged.emplace_back(found->second, item.id);
        }
    }
    return makeSoundDragData(dragged);
}

void NativeProjectsController::startCueDrag(int row) {
    // The data is made first, so a row that cannot be dragged never opens access to the library
    // folder.
    std::unique_ptr<QMimeData> data = cueDragData(row);
    if (!data) {
        return;
    }
    try {
        // The access is held in a member for as long as the drag runs.
        dragRoot_.emplace(model_.library().accessSourceRoot());
    } catch (const Failure&) {
        dragRoot_.reset(); // no folder or no access: the files are handed over as they are
    }
    // A drag runs its own event loop, in which the controller may be deleted. The member is
    // touched afterwards only if it still exists.
    QPointer<NativeProjectsController> self(this);
    if (prompts_.runDrag) {
        prompts_.runDrag(std::move(data));
    } else {
        auto* drag = new QDrag(cuesTable_);
        // The drag object takes ownership of the data, hence the release.
        drag->setMimeData(data.release());
        drag->exec(Qt::CopyAction | Qt::LinkAction | Qt::MoveAction, Qt::CopyAction);
    }
    if (self) {
        dragRoot_.reset();
    }
}

bool NativeProjectsController::validateCueDrop(const QMimeData& data) const {
    if (!selectedID_) {
        return false;
    }
    // Only the kinds of data are looked at, to give a quick answer while the pointer moves.
    // acceptCueDrop can still refuse, for example when the URLs are web links.
    return data.hasFormat(QString::fromLatin1(kSoundIDsMimeType)) || data.hasUrls();
}

bool NativeProjectsController::acceptCueDrop(const QMimeData& data) {
    if (!selectedID_) {
        return false;
    }
    // Sound ids win over URLs, so a sound dragged from the library is added as the item it already
    // is and not brought in again as a file.
    const std::vector<std::string> ids = soundIDsFromDragData(data);
    if (!ids.empty()) {
        std::vector<LibrarySnapshot::Item> items;
        for (const std::string& id : ids) {
            // Ids the library does not know are skipped: of three ids with one unknown, two sounds
            // are added.
            if (const LibrarySnapshot::Item* item = model_.byID().find(id)) {
                items.push_back(*item);
            }
        }
        if (items.empty()) {
            return false; // no id names a library sound: the files are not looked at
        }
        model_.projects().addCues(items, *selectedID_);
        // Refreshes with the query already in use, where newProject passes an empty one.
        refresh(lastQuery_);
        return true;
    }
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty()) {
        return false;
    }
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        // All or nothing: one web link among the files refuses the whole drop, before any file has
        // been added.
        if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
            return false;
        }
        files.emplace_back(url.toLocalFile().toStdString());
    }
    addSounds(files);
    // True means that the files were handed on; a failure while adding them is reported by the
    // presenter, not by this result.
    return true;
}

} // namespace zav
