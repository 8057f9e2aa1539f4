// The timeline's lanes: brought up to date with the open sound on every refresh, with their pills and callbacks;
// what the timeline's views show of the session's changes; the lane's menu; the seams other builds fill.
#include "pages/studio/NativeStudioController.h"
#include "studio/views/layers/NativeStudioDetailRows.h"

#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioTimelineViews.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioLaneModels.h"
#include "studio/session/viewmodels/StudioLaneTiming.h"
#include "studio/session/viewmodels/StudioLayerMenu.h"
#include "studio/session/viewmodels/StudioTimelineView.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/StudioColourSwatch.h"
#include "studio/views/StudioColours.h"
#include "studio/views/StudioScrollFade.h"
#include "studio/views/timeline/NativeStudioLane.h"
#include "studio/views/timeline/NativeStudioTimelineOverlay.h"
#include "studio/views/timeline/NativeStudioTimelineRuler.h"

#include <QIcon>
#include <QMenu>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zav {

namespace {

// Keeps the timeline's views in step with the session. applyTimelineChange takes a change and
// picks the narrowest update for it: a full refreshLanes when the set of layers may differ,
// otherwise a method or a few calls that touch only the selection, span, playhead, markers, peaks
// or lengths. refreshLanes reuses lanes by layer id and records them in laneViews, in the order of
// the sound's layers, because the narrower updates find a lane by its layer's index. Lane handlers
// that change the session run under a busy mark, so that a refresh they set off does not delete
// the lane beneath them.
constexpr int kLanePillsTrailing = 200;
constexpr int kLanePillMinimum = 24;
constexpr int kLanePillSpacing = 4;

// Solo and mute, right-aligned at the end of a lane's header.
void placeLanePills(NativeStudioPill& solo, NativeStudioPill& mute) {
    // The size hint is raised to the pill's minimum size, so a hint of 18 by 20 is laid out as 24
    // by 24.
    const QSize soloSize = solo.sizeHint().expandedTo(solo.minimumSize());
    const QSize muteSize = mute.sizeHint().expandedTo(mute.minimumSize());
    const int pillsHeight = std::max(soloSize.height(), muteSize.height());
    const int pillsTop = (static_cast<int>(kStudioLaneHeight) - pillsHeight) / 2;
    // Placed from the right edge inwards: with two pills 24 wide, mute starts at 200 - 24 = 176
    // and solo at 176 - 4 - 24 = 148. A wider mute pushes solo to the left, and the right edge
    // stays at 200.
    const int muteX = kLanePillsTrailing - muteSize.width();
    const int soloX = muteX - kLanePillSpacing - soloSize.width();
    // Each pill is centred within the height of the taller one, so beside a pill 30 high one of 24
    // sits 3 lower.
    solo.setGeometry(soloX, pillsTop + (pillsHeight - soloSize.height()) / 2, soloSize.width(), soloSize.height());
    mute.setGeometry(muteX, pillsTop + (pillsHeight - muteSize.height()) / 2, muteSize.width(), muteSize.height());
}

} // namespace

// ---- Lanes

