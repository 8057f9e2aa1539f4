// The editor page's timeline: its build (header, ruler, pinned video strip, lanes in their background, the
// overlay, and the note editor's panel in the same split), the lanes refresh, the visible span, the
// scroll wheel, deselecting, the timeline's and the markers' menus and the marker sheet.
#include "pages/studio/NativeStudioController.h"

#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "pages/studio/StudioTimelineViews.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioLaneModels.h"
#include "studio/session/viewmodels/StudioLaneTiming.h"
#include "studio/session/viewmodels/StudioMarkerView.h"
#include "studio/session/viewmodels/StudioTimelineView.h"
#include "studio/views/NativeQuietTip.h"
#include "studio/views/NativeStudioGroupIcon.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/StudioScrollFade.h"
#include "studio/views/StudioViewUtilities.h"
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "studio/views/timeline/NativeStudioLane.h"
#include "studio/views/timeline/NativeStudioLanesBackground.h"
#include "studio/views/timeline/NativeStudioTimelineOverlay.h"
#include "studio/views/timeline/NativeStudioTimelineRuler.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zav {

// Builds the timeline as one widget tree inside a vertical split and routes what its views report
// to the session. makeTimelineArea builds the tree through makeTimeline, which leaves pointers to
// the parts in the shared StudioTimelineWidgets for the handlers and the lanes refresh to use. The
// view callbacks hold a weak pointer to the controller, so one that fires after the page is gone
// gives a neutral answer. Handlers change the session rather than the views: a wheel turn, for
// example, ends in setTimelineSpan, and the views take the new span in applyTimelineSpan. Menus
// are built afresh from a model and a set of actions each time they are asked for.
StudioTimelineWidgets::StudioTimelineWidgets() = default;
StudioTimelineWidgets::~StudioTimelineWidgets() = default;

namespace {

constexpr int kTimelineHeaderHeight = 32;
constexpr int kTimelineHeaderStackX = 12;
constexpr int kTimelineHeaderStackWidth = 184;
// The title stack ends at 12 + 184 = 196, so it keeps the same 12 pixels to this rule as it has to
// the left edge. A change to one of the three numbers needs the others checked.
constexpr int kTimelineHeaderRuleX = 208;
// This minimum and the next one hold for the two panes of the split. Collapsing is switched off
// for both, so the divider cannot push either pane below its number.
constexpr int kTimelineMinimumHeight = 104;
constexpr int kNoteEditorPanelMinimum = 140;
constexpr int kMarkerFieldWidth = 280;

// The header row: the title stack at the left over the ruler that fills the row, a hairline along the
// bottom and one at the end of the lane headers' column.
class StudioTimelineHeaderView final : public QWidget {
public:
    // The header owns these children through Qt's parent link. A QPointer turns null when its
    // widget is deleted, which is why resizeEvent tests each one separately.
    QPointer<QWidget> stack;
    QPointer<QWidget> ruler;
    QPointer<QWidget> bottomRule;
    QPointer<QWidget> columnRule;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (ruler) {
            ruler->setGeometry(rect());
        }
        if (stack) {
            // The stack gets its preferred height, but never more than the row's, and is then
            // centred: a hint of 22 in a row of 32 puts it at y = 5.
            const int height = std::min(stack->sizeHint().height(), this->height());
            stack->setGeometry(kTimelineHeaderStackX, (this->height() - height) / 2, kTimelineHeaderStackWidth, height);
        }
        if (bottomRule) {
            bottomRule->setGeometry(0, height() - 1, width(), 1);
        }
        if (columnRule) {
            columnRule->setGeometry(kTimelineHeaderRuleX, 0, 1, height());
        }
    }
};

// The timeline's container: the header, the pinned video strip and the lanes scroll view one under
// another, and the overlay over the video strip and the lanes (never over the header).
class StudioTimelineContainer final : public QWidget {
public:
    // makeTimeline sets these three. Until all of them are set, or once one of them is deleted,
    // placeOverlay does nothing.
    QPointer<QWidget> pinnedVideo;
    QPointer<QWidget> scroll;
    QPointer<QWidget> overlay;

