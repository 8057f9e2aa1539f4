// The editor page: its build order, the toolbar and transport, the preview area's stack and the three
// nested splits, and the handlers of the toolbar and transport.
#include "pages/studio/NativeStudioCleanupPills.h"
#include "pages/studio/NativeStudioController.h"

#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/studio/NativeStudioSourcesColumn.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/session/StudioPageSession.h"
#include "studio/views/NativeQuietTip.h"
#include "studio/views/NativeStudioDisclosure.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioLegendKey.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioPlayButton.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/NativeStudioToolbar.h"
#include "studio/views/NativeStudioValueField.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace zav {

StudioEditorWidgets::StudioEditorWidgets() = default;
StudioEditorWidgets::~StudioEditorWidgets() = default;

namespace {

// The page's sizes: the sources column, the preview, the inspector, the timeline and the AI dock.
constexpr int kStudioSourcesWidth = 256;
// The minimums become hard limits on the panes, while the plain widths and heights are only
// starting sizes handed to the splits.
constexpr int kStudioSourcesMinimum = 220;
constexpr int kStudioPreviewMinimum = 320;
constexpr int kStudioInspectorWidth = 296;
constexpr int kStudioInspectorMinimum = 264;
constexpr int kStudioColumnsMinimumHeight = 300;
constexpr int kStudioTimelineHeight = 141;
constexpr int kStudioTimelineMinimum = 104;
constexpr int kStudioDockWidth = 340;
constexpr int kStudioDockMinimum = 300;
constexpr int kStudioNameWidth = 120;

// The time label: a click asks for a typed length.
class StudioTimeLabel final : public NativeLabel {
public:
    // May be left empty, in which case a click does nothing beyond the label's usual handling.
    std::function<void()> onClick;

protected:
    // The click counts on release and only inside the label, so pressing and then sliding off
    // cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
            onClick();
        }
        NativeLabel::mouseReleaseEvent(event);
    }
};

// The sound's name in the toolbar: a borderless field whose text follows the appearance.
class StudioNameField final : public QLineEdit {
protected:
    // The colours are resolved at each paint, so a switch between light and dark is picked up
    // without a separate notification.
    void paintEvent(QPaintEvent* event) override {
        const QColor text = NativePalette::textPrimary().resolve();
        // Setting a palette asks for another repaint, so it is done only when the text colour
        // differs. Without this test each paint would set off the next.
        if (palette().color(QPalette::Text) != text) {
            QPalette colours = palette();
            colours.setColor(QPalette::Text, text);
            colours.setColor(QPalette::PlaceholderText, NativePalette::textSecondary().resolve());
            setPalette(colours);
        }
        QLineEdit::paintEvent(event);
    }
};

// A split's panes keep their size when the window resizes in the order of their holding priorities: the
// pane that holds hardest keeps its size, the others share the change.
void holdPanes(NativeStudioSplitView& split, const std::vector<int>& priorities) {
    // The list must hold at least one priority, since the smallest is read straight away. It needs
    // one entry for each pane, in the order the panes were added, and the panes must already be in
    // the split.
    const int lowest = *std::min_element(priorities.begin(), priorities.end());
    for (int i = 0; i < static_cast<int>(priorities.size()); ++i) {
        // Only the lowest priority stretches: {260, 240, 260} gives the factors 0, 1, 0, so the
        // middle pane takes up the change. Differences among the higher values have no effect.
        split.setStretchFactor(i, priorities[static_cast<std::size_t>(i)] == lowest ? 1 : 0);
        // A pane can be dragged down to its minimum but not shut; hiding one is left to code.
        split.setCollapsible(i, false);
    }
}

} // namespace

// Copies the stored choices into the editor's widgets and gives the session the same time units.
// Both ways of building call this first, because the parts they build may read the units and the
// folded sections.
void NativeStudioController::readEditorSettings() {
    StudioEditorWidgets& e = *editor_;
    const StudioEditorSettings settings = studioEditorSettings(session_->choices());
    e.units = settings.units;
    e.foldedSections = session_->foldedSections();
    session_->setTimeUnits(e.units.rate());
}