void NativeStudioController::refreshLanes() {
    // Works in passes: the lanes now in the stack are indexed by layer id, one lane per model is
    // updated or made and listed in `wanted`, the stack is brought into that order, and the views
    // no longer wanted are deleted. Nothing is deleted before the new order is complete.
    StudioTimelineWidgets& t = *timeline_;
    if (!t.noteEditorPanel || !t.lanes) {
        return;
    }
    t.refreshes += 1;
    // With the note editor open, the timeline hugs its lanes once per change of the layer count.
    const std::size_t layerCount = session_->mix().layers.size();
    // huggedLayerCount is the count for which the divider was last set. A refresh with the same
    // count therefore leaves alone a divider the user has moved since.
    if (t.noteEditorPanel->isVisible() && t.huggedLayerCount != layerCount) {
        QPointer<NativeStudioController> self(this);
        // The step runs later from the main queue, so it tests the page, the panel and the area
        // again and counts the layers anew instead of trusting what held when it was posted.
        services_.mainQueue.post([self] {
            if (!self) {
                return;
            }
            StudioTimelineWidgets& timeline = *self->timeline_;
            if (!timeline.noteEditorPanel || !timeline.noteEditorPanel->isVisible() || !timeline.area ||
                timeline.area->height() <= 0) {
                return;
            }
            const std::size_t count = self->session_->mix().layers.size();
            timeline.huggedLayerCount = count;
            const int height = timeline.area->height();
            // An empty sound is given the height of one lane, so the timeline does not shrink to
            // the added 40 alone.
            const int lanes = static_cast<int>(std::max<std::size_t>(count, 1)) * static_cast<int>(kStudioLaneHeight) + 40;
            // Long lane lists stop where the panel would get less than 180: in an area 600 high
            // with 700 wanted for lanes, the divider goes to min(420, 700) = 420 and the panel
            // keeps 180.
            const int divider = std::min(height - 180, lanes);
            timeline.area->setSizes({divider, height - divider});
        });
    }
    // Lanes are brought up to date in place: each layer keeps the lane that showed it, and only lanes of
    // layers that are gone, and the detail rows, are made again. The stack keeps the run of views that
    // is already in the sound's order; only what follows it is taken out and put back (each view put
    // back costs the stack a queued show and a new layout).
    const QList<QWidget*> arranged = t.lanes->arrangedViews();
    // Detail rows fail the cast and stay out of this map, so they are never reused. A lane is
    // erased from it once a model has claimed it, which keeps one widget from being listed twice.
    std::unordered_map<std::string, NativeStudioLane*> shown;
    for (QWidget* view : arranged) {
        if (auto* lane = qobject_cast<NativeStudioLane*>(view)) {
            shown.emplace(lane->item().id, lane);
        }
    }
    // The coming content of the stack from top to bottom, each lane followed by its detail rows if
    // they are open.
    std::vector<QWidget*> wanted;
    // Both records are filled again from nothing. The old widgets are not lost by this, since
    // `arranged` still lists them for the deletion pass.
    t.laneViews.clear();
    t.detailRows.clear();
    // Has to come before the lane models are made, because their detailsOpen flag decides which
    // lanes get rows below.
    session_->pruneOpenDetails();

    const StudioTimelineHeaderModel header = studioTimelineHeader(*session_);
    if (t.layerCount) {
        t.layerCount->setText(timelineText(header.count));
    }
    if (t.addLayerPill) {
        t.addLayerPill->setEnabled(true);
        t.addLayerPill->setToolTip(timelineText(header.addLayerTip));
        t.addLayerPill->update();
    }
    if (t.ruler) {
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
    const std::vector<StudioLaneModel> models = studioLaneModels(*session_);
    t.laneViews.reserve(models.size());
    for (const StudioLaneModel& model : models) {
        NativeStudioLane* lane = nullptr;
        NativeStudioPill* solo = nullptr;
        NativeStudioPill* mute = nullptr;
        if (const auto found = shown.find(model.item.id); found != shown.end()) {
            lane = found->second;
            shown.erase(found);
            lane->setItem(model.item);
            // Only direct children are searched, and they come in the order in which they were
            // given to the lane: solo first, then mute.
            const QList<NativeStudioPill*> pills = lane->findChildren<NativeStudioPill*>(Qt::FindDirectChildrenOnly);
            if (pills.size() == 2) {
                solo = pills[0];
                mute = pills[1];
            }
        } else {
            lane = new NativeStudioLane(model.item);
            // Set once, when the lane is made. A kept lane still has the fade from its first
            // refresh.
            lane->setScrollFade(t.lanesFade);
        }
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
        // A new lane starts with the span already in view. Later changes of the span reach it
        // through applyTimelineSpan without a refresh.
        lane->setSpan(span);
        lane->setAccessoryWidth(kStudioLaneAccessoryWidth);
        // The name, the object name and the tip are compared first, because Qt's setters can send
        // change events even when the text is the same, and this runs for every lane.
        if (const QString name = timelineText(model.accessibleLabel); lane->accessibleName() != name) {
            lane->setAccessibleName(name);
        }
        if (const QString name = timelineText(model.identifier); lane->objectName() != name) {
            lane->setObjectName(name);
        }
        if (const QString tip = QString::fromUtf8(kStudioLaneTip); lane->toolTip() != tip) {
            lane->setToolTip(tip);
        }

        // The handlers keep the id by value: the model is gone after this method, and an id still
        // names the same layer after a reorder, which an index would not.
        const std::string id = model.item.id;
        const QPointer<QWidget> laneView(lane);
        // While a lane's own handler runs, the lanes refresh deletes that lane only after it returns.
        const auto busy = [self, laneView](auto&& body) {
            // The mark is a local object, so the body runs within its lifetime. The deletion pass
            // compares its candidates with t.busyLane. Once the page is gone there is no widget
            // set to mark, and null is passed.
            StudioBusyLane mark(self ? self->timeline_.get() : nullptr, laneView);
            body();
        };
        // Makes a handler from any session method that takes just a layer id. Selecting, renaming,
        // opening the details and both pills use it, so all of them get the busy mark and the test
        // for a living page.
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
        // Not run under the busy mark: this only builds the menu, and the items act later through
        // guards of their own.
        lane->setOnMenu([self, id]() -> std::unique_ptr<QMenu> { return self ? self->makeLayerMenu(id) : nullptr; });
        // The lane's id plays no part here. A block dropped on a lane goes to the session with its
        // kind and time, just like one dropped on the background.
        lane->setOnDropBlock([self, busy](const QString& kindID, double time) {
            busy([&] {
                if (self) {
                    self->session_->addBlockLayer(kindID.toStdString(), time);
                }
            });
        });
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
            // An empty symbol in the model means that the pill has none, which the widget expects
            // as nullopt rather than as an empty string.
            auto* view = new NativeStudioPill(timelineText(pill.title),
                                              pill.symbol.empty() ? std::nullopt : std::optional<QString>(timelineText(pill.symbol)),
                                              NativeStudioPill::Style::plain, onLayer(action), QAccessible::CheckBox,
                                              timelineText(pill.accessibleLabel));
            view->setObjectName(name);
            view->setTint(NativePalette::accent());
            view->setSmall(true);
            view->setMinimumSize(kLanePillMinimum, kLanePillMinimum);
            view->setOn(pill.on);
            view->setToolTip(timelineText(pill.tip));
            return view;
        };
        // A kept lane's pills take the layer's state, names and actions anew; what is unchanged is left
        // alone, so that an unchanged pill asks for no new layout. True when the pill's size may change.
        const auto updateLanePill = [&](NativeStudioPill& view, const StudioLanePillModel& pill,
                                        void (StudioSession::*action)(const std::string&), const QString& name) {
            const QString title = timelineText(pill.title);
            const std::optional<QString> symbol =
                pill.symbol.empty() ? std::nullopt : std::optional<QString>(timelineText(pill.symbol));
            // Worked out before the setters run, since afterwards the texts would be equal. Title
            // and symbol are what this treats as able to change the pill's size.
            const bool resized = view.title() != title || view.symbol() != symbol;
            if (view.title() != title) {
                view.setTitle(title);
            }
            if (view.symbol() != symbol) {
                view.setSymbol(symbol);
            }
            if (view.objectName() != name) {
                view.setObjectName(name);
            }
            view.setHandler(onLayer(action));
            // A pill with a title is announced by that title. One that shows only a symbol has no
            // text to read out, so it takes the model's label.
            const QString accessible = title.isEmpty() ? timelineText(pill.accessibleLabel) : title;
            if (view.accessibleName() != accessible) {
                view.setAccessibleName(accessible);
            }
            view.setOn(pill.on);
            const QString tip = timelineText(pill.tip);
            if (view.toolTip() != tip) {
                view.setToolTip(tip);
            }
            return resized;
        };
        // Takes everything after the first dash, so an identifier like "x-3" gives "3" and the
        // pills end in "-3". Kept pills are renamed too, because the identifier may differ after a
        // reorder.
        const QString index = timelineText(model.identifier).section(QLatin1Char('-'), 1);
        const QString soloName = QStringLiteral("studioLaneSolo-") + index;
        const QString muteName = QStringLiteral("studioLaneMute-") + index;
        bool placePills = true;
        if (solo != nullptr && mute != nullptr) {
            const bool soloResized = updateLanePill(*solo, model.solo, &StudioSession::toggleSolo, soloName);
            const bool muteResized = updateLanePill(*mute, model.mute, &StudioSession::toggleMute, muteName);
            // Kept pills already have their places, so they are laid out again only if one of them
            // may have changed size. A new pair is always placed.
            placePills = soloResized || muteResized;
        } else {
            solo = makeLanePill(model.solo, &StudioSession::toggleSolo, soloName);
            mute = makeLanePill(model.mute, &StudioSession::toggleMute, muteName);
            // Solo has to be parented before mute, because the next refresh tells the two apart
            // only by their order among the lane's children.
            solo->setParent(lane);
            mute->setParent(lane);
            solo->setScrollFade(t.lanesFade);
            mute->setScrollFade(t.lanesFade);
        }
        // Laid out by hand rather than in a stack of their own: 256 lanes make 256 fewer layouts.
        if (placePills) {
            placeLanePills(*solo, *mute);
        }

        wanted.push_back(lane);
        // Lane i must stand for layer i: applyLaneSelection and applyTimelineChange use one index
        // for both lists.
        t.laneViews.emplace_back(lane);

        if (model.detailsOpen) {
            // The entry is created even if no rows follow. applyLanesFade takes a map that is not
            // empty as the sign that details are open.
            std::vector<QPointer<QWidget>>& rows = t.detailRows[id];
            for (QWidget* row : makeDetailRows(model.item)) {
                wanted.push_back(row);
                rows.emplace_back(row);
            }
        }
    }
    // Counts the leading views that are already in place. With A, B, C shown and A, C wanted, kept
    // is 1: B and C are taken out, C goes back in, and B is left for deletion. A layer added at
    // the end leaves all earlier lanes untouched.
    std::size_t kept = 0;
    while (kept < wanted.size() && kept < static_cast<std::size_t>(arranged.size()) &&
           arranged[static_cast<qsizetype>(kept)] == wanted[kept]) {
        ++kept;
    }
    for (qsizetype i = static_cast<qsizetype>(kept); i < arranged.size(); ++i) {
        // Removing a widget from a layout neither deletes it nor changes its parent, so lanes that
        // stay can be added again below and the others wait for the deletion pass.
        t.lanes->layout()->removeWidget(arranged[i]);
    }
    for (std::size_t i = kept; i < wanted.size(); ++i) {
        t.lanes->addArrangedView(*wanted[i]);
        t.lanes->setMatchesStackWidth(*wanted[i], true);
    }
    // The lanes of layers that are gone, and the old detail rows, go at once; the one whose own handler
    // runs this is deleted once the handler returns (deleting hundreds of views later costs far more:
    // each deferred deletion searches the event queue).
    const std::unordered_set<QWidget*> staying(wanted.begin(), wanted.end());
    // Holds what the stack showed before and no longer wants. Old detail rows always land here,
    // since open lanes were given new ones above.
    std::vector<QWidget*> doomed;
    for (QWidget* view : arranged) {
        if (!staying.contains(view)) {
            doomed.push_back(view);
        }
    }
    for (QWidget* view : doomed) {
        if (view == t.busyLane) {
            // Nameless while it waits, so that nothing finds it in place of its successor.
            view->hide();
            view->setObjectName(QString());
            for (QWidget* child : view->findChildren<QWidget*>()) {
                // The children are cleared as well, because the pills of a successor may already
                // carry the same object names.
                child->setObjectName(QString());
            }
            view->deleteLater();
        } else {
            delete view;
        }
    }
    // These steps need the finished lanes: the new detail rows take the span, and the fade depends
    // on whether the map of detail rows is empty.
    refreshDetailRows();
    applyLanesFade();
    session_->syncPlayheadDisplay();
    refreshVideoLane();
    fitTimelineHeight();
}

