// The sources column of the Studio editor, and the page's making of it.
#include "pages/studio/NativeStudioSourcesColumn.h"

#include "composition/model/StudioInstrumentInfo.h"
#include "composition/model/StudioKind.h"
#include "composition/store/StudioFolders.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "design/TypeScale.h"
#include "pages/studio/NativeStudioController.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "pages/studio/StudioTimelineWidgets.h"
#include "studio/session/StudioChange.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioRecordingsList.h"
#include "studio/session/StudioTilePeaks.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioFoldHeading.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioFlyAnimation.h"
#include "studio/views/StudioViewUtilities.h"
#include "studio/views/timeline/NativeStudioLane.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace zav {

namespace {

constexpr double kSourceTileWidth = 88;
constexpr double kSourceTileHeight = 64;
constexpr int kSourcesBarHeight = 40;
constexpr int kSourcesBarMargin = 12;
constexpr int kSourcesSearchInset = 13;
constexpr int kSourcesScrollGap = 8;
constexpr int kSourcesBodySpacing = 8;
constexpr int kSpacingAfterFlow = 12;
constexpr int kEmptyTextWidth = 232;
// Caps the animation, not the adding: a block that brings 12 layers adds all 12, and pictures fly
// to the first 8 lanes.
constexpr std::size_t kMostFlights = 8;
constexpr double kAppearStep = 0.03;

// Shows or hides `view` when that changes it; answers whether it did.
bool setShownIfChanged(QWidget* view, bool shown) {
    // Compares the view's own hidden flag, which is right even while the whole column is off
    // screen; isVisible() would answer false there. A null view counts as unchanged, so callers
    // can pass views that were not made.
    if (view == nullptr || view->isHidden() == !shown) {
        return false;
    }
    view->setHidden(!shown);
    return true;
}

} // namespace

NativeStudioSourcesColumn::NativeStudioSourcesColumn(StudioPageSession& session, Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("studioBlocks"));
    // Built before observing, so the tile maps a preview change looks into are already filled.
    build();
    QPointer<NativeStudioSourcesColumn> self(this);
    session_.observe(life_, [self](const StudioChange& change) {
        if (self && change.kind == StudioChange::Kind::tilePreview) {
            self->applyPreviewChange();
        }
    });
}

NativeStudioSourcesColumn::~NativeStudioSourcesColumn() = default;

// ---- Building

