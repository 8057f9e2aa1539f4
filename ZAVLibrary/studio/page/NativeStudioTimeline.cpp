// The editor page's timeline: its build (header, ruler, pinned video strip, lanes in their background, the
// overlay, and the note editor's panel in the same split), the lanes refresh, the visible span, the
// scroll wheel, deselecting, the timeline's and the markers' menus and the marker sheet.
#include "studio/page/NativeStudioController.h"

#include "controls/NativeAlert.h"
#include "controls/NativeCommandMenu.h"
#include "controls/NativeContentScrollView.h"
#include "controls/NativeLabel.h"
#include "controls/NativeStackView.h"
#include "controls/NativeStudioMenus.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "studio/page/StudioEditorWidgets.h"
#include "studio/page/StudioPageViews.h"
#include "studio/page/StudioTimelineWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioLaneModels.h"
#include "studio/session/viewmodels/StudioLaneTiming.h"
#include "studio/session/viewmodels/StudioMarkerView.h"
#include "studio/session/viewmodels/StudioTimelineView.h"
#include "studio/views/NativeQuietTip.h"
#include "studio/views/NativeStudioGroupIcon.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSplitView.h"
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
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zav {

// Defined here and not in the header because the unique_ptr members need the complete types of the
// menu and the tips in order to destroy them.
StudioTimelineWidgets::StudioTimelineWidgets() = default;
StudioTimelineWidgets::~StudioTimelineWidgets() = default;

namespace {

constexpr int kTimelineHeaderHeight = 32;
// The title stack runs from 12 to 12 + 184 = 196, which leaves 12 up to the rule at 208.
constexpr int kTimelineHeaderStackX = 12;
constexpr int kTimelineHeaderStackWidth = 184;
constexpr int kTimelineHeaderRuleX = 208;
constexpr int kTimelineMinimumHeight = 104;
constexpr int kNoteEditorPanelMinimum = 140;
constexpr int kTimelineAreaHeight = 141;
// The right edge of a lane's last pill, 8 short of the column rule at 208.
constexpr int kLanePillsTrailing = 200;
constexpr int kLanePillMinimum = 24;
constexpr int kLanePillSpacing = 4;
constexpr int kMarkerFieldWidth = 280;
constexpr int kMarkerNameLength = 60;
constexpr int kMarkerNoteLength = 500;

// The header row: the title stack at the left over the ruler that fills the row, a hairline along the
// bottom and one at the end of the lane headers' column.
class StudioTimelineHeaderView final : public QWidget {
public:
    QPointer<QWidget> stack;
    QPointer<QWidget> ruler;
    QPointer<QWidget> bottomRule;
    QPointer<QWidget> columnRule;

protected:
    // The children are placed by hand because the stack lies over the ruler, which a row layout
    // would not allow. Each pointer is checked, since a child may not be set yet or may be gone.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        if (ruler) {
            ruler->setGeometry(rect());
        }
        if (stack) {
            // The stack keeps its preferred height and is centred, but never grows past the row:
            // at a height of 32, a stack of 24 starts at 4, and one of 40 is cut to 32 and starts
            // at 0.
            const int height = std::min(stack->sizeHint().height(), this->height());
            stack->setGeometry(kTimelineHeaderStackX, (this->height() - height) / 2, kTimelineHeaderStackWidth, height);
        }
        if (bottomRule) {
            // The last line of pixels inside the row, at 31 for a height of 32.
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
    QPointer<QWidget> pinnedVideo;
    QPointer<QWidget> scroll;
    QPointer<QWidget> overlay;

    // Starts at the video strip's top and ends at the lanes' bottom. QRect::bottom() is the last
    // line inside the rectangle, hence the + 1: with the strip at 32, 40 high, and lanes from 72,
    // 60 high, bottom is 131 and the height 132 - 32 = 100. Nothing happens until the three
    // pointers are set.
    void placeOverlay() {
        if (!overlay || !pinnedVideo || !scroll) {
            return;
        }
        const QRect lanes = scroll->geometry();
        const int top = pinnedVideo->geometry().top();
        overlay->setGeometry(lanes.left(), top, lanes.width(), lanes.bottom() + 1 - top);
        // Raised each time, so that the strip and the lanes stay beneath it.
        overlay->raise();
    }

    // The strip and the lanes can move inside the container while its own size stays the same, for
    // example when the strip gets another height. Watching them keeps the overlay in place; the
    // events still go on to their widgets.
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
    // Belongs to the viewport and is destroyed with it, so whoever creates it need not keep a
    // pointer.
    StudioLanesFloor(QWidget& viewport, QWidget& background)
        : QObject(&viewport)
        , background_(&background) {
        viewport.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && background_) {
            // The cast holds because the filter is installed on the viewport alone. As a minimum
            // it lets the background still grow taller when there are many lanes.
            background_->setMinimumHeight(static_cast<QWidget*>(watched)->height());
        }
        return false;
    }

private:
    QPointer<QWidget> background_;
};

// Marks a lane as running one of its handlers for as long as it lives (handlers may nest).
class StudioBusyLane {
public:
    // Without a timeline, as when the controller is already gone, the mark does nothing, and the
    // destructor follows the same test. Otherwise the timeline's widgets must outlive the mark.
    StudioBusyLane(StudioTimelineWidgets* timeline, QWidget* lane)
        : timeline_(timeline) {
        if (timeline_ != nullptr) {
            // The former lane is remembered so that nested handlers unwind in order: if lane A's
            // handler sets off lane B's, busyLane is A, then B, then A again, and null after A
            // returns.
            previous_ = timeline_->busyLane;
            timeline_->busyLane = lane;
        }
    }
    ~StudioBusyLane() {
        if (timeline_ != nullptr) {
            timeline_->busyLane = previous_;
        }
    }
    // A copy would put the former lane back a second time, while the handler may still be running.
    StudioBusyLane(const StudioBusyLane&) = delete;
    StudioBusyLane& operator=(const StudioBusyLane&) = delete;

private:
    StudioTimelineWidgets* timeline_;
    QPointer<QWidget> previous_;
};

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// The caller owns the menu. An empty model gives one with the same font and width and no entries,
// which withAddMenu uses as its starting point.
std::unique_ptr<QMenu> studioTimelineQMenu(const StudioMenuModel& model) {
    auto menu = std::make_unique<QMenu>();
    menu->setFont(systemFont(13));
    menu->setMinimumWidth(240);
    appendStudioMenu(*menu, model);
    return menu;
}

StudioTimelineScroll timelineScrollOf(const QWheelEvent& event) {
    const StudioWheelDeltas deltas = studioWheelDeltas(event);
    StudioTimelineScroll scroll;
    scroll.deltaX = deltas.x;
    scroll.deltaY = deltas.y;
    // Either Option or Command zooms, since Qt on macOS reports Command as ControlModifier.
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
    panel->hide();
    // refreshLanes does nothing until this pointer is set, so the area has to be built before any
    // lanes can appear.
    t.noteEditorPanel = panel;

    auto* split = new NativeStudioSplitView(Qt::Vertical);
    split->setObjectName(QStringLiteral("studioTimelineArea"));
    split->addWidget(timeline);
    split->addWidget(panel);
    // The panel gives way first when the split changes size.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // Without this, dragging the divider past a minimum height would fold that side away
    // altogether.
    split->setCollapsible(0, false);
    split->setCollapsible(1, false);
    // The header takes 32 of the 104, so at least 72 remain for the video strip and the lanes.
    timeline->setMinimumHeight(kTimelineMinimumHeight);
    t.area = split;
    return split;
}

// Builds from the inside out: the title stack and ruler go into the header, the lanes into their
// background and scroll view, and the container stacks these with the video strip. The timeline's
// record keeps a pointer to each part that later refreshes need, taken before the owner of the
// part gives it up.
QWidget* NativeStudioController::makeTimeline() {
    StudioTimelineWidgets& t = *timeline_;
    // The handlers below capture this guarded pointer; with the controller gone they return
    // nothing or do nothing.
    QPointer<NativeStudioController> self(this);

    auto title = makeWrappingLabel(QStringLiteral("Layers"), TextStyle::body, false);
    title->setFont(systemFont(13, QFont::DemiBold));
    title->setTextColour(NativePalette::textPrimary());
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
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
    add->setToolTip(qText(studioTimelineHeader(*session_).addLayerTip));
    add->setTint(NativePalette::accent());
    t.addLayerPill = add;

    // The stack takes over the title here, which is why its pointer was stored in t.title
    // beforehand.
    auto stack = makeStack({title.release(), count, makeStudioFlexibleSpace(), add}, false, 6);

    auto* ruler = new NativeStudioTimelineRuler;
    ruler->setObjectName(QStringLiteral("studioTimelineRuler"));
    ruler->setOnCue([self](double time) {
        if (self) {
            self->session_->setCue(time);
        }
    });
    // The ruler identifies a marker by its time and asks here for the name and the tip, so an
    // edited marker is described from the session's present mix.
    ruler->setMarkerName([self](double time) { return self ? self->markerName(time) : std::nullopt; });
    ruler->setMarkerTip([self](double time) -> std::optional<QString> {
        return self ? std::optional<QString>(self->markerTip(time)) : std::nullopt;
    });
    // The session's answer goes back to the ruler, so the place that counts is the one the session
    // returns and not the one under the pointer.
    ruler->setOnMoveMarker([self](double from, double to, bool ended) -> std::optional<double> {
        return self ? self->moveMarker(from, to, ended) : std::nullopt;
    });
    ruler->setOnEditMarker([self](double time) {
        if (self) {
            self->editMarker(time);
        }
    });
    ruler->setOnMarkerMenu([self](double time) { return self ? self->makeMarkerMenu(time) : nullptr; });
    // The return value says whether the wheel was used. The ruler also passes the time under the
    // pointer, which the background further down cannot.
    ruler->setOnScroll([self](QWheelEvent& event, double time) { return self && self->scrollTimeline(event, time); });
    ruler->setOnHover([self](std::optional<double> time) {
        if (self) {
            self->session_->setHoverTime(time);
        }
    });
    ruler->setOnMenu([self](double time) { return self ? self->timelineMenuAt(time) : nullptr; });
    t.ruler = ruler;
    // The tip is owned by the timeline's record, since nothing else here would keep it alive.
    t.quietTips.push_back(std::make_unique<NativeQuietTip>(QStringLiteral("Click or drag to choose where playback starts"), *ruler));

    auto* header = new StudioTimelineHeaderView;
    header->setObjectName(QStringLiteral("studioTimelineHeader"));
    header->setFixedHeight(kTimelineHeaderHeight);
    // Given a parent but no layout; the header's resizeEvent places the ruler, the stack and both
    // rules.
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
    t.lanes = lanes.get();
    auto* background = new NativeStudioLanesBackground;
    background->setObjectName(QStringLiteral("studioLanesBackground"));
    auto* backgroundRows = new QVBoxLayout(background);
    backgroundRows->setContentsMargins(0, 0, 0, 0);
    backgroundRows->setSpacing(0);
    backgroundRows->addWidget(lanes.release());
    // Keeps the lanes at the top. The space below them belongs to the background, whose click,
    // drop and menu handlers are set next.
    backgroundRows->addStretch(1);
    background->setOnClick(weakly(this, &NativeStudioController::selectNoLayer));
    // No time is given here, so studioTimelineScroll receives an empty value for the point under
    // the pointer.
    background->setOnScroll([self](QWheelEvent& event) { return self && self->scrollTimeline(event, std::nullopt); });
    // Turns a point into a time through timelineTime, so drops and menus follow the visible span.
    // If no time can be found, it falls back to the start of the sound.
    background->setTime([self](QPointF point) { return self ? self->timelineTime(point.x()).value_or(0) : 0.0; });
    background->setOnDropFiles([self](const QList<QUrl>& urls, double time) {
        if (self) {
            self->dropFilesOnTimeline(urls, time);
        }
    });
    background->setOnMenu([self](double time) { return self ? self->timelineMenuAt(time) : nullptr; });
    t.background = background;

    std::unique_ptr<NativeContentScrollView> scroll = makeVerticalScrollView(*background);
    scroll->setObjectName(QStringLiteral("studioLanesScroll"));
    // The viewport owns this object, so no pointer to it is kept.
    new StudioLanesFloor(*scroll->viewport(), *background);
    t.lanesScroll = scroll.get();

    auto* pinned = new QWidget;
    pinned->setObjectName(QStringLiteral("studioPinnedVideo"));
    // The strip takes no room at first, so the overlay begins right under the header.
    // pinnedVideoHeight starts at the same 0 and has to stay in step with it.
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
    // The scroll view alone has a stretch, so extra height goes to the lanes while the header and
    // the strip keep theirs.
    rows->addWidget(scroll.release(), 1);
    // A child of the container outside its layout, since it lies over two rows. placeOverlay gives
    // it its place.
    auto* overlay = new NativeStudioTimelineOverlay(container);
    overlay->setObjectName(QStringLiteral("studioTimelineOverlay"));
    // The three pointers come before the event filters, so that the first move or resize finds all
    // that placeOverlay needs.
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
    // Kept in the timeline's record and not in a local, so the menu is still there if presenting
    // returns before it closes. The next opening replaces it with one built from the session as it
    // is then.
    t.addLayerMenu = makeAddLayerMenu();
    presentActionsMenu(*t.addLayerMenu, *t.addLayerPill, {}, true, NativeInputOrigin::pointer);
}

// Builds a new menu at each call, because its entries depend on the session. It serves both the
// Add Layer button and the Add submenu of the timeline and layer menus, so a new kind of layer
// needs to be added only here.
std::unique_ptr<QMenu> NativeStudioController::makeAddLayerMenu() {
    QPointer<NativeStudioController> self(this);
    StudioAddLayerActions actions;
    actions.addKind = [self](const std::string& id) {
        if (self) {
            self->session_->addKindLayer(id);
        }
    };
    actions.library = [self] {
        if (self) {
            self->session_->addLibraryLayer();
        }
    };
    // Without a file chooser this action stays unset, and likewise the recording action when no
    // microphone is declared.
    if (services_.chooseFiles) {
        actions.file = weakly(this, &NativeStudioController::addFilesFromComputer);
    }
    if (session_->layerEditing().microphoneDeclared) {
        actions.recording = [self] {
            if (self) {
                self->session_->addRecordingLayer();
            }
        };
    }
    return studioTimelineQMenu(studioAddLayerMenu(*session_, actions));
}

// Takes the local files out of a mixed drop and passes over other addresses: two files and a web
// link add two files.
void NativeStudioController::dropFilesOnTimeline(const QList<QUrl>& urls, double time) {
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            files.emplace_back(url.toLocalFile().toStdString());
        }
    }
    // The time is tested before it is limited: std::max(time, 0.0) would hand a NaN on unchanged,
    // and an infinite time is no place for a layer.
    if (files.empty() || !std::isfinite(time)) {
        return;
    }
    // A drop before the start is moved to it: -0.4 becomes 0, while 1.5 stays. The files come in
    // as one job, which is let go here.
    Job<void> adding = session_->addFiles(std::move(files), std::max(time, 0.0));
    static_cast<void>(adding);
}