void NativeStudioController::applyLanesFade() {
    StudioTimelineWidgets& t = *timeline_;
    if (!t.lanesFade || !t.lanesScroll) {
        return;
    }
    // Lanes and their pills draw the fade themselves; detail rows are built of other controls, so while
    // any show, the scroll view's own fade covers everything.
    const bool lanesDraw = t.detailRows.empty();
    // One of the two fades is in use at a time: the shared one while no details are open,
    // otherwise the scroll view's own with an edge of 32. Leaving both on would fade the lanes
    // twice.
    t.lanesFade->setActive(lanesDraw);
    const double viewFade = lanesDraw ? 0 : 32;
    if (t.lanesScroll->edgeFade() != viewFade) {
        t.lanesScroll->setEdgeFade(viewFade);
    }
}

void NativeStudioController::setTimelineSpan(double start, double end) {
    // Only the session is written here. The views follow in applyTimelineSpan when the
    // timelineSpan change arrives, so the wheel and other sources of a new span share one path.
    session_->setTimelineSpan(start, end);
}

void NativeStudioController::applyTimelineSpan() {
    StudioTimelineWidgets& t = *timeline_;
    const StudioTimelineSpan span = session_->document().timelineSpan;
    // Views that already have the span are skipped, here and below, so they are not asked to
    // repaint. Lanes, their order and their handlers stay as they are, which keeps a wheel step
    // far cheaper than a refresh.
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
    applyVideoLaneView();
}