// Lets the sources column be built ahead of the rest of the page. It does nothing once the column
// exists, and buildEditorPage then reuses that column instead of making another.
void NativeStudioController::buildEditorSources() {
    if (!sourcesColumn_) {
        readEditorSettings();
        makeSourcesColumn();
    }
}

// Builds the parts first, then nests them from the inside out: columns, workspace over timeline,
// and the whole beside the AI dock. The returned split has no parent yet, so the caller has to
// place it.
QWidget* NativeStudioController::buildEditorPage() {
    StudioEditorWidgets& e = *editor_;
    readEditorSettings();

    // The toolbar comes first because later steps look up its pills, such as the sources pill that
    // is switched on below.
    buildEditorToolbar();

    auto* canvas = new NativeStudioCanvas(services_.mainQueue, services_.background);
    canvas->setIsEmpty(true);
    canvas->setUnits(e.units);
    // canvas_ is set before the next two calls, since neither is handed the canvas.
    canvas_ = canvas;
    wireEditorCanvas();
    buildCanvasBar(); // kept in the editor's widgets; the preview area places it

    QWidget* inspector = buildInspector();

    // The sources column may have been built on a turn of its own already.
    QWidget* sources = sourcesColumn_ ? static_cast<QWidget*>(sourcesColumn_.data()) : makeSourcesColumn();

    auto* preview = makePreviewArea();

    // Columns: sources, preview, the right column holding the inspector.
    auto* right = new QSplitter(Qt::Vertical);
    right->setObjectName(QStringLiteral("studioRightColumn"));
    right->setHandleWidth(1);
    right->setChildrenCollapsible(false);
    right->addWidget(inspector);
    // Both names point to the same splitter, so hiding or resizing one affects the other.
    e.rightColumn = right;
    e.inspectorColumn = right;

    auto* columns = new NativeStudioSplitView(Qt::Horizontal);
    columns->setObjectName(QStringLiteral("studioColumns"));
    // The order of these three calls fixes the pane indexes that holdPanes and setSizes rely on.
    columns->addWidget(sources);
    columns->addWidget(preview);
    columns->addWidget(right);
    sources->setMinimumWidth(kStudioSourcesMinimum);
    preview->setMinimumWidth(kStudioPreviewMinimum);
    right->setMinimumWidth(kStudioInspectorMinimum);
    // The preview stretches with the window, while the sources and the inspector keep their
    // widths.
    holdPanes(*columns, {260, 240, 260});
    // The three widths add up to 1440. QSplitter treats them as proportions when the real width
    // differs, within the panes' minimums.
    columns->setSizes({kStudioSourcesWidth, 888, kStudioInspectorWidth});
    columns->setMinimumHeight(kStudioColumnsMinimumHeight);
    // A hidden pane gives up its room, so a closed sources column leaves its width to the others.
    // The pill below is set from the same choice to keep the two in step.
    sources->setVisible(session_->choices().blocksOpen());
    e.columnsSplit = columns;
    if (NativeStudioPill* toggle = e.pill(StudioToolbarPill::sources)) {
        toggle->setOn(session_->choices().blocksOpen());
    }

    // The timeline under the columns, over the note editor's panel.
    QWidget* timeline = makeTimelineArea();
    timeline->setMinimumHeight(kStudioTimelineMinimum);
    e.timelineArea = timeline;
    // Read only after makeTimelineArea has run.
    e.lanes = timeline_->lanes;

    auto* workspace = new NativeStudioSplitView(Qt::Vertical);
    workspace->setObjectName(QStringLiteral("studioWorkspace"));
    workspace->addWidget(columns);
    workspace->addWidget(timeline);
    // Extra height goes to the columns, and the timeline keeps the height it was given.
    holdPanes(*workspace, {240, 260});
    workspace->setSizes({700, kStudioTimelineHeight});
    e.workspaceSplit = workspace;

    // An empty host for the AI panel. It is hidden further down, so the workspace starts with the
    // full width.
    auto* dock = new QWidget;
    dock->setObjectName(QStringLiteral("studioAIDock"));
    dock->setMinimumWidth(kStudioDockMinimum);
    e.aiDockHost = dock;

    auto* root = new NativeStudioSplitView(Qt::Horizontal);
    root->setObjectName(QStringLiteral("studioAIColumns"));
    root->addWidget(workspace);
    root->addWidget(dock);
    holdPanes(*root, {240, 260});
    root->setSizes({1100, kStudioDockWidth});
    dock->hide();
    e.aiSplit = root;

    // These calls come last because they fill in and arrange widgets made above, and some of those
    // are reached only through the editor's fields.
    refreshEditorControls();
    refreshAIButton();
    applySourcesShown();
    refreshLanes();
    observeLayout();
    return root;
}