// x counts from the left edge of the lanes background and is read against its present width, the
// timeline's length and the visible span. The same x therefore means another time after a zoom or
// a resize. Without the background there is no time to give.
std::optional<double> NativeStudioController::timelineTime(double x) const {
    const StudioTimelineWidgets& t = *timeline_;
    if (!t.background) {
        return std::nullopt;
    }
    return studioTimelineTime(x, t.background->width(), studioTimelineLength(session_->mix()),
                              session_->document().timelineSpan);
}

// The wheel either changes the visible span or is left alone. With no span from
// studioTimelineScroll the event is not accepted and false is returned, so it can go on to the
// scroll view and move the lanes up and down.
bool NativeStudioController::scrollTimeline(QWheelEvent& event, std::optional<double> time) {
    const StudioTimelineWidgets& t = *timeline_;
    // Without a ruler the width is 0, and studioTimelineScroll has to cope with that.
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

// The session decides whether the selection changes. If it refuses, the canvas is left as it is;
// otherwise the canvas drops its selection and shows its whole range, 0 to 1, instead of staying
// zoomed in on the layer.
void NativeStudioController::selectNoLayer() {
    if (!composed_ || !session_->selectNoLayer()) {
        return;
    }
    if (canvas_) {
        canvas_->setSelected(std::nullopt);
        canvas_->setVisible(StudioVisibleRange{0, 1});
    }
}

std::unique_ptr<QMenu> NativeStudioController::timelineMenuAt(double time) {
    QPointer<NativeStudioController> self(this);
    // Wraps a body so that it runs only while the controller exists. It takes whatever arguments
    // the menu action has: cue receives the clicked time, selectAll receives none, and both are
    // written the same way.
    const auto act = [self](auto body) {
        return [self, body](auto... args) {
            if (self) {
                body(*self, args...);
            }
        };
    };
    StudioTimelineMenuActions actions;
    actions.cue = act([](NativeStudioController& c, double at) { c.session_->setCue(at); });
    actions.layerStartsHere = act([](NativeStudioController& c, double at) {
        // The cue moves first, because the clip is then set at the playhead and not at a given
        // time. In the other order the layer would be cut at the old place. True sets its start,
        // false, in the next action, its end.
        c.session_->setCue(at);
        c.session_->setClipAtPlayhead(true);
    });
    actions.layerEndsHere = act([](NativeStudioController& c, double at) {
        c.session_->setCue(at);
        c.session_->setClipAtPlayhead(false);
    });
    actions.removeMarker = act([](NativeStudioController& c, double at) { c.session_->removeMarkerAt(at); });
    actions.addMarker = act([](NativeStudioController& c, double at) { c.session_->addMarkerAt(at); });
    actions.addLayer = act([](NativeStudioController& c, double at) {
        // The cue moves to the clicked time before the menu opens, so that files chosen from it
        // are added there: addFilesFromComputer places them at the cue.
        c.session_->setCue(at);
        c.showAddLayerMenu();
    });
    actions.selectAll = act([](NativeStudioController& c) { c.session_->selectAllLayers(); });
    actions.selectNone = act([](NativeStudioController& c) { c.selectNoLayer(); });
    // 0 to 1 is the whole length, the same span that opening a sound sets.
    actions.zoomToFit = act([](NativeStudioController& c) { c.setTimelineSpan(0, 1); });
    // Placing variations on markers and the composition settings come with their own builds.
    return withAddMenu(studioTimelineMenu(*session_, time, session_->document().timelineSpan, actions));
}

// Puts the Add submenu and a separator above the entries of the model, so the timeline's and the
// layers' menus begin alike.
std::unique_ptr<QMenu> NativeStudioController::withAddMenu(const StudioMenuModel& model) {
    std::unique_ptr<QMenu> menu = studioTimelineQMenu({});
    QMenu* add = makeAddLayerMenu().release();
    // The window flags are passed on because setParent with a parent alone would clear them, and
    // the submenu would no longer be a popup. The new parent also owns it from here, which makes
    // the release above right.
    add->setParent(menu.get(), add->windowFlags());
    add->setTitle(QStringLiteral("Add"));
    menu->addMenu(add);
    menu->addSeparator();
    appendStudioMenu(*menu, model);
    return menu;
}

// ---- Markers

std::optional<QString> NativeStudioController::markerName(double time) const {
    if (const auto name = studioMarkerName(session_->mix(), time)) {
        return qText(*name);
    }
    return std::nullopt;
}

QString NativeStudioController::markerTip(double time) const {
    return qText(studioMarkerTip(session_->mix(), session_->document().unitsRate, time));
}

std::optional<double> NativeStudioController::moveMarker(double from, double to, bool ended) {
    return session_->moveMarker(from, to, ended);
}

// Shows the marker's name and note for editing and stores both when Save is chosen. The marker is
// known by its time throughout, so the same value that filled the fields is used to write them
// back.
void NativeStudioController::editMarker(double time) {
    const StudioMarkerSheet texts = studioMarkerSheet(session_->mix(), session_->document().unitsRate, time);
    NativeAlert alert;
    alert.messageText = qText(texts.message);
    alert.informativeText = qText(texts.informative);
    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("studioMarkerSheet"));
    auto* column = new QVBoxLayout(fields);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* name = new QLineEdit(qText(texts.name));
    name->setObjectName(QStringLiteral("studioMarkerName"));
    name->setPlaceholderText(QStringLiteral("Name"));
    auto* note = new QLineEdit(qText(texts.note));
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
    // The alert may stay open for a long time while other events run. The guarded pointers tell
    // afterwards whether the fields and the controller still exist.
    const QPointer<QLineEdit> nameField(name);
    const QPointer<QLineEdit> noteField(note);
    const QPointer<NativeStudioController> self(this);
    const int response = services_.present ? services_.present(alert) : presentAlert(alert);
    // Save was added first and answers 1000; any other answer leaves the marker as it was. The
    // controller is tested first, because session_ cannot be reached without it.
    if (!self || response != 1000 || !nameField || !noteField) {
        delete fields;
        return;
    }
    // The texts are copied before the fields are deleted, since the two line edits are their
    // children and go with them.
    const std::string typedName = nameField->text().toStdString();
    const std::string typedNote = noteField->text().toStdString();
    delete fields;
    session_->setMarkerNameAndNote(typedName, typedNote, time);
}