void NativeStudioSourcesColumn::build() {
    QPointer<NativeStudioSourcesColumn> self(this);

    // The tabs in a bar of their own, the search under them.
    auto* tabs = new NativeStudioSegmented({QStringLiteral("Blocks"), QStringLiteral("Recorded & added")},
                                           QStringLiteral("Sources"));
    tabs->setObjectName(QStringLiteral("studioBlockTabs"));
    tabs->setFills(true);
    tabs->onChange = [self](int index) {
        if (self) {
            // The control's index is passed on as the tab: 0 for "Blocks", 1 for "Recorded &
            // added".
            self->applyBlockFilter(index);
        }
    };
    tabs_ = tabs;

    auto* search = new NativeSearchField;
    search->setObjectName(QStringLiteral("studioBlockSearch"));
    search->setPlaceholder(QStringLiteral("Search blocks"));
    search->setAccessibleName(QStringLiteral("Search blocks"));
    search->setFont(systemFont(12));
    // A search keeps the current tab and runs the same filter as a tab change, so text and tab are
    // judged together in one place.
    search->setAction([self] {
        if (self && self->tabs_) {
            self->applyBlockFilter(self->tabs_->selectedIndex());
        }
    });
    // Every change filters, not only Return.
    QObject::connect(search, &QLineEdit::textChanged, search, [search] { search->sendAction(); });
    search_ = search;

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("studioBlockTabBar"));
    bar->setFixedHeight(kSourcesBarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(kSourcesBarMargin, 0, kSourcesBarMargin, 0);
    barRow->addWidget(tabs, 1);

    // The list of views of the body, top to bottom.
    std::vector<QWidget*> list;
    // Pushes a group's views in the order they stand on screen: heading, tiles, then "Show all"
    // when the group has one. The body is later filled in the order of `list`.
    const auto addGroupViews = [&](std::size_t index) {
        const GroupViews& views = views_[index];
        list.push_back(views.heading);
        list.push_back(views.flow);
        if (views.more) {
            list.push_back(views.more);
        }
    };

    // `groups_` and `views_` are filled in step, so one index means the same group in both. The
    // filter, the fold animation and showAllPill() rely on this; adding or reordering one without
    // the other would pair headings with the wrong tiles.
    groups_ = studioSourceGroups();
    folded_ = session_.loadBlockGroupFolds();
    for (const StudioSourceGroup& group : groups_) {
        GroupViews views;
        std::vector<QWidget*> tiles;
        for (const StudioSourceTile& source : group.tiles) {
            NativeStudioTile* tile = nullptr;
            if (source.kind == StudioSourceTile::Kind::instrument) {
                // The page may supply its own instrument tile. If the hook is unset or gives null,
                // a plain tile is built below, so an instrument does not go missing from the list.
                tile = hooks_.makeInstrumentTile ? hooks_.makeInstrumentTile(*source.instrument) : nullptr;
                if (tile == nullptr) {
                    tile = new NativeStudioTile(StudioSound::makeInstrument(source.instrument->id),
                                                QString::fromStdString(source.instrument->name));
                    tile->setInstrumentArt(QString::fromStdString(source.instrument->id));
                }
                tile->setCompact(true);
            } else {
                tile = makeKindTile(*source.entry, source.kind == StudioSourceTile::Kind::preset);
            }
            // The map finds a tile by key for previews and culling, while `views.tiles` keeps the
            // group's order, which the filter uses to match tiles with the plan by index.
            tilesByKey_[source.key()] = tile;
            views.tiles.emplace_back(tile);
            tiles.push_back(tile);
        }
        const QString title = QString::fromStdString(group.title);
        auto* heading = new NativeStudioFoldHeading(title, QString::fromStdString(group.icon));
        heading->setObjectName(QString::fromStdString(group.identifier));
        heading->setCount(static_cast<int>(group.tiles.size()));
        // A group is known by its title from here on: the fold set, the expanded set and the pill
        // lookup are keyed by it, so two groups must not share one.
        const std::string key = group.title;
        heading->setOnToggle([self, key] {
            if (self) {
                self->toggleBlockGroup(key);
            }
        });
        views.heading = heading;
        auto* flow = new NativeStudioFlow(std::move(tiles), kSourceTileWidth, kSourceTileHeight);
        flow->setObjectName(QStringLiteral("studioBlockFlow-") + title);
        views.flow = flow;
        // Groups without the pill leave `views.more` null, and code that uses it tests for that
        // first.
        if (group.hasShowAll()) {
            auto* more = new NativeStudioPill(QStringLiteral("Show all %1").arg(group.tiles.size()), std::nullopt,
                                              NativeStudioPill::Style::plain, [self, key] {
                                                  if (self) {
                                                      self->toggleGroupExpanded(key);
                                                  }
                                              });
            more->setSmall(true);
            more->setAlignsInk(true, false);
            // The accessible name repeats the title, and applyBlockFilter changes the two
            // together, so a screen reader hears the count or wording that shows.
            more->setAccessibleName(more->title());
            more->setObjectName(QStringLiteral("studioShowAll-") + title);
            views.more = more;
        }
        views_.push_back(std::move(views));
    }

    // "Instruments" heads the list; "Sound presets" the block groups and the sections after them.
    NativeLabel* instrumentsLabel = makeStudioHeadingLabel(QStringLiteral("Instruments"));
    instrumentsLabel->setToolTip(QStringLiteral("Play them with your keyboard or write notes"));
    instrumentsLabel->setObjectName(QStringLiteral("studioInstrumentsTitle"));
    instrumentSectionTitle_ = instrumentsLabel;
    list.push_back(instrumentsLabel);
    for (std::size_t i = 0; i < views_.size(); ++i) {
        // Group 0 is the instruments, so the second label goes in just before group 1. With a
        // single group this label is not made, and the filter passes its null pointer on without
        // harm.
        if (i == 1) {
            NativeLabel* presetsLabel = makeStudioHeadingLabel(QStringLiteral("Sound presets"));
            presetsLabel->setToolTip(QStringLiteral("Ready-made sounds to start from: add one, then change anything"));
            presetsLabel->setObjectName(QStringLiteral("studioPresetsTitle"));
            presetSectionTitle_ = presetsLabel;
            list.push_back(presetsLabel);
        }
        addGroupViews(i);
    }

    // This holder stays in the body and starts out empty; showStudioRecordings fills it and
    // clearRecordings empties it as the tabs change.
    auto* holder = new NativeStackView(Qt::Vertical);
    holder->setObjectName(QStringLiteral("studioRecordings"));
    holder->setSpacing(kSourcesBodySpacing);
    yoursHolder_ = holder;
    list.push_back(holder);
    auto empty = makeWrappingLabel(
        QStringLiteral("Your recordings and the files you add from your computer show up here."), TextStyle::body,
        true);
    empty->setObjectName(QStringLiteral("studioRecordingsEmpty"));
    empty->setMaximumWidth(kEmptyTextWidth);
    empty->hide();
    // The pointer is noted before release() gives the label up to the list, and the body takes it
    // over in the loop below.
    yoursEmpty_ = empty.get();
    list.push_back(empty.release());

    auto* body = new NativeStackView(Qt::Vertical);
    body->setObjectName(QStringLiteral("studioBlocksBody"));
    body->setStackAlignment(StackAlignment::leading);
    body->setSpacing(kSourcesBodySpacing);
    body->setEdgeInsets(QMargins(kSourcesBarMargin, 8, kSourcesBarMargin, kSourcesBarMargin));
    for (QWidget* view : list) {
        body->addArrangedView(*view);
        // The empty text keeps its own maximum width of 232; the other views stretch to the width
        // of the stack.
        if (view != yoursEmpty_) {
            body->setMatchesStackWidth(*view, true);
        }
    }
    for (const GroupViews& views : views_) {
        // Leaves 12 under a group's tiles instead of the usual 8, so the groups read as separate.
        body->setCustomSpacing(kSpacingAfterFlow, *views.flow);
    }
    body_ = body;
    auto scroll = makeVerticalScrollView(*body);
    scroll->setObjectName(QStringLiteral("studioBlocksScroll"));
    // Scrolling changes which tiles are in sight without any filter run, so culling has to follow
    // the scroll bar too.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [self] {
        if (self) {
            self->cullTiles();
        }
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(kSourcesSearchInset, 0, kSourcesSearchInset, 0);
    searchRow->addWidget(search);
    column->addLayout(searchRow);
    column->addSpacing(kSourcesScrollGap);
    column->addWidget(scroll.release(), 1);

    // Comes last because it touches nearly every view made above. It sets the first visibility,
    // the folds and the pill titles, which are not settled while building.
    applyBlockFilter(0);
}