// Makes each pill in the order of its enum, along with the play button and the name, time and
// comparison widgets, then sorts them into the toolbar's groups. A pill whose handler comes back
// empty is still made, but is marked as not in the build.
void NativeStudioController::buildEditorToolbar() {
    StudioEditorWidgets& e = *editor_;
    QPointer<NativeStudioController> self(this);
    using P = StudioToolbarPill;
    // What each pill does, or, while its work is not part of the build, what it is waiting for.
    const auto missing = [](P pill) -> QString {
        switch (pill) {
        case P::tryAnother:
            return QStringLiteral("Trying another version");
        case P::variations:
            return QStringLiteral("Variations");
        case P::loudness:
            return QStringLiteral("Matching loudness");
        case P::denoise:
            return QStringLiteral("Removing noise");
        case P::isolateVoice:
        case P::isolateSounds:
        case P::cleanUp:
            return QStringLiteral("Separating voices");
        case P::exportSound:
            return QStringLiteral("Exporting");
        case P::shortcuts:
            return QStringLiteral("The list of keyboard shortcuts");
        case P::afterEffects:
            return QStringLiteral("Sending to After Effects");
        case P::connectAI:
            return QStringLiteral("Connecting an AI app");
        case P::save:
            return QStringLiteral("Saving to the library");
        // A pill without a text here gets an empty string if it ever has no handler, so a new pill
        // that can lack one needs its own case.
        default:
            return {};
        }
    };
    // The clean-up pills' actions and states.
    auto* cleanup = new NativeStudioCleanupPills(*session_, this);
    // Captures by reference, which is sound only because it runs inside this function. The
    // callbacks it returns outlive the call, so those written here hold the controller through a
    // QPointer.
    const auto handler = [&](P pill) -> NativeStudioPill::Callback {
        switch (pill) {
        case P::loudness:
        case P::denoise:
        case P::isolateVoice:
        case P::isolateSounds:
        case P::cleanUp:
            return cleanup->handler(pill);
        case P::back:
            return weakly(this, &NativeStudioController::backToAllSounds);
        case P::loop:
            return weakly(this, &NativeStudioController::toggleLoop);
        case P::sources:
            return weakly(this, &NativeStudioController::toggleSources);
        case P::tryAnother:
            return weakly(this, &NativeStudioController::showVersionMenu);
        case P::variations:
            return weakly(this, &NativeStudioController::toggleVariationStrip);
        case P::undo:
            // Undo and redo share stepHistory, which needs an argument, so they are wrapped in
            // lambdas that first check that the controller still exists.
            return [self] {
                if (self) {
                    self->stepHistory(true);
                }
            };
        case P::redo:
            return [self] {
                if (self) {
                    self->stepHistory(false);
                }
            };
        case P::connectAI:
            return connectAIHandler();
        case P::exportSound:
            return weakly(this, &NativeStudioController::showExportMenu);
        case P::shortcuts:
            return weakly(this, &NativeStudioController::showShortcuts);
        case P::afterEffects:
            return weakly(this, &NativeStudioController::showSendMenu);
        case P::save:
            // Without a library service the handler is empty and the pill is marked as waiting for
            // saving to the library.
            if (services_.saveToLibrary) {
                return [self] {
                    // The service is tested again at the click, because the pill was set up
                    // earlier. The result of the save is ignored.
                    if (self && self->services_.saveToLibrary) {
                        self->services_.saveToLibrary(self->session_->mix(), [](bool) {});
                    }
                };
            }
            return {};
        default:
            return {};
        }
    };

    // The index doubles as the enum value and as the place in e.pills, so the enum has to run from
    // 0 without gaps up to the count.
    for (std::size_t i = 0; i < kStudioToolbarPillCount; ++i) {
        const auto which = static_cast<P>(i);
        NativeStudioPill::Callback action = handler(which);
        // Read before the action is moved into the pill; afterwards its state could not be relied
        // on.
        const bool available = static_cast<bool>(action);
        NativeStudioPill* pill = makeStudioSpecPill(studioToolbarPill(which), std::move(action));
        if (!available) {
            markNotInBuild(*pill, missing(which));
        }
        e.pills[i] = pill;
        if (which == P::back) {
            // The transport follows the back pill in the build order.
            e.playButton = new NativeStudioPlayButton(weakly(this, &NativeStudioController::togglePlayback));
            e.playButton->setObjectName(QStringLiteral("studioPlay"));
            e.playButton->setToolTip(QString::fromUtf8(StudioEditorTexts::playTip));
        }
        // The name, time and comparison widgets are made on the loop pill's turn, which sets their
        // place in the build order. Where they appear is decided separately by the lists below.
        if (which == P::loop) {
            auto* name = new StudioNameField;
            name->setObjectName(QStringLiteral("studioSoundName"));
            name->setFrame(false);
            name->setAttribute(Qt::WA_MacShowFocusRect, true);
            name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
            name->setFont(systemFont(13, QFont::DemiBold));
            name->setPlaceholderText(QStringLiteral("Name"));
            name->setAccessibleName(QStringLiteral("Sound name"));
            name->setFixedWidth(kStudioNameWidth);
            // editingFinished comes on Return and when the field loses focus. With the field as
            // the context object, the connection ends together with it.
            QObject::connect(name, &QLineEdit::editingFinished, name,
                             weakly(this, &NativeStudioController::renamed));
            e.nameField = name;

            auto* time = new StudioTimeLabel;
            time->setObjectName(QStringLiteral("studioTime"));
            time->setFont(systemFont(11));
            makeSingleLine(*time);
            // The label never takes more width than its text asks for.
            time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            time->setToolTip(QStringLiteral("Playhead / length. Click to type an exact length."));
            time->onClick = weakly(this, &NativeStudioController::typeLength);
            e.timeLabel = time;

            auto compare = makeWrappingLabel(QStringLiteral("Original"), TextStyle::body, false);
            compare->setFont(systemFont(11, QFont::DemiBold));
            compare->setTextColour(NativePalette::accent());
            compare->setToolTip(QString::fromUtf8(StudioEditorTexts::compareTip));
            compare->setObjectName(QStringLiteral("studioCompare"));
            compare->hide();
            // Gives up ownership and keeps a plain pointer, so the label depends on the parent it
            // gets once it is placed.
            e.compareLabel = compare.release();
        }
    }

    // Has to wait until the loop is done, when all the pills can be found in e.
    cleanup->bind(e);

    // The add-source pills lead the centre; they come with the ways of adding layers.
    std::vector<QWidget*> leading;
    for (P which : studioToolbarPlan().leading) {
        leading.push_back(e.pill(which));
    }
    // The name and the comparison label follow the leading pills. The play button and the time
    // label are in none of these lists, so the toolbar is not given them.
    leading.push_back(e.nameField);
    leading.push_back(e.compareLabel);
    std::vector<std::vector<QWidget*>> centre;
    std::vector<std::vector<NativeStudioPill*>> iconOrder;
    // Each group is recorded twice in the same order: as plain widgets for the layout and as pills
    // for the icon order. A group of three pills adds three entries to both.
    for (const auto& group : studioToolbarPlan().centre) {
        centre.emplace_back();
        iconOrder.emplace_back();
        for (P which : group) {
            centre.back().push_back(e.pill(which));
            iconOrder.back().push_back(e.pill(which));
        }
    }
    std::vector<QWidget*> trailing;
    for (P which : studioToolbarPlan().trailing) {
        trailing.push_back(e.pill(which));
    }
    std::vector<NativeStudioPill*> squeezable;
    for (P which : studioToolbarPlan().squeezable) {
        squeezable.push_back(e.pill(which));
    }
    auto* toolbar = new NativeStudioToolbar(leading, centre, trailing, squeezable);
    toolbar->setObjectName(QStringLiteral("studioEditHeader"));
    toolbar->setIconOrder(std::move(iconOrder));
    // Made and kept, but not placed: their states follow the inspector.
    for (P which : {P::variations, P::cleanUp}) {
        // Being a child of the toolbar gives the pill an owner, and hiding it keeps an unplaced
        // widget from showing in the toolbar's corner.
        e.pill(which)->setParent(toolbar);
        e.pill(which)->hide();
    }
    // The same toolbar is kept under two names, one for the editor's widgets and one for the
    // controller.
    e.toolbar = toolbar;
    editHeader_ = toolbar;
}

