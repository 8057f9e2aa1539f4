// The editor page's columns: the first placement of the stored widths, which side columns show in a wide
// or narrow page, the save of widths the person dragged; the page's layout pass; the AI panel's dock, the
// AI pill and the AI's checkpoint as the AI connection asks for it.
#include "pages/studio/NativeStudioController.h"

#include "ai/StudioAIEnablement.h"
#include "model/NativeLibraryModel.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioColumnLayout.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSplitView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QSplitter>

#include <cmath>

namespace zav {

namespace {

constexpr int kStudioAIDockWidth = 340;

// Runs the page's layout pass after each resize or showing of the watched view.
class StudioLayoutWatcher final : public QObject {
public:
    // Being a child of the watched view, the watcher is deleted with it and needs no other owner.
    StudioLayoutWatcher(QWidget& watched, std::function<void()> pass)
        : QObject(&watched)
        , pass_(std::move(pass)) {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            pass_();
        }
        // The base class returns false, so the view still receives the event; returning true here
        // would swallow its resize or show.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> pass_;
};

} // namespace

// ---- The layout pass

void NativeStudioController::layoutPass() {
    // The watcher set up in `placeColumns` can fire at any resize, so a pass before both pages are
    // composed is dropped.
    if (!composed_) {
        return;
    }
    placeColumns();
    fitPreviewSplit(false);
    fitWorkspaceSplit();
}

// ---- Columns

void NativeStudioController::placeColumns() {
    StudioEditorWidgets& e = *editor_;
    StudioPreviewWidgets& p = *preview_;
    NativeStudioSplitView* columns = e.columnsSplit;
    QWidget* sources = e.blocksStrip;
    QWidget* inspector = e.inspectorColumn;
    if (columns == nullptr || sources == nullptr || inspector == nullptr) {
        return;
    }
    // Created once, on the first pass that finds the preview holder. From then on a resize or
    // showing of that holder starts the next pass.
    if (!p.layoutWatcher && p.previewHolder) {
        p.layoutWatcher = new StudioLayoutWatcher(*p.previewHolder, weakly(this, &NativeStudioController::layoutPass));
    }
    const double width = columns->width();
    // The stored widths are placed once, on the first pass where the split has a width and the
    // editor page is not hidden. Earlier there is no real width to divide, and later it would
    // overwrite what the person dragged.
    if (!p.columnsPlaced && width > 0 && editPage_ && !editPage_->isHidden()) {
        p.columnsPlaced = true;
        const std::string key(StudioSession::kLayoutKey);
        // A missing stored layout goes in as null, so the widths are then worked out without one.
        const StudioColumnWidths widths = studioColumnWidths(studioStoredLayout(model_.state().contains(key)
                                                                                     ? &model_.state().at(key)
                                                                                     : nullptr),
                                                             width);
        const int handles = 2 * columns->handleWidth();
        const int first = static_cast<int>(std::lround(widths.sources));
        const int last = static_cast<int>(std::lround(widths.inspector));
        // The middle column takes what is left. With a split 1200 wide, side columns of 220 and
        // 280 and two handles of 8, it gets 1200 - 220 - 280 - 16 = 684; in a page too narrow for
        // both sides it stops at 0.
        columns->setSizes({first, std::max(static_cast<int>(width) - first - last - handles, 0), last});
        // A stored sources width counts as a hand-made one, so the next save, which reads
        // `resizedByHand`, still reports it as such.
        if (widths.storedSources) {
            columns->markResizedByHand();
        }
        // Connected after the first placement, so no divider move is saved before the stored
        // widths have been put in place.
        observeLayout();
    }
    // The last answer for `sourcesOverInspector` goes in and the new one is kept below, so the
    // choice between the two side columns can depend on which one was showing before.
    const StudioColumnVisibility shown =
        studioColumnVisibility(width, session_->choices().blocksOpen(), p.sourcesOverInspector);
    p.sourcesOverInspector = shown.sourcesOverInspector;
    // `setHidden` is called on a real difference alone. Showing or hiding a column can resize the
    // watched view and start another pass, and a pass that reaches the same answer then changes
    // nothing.
    if (sources->isHidden() == shown.sources) {
        sources->setHidden(!shown.sources);
    }
    if (inspector->isHidden() == shown.inspector) {
        inspector->setHidden(!shown.inspector);
    }
    if (NativeStudioPill* pill = e.pill(StudioToolbarPill::sources)) {
        pill->setOn(shown.sources);
    }
}

void NativeStudioController::observeLayout() {
    StudioEditorWidgets& e = *editor_;
    StudioPreviewWidgets& p = *preview_;
    // The list doubles as the "already connected" mark; without this check a second call would
    // make each drag schedule two saves.
    if (!p.layoutObservers.empty()) {
        return;
    }
    for (NativeStudioSplitView* split : {e.columnsSplit.data(), e.workspaceSplit.data()}) {
        if (split != nullptr) {
            p.layoutObservers.push_back(QObject::connect(split, &QSplitter::splitterMoved, this,
                                                         [this](int, int) { scheduleLayoutSave(); }));
        }
    }
}

void NativeStudioController::scheduleLayoutSave() {
    QPointer<NativeStudioController> self(this);
    // The session gets a function that reads the widths, not the widths themselves, so the values
    // are those at the moment it is called and not at the first move of a drag.
    session_->scheduleLayoutSave([self]() -> std::optional<StudioSession::ColumnWidths> {
        // With the page gone there is nothing to measure, and the empty answer says so.
        if (!self) {
            return std::nullopt;
        }
        const StudioEditorWidgets& e = *self->editor_;
        StudioSession::ColumnWidths widths;
        widths.byHand = e.columnsSplit && e.columnsSplit->resizedByHand();
        // A hidden column's width is left unset, so it is not reported as a width the person
        // chose. The same holds for the inspector below.
        if (e.blocksStrip && !e.blocksStrip->isHidden()) {
            widths.sources = e.blocksStrip->width();
        }
        if (e.inspectorColumn && !e.inspectorColumn->isHidden()) {
            widths.inspector = e.inspectorColumn->width();
        }
        return widths;
    });
}

// ---- The AI dock and pill

QWidget* NativeStudioController::aiDockHost() const {
    return editor_->aiDockHost.data();
}

void NativeStudioController::dockAIPanel(QWidget& panel) {
    QWidget* dock = editor_->aiDockHost;
    if (dock == nullptr) {
        return;
    }
    // The first panel creates the dock's layout; later calls reuse it.
    auto* fill = qobject_cast<QVBoxLayout*>(dock->layout());
    if (fill == nullptr) {
        fill = new QVBoxLayout(dock);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    // Adding the panel to the layout also makes the dock its Qt parent, so from here on the panel
    // is deleted with the dock unless it is moved elsewhere.
    fill->addWidget(&panel);
}

void NativeStudioController::playLayerForAI(const std::string& layerID) {
    if (composed_ && session_) {
        session_->playFromLayer(layerID);
    }
}

void NativeStudioController::showAIDock(bool show) {
    StudioEditorWidgets& e = *editor_;
    NativeStudioSplitView* split = e.aiSplit;
    QWidget* dock = e.aiDockHost;
    // The last test is true when the dock is already as asked: for `show` true and a visible dock
    // it compares false with false. Widths the person dragged are then left alone.
    if (split == nullptr || dock == nullptr || dock->isHidden() == !show) {
        return;
    }
    dock->setHidden(!show);
    if (show && split->width() > 0) {
        const int width = split->width();
        // With a split 1200 wide and a handle of 8, the editor gets 1200 - 340 - 8 = 852 and the
        // dock the remaining 340.
        const int first = width - kStudioAIDockWidth - split->handleWidth();
        split->setSizes({first, width - first - split->handleWidth()});
    }
}

void NativeStudioController::setConnectAI(std::function<void(QWidget*, std::function<void()>)> connectAI) {
    preview_->connectAI = std::move(connectAI);
}

std::function<void()> NativeStudioController::connectAIHandler() {
    // An empty handler tells the caller there is no sheet to open, so `setConnectAI` has to come
    // before the handler is asked for.
    if (!preview_->connectAI) {
        return {};
    }
    return weakly(this, &NativeStudioController::showConnectAISheet);
}

void NativeStudioController::showConnectAISheet() {
    QWidget* window = root_ ? root_->window() : nullptr;
    // Checked again at press time, since the page may not sit in a window then.
    if (window == nullptr || !preview_->connectAI) {
        return;
    }
    // The sheet gets the refresh as its callback, held weakly, so the pill can take its new text
    // if the page is still there.
    preview_->connectAI(window, weakly(this, &NativeStudioController::refreshAIButton));
}

void NativeStudioController::refreshAIButton() {
    NativeStudioPill* pill = editor_->pill(StudioToolbarPill::connectAI);
    if (pill == nullptr) {
        return;
    }
    const StudioAIPillText text = studioAIPillText(isStudioAIEnabled(model_.state()));
    pill->setTitle(QString::fromStdString(text.title));
    // Screen readers get the same words as the title, so the two must change together.
    pill->setAccessibleName(pill->title());
    // Without the sheet the pill keeps the tip that says what is missing.
    if (preview_->connectAI) {
        pill->setToolTip(QString::fromStdString(text.tip));
    }
}

// ---- The AI's checkpoint

void NativeStudioController::ensureAICheckpoint() {
    // The checkpoint lives in the session; this call and the three below pass straight through and
    // keep no state here.
    session_->ensureAICheckpoint();
}

bool NativeStudioController::aiChangedSound() const {
    return session_->aiChangedSound();
}

bool NativeStudioController::revertAIChanges() {
    return session_->revertAIChanges();
}

void NativeStudioController::clearAICheckpoint() {
    session_->clearAICheckpoint();
}

std::optional<std::string> NativeStudioController::openMixID() const {
    return session_->mix().id;
}

} // namespace zav