NativeStudioTile* NativeStudioSourcesColumn::makeKindTile(const StudioKind& kind, bool preset) {
    const QString name = QString::fromStdString(kind.name);
    auto* tile = new NativeStudioTile(kind.sound, name);
    tile->setCompact(true);
    tile->setDragKind(QString::fromStdString(kind.id));
    tile->setToolTip(QStringLiteral("Add %1 (or drag it onto a layer)").arg(name));
    tile->setObjectName((preset ? QStringLiteral("studioPreset-") : QStringLiteral("studioBlock-")) +
                        QString::fromStdString(kind.id));
    // Peaks that are already known are drawn straight away. A null answer leaves the tile without
    // them, and nothing is computed here.
    if (hooks_.knownPeaks) {
        if (const std::vector<float>* peaks = hooks_.knownPeaks(kind.id)) {
            tile->setPeaks(*peaks);
        }
    }
    QPointer<NativeStudioSourcesColumn> self(this);
    QPointer<NativeStudioTile> weakTile(tile);
    // The callbacks keep a copy of the id, not the reference to `kind`, which may not live as long
    // as the tile. They look the kind up again when they run, and do nothing if it is not found.
    const std::string id = kind.id;
    tile->setOnOpen([self, weakTile, id] {
        if (self) {
            // The playhead is read at the click, so the sound goes where it stands then and not
            // where it stood when the tile was made.
            self->addKindFromTile(id, weakTile.data(), self->session_.document().cue);
        }
    });
    tile->setOnPreview([self, id] {
        if (!self) {
            return;
        }
        if (const auto found = StudioKind::lookup(id)) {
            self->session_.toggleKindPreview(*found);
        }
    });
    tile->setOnMenu([self, weakTile, id]() -> std::unique_ptr<QMenu> {
        if (!self || !weakTile) {
            return nullptr;
        }
        const auto found = StudioKind::lookup(id);
        return found ? self->makeTileMenu(*found, weakTile.data()) : nullptr;
    });
    return tile;
}