    // Lays the overlay from the top of the pinned strip to the bottom of the lanes' scroll view.
    // All three are direct children of the container, so their geometries share one coordinate
    // system and need no mapping.
    void placeOverlay() {
        if (!overlay || !pinnedVideo || !scroll) {
            return;
        }
        const QRect lanes = scroll->geometry();
        const int top = pinnedVideo->geometry().top();
        // QRect::bottom() is top + height - 1, hence the added 1. With an empty strip at y = 32
        // and lanes at y = 32 that are 300 high, bottom is 331 and the overlay gets 331 + 1 - 32 =
        // 300.
        overlay->setGeometry(lanes.left(), top, lanes.width(), lanes.bottom() + 1 - top);
        overlay->raise();
    }

    // Watches the pinned strip and the scroll view, because the layout can move or resize them
    // while the container keeps its size, as when the strip's fixed height changes. The event is
    // only observed and goes on to its widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            placeOverlay();
        }
        return QWidget::eventFilter(watched, event);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        placeOverlay();
    }
};

// Keeps the lanes background at least as tall as the scroll view's visible area, so that clicks, drops
// and menus below the last lane reach it.
class StudioLanesFloor final : public QObject {
public:
    // The viewport is the QObject parent, so this object is deleted along with it and the caller
    // keeps no pointer.
    StudioLanesFloor(QWidget& viewport, QWidget& background)
        : QObject(&viewport)
        , background_(&background) {
        viewport.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && background_) {
            // The filter is installed on the viewport alone, so the cast holds. A minimum is used
            // rather than a fixed height so that the background can still grow: a viewport of 500
            // over 120 of lanes gives a background of 500, while more lanes make it taller.
            background_->setMinimumHeight(static_cast<QWidget*>(watched)->height());
        }
        return false;
    }

private:
    QPointer<QWidget> background_;
};

StudioTimelineScroll timelineScrollOf(const QWheelEvent& event) {
    const StudioWheelDeltas deltas = studioWheelDeltas(event);
    StudioTimelineScroll scroll;
    scroll.deltaX = deltas.x;
    scroll.deltaY = deltas.y;
    // Alt or Control marks the wheel turn as a zoom. On macOS Qt reports the Command key as
    // ControlModifier, so there it is Command that counts.
    scroll.zoomModifier = event.modifiers().testFlag(Qt::AltModifier) || event.modifiers().testFlag(Qt::ControlModifier);
    return scroll;
}

} // namespace

// ---- Building

QWidget* NativeStudioController::makeTimelineArea() {
    StudioTimelineWidgets& t = *timeline_;
    QWidget* timeline = makeTimeline();

    // The note editor's own build fills this panel; it shows for instrument layers.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("studioNoteEditorPanel"));
    panel->setMinimumHeight(kNoteEditorPanelMinimum);
    // The panel starts hidden. refreshLanes moves the divider only while the panel is visible, so
    // until then the split is left as it is.
    panel->hide();
    t.noteEditorPanel = panel;
    auto* panelRows = new QVBoxLayout(panel);
    panelRows->setContentsMargins(0, 0, 0, 0);
    attachNotePanel(*panelRows);

    auto* split = new NativeStudioSplitView(Qt::Vertical);
    split->setObjectName(QStringLiteral("studioTimelineArea"));
    // The order of these two calls fixes the indexes: 0 is the timeline and 1 the note panel. The
    // stretch factors, the collapsible flags and the pair of sizes that refreshLanes sets all rely
    // on it.
    split->addWidget(timeline);
    split->addWidget(panel);
    // The panel gives way first when the split changes size.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    timeline->setMinimumHeight(kTimelineMinimumHeight);
    t.area = split;
    return split;
}