// Brings the toolbar and transport in line with the session. It only reads session state, so it
// can be called after any operation, and widgets that were not made are passed over.
void NativeStudioController::refreshEditorControls() {
    StudioEditorWidgets& e = *editor_;
    // While the field has focus its text belongs to the person typing, and writing the session's
    // name would wipe out an unfinished edit.
    if (e.nameField && !e.nameField->hasFocus()) {
        const QString name = QString::fromStdString(session_->mix().name);
        // Setting equal text would still move the cursor, so it is skipped.
        if (e.nameField->text() != name) {
            e.nameField->setText(name);
            // setText leaves the cursor at the end, which would scroll a long name so that its
            // beginning is cut off in the narrow field.
            e.nameField->setCursorPosition(0);
        }
    }
    applyPlayhead(); // the play button, the time label and the canvas's playhead
    if (NativeStudioPill* loop = e.pill(StudioToolbarPill::loop)) {
        loop->setOn(session_->transport().looping);
    }
    // Pairs each pill with whether its step is possible, so that undo and redo go through the same
    // code.
    for (const auto& [which, can] : {std::pair{StudioToolbarPill::undo, session_->canUndo()},
                                     std::pair{StudioToolbarPill::redo, session_->canRedo()}}) {
        if (NativeStudioPill* pill = e.pill(which)) {
            pill->setEnabled(can);
        }
    }
}