// ---- The filter

void NativeStudioSourcesColumn::applyBlockFilter(int tab) {
    ++filterRuns_;
    int changes = 0;
    const QString text = search_ ? search_->text() : QString();
    const StudioBlockFilterPlan plan = blockFilterPlan(groups_, text.toStdString(), tab, folded_, expanded_);
    if (plan.selectBlocksTab && tabs_) {
        tabs_->setSelectedIndex(0);
    }
    // The tiles first: the groups then lay out what shows.
    for (std::size_t g = 0; g < views_.size() && g < plan.groups.size(); ++g) {
        const GroupViews& views = views_[g];
        const StudioBlockFilterPlan::Group& shown = plan.groups[g];
        // Bounded by both lengths, so a plan shorter than the views leaves the remaining tiles as
        // they are and does not read past its end.
        for (std::size_t t = 0; t < views.tiles.size() && t < shown.tileHidden.size(); ++t) {
            // Tiles alone are counted; headings, flows and pills are not. The sum ends up in
            // `lastVisibilityChanges_`.
            changes += setShownIfChanged(views.tiles[t], !shown.tileHidden[t]) ? 1 : 0;
        }
    }
    setShownIfChanged(instrumentSectionTitle_, !plan.sectionTitlesHidden);
    setShownIfChanged(presetSectionTitle_, !plan.sectionTitlesHidden);

    for (std::size_t g = 0; g < views_.size() && g < plan.groups.size(); ++g) {
        const GroupViews& views = views_[g];
        const StudioBlockFilterPlan::Group& shown = plan.groups[g];
        // Set only when different, so that a filter run that leaves this group's limit alone does
        // not make the flow lay itself out again.
        if (views.flow && views.flow->maxRows() != shown.maxRows) {
            views.flow->setMaxRows(shown.maxRows);
        }
        if (views.more) {
            setShownIfChanged(views.more, !shown.pillHidden);
            const QString title = QString::fromStdString(shown.pillTitle);
            if (views.more->title() != title) {
                views.more->setTitle(title);
                views.more->setAccessibleName(title);
            }
        }
        if (views.heading) {
            setShownIfChanged(views.heading, !shown.headingHidden);
            if (views.heading->folded() != shown.folded) {
                views.heading->setFolded(shown.folded);
                // In this event the flags name the states that changed, not their new values,
                // which is why expanded and collapsed are both true. The reader then asks the
                // heading which one holds.
                QAccessible::State state;
                state.expanded = true;
                state.collapsed = true;
                QAccessibleStateChangeEvent event(views.heading.data(), state);
                QAccessible::updateAccessibility(&event);
            }
            views.heading->setCount(shown.count);
            if (body_) {
                body_->setCustomSpacing(shown.spacingAfterHeading, *views.heading);
            }
        }
        // Done after the group's tiles and row limit are set, so a flow that appears does so with
        // its final contents.
        setShownIfChanged(views.flow, !shown.flowHidden);
    }

    setShownIfChanged(search_, true);
    setShownIfChanged(yoursHolder_, plan.showingRecorded);
    // Hidden first in either tab. showStudioRecordings, called next for the recorded tab, brings
    // it back if the folder lists no files.
    setShownIfChanged(yoursEmpty_, false);
    if (plan.showingRecorded) {
        // Rebuilt on every filter run in this tab, so files recorded or added since the last run
        // appear.
        showStudioRecordings();
    } else {
        clearRecordings();
    }
    lastVisibilityChanges_ = changes;
    // Last, since hiding and showing tiles changes what is in sight.
    cullTiles();
}