// Returns a container without a parent, which the caller's split then owns. Some steps depend on
// earlier ones: the background comes before its scroll view, the scroll view before its fade, and
// the strip and scroll view before the container's pointers and event filters.
QWidget* NativeStudioController::makeTimeline() {
    StudioTimelineWidgets& t = *timeline_;
    QPointer<NativeStudioController> self(this);

    auto title = makeWrappingLabel(QStringLiteral("Layers"), TextStyle::body, false);
    title->setFont(systemFont(13, QFont::DemiBold));
    title->setTextColour(NativePalette::textPrimary());
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The plain pointer is taken while the label is still held here, since title.release() hands
    // it over to the stack further down.
    t.title = title.get();

    auto* count = new NativeLabel;
    count->setObjectName(QStringLiteral("studioLayerCount"));
    count->setFont(systemFont(11));
    count->setTextColour(NativePalette::textSecondary());
    count->setToolTip(QStringLiteral("Layers in this sound"));
    t.layerCount = count;

    auto* add = new NativeStudioPill(QStringLiteral("Add Layer"), QStringLiteral("plus"), NativeStudioPill::Style::bordered,
                                     weakly(this, &NativeStudioController::showAddLayerMenu), QAccessible::Button,
                                     QStringLiteral("Add Layer"));
    add->setObjectName(QStringLiteral("studioAddLayer"));
    // The tip comes from the same header model that refreshLanes reads, so it already fits the
    // session before the first refresh.
    add->setToolTip(timelineText(studioTimelineHeader(*session_).addLayerTip));
    add->setTint(NativePalette::accent());
    t.addLayerPill = add;

    auto stack = makeStack({title.release(), count, makeStudioFlexibleSpace(), add}, false, 6);

    auto* ruler = new NativeStudioTimelineRuler;
    ruler->setObjectName(QStringLiteral("studioTimelineRuler"));
    ruler->setOnCue([self](double time) {
        if (self) {
            self->session_->setCue(time);
        }
    });
    ruler->setMarkerName([self](double time) { return self ? self->markerName(time) : std::nullopt; });
    ruler->setMarkerTip([self](double time) -> std::optional<QString> {
        return self ? std::optional<QString>(self->markerTip(time)) : std::nullopt;
    });
    ruler->setOnMoveMarker([self](double from, double to, bool ended) -> std::optional<double> {
        return self ? self->moveMarker(from, to, ended) : std::nullopt;
    });
    ruler->setOnEditMarker([self](double time) {
        if (self) {
            self->editMarker(time);
        }
    });
    ruler->setOnMarkerMenu([self](double time) { return self ? self->makeMarkerMenu(time) : nullptr; });
    // The result tells the ruler whether the wheel turn was used. It is false when the page is
    // gone or when the span does not change.
    ruler->setOnScroll([self](QWheelEvent& event, double time) { return self && self->scrollTimeline(event, time); });
    ruler->setOnHover([self](std::optional<double> time) {
        if (self) {
            self->session_->setHoverTime(time);
        }
    });
    ruler->setOnMenu([self](double time) { return self ? self->timelineMenuAt(time) : nullptr; });
    t.ruler = ruler;
    t.quietTips.push_back(std::make_unique<NativeQuietTip>(QStringLiteral("Click or drag to choose where playback starts"), *ruler));

    auto* header = new StudioTimelineHeaderView;
    header->setObjectName(QStringLiteral("studioTimelineHeader"));
    header->setFixedHeight(kTimelineHeaderHeight);
    // Siblings are stacked in the order in which they join their parent. The ruler joins first, so
    // the two rules made next are drawn over it although it fills the whole row.
    ruler->setParent(header);
    auto* bottomRule = new NativeStudioRule(header);
    auto* columnRule = new NativeStudioRule(header);
    NativeStackView* headerStack = stack.release();
    headerStack->setParent(header);
    headerStack->raise(); // in front of the ruler
    header->stack = headerStack;
    header->ruler = ruler;
    header->bottomRule = bottomRule;
    header->columnRule = columnRule;
    t.header = header;

    auto lanes = makeStack({}, true, 0);
    lanes->setObjectName(QStringLiteral("studioLanes"));
    // The stack starts empty. refreshLanes fills it and later reads its arranged views as the
    // record of what is shown.
    t.lanes = lanes.get();
    auto* background = new NativeStudioLanesBackground;
    background->setObjectName(QStringLiteral("studioLanesBackground"));
    auto* backgroundRows = new QVBoxLayout(background);
    backgroundRows->setContentsMargins(0, 0, 0, 0);
    backgroundRows->setSpacing(0);
    backgroundRows->addWidget(lanes.release());
    // The stretch takes the height left below the last lane. Without it, a background held at the
    // viewport's height would spread that room over the lanes.
    backgroundRows->addStretch(1);
    background->setOnClick(weakly(this, &NativeStudioController::selectNoLayer));
    // Unlike the handlers of the ruler and the lanes, this one has no time to pass on, so the
    // scroll calculation gets nullopt.
    background->setOnScroll([self](QWheelEvent& event) { return self && self->scrollTimeline(event, std::nullopt); });
    // The callback has to return a plain number, so a missing answer, because the page or the
    // background is gone, becomes 0.
    background->setTime([self](QPointF point) { return self ? self->timelineTime(point.x()).value_or(0) : 0.0; });
    background->setOnDropFiles([self](const QList<QUrl>& urls, double time) {
        if (self) {
            self->dropFilesOnTimeline(urls, time);
        }
    });
    // A block dragged from the sources column adds its kind where it is dropped.
    background->setOnDropBlock([self](const QString& kindID, double time) {
        if (self) {
            self->session_->addBlockLayer(kindID.toStdString(), time);
        }
    });
    background->setOnMenu([self](double time) { return self ? self->timelineMenuAt(time) : nullptr; });
    t.background = background;

    std::unique_ptr<NativeContentScrollView> scroll = makeVerticalScrollView(*background);
    scroll->setObjectName(QStringLiteral("studioLanesScroll"));
    new StudioLanesFloor(*scroll->viewport(), *background);
    t.lanesScroll = scroll.get();
    t.lanesFade = new StudioScrollFade(*scroll); // owned by the scroll view
    // The background, the lanes and their pills share this one fade object, and applyLanesFade
    // switches it on or off for all of them.
    background->setScrollFade(t.lanesFade);

    auto* pinned = new QWidget;
    pinned->setObjectName(QStringLiteral("studioPinnedVideo"));
    // At height 0 the strip takes no room but stays in the layout, so placeOverlay has a top edge
    // to measure from even while no video is shown.
    pinned->setFixedHeight(0);
    t.pinnedVideo = pinned;
    t.pinnedVideoHeight = 0;

    auto* container = new StudioTimelineContainer;
    container->setObjectName(QStringLiteral("studioTimeline"));
    auto* rows = new QVBoxLayout(container);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(header);
    rows->addWidget(pinned);
    // Only the scroll view has a stretch factor, so it takes all the height that the fixed header
    // and strip leave.
    rows->addWidget(scroll.release(), 1);
    // The overlay is a child of the container but is not added to the rows, so the layout never
    // touches its geometry and placeOverlay alone decides it.
    auto* overlay = new NativeStudioTimelineOverlay(container);
    overlay->setObjectName(QStringLiteral("studioTimelineOverlay"));
    container->pinnedVideo = pinned;
    container->scroll = t.lanesScroll.data();
    container->overlay = overlay;
    t.lanesScroll->installEventFilter(container);
    pinned->installEventFilter(container);
    t.overlay = overlay;
    t.timeline = container;
    return container;
}