// ---- Handlers of the toolbar and transport

void NativeStudioController::togglePlayback() {
    session_->togglePlayback();
    refreshEditorControls();
}

void NativeStudioController::toggleLoop() {
    session_->toggleLoop();
    refreshEditorControls();
}

// Normally flips the stored choice. The first branch covers sources that count as open but are
// hidden, where flipping would close something that can't be seen.
void NativeStudioController::toggleSources() {
    StudioEditorWidgets& e = *editor_;
    // A narrow page showing the inspector brings the sources forward instead of closing them.
    if (session_->choices().blocksOpen() && e.blocksStrip && e.blocksStrip->isHidden()) {
        // Only the flag changes here, and the stored choice stays open. The columns are placed
        // after the flag is set, and the tiles are culled after the columns have moved.
        preview_->sourcesOverInspector = true;
        placeColumns();
        cullTiles();
        return;
    }
    // From open to closed this gives false for both the flag and the choice; from closed to open
    // it gives true for both, so newly opened sources also win over the inspector on a narrow
    // page.
    const bool open = !session_->choices().blocksOpen();
    preview_->sourcesOverInspector = open;
    setSourcesShown(open);
}

// Sends the text as typed, even when it is empty. After Return the field usually keeps focus, so
// the refresh leaves its text alone until a later one.
void NativeStudioController::renamed() {
    if (editor_->nameField) {
        session_->rename(editor_->nameField->text().toStdString());
    }
    refreshEditorControls();
}

// Starts typing in the inspector's length slider instead of opening an editor of its own. Nothing
// happens when that slider is missing or not visible.
void NativeStudioController::typeLength() {
    NativeStudioSlider* length = editor_ ? editor_->slider(StudioInspectorSlider::length) : nullptr;
    if (length == nullptr || !length->isVisible()) {
        return;
    }
    if (editor_->controlsCard) {
        // Scrolls before editing begins, with a 12 pixel margin above and below, so the slider is
        // in view when typing starts.
        editor_->controlsCard->ensureWidgetVisible(length, 0, 12);
    }
    length->beginEditing();
}

// True steps back and false steps forward. The refresh afterwards updates the name, the playhead
// and which of the two pills can still be used.
void NativeStudioController::stepHistory(bool undo) {
    if (undo) {
        session_->undo();
    } else {
        session_->redo();
    }
    refreshEditorControls();
}

} // namespace zav