void NativeStudioSourcesColumn::toggleGroupExpanded(const std::string& title) {
    // erase() answers how many entries it removed: 1 means the group was expanded and now is not,
    // 0 means it was not, so it is added.
    if (!expanded_.erase(title)) {
        expanded_.insert(title);
    }
    applyBlockFilter(tabs_ ? tabs_->selectedIndex() : 0);
}

void NativeStudioSourcesColumn::toggleBlockGroup(const std::string& title) {
    // The session makes the change and returns the whole new set of folds, which replaces the
    // column's copy so the two cannot drift apart.
    folded_ = session_.toggleBlockGroup(title);
    applyBlockFilter(tabs_ ? tabs_->selectedIndex() : 0);
    // Still in the set means the group has just been folded, and there is nothing to animate.
    if (folded_.contains(title)) {
        return;
    }
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (groups_[g].title == title && views_[g].flow) {
            if (body_ && body_->layout()) {
                // The filter has just shown the flow, but its layout would wait for the event
                // loop. Activating it now gives the tiles their places before the animation
                // starts.
                body_->layout()->activate();
            }
            std::vector<QWidget*> shown = views_[g].flow->shownTiles();
            animateAppear(shown, kAppearStep);
            break;
        }
    }
}

// Marks tiles out of sight as released and takes the mark off those that return. It runs after
// each filter and on each scroll.
void NativeStudioSourcesColumn::cullTiles() {
    const auto cull = [](NativeStudioTile* tile) {
        if (tile == nullptr) {
            return;
        }
        // A tile scrolled out of the viewport is still visible to Qt but has an empty visible
        // region, so both tests are needed. The first also covers tiles hidden by the filter or by
        // a hidden parent.
        const bool inSight = tile->isVisible() && !tile->visibleRegion().isEmpty();
        // The two flags should be opposites, so equal values mean the tile is out of date. A
        // released tile that is in sight gives true == true and is restored; an unreleased one out
        // of sight gives false == false and is released.
        if (tile->released() == inSight) {
            tile->setReleased(!inSight);
        }
    };
    for (const auto& [key, tile] : tilesByKey_) {
        cull(tile.data());
    }
    for (const auto& [key, tile] : recordingTiles_) {
        cull(tile.data());
    }
}

// ---- Adding from tiles and the tile menu

void NativeStudioSourcesColumn::addKindFromTile(const std::string& kindID, NativeStudioTile* tile, double time) {
    // The count before adding is the index of the first new lane: with 3 layers and a block of 2,
    // lanes 3 and 4 are the new ones. This counts on new layers going to the end of the mix.
    const std::size_t before = session_.mix().layers.size();
    const std::size_t added = session_.addBlockLayer(kindID, time);
    // From here on it is only animation. The layers are in the mix already, so an early return
    // loses the flight and nothing else.
    if (tile == nullptr || added == 0 || !hooks_.laneViews) {
        return;
    }
    const std::vector<QWidget*> lanes = hooks_.laneViews();
    if (lanes.size() != session_.mix().layers.size()) {
        return; // the lanes do not stand for the layers one to one
    }
    // New lanes show on the next turn of the event loop; they are shown and laid out now, so that the
    // picture has somewhere to fly.
    for (std::size_t i = before; i < lanes.size(); ++i) {
        // The attribute tells a lane that has not been shown or hidden by a call from one hidden
        // on purpose; the latter is left as it is.
        if (lanes[i] != nullptr && !lanes[i]->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            lanes[i]->show();
        }
    }
    if (!lanes.empty() && lanes.front() && lanes.front()->parentWidget() && lanes.front()->parentWidget()->layout()) {
        // The lanes share one parent, so activating its layout through the first lane places them
        // all.
        lanes.front()->parentWidget()->layout()->activate();
    }
    for (std::size_t i = before; i < lanes.size() && i < before + kMostFlights; ++i) {
        animateFly(*tile, *lanes[i]);
    }
}