// The menu describes one marker by its time, and the actions keep that value. Each goes to the
// session or to editMarker when chosen, so nothing about the marker is held from the moment the
// menu opened.
std::unique_ptr<QMenu> NativeStudioController::makeMarkerMenu(double time) {
    QPointer<NativeStudioController> self(this);
    StudioMarkerMenuActions actions;
    actions.nameAndNote = [self, time] {
        if (self) {
            self->editMarker(time);
        }
    };
    actions.playFromHere = [self, time] {
        if (self) {
            self->session_->playFromMarker(time);
        }
    };
    actions.remove = [self, time] {
        if (self) {
            self->session_->deleteMarker(time);
        }
    };
    return studioTimelineQMenu(studioMarkerMenu(session_->mix(), session_->document().unitsRate, time, actions));
}

// ---- Lanes

void NativeStudioController::refreshLanes() {
    // Rebuilds the whole list from the session: old lanes go, the header, ruler and overlay are
    // updated, then one lane per model is made. Selection, span and timing have their own lighter
    // methods, which keep the views; this one is for changes to the lanes themselves.
    StudioTimelineWidgets& t = *timeline_;
    if (!t.noteEditorPanel || !t.lanes) {
        return;
    }
    t.refreshes += 1;
    // The lanes go at once; the one whose own handler runs this is deleted once the handler returns
    // (deleting hundreds of views later costs far more: each deferred deletion searches the event queue).
    for (QWidget* view : t.lanes->arrangedViews()) {
        t.lanes->layout()->removeWidget(view);
        // Deleting the lane whose handler is still on the stack would destroy the object the call
        // has to return to.
        if (view == t.busyLane) {
            // Nameless while it waits, so that nothing finds it in place of its successor.
            view->hide();
            view->setObjectName(QString());
            for (QWidget* child : view->findChildren<QWidget*>()) {
                child->setObjectName(QString());
            }
            view->deleteLater();
        } else {
            delete view;
        }
    }
    // Emptied before the new lanes are added, so that the index of a lane stays the index of its
    // layer. applyLaneSelection and the changes that name a single layer rely on this.
    t.laneViews.clear();
    t.detailRows.clear();
    // Comes before studioLaneModels, so that the models are made after the open details have been
    // pruned.
    session_->pruneOpenDetails();

    const StudioTimelineHeaderModel header = studioTimelineHeader(*session_);
    if (t.layerCount) {
        t.layerCount->setText(qText(header.count));
    }
    if (t.addLayerPill) {
        t.addLayerPill->setEnabled(true);
        t.addLayerPill->setToolTip(qText(header.addLayerTip));
        t.addLayerPill->update();
    }
    if (t.ruler) {
        // The length is set only when it differs, while the units and the markers are handed over
        // each time.
        if (t.ruler->total() != header.length) {
            t.ruler->setTotal(header.length);
        }
        t.ruler->setUnits(editor_->units);
        t.ruler->setMarkers(session_->mix().markers);
        t.ruler->update();
    }
    if (t.overlay && t.overlay->total() != header.length) {
        t.overlay->setTotal(header.length);
    }

    const StudioTimelineSpan span = session_->document().timelineSpan;
    QPointer<NativeStudioController> self(this);
    // Taken once for the whole pass, so the lanes agree with one another on their lengths, markers
    // and snap targets.
    const std::vector<StudioLaneModel> models = studioLaneModels(*session_);
    t.laneViews.reserve(models.size());
    for (const StudioLaneModel& model : models) {
        auto* lane = new NativeStudioLane(model.item);
        lane->setTotal(model.total);
        lane->setDuration(model.duration);
        lane->setSteps(model.steps);
        lane->setSelected(model.selected);
        lane->setAlsoSelected(model.alsoSelected);
        lane->setSoloed(model.soloed);
        lane->setDimmed(model.dimmed);
        lane->setPeaks(model.peaks);
        lane->setDetailsOpen(model.detailsOpen);
        lane->setMarkers(model.markers);
        lane->setFrameDuration(model.frameDuration);
        lane->setSnapTargets(model.snapTargets);
        lane->setSpan(span);
        lane->setAccessoryWidth(kStudioLaneAccessoryWidth);
        lane->setAccessibleName(qText(model.accessibleLabel));
        lane->setObjectName(qText(model.identifier));
        lane->setToolTip(QString::fromUtf8(kStudioLaneTip));

        const std::string id = model.item.id;
        const QPointer<QWidget> laneView(lane);
        // While a lane's own handler runs, the lanes refresh deletes that lane only after it returns.
        const auto busy = [self, laneView](auto&& body) {
            StudioBusyLane mark(self ? self->timeline_.get() : nullptr, laneView);
            body();
        };
        // Makes a handler from a session method that takes a layer id. The id and the method are
        // captured by value, so the handler does not depend on the model, which is gone after this
        // loop.
        const auto onLayer = [self, id, busy](void (StudioSession::*action)(const std::string&)) {
            return [self, id, action, busy] {
                busy([&] {
                    if (self) {
                        (self->session_.get()->*action)(id);
                    }
                });
            };
        };
        lane->setOnSelect(onLayer(&StudioSession::selectLayer));
        lane->setOnExtendSelection([self, id, busy](bool shift) {
            busy([&] {
                if (self) {
                    self->session_->extendLayerSelection(id, shift);
                }
            });
        });
        // Trimming and moving report while the drag goes on and once more when it is finished. The
        // flag is passed along, though in a different place: first for the span, second for the
        // offset.
        lane->setOnTrim([self, id, busy](bool finished, double clipIn, double clipOut, double offset) {
            busy([&] {
                if (self) {
                    self->session_->setLayerSpan(finished, id, clipIn, clipOut, offset);
                }
            });
        });
        lane->setOnMove([self, id, busy](bool finished, double offset) {
            busy([&] {
                if (self) {
                    self->session_->setLayerOffset(id, finished, offset);
                }
            });
        });
        lane->setOnPattern([self, id, busy](const std::vector<bool>& pattern) {
            busy([&] {
                if (self) {
                    self->session_->setLayerPattern(id, pattern);
                }
            });
        });
        lane->setOnRename(onLayer(&StudioSession::renameLayer));
        lane->setOnToggleDetails(onLayer(&StudioSession::toggleLayerDetails));
        // Runs without the busy mark, because building the menu changes no lanes.
        lane->setOnMenu([self, id]() -> std::unique_ptr<QMenu> { return self ? self->makeLayerMenu(id) : nullptr; });
        lane->setOnDropFiles([self, busy](const QList<QUrl>& urls, double time) {
            busy([&] {
                if (self) {
                    self->dropFilesOnTimeline(urls, time);
                }
            });
        });
        lane->setOnScroll([self](QWheelEvent& event, double time) { return self && self->scrollTimeline(event, time); });
        lane->setOnHover([self](std::optional<double> time) {
            if (self) {
                self->session_->setHoverTime(time);
            }
        });

        // Solo and mute, right-aligned at the end of the lane's header.
        const auto makeLanePill = [&](const StudioLanePillModel& pill, void (StudioSession::*action)(const std::string&),
                                      const QString& name) {
            auto* view = new NativeStudioPill(qText(pill.title),
                                              pill.symbol.empty() ? std::nullopt : std::optional<QString>(qText(pill.symbol)),
                                              NativeStudioPill::Style::plain, onLayer(action), QAccessible::CheckBox,
                                              qText(pill.accessibleLabel));
            view->setObjectName(name);
            view->setTint(NativePalette::accent());
            view->setSmall(true);
            view->setMinimumSize(kLanePillMinimum, kLanePillMinimum);
            view->setOn(pill.on);
            view->setToolTip(qText(pill.tip));
            return view;
        };
        // Takes what follows the first dash of the lane's identifier: "a-3" gives "3". The pills
        // thus carry the same ending as their lane and can be found by it.
        const QString index = qText(model.identifier).section(QLatin1Char('-'), 1);
        NativeStudioPill* solo = makeLanePill(model.solo, &StudioSession::toggleSolo, QStringLiteral("studioLaneSolo-") + index);
        NativeStudioPill* mute = makeLanePill(model.mute, &StudioSession::toggleMute, QStringLiteral("studioLaneMute-") + index);
        // Laid out by hand rather than in a stack of their own: 256 lanes make 256 fewer layouts.
        const QSize soloSize = solo->sizeHint().expandedTo(solo->minimumSize());
        const QSize muteSize = mute->sizeHint().expandedTo(mute->minimumSize());
        const int pillsHeight = std::max(soloSize.height(), muteSize.height());
        const int pillsTop = (static_cast<int>(kStudioLaneHeight) - pillsHeight) / 2;
        // Worked out from the right edge: with both pills 24 wide, mute starts at 200 - 24 = 176
        // and solo at 176 - 4 - 24 = 148. A wider mute pill pushes solo to the left, and the right
        // edge stays.
        const int muteX = kLanePillsTrailing - muteSize.width();
        const int soloX = muteX - kLanePillSpacing - soloSize.width();
        // The lane owns the pills from here. They join it before it is shown, so they appear
        // together with it.
        solo->setParent(lane);
        mute->setParent(lane);
        // Comes after setParent, which moves a widget to the corner of its new parent. The lower
        // of two unequal pills is centred against the higher one.
        solo->setGeometry(soloX, pillsTop + (pillsHeight - soloSize.height()) / 2, soloSize.width(), soloSize.height());
        mute->setGeometry(muteX, pillsTop + (pillsHeight - muteSize.height()) / 2, muteSize.width(), muteSize.height());

        t.lanes->addArrangedView(*lane);
        t.lanes->setMatchesStackWidth(*lane, true);
        t.laneViews.emplace_back(lane);

        // The rows are added straight after their lane and before the next, which places them
        // underneath it. They are also kept by layer id, apart from laneViews, whose indexes must
        // go on matching the layers.
        if (model.detailsOpen) {
            std::vector<QPointer<QWidget>>& rows = t.detailRows[id];
            for (QWidget* row : makeDetailRows(model.item)) {
                t.lanes->addArrangedView(*row);
                t.lanes->setMatchesStackWidth(*row, true);
                rows.emplace_back(row);
            }
        }
    }
    refreshDetailRows();
    // Last, since the ruler, the overlay and the lanes must be in place before the playhead is
    // shown on them.
    session_->syncPlayheadDisplay();
}