void NativeStudioController::applyLaneSelection() {
    const StudioDocument& document = session_->document();
    const std::vector<StudioLayer>& layers = session_->mix().layers;
    const std::vector<QPointer<NativeStudioLane>>& lanes = timeline_->laneViews;
    // Stops at the shorter list, because the lanes and the layers can differ in number until
    // refreshLanes has run.
    for (std::size_t i = 0; i < lanes.size() && i < layers.size(); ++i) {
        NativeStudioLane* lane = lanes[i];
        if (lane == nullptr) {
            continue;
        }
        // document.selected still holds an index while nothing is selected, so the flag must be
        // tested too: with selected at 0 and nothingSelected set, lane 0 is not highlighted.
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

void NativeStudioController::applyTimelinePlayhead() {
    StudioTimelineWidgets& t = *timeline_;
    const double time = session_->playheadTime();
    const std::optional<double> hover = session_->transport().hoverTime;
    if (t.ruler) {
        if (t.ruler->time() != time) {
            // The old time is read before it is overwritten, because the ruler redraws two places:
            // the one the playhead leaves and the one it reaches. Without the first, the old mark
            // could stay on screen.
            const double before = t.ruler->time();
            t.ruler->setTime(time);
            t.ruler->redrawTime(before);
            t.ruler->redrawTime(time);
        }
        // Passed on even when the playhead stands still, since the pointer moves independently of
        // it. An empty value means that nothing is hovered.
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
    // Comes after the strip has been shown or hidden, so that the columns are placed for the new
    // state.
    placeColumns();
    cullTiles();
}

void NativeStudioController::applyTimelineChange(const StudioChange& change) {
    StudioTimelineWidgets& t = *timeline_;
    // Changes that arrive before the timeline is built are ignored, as there is nothing to update.
    if (!t.lanes) {
        return;
    }
    using K = StudioChange::Kind;
    switch (change.kind) {
    case K::opened:
        // A newly opened sound is shown over its whole length, 0 to 1. The span is set before the
        // refresh so that the lanes take it at once and not the one of the sound before.
        session_->setTimelineSpan(0, 1);
        refreshLanes();
        break;
    case K::lanes:
    // A step through the history is handled like a change of the layers: the lanes are compared
    // with the whole sound again.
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
        // The change names its layer by index, which may not fit both lists if layers were added
        // or removed since the last refresh. The range of each and the lane's pointer are
        // therefore tested before use.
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
            // A layer without an entry gets an empty list, which replaces the peaks the lane had
            // before.
            t.laneViews[change.layer]->setPeaks(found != peaks.end() ? found->second : std::vector<float>{});
        }
        break;
    case K::mixed: {
        // Only lengths are updated here. The total is the same for all lanes while the duration is
        // each lane's own, and values that have not changed are not set again.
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
    // Other kinds of change leave the timeline's views alone.
    default:
        break;
    }
}

// ---- Seams: what other builds fill

// ---- Detail rows under an open lane

std::vector<QWidget*> NativeStudioController::makeDetailRows(const StudioLayer& layer) {
    // The rows read their layer again on the session's changes; the page gives them the span and the scroll.
    auto* rows = new NativeStudioDetailRows(*session_, services_.mainQueue, layer.id);
    rows->setObjectName(QStringLiteral("studioDetailRows"));
    rows->setSpan(session_->document().timelineSpan);
    QPointer<NativeStudioController> self(this);
    rows->setOnScroll([self](QWheelEvent& event) { return self && self->scrollTimeline(event, std::nullopt); });
    // The widget has no parent yet. refreshLanes puts it into the stack below its lane and keeps a
    // QPointer to it under the layer's id.
    return {rows};
}

void NativeStudioController::refreshDetailRows() {
    const StudioTimelineSpan span = session_->document().timelineSpan;
    for (const auto& [layerID, views] : timeline_->detailRows) {
        for (const QPointer<QWidget>& view : views) {
            // The map holds plain widget pointers, hence the cast. qobject_cast returns null for a
            // null pointer too, so rows that have been deleted are skipped by the same test.
            if (auto* rows = qobject_cast<NativeStudioDetailRows*>(view.data())) {
                rows->setSpan(span);
            }
        }
    }
}

std::unique_ptr<QMenu> NativeStudioController::makeLayerMenu(const std::string& layerID) {
    // The id may belong to a layer that is gone by now. No menu is returned then, rather than one
    // whose items have nothing to act on.
    if (!session_->document().indexOf(layerID)) {
        return nullptr;
    }
    using Page = NativeStudioController;
    // The targets are taken now and kept by the items.
    const std::vector<std::string> targets = session_->layersToActOn(layerID);
    // Wraps the commands that act on all targets. Rename, details, solo, remove and move are given
    // only the id of the layer that was clicked.
    const auto onTargets = [this, targets](auto command) {
        return whilePageLives(this, [targets, command](Page& page) { command(*page.session_, targets); });
    };
    StudioLayerMenuCommands commands;
    commands.rename = whilePageLives(this, [layerID](Page& page) { page.session_->renameLayer(layerID); });
    commands.details = whilePageLives(this, [layerID](Page& page) { page.session_->toggleLayerDetails(layerID); });
    commands.duplicate = onTargets([](StudioSession& session, const auto& ids) { session.duplicateLayers(ids); });
    commands.solo = whilePageLives(this, [layerID](Page& page) { page.session_->toggleSolo(layerID); });
    commands.remove = whilePageLives(this, [layerID](Page& page) { page.removeLayersOf(layerID); });
    // Clearing uses the same session call as setting, with nullopt in place of the string that
    // setDipUnder passes below.
    commands.clearDipUnder = onTargets([](StudioSession& session, const auto& ids) { session.setDipUnder(ids, std::nullopt); });
    QPointer<NativeStudioController> self(this);
    // This command and the similar ones below receive a value from the chosen item, such as a
    // colour or a kind of effect, and test the weak page pointer themselves before using it.
    commands.setColour = [self, targets](std::int64_t colour) {
        if (self) {
            self->session_->setLayerColour(targets, colour);
        }
    };
    commands.addEffect = [self, targets](StudioEffect::Kind kind) {
        if (self) {
            self->session_->addEffectToLayers(targets, kind);
        }
    };
    commands.toggleIsolation = [self, targets](StudioEffect::Kind kind) {
        if (self) {
            self->session_->switchIsolationOn(targets, kind);
        }
    };
    commands.setDipUnder = [self, targets](const std::string& under) {
        if (self) {
            self->session_->setDipUnder(targets, under);
        }
    };
    commands.setMuted = [self, targets](bool unmute) {
        if (self) {
            self->session_->setLayersMuted(targets, unmute);
        }
    };
    commands.move = [self, layerID](int step) {
        if (self) {
            self->session_->moveLayer(layerID, step);
        }
    };
    const StudioMenuModel model =
        studioLayerContextMenu(*session_, layerID, session_->separationAvailable(), commands);
    // An empty model gives a menu with just the Add submenu and a separator, so the layer's
    // entries follow below them.
    std::unique_ptr<QMenu> menu = withAddMenu({});
    appendStudioMenu(*menu, model, [](const StudioMenuEntry& entry) {
        // The entry's number is turned into a layer colour and drawn as a small icon. Entries
        // without a swatch get an empty QIcon, which shows nothing.
        return entry.swatch ? colourSwatchIcon(layerColour(static_cast<std::int64_t>(*entry.swatch)).resolve()) : QIcon();
    });
    return menu;
}

} // namespace zav