std::unique_ptr<QMenu> NativeStudioSourcesColumn::makeTileMenu(const StudioKind& kind, NativeStudioTile* tile) {
    auto menu = std::make_unique<QMenu>();
    QPointer<NativeStudioSourcesColumn> self(this);
    QPointer<NativeStudioTile> weakTile(tile);
    const std::string id = kind.id;
    // The actions are connected without a context object, so Qt does not cut the connection when
    // the column goes away; the weak pointer does that work in each handler.
    QObject::connect(menu->addAction(QStringLiteral("Add at Playhead")), &QAction::triggered, [self, id] {
        if (self) {
            self->session_.addBlockLayer(id, self->session_.document().cue);
        }
    });
    QObject::connect(menu->addAction(QStringLiteral("Add at the Start")), &QAction::triggered, [self, id] {
        if (self) {
            self->session_.addBlockLayer(id, 0);
        }
    });
    QObject::connect(menu->addAction(QStringLiteral("Open as a New Sound")), &QAction::triggered, [self, id] {
        if (!self || !self->hooks_.openAsNewSound) {
            return;
        }
        if (const auto found = StudioKind::lookup(id)) {
            self->hooks_.openAsNewSound(*found);
        }
    });
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Preview")), &QAction::triggered, [self, weakTile, id] {
        // The preview is tied to its tile: if the tile has gone while the menu was open, the item
        // does nothing.
        if (!self || !weakTile) {
            return;
        }
        if (const auto found = StudioKind::lookup(id)) {
            self->session_.toggleKindPreview(*found);
        }
    });
    QAction* exportItem = menu->addAction(QStringLiteral("Export as WAV…"));
    if (hooks_.chooseWavFile) {
        QObject::connect(exportItem, &QAction::triggered, [self, id] {
            if (!self) {
                return;
            }
            if (const auto found = StudioKind::lookup(id)) {
                self->exportKindAsWav(*found);
            }
        });
    } else {
        // With no file chooser the item stays in the menu, greyed out with a reason, so the menu
        // keeps the same shape.
        exportItem->setEnabled(false);
        exportItem->setToolTip(QStringLiteral("Exporting a WAV file is not part of this build."));
    }
    return menu;
}

void NativeStudioSourcesColumn::exportKindAsWav(const StudioKind& kind) {
    if (!hooks_.chooseWavFile) {
        return;
    }
    const std::optional<std::filesystem::path> file =
        hooks_.chooseWavFile(window(), QString::fromStdString(kind.name) + QStringLiteral(".wav"));
    // An empty optional or an empty path ends the export before the session is asked to write
    // anything.
    if (!file || file->empty()) {
        return;
    }
    session_.exportKindAsWav(kind, *file);
}

// ---- Previews

void NativeStudioSourcesColumn::applyPreviewChange() {
    // The session's transport is the source of truth: the tile to light up is found from its key
    // each time. No key, or a key no tile has, gives null and just puts out the last tile.
    const std::optional<std::string>& key = session_.transport().previewKind;
    NativeStudioTile* now = nullptr;
    if (key) {
        // Recording tiles are looked up first, then the fixed ones. The two maps are apart because
        // the recordings are thrown away and rebuilt while the others stay for the column's life.
        if (const auto found = recordingTiles_.find(*key); found != recordingTiles_.end()) {
            now = found->second.data();
        } else if (const auto tile = tilesByKey_.find(*key); tile != tilesByKey_.end()) {
            now = tile->second.data();
        }
    }
    // The old tile is switched off before the new one goes on, so two are not lit at once. If it
    // is the same tile, it is left on.
    if (previewing_ && previewing_ != now) {
        previewing_->setPreviewing(false);
    }
    previewing_ = now;
    if (now != nullptr) {
        now->setPreviewing(true);
    }
}

// ---- Recordings

QWidget* NativeStudioSourcesColumn::recordingsHolder() const {
    return yoursHolder_.data();
}

NativeStudioSegmented* NativeStudioSourcesColumn::tabs() const {
    return tabs_.data();
}