// Only asks the session. The views change when it reports K::timelineSpan, which leads to
// applyTimelineSpan, so a span set elsewhere takes the same way.
void NativeStudioController::setTimelineSpan(double start, double end) {
    session_->setTimelineSpan(start, end);
}

// Hands the new span to the ruler, the overlay and the lanes that do not have it yet. The
// comparison spares redrawing when the same span is reported again.
void NativeStudioController::applyTimelineSpan() {
    StudioTimelineWidgets& t = *timeline_;
    const StudioTimelineSpan span = session_->document().timelineSpan;
    if (t.ruler && !(t.ruler->span() == span)) {
        t.ruler->setSpan(span);
        t.ruler->update();
    }
    if (t.overlay && !(t.overlay->span() == span)) {
        t.overlay->setSpan(span);
    }
    for (const QPointer<NativeStudioLane>& lane : t.laneViews) {
        if (lane && !(lane->span() == span)) {
            lane->setSpan(span);
        }
    }
    // The detail rows and the video lane follow with their own builds (`refreshDetailRows`).
    refreshDetailRows();
}

// Changes the selection on the standing lanes, without a rebuild. Lanes and layers are paired by
// index, and the loop stops at the shorter list, because the lanes can be behind the layers until
// the next refresh.
void NativeStudioController::applyLaneSelection() {
    const StudioDocument& document = session_->document();
    const std::vector<StudioLayer>& layers = session_->mix().layers;
    const std::vector<QPointer<NativeStudioLane>>& lanes = timeline_->laneViews;
    for (std::size_t i = 0; i < lanes.size() && i < layers.size(); ++i) {
        NativeStudioLane* lane = lanes[i];
        if (lane == nullptr) {
            continue;
        }
        // The index stays in the document when nothing is selected, so the flag has to be asked
        // too: index 2 with nothingSelected set marks no lane.
        const bool selected = i == document.selected && !document.nothingSelected;
        const bool also = document.alsoSelected.contains(layers[i].id);
        if (lane->selected() != selected) {
            lane->setSelected(selected);
        }
        if (lane->alsoSelected() != also) {
            lane->setAlsoSelected(also);
        }
    }
}