// ---- Handlers

void NativeStudioController::showAddLayerMenu() {
    StudioTimelineWidgets& t = *timeline_;
    if (!t.addLayerPill) {
        return;
    }
    // Storing the menu keeps it alive after this method returns. The next opening replaces it.
    t.addLayerMenu = makeAddLayerMenu();
    presentActionsMenu(*t.addLayerMenu, *t.addLayerPill, {}, true, NativeInputOrigin::pointer);
}

// Serves the Add Layer pill directly and, through withAddMenu, the Add submenu of the timeline's
// and the lanes' menus. The actions go into a struct, studioAddLayerMenu turns them into a model,
// and the QMenu is made from that.
std::unique_ptr<QMenu> NativeStudioController::makeAddLayerMenu() {
    using Page = NativeStudioController;
    StudioAddLayerActions actions;
    actions.addKind = whilePageLives(this, [](Page& page, const std::string& id) {
        // The cue is read when the item is chosen, not when the menu is built, so a cue moved in
        // between is respected.
        page.session_->addBlockLayer(id, page.session_->document().cue);
    });
    actions.addInstrument =
        whilePageLives(this, [](Page& page, const std::string& id) { page.session_->addInstrumentLayer(id); });
    actions.video = weakly(this, &NativeStudioController::chooseReferenceVideo);
    actions.library = whilePageLives(this, [](Page& page) { page.session_->addLibraryLayer(); });
    // With no file chooser in the services the action stays unset, and the model is built without
    // it. The recording action below depends on the declared microphone in the same way.
    if (services_.chooseFiles) {
        actions.file = weakly(this, &NativeStudioController::addFilesFromComputer);
    }
    if (session_->layerEditing().microphoneDeclared) {
        actions.recording = whilePageLives(this, [](Page& page) { page.session_->addRecordingLayer(); });
    }
    return studioTimelineQMenu(studioAddLayerMenu(*session_, actions));
}