NativeSearchField* NativeStudioSourcesColumn::search() const {
    return search_.data();
}

NativeStackView* NativeStudioSourcesColumn::body() const {
    return body_.data();
}

NativeLabel* NativeStudioSourcesColumn::recordingsEmpty() const {
    return yoursEmpty_.data();
}

NativeLabel* NativeStudioSourcesColumn::instrumentSectionTitle() const {
    return instrumentSectionTitle_.data();
}

NativeLabel* NativeStudioSourcesColumn::presetSectionTitle() const {
    return presetSectionTitle_.data();
}

NativeStudioFoldHeading* NativeStudioSourcesColumn::heading(std::size_t group) const {
    // An index past the last group gives null, so callers can probe without knowing the count.
    return group < views_.size() ? views_[group].heading.data() : nullptr;
}

NativeStudioFlow* NativeStudioSourcesColumn::flow(std::size_t group) const {
    return group < views_.size() ? views_[group].flow.data() : nullptr;
}

NativeStudioPill* NativeStudioSourcesColumn::showAllPill(const std::string& title) const {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (groups_[g].title == title) {
            // Null both for an unknown title and for a group that has no "Show all" pill.
            return views_[g].more.data();
        }
    }
    return nullptr;
}

NativeStudioTile* NativeStudioSourcesColumn::tile(const std::string& key) const {
    const auto found = tilesByKey_.find(key);
    return found != tilesByKey_.end() ? found->second.data() : nullptr;
}

std::vector<NativeStudioTile*> NativeStudioSourcesColumn::recordingTiles() const {
    std::vector<NativeStudioTile*> tiles;
    if (!yoursHolder_) {
        return tiles;
    }
    // Read from the flows and not from `recordingTiles_`, so the tiles come in the order in which
    // they are laid out.
    for (NativeStudioFlow* flow : yoursHolder_->findChildren<NativeStudioFlow*>()) {
        for (const QPointer<QWidget>& tile : flow->tiles()) {
            if (auto* studioTile = qobject_cast<NativeStudioTile*>(tile.data())) {
                tiles.push_back(studioTile);
            }
        }
    }
    return tiles;
}

void NativeStudioSourcesColumn::clearRecordings() {
    if (!yoursHolder_) {
        return;
    }
    // deleteLater leaves each view alive until the event loop runs, as one of them may be handling
    // an event right now. Taking away the parent removes it from the holder at once, so
    // recordingTiles() no longer finds it.
    for (QWidget* view : yoursHolder_->arrangedViews()) {
        view->hide();
        view->deleteLater();
        view->setParent(nullptr);
    }
    // The old tiles still exist until they are deleted, so weak pointers to them would still look
    // valid. Clearing the map keeps culling and previews away from them.
    recordingTiles_.clear();
}

void NativeStudioSourcesColumn::showStudioRecordings() {
    clearRecordings();
    if (!yoursHolder_) {
        return;
    }
    // The list is cut at `kStudioRecordingTiles`, which bounds how many tiles are built and how
    // many files have their peaks loaded.
    const std::vector<std::filesystem::path> files =
        listStudioRecordings(hooks_.recordingsFolder, kStudioRecordingTiles);
    setShownIfChanged(yoursEmpty_, files.empty());
    auto note = makeWrappingLabel(QStringLiteral("Sounds you recorded or brought into Studio, kept here to reuse. "
                                                 "Click one to add it as a layer, or drag it onto one."),
                                  TextStyle::body, true);
    note->setFont(systemFont(11));
    note->setObjectName(QStringLiteral("studioRecordingsNote"));
    yoursHolder_->addArrangedView(*note);
    yoursHolder_->setMatchesStackWidth(*note, true);
    // The holder took the label over in addArrangedView, so the unique_ptr must let go here;
    // otherwise it would delete a label that is on screen.
    note.release();
    // With no files the note stays, together with the empty text shown above, and no flow is made.
    if (files.empty()) {
        return;
    }
    std::vector<QWidget*> tiles;
    for (const std::filesystem::path& file : files) {
        tiles.push_back(makeRecordingTile(file));
    }
    auto* flow = new NativeStudioFlow(std::move(tiles), kSourceTileWidth, kSourceTileHeight);
    flow->setObjectName(QStringLiteral("studioRecordingTiles"));
    yoursHolder_->addArrangedView(*flow);
    yoursHolder_->setMatchesStackWidth(*flow, true);
    // The tiles are new and start out unlit. If one of these recordings is playing, this finds its
    // tile by key and marks it again.
    applyPreviewChange();
}