// Runs at each step of the playhead, so it avoids work: the time is passed on only when it has
// changed. The hover time is handed over in either case, and an empty one takes the hover away.
void NativeStudioController::applyTimelinePlayhead() {
    StudioTimelineWidgets& t = *timeline_;
    const double time = session_->playheadTime();
    const std::optional<double> hover = session_->transport().hoverTime;
    if (t.ruler) {
        if (t.ruler->time() != time) {
            // Read before setTime, so that the ruler can redraw two places, where the playhead was
            // and where it is now, instead of its whole width.
            const double before = t.ruler->time();
            t.ruler->setTime(time);
            t.ruler->redrawTime(before);
            t.ruler->redrawTime(time);
        }
        t.ruler->setHover(hover);
    }
    if (t.overlay) {
        if (t.overlay->time() != time) {
            t.overlay->setTime(time);
        }
        t.overlay->setHover(hover);
    }
}

void NativeStudioController::setSourcesShown(bool shown) {
    session_->setSourcesShown(shown);
}

// Brings the strip and its toolbar button into line with the stored choice, which the session has
// already changed when this runs.
void NativeStudioController::applySourcesShown() {
    StudioEditorWidgets& e = *editor_;
    const bool open = session_->choices().blocksOpen();
    if (e.blocksStrip) {
        e.blocksStrip->setVisible(open);
    }
    if (NativeStudioPill* toggle = e.pill(StudioToolbarPill::sources)) {
        toggle->setOn(open);
        toggle->setToolTip(open ? QStringLiteral("Hide the sources")
                                : QStringLiteral("Show the sources: blocks, your recordings and files"));
    }
    // Called directly and not through scheduleTileCull, so the tiles are gone through at once.
    cullTiles();
}