void NativeStudioController::dropFilesOnTimeline(const QList<QUrl>& urls, double time) {
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            files.emplace_back(url.toLocalFile().toStdString());
        }
    }
    // URLs that are not local files have been left out above, so a drop of web links alone ends
    // here. NaN and infinity must be caught before the clamp below, because std::max(time, 0.0)
    // would return either NaN or positive infinity unchanged.
    if (files.empty() || !std::isfinite(time)) {
        return;
    }
    // A time before the start is raised to 0, so a drop at -0.4 adds the files at 0. Nothing here
    // waits for the job or reads its result.
    Job<void> adding = session_->addFiles(std::move(files), std::max(time, 0.0));
    static_cast<void>(adding);
}

std::optional<double> NativeStudioController::timelineTime(double x) const {
    const StudioTimelineWidgets& t = *timeline_;
    if (!t.background) {
        return std::nullopt;
    }
    // The time depends on the background's width, the sound's length and the visible span
    // together, so the same x stands for another time after a zoom, a scroll or a resize.
    return studioTimelineTime(x, t.background->width(), studioTimelineLength(session_->mix()),
                              session_->document().timelineSpan);
}

// The shared end of the wheel handlers of the ruler, the background, the lanes and the detail
// rows. Without a new span the event is not accepted here and the view learns that from the false
// result. The scale is taken from the ruler's width, or 0 when there is no ruler.
bool NativeStudioController::scrollTimeline(QWheelEvent& event, std::optional<double> time) {
    const StudioTimelineWidgets& t = *timeline_;
    const double rulerWidth = t.ruler ? t.ruler->width() : 0;
    const std::optional<StudioTimelineSpan> span =
        studioTimelineScroll(timelineScrollOf(event), session_->document().timelineSpan,
                             studioTimelineLength(session_->mix()), time, rulerWidth);
    if (!span) {
        return false;
    }
    setTimelineSpan(span->lower, span->upper);
    event.accept();
    return true;
}

void NativeStudioController::selectNoLayer() {
    // The session is asked only once the page is composed. When it answers false, the canvas keeps
    // its selection and its visible range.
    if (!composed_ || !session_->selectNoLayer()) {
        return;
    }
    if (canvas_) {
        canvas_->setSelected(std::nullopt);
        canvas_->setVisible(StudioVisibleRange{0, 1});
    }
}

// The clicked time goes into the model, and the handlers receive their time back from it as an
// argument instead of capturing it here.
std::unique_ptr<QMenu> NativeStudioController::timelineMenuAt(double time) {
    // The body is a generic parameter because the actions differ in what they take: a time, a list
    // of times or nothing.
    const auto act = [this](auto body) { return whilePageLives(this, body); };
    StudioTimelineMenuActions actions;
    actions.cue = act([](NativeStudioController& c, double at) { c.session_->setCue(at); });
    actions.layerStartsHere = act([](NativeStudioController& c, double at) { c.session_->setClipAtTime(at, true); });
    actions.layerEndsHere = act([](NativeStudioController& c, double at) { c.session_->setClipAtTime(at, false); });
    actions.removeMarker = act([](NativeStudioController& c, double at) { c.session_->removeMarkerAt(at); });
    actions.addMarker = act([](NativeStudioController& c, double at) { c.session_->addMarkerAt(at); });
    actions.placeOnMarkers = act([](NativeStudioController& c, const std::vector<double>& times) {
        c.session_->putLayerOnTimes(times);
    });
    actions.addLayer = act([](NativeStudioController& c, double at) { c.session_->addLayerAt(at); });
    actions.selectAll = act([](NativeStudioController& c) { c.session_->selectAllLayers(); });
    // Goes through the controller's own method rather than the session's, so that the canvas is
    // reset as well.
    actions.selectNone = act([](NativeStudioController& c) { c.selectNoLayer(); });
    actions.zoomToFit = act([](NativeStudioController& c) { c.session_->zoomTimelineToFit(); });
    actions.compositionSettings = act([](NativeStudioController& c) { c.showCompositionSettings(); });
    return withAddMenu(studioTimelineMenu(*session_, time, session_->document().timelineSpan, actions));
}