NativeStudioTile* NativeStudioSourcesColumn::makeRecordingTile(const std::filesystem::path& file) {
    // The name is the file name without its last extension: "rain.wav" becomes "rain".
    const QString name = QString::fromStdString(file.stem().string());
    auto* tile = new NativeStudioTile(StudioSound::recording(name.toStdString(), 1), name);
    tile->setCompact(true);
    tile->setToolTip(QStringLiteral("Add %1").arg(name));
    QPointer<NativeStudioSourcesColumn> self(this);
    QPointer<NativeStudioTile> weakTile(tile);
    // The path is captured by value, because the list it came from is gone once
    // showStudioRecordings returns.
    tile->setOnOpen([self, file] {
        if (!self) {
            return;
        }
        // The job finishes on its own; the session drops its result once the sound is gone.
        Job<void> adding = self->session_.addFiles({file}, self->session_.document().cue);
        static_cast<void>(adding);
    });
    tile->setOnPreview([self, file] {
        if (self) {
            self->session_.toggleRecordingPreview(file);
        }
    });
    // The peaks arrive through a callback, possibly after a filter run has thrown this tile away,
    // hence the weak pointer. An empty result leaves the tile as it is.
    session_.loadRecordingPeaks(file, [weakTile](std::vector<float> peaks) {
        if (weakTile && !peaks.empty()) {
            weakTile->setPeaks(std::move(peaks));
        }
    });
    // Filed under the session's own preview key, so that applyPreviewChange can match it with the
    // key in the transport.
    recordingTiles_[StudioSession::recordingPreviewKey(file)] = tile;
    return tile;
}

// ---- The page's side

QWidget* NativeStudioController::makeSourcesColumn() {
    // The column knows nothing of the controller; it reaches the page through these hooks. Each
    // one that uses the page checks a weak pointer and gives null, an empty list or nothing when
    // the page is gone.
    NativeStudioSourcesColumn::Hooks hooks;
    QPointer<NativeStudioController> self(this);
    hooks.makeInstrumentTile = [self](const StudioInstrumentInfo& info) -> NativeStudioTile* {
        return self ? self->makeInstrumentTile(info) : nullptr;
    };
    hooks.knownPeaks = [self](const std::string& id) -> const std::vector<float>* {
        return self && self->tilePeaks_ ? self->tilePeaks_->peaksOf(id) : nullptr;
    };
    hooks.laneViews = [self]() -> std::vector<QWidget*> {
        std::vector<QWidget*> lanes;
        if (self && self->timeline_) {
            for (const QPointer<NativeStudioLane>& lane : self->timeline_->laneViews) {
                // A lane that has gone is still pushed, as null, so the list keeps one entry per
                // lane. addKindFromTile compares this length with the number of layers before it
                // trusts the indexes.
                lanes.push_back(lane.data());
            }
        }
        return lanes;
    };
    hooks.openAsNewSound = [self](const StudioKind& kind) {
        if (self) {
            self->openKindAsNewSound(kind, nullptr);
        }
    };
    // Passed on as it is: if the page has no chooser, the hook is empty and the tile menu greys
    // out its export item.
    hooks.chooseWavFile = services_.chooseWavFile;
    hooks.recordingsFolder = studioRecordingsFolder();
    // Made without a parent; the caller puts it into the editor's layout. The session is held by
    // reference, so it has to outlive the column.
    auto* column = new NativeStudioSourcesColumn(*session_, std::move(hooks));
    sourcesColumn_ = column;
    editor_->blocksStrip = column;
    return column;
}

NativeStudioSourcesColumn* NativeStudioController::sourcesColumn() const {
    return sourcesColumn_.data();
}

} // namespace zav