// Picks the smallest update that covers the change, from a single lane up to the whole list.
// Before the timeline has been built, or after its lanes are gone, it does nothing;
// applySessionChange then carries on with the rest of the page.
void NativeStudioController::applyTimelineChange(const StudioChange& change) {
    StudioTimelineWidgets& t = *timeline_;
    if (!t.lanes) {
        return;
    }
    using K = StudioChange::Kind;
    switch (change.kind) {
    case K::opened:
        // The span is put back to the whole length first, because refreshLanes gives the current
        // span to each new lane.
        session_->setTimelineSpan(0, 1);
        refreshLanes();
        break;
    // A step through the history can change several layers at once, so the lanes are built again
    // just as for a change of the list.
    case K::lanes:
    case K::history:
        refreshLanes();
        break;
    case K::selection:
    case K::alsoSelected:
    case K::multipleSelection:
        applyLaneSelection();
        break;
    case K::timelineSpan:
        applyTimelineSpan();
        break;
    case K::playhead:
        applyTimelinePlayhead();
        break;
    case K::sources:
        applySourcesShown();
        break;
    case K::markers:
        if (t.ruler) {
            t.ruler->setMarkers(session_->mix().markers);
            t.ruler->update();
        }
        break;
    case K::laneItem:
        // The index is tested against the lanes and the layers, since either list may be shorter
        // for a moment. The lane may also have been destroyed, hence the test in between.
        if (change.layer < t.laneViews.size() && t.laneViews[change.layer] &&
            change.layer < session_->mix().layers.size()) {
            t.laneViews[change.layer]->setItem(session_->mix().layers[change.layer]);
        }
        break;
    case K::lanePeaks:
        if (change.layer < t.laneViews.size() && t.laneViews[change.layer] &&
            change.layer < session_->mix().layers.size()) {
            const auto& peaks = session_->renderWork().lanePeaks;
            const auto found = peaks.find(session_->mix().layers[change.layer].id);
            // A layer without an entry gets an empty list, which takes away peaks that belonged to
            // its former sound.
            t.laneViews[change.layer]->setPeaks(found != peaks.end() ? found->second : std::vector<float>{});
        }
        break;
    // A mix can change how long the sounds are, but not which layers exist. The standing lanes
    // therefore get new numbers, and only where these differ, so a handler running on a lane is
    // not disturbed.
    case K::mixed: {
        const StudioLaneTiming timing = studioLaneTiming(*session_);
        for (std::size_t i = 0; i < t.laneViews.size() && i < timing.durations.size(); ++i) {
            if (NativeStudioLane* lane = t.laneViews[i]) {
                if (lane->total() != timing.total) {
                    lane->setTotal(timing.total);
                }
                if (lane->duration() != timing.durations[i]) {
                    lane->setDuration(timing.durations[i]);
                }
            }
        }
        break;
    }
    default:
        break;
    }
}