// Puts the Add submenu and a separator in front of the model's entries. makeLayerMenu passes an
// empty model and appends its entries itself, because it also supplies an icon function.
std::unique_ptr<QMenu> NativeStudioController::withAddMenu(const StudioMenuModel& model) {
    std::unique_ptr<QMenu> menu = studioTimelineQMenu({});
    QMenu* add = makeAddLayerMenu().release();
    // setParent with a parent alone would clear the window flags and turn the popup into an
    // embedded child widget. Passing its own flags keeps it a menu, and the new parent takes over
    // the pointer released above.
    add->setParent(menu.get(), add->windowFlags());
    add->setTitle(QStringLiteral("Add"));
    menu->addMenu(add);
    menu->addSeparator();
    appendStudioMenu(*menu, model);
    return menu;
}

// ---- Markers

std::optional<QString> NativeStudioController::markerName(double time) const {
    // A missing name stays nullopt instead of turning into an empty string, so the ruler can tell
    // the two apart.
    if (const auto name = studioMarkerName(session_->mix(), time)) {
        return timelineText(*name);
    }
    return std::nullopt;
}

QString NativeStudioController::markerTip(double time) const {
    return timelineText(studioMarkerTip(session_->mix(), session_->document().unitsRate, time));
}

std::optional<double> NativeStudioController::moveMarker(double from, double to, bool ended) {
    return session_->moveMarker(from, to, ended);
}

void NativeStudioController::editMarker(double time) {
    const StudioMarkerSheet texts = studioMarkerSheet(session_->mix(), session_->document().unitsRate, time);
    NativeAlert alert;
    alert.messageText = timelineText(texts.message);
    alert.informativeText = timelineText(texts.informative);
    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("studioMarkerSheet"));
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* name = new QLineEdit(timelineText(texts.name));
    name->setObjectName(QStringLiteral("studioMarkerName"));
    name->setPlaceholderText(QStringLiteral("Name"));
    auto* note = new QLineEdit(timelineText(texts.note));
    note->setObjectName(QStringLiteral("studioMarkerNote"));
    note->setPlaceholderText(QStringLiteral("Note (optional)"));
    for (QLineEdit* field : {name, note}) {
        field->setFixedWidth(kMarkerFieldWidth);
        column->addWidget(field);
    }
    fields->setFixedWidth(kMarkerFieldWidth);
    alert.accessory = fields;
    alert.initialFocus = name;
    alert.addButton(QStringLiteral("Save"));
    alert.addButton(QStringLiteral("Cancel"));
    const QPointer<QLineEdit> nameField(name);
    const QPointer<QLineEdit> noteField(note);
    // Events are handled while the alert is open, so the page can be closed meanwhile. This
    // pointer has to be tested before session_ is used again.
    const QPointer<NativeStudioController> self(this);
    // A presenter supplied by the services takes the place of presentAlert. Only the answer 1000
    // leads to saving; with another answer the marker stays as it was.
    const int response = services_.present ? services_.present(alert) : presentAlert(alert);
    if (!self || response != 1000 || !nameField || !noteField) {
        delete fields;
        return;
    }
    // The texts are copied out first, because deleting the accessory view below also destroys both
    // line edits.
    const std::string typedName = nameField->text().toStdString();
    const std::string typedNote = noteField->text().toStdString();
    delete fields;
    // The marker is addressed by its time, with the same value that was used to read its texts for
    // the sheet.
    session_->setMarkerNameAndNote(typedName, typedNote, time);
}

// The three actions capture the marker's time by value, so they act on the marker the menu was
// opened for, wherever the pointer is by then.
std::unique_ptr<QMenu> NativeStudioController::makeMarkerMenu(double time) {
    using Page = NativeStudioController;
    StudioMarkerMenuActions actions;
    actions.nameAndNote = whilePageLives(this, [time](Page& page) { page.editMarker(time); });
    actions.playFromHere = whilePageLives(this, [time](Page& page) { page.session_->playFromMarker(time); });
    actions.remove = whilePageLives(this, [time](Page& page) { page.session_->deleteMarker(time); });
    return studioTimelineQMenu(studioMarkerMenu(session_->mix(), session_->document().unitsRate, time, actions));
}

} // namespace zav