// ---- Seams: what other builds fill

std::vector<QWidget*> NativeStudioController::makeDetailRows(const StudioLayer& layer) {
    static_cast<void>(layer);
    return {}; // the layer values' build makes the rows under an open lane
}

// Empty here. It is called after a rebuild, once the lanes and their rows are in place, and after
// each change of span, so work done in it can count on both.
void NativeStudioController::refreshDetailRows() {}

int NativeStudioController::timelineAreaHeight() const {
    return kTimelineAreaHeight;
}

// An id that the document no longer knows gives no menu. The actions keep the id and not the
// index, because the layers may have changed order by the time an entry is chosen.
std::unique_ptr<QMenu> NativeStudioController::makeLayerMenu(const std::string& layerID) {
    const auto index = session_->document().indexOf(layerID);
    if (!index) {
        return nullptr;
    }
    QPointer<NativeStudioController> self(this);
    StudioLayerMenuActions actions;
    actions.rename = [self, layerID] {
        if (self) {
            self->session_->renameLayer(layerID);
        }
    };
    actions.duplicate = [self, layerID] {
        if (self) {
            // Duplicating works on the layers that layersToActOn returns for this one, and so does
            // removing, through removeLayersOf. The other actions pass on this layer alone.
            self->session_->duplicateLayers(self->session_->layersToActOn(layerID));
        }
    };
    actions.mute = [self, layerID] {
        if (self) {
            self->session_->toggleMute(layerID);
        }
    };
    actions.solo = [self, layerID] {
        if (self) {
            self->session_->toggleSolo(layerID);
        }
    };
    actions.details = [self, layerID] {
        if (self) {
            self->session_->toggleLayerDetails(layerID);
        }
    };
    actions.remove = [self, layerID] {
        if (self) {
            self->removeLayersOf(layerID);
        }
    };
    return withAddMenu(studioLayerMenu(*session_, layerID, actions));
}

} // namespace zav
