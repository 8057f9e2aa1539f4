/*
 * Builds Studio's start page (header, chips, tile panels, scroll area) and then drives it:
 * switching sections, filtering, folding groups and dropping the drawings of tiles out of sight.
 * Search text, chips and "Show all" meet in `applyKindFilter`, which hands the panels' tile names
 * to a rule function and applies its answer by index. Changes of section, filter and scroll
 * position end in a delayed cull, which releases or restores tile drawings by their place in the
 * viewport. Peaks and preview state come in from the session side and find their tile through its
 * kind id. Callbacks hold the controller by QPointer and do nothing once it is gone. Expanded
 * groups are keyed by section title, so the title is stored state as well as display text.
 */
#include "pages/studio/NativeStudioController.h"

#include "controls/layout/NativeContentScrollView.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "pages/studio/NativeStudioSourcesColumn.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioTilePeaks.h"
#include "studio/session/viewmodels/StudioStartRules.h"
#include "studio/viewcore/StudioTileCull.h"
#include "studio/views/NativeStudioChip.h"
#include "studio/views/NativeStudioDisclosure.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioGroupIcon.h"
#include "studio/views/NativeStudioHeaderHost.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/NativeStudioWrap.h"
#include "studio/views/StudioViewUtilities.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLocale>
#include <QScrollBar>

#include <nlohmann/json.hpp>

namespace zav {
namespace {

using StartSection = StudioChoices::StartSection;

// The catalogue id a start-page tile stands for.
constexpr const char* kStudioKindProperty = "studioKindID";

// Must stay the exact UTF-8 text of `title(section)`: `buildStartPage` looks this string up in
// `expandedGroups_`, while `toggleTemplateGroup` inserts `title(section)` directly. If the two
// differed, a stored expanded group would come up folded.
QString sectionTitle(StudioKind::Section section) {
    return QString::fromUtf8(std::string(title(section)));
}

// The count's tool tip: the number in the person's locale and "sound" or "sounds".
QString studioCountTip(int count) {
    return QLocale().toString(count) + (count == 1 ? QStringLiteral(" sound") : QStringLiteral(" sounds"));
}

} // namespace

// Fills the page's member pointers on the way and returns the root that `pieces_` assembled. The
// order matters in places: a member has to be set before the helper that reads it runs, since
// helpers such as `refreshChipToggle` return silently when their views are missing.
QWidget* NativeStudioController::buildStartPage() {
    QPointer<NativeStudioController> self(this);

    // The header: the title, free width, the search of sounds to make.
    auto* search = new NativeSearchField;
    search->setPlaceholder(QStringLiteral("Search sounds"));
    search->setObjectName(QStringLiteral("studioKindSearch"));
    search->setAccessibleName(QStringLiteral("Search sounds to make"));
    search->setFont(systemFont(12));
    search->setFixedWidth(260);
    // The search field is the connection's context, so the connection ends with the field, while
    // `self` covers the controller going first. Typing filters at once; the field's own action
    // runs the same filter.
    QObject::connect(search, &QLineEdit::textChanged, search, [self] {
        if (self) {
            self->applyKindFilter();
        }
    });
    search->setAction(weakly(this, &NativeStudioController::applyKindFilter));
    kindSearch_ = search;

    const auto startButton = [](const QString& title, const QString& symbol, const QString& tip,
                                std::function<void()> action) {
        auto* pill =
            new NativeStudioPill(title, symbol, NativeStudioPill::Style::bordered, std::move(action));
        pill->setToolTip(tip);
        return pill;
    };
    auto* blank = startButton(QStringLiteral("Blank canvas"), QStringLiteral("plus"),
                              QStringLiteral("Start from nothing and build a sound from blocks"),
                              weakly(this, &NativeStudioController::startBlankSound));
    blank->setObjectName(QStringLiteral("studioBlank"));
    auto* library = startButton(QStringLiteral("Library…"), QStringLiteral("magnifyingglass"),
                                QStringLiteral("Open a sound from your library and change it"), [self] {
                                    if (self) {
                                        self->newSoundFromSource(false);
                                    }
                                });
    library->setObjectName(QStringLiteral("studioLibrary"));
    auto* record = startButton(QStringLiteral("Record"), QStringLiteral("studio.mic"),
                               QStringLiteral("Record with your microphone, up to 30 seconds"), [self] {
                                   if (self) {
                                       self->session_->toggleRecording(false);
                                   }
                               });
    record->setObjectName(QStringLiteral("studioRecord"));
    recordPill_ = record;
    auto* voice =
        startButton(QStringLiteral("AI voice…"), QStringLiteral("zav.voiceover"),
                    QStringLiteral("Open one of your AI voices and change it (AI voice is not part of "
                                   "this build)"),
                    {});
    voice->setObjectName(QStringLiteral("studioVoice"));
    voice->setEnabled(false);

    auto* recordLabel = new QLabel;
    recordLabel->setFont(systemFont(11, QFont::Medium));
    recordLabel->hide();
    recordLabel_ = recordLabel;

    auto* sounds = new NativeStudioPill(QStringLiteral("Your sounds"), QStringLiteral("folder"),
                                        NativeStudioPill::Style::plain,
                                        weakly(this, &NativeStudioController::showYourSounds));
    sounds->setObjectName(QStringLiteral("studioYourSounds"));
    sounds->setToolTip(QStringLiteral("Everything you've made in Studio, in progress or complete"));
    soundsButton_ = sounds;

    auto* heading = new NativeLabel(QStringLiteral("Studio"));
    heading->setObjectName(QStringLiteral("studioStartTitle"));
    heading->setFont(systemFont(17, QFont::DemiBold));
    heading->setTextColour(NativePalette::textPrimary());
    // One word: it gives way to nothing rather than breaking in two.
    heading->setMinimumWidth(heading->sizeHint().width());
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("studioStartHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(heading, 0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    headerRow->addWidget(search, 0, Qt::AlignVCenter);
    startHeader_ = header;

    // The chips.
    expandedGroups_ = session_->choices().expandedGroups();
    chips_.clear();
    auto* all = new NativeStudioChip(QStringLiteral("all"), QStringLiteral("All"),
                                     NativePalette::textSecondary(), [self] {
                                         if (self) {
                                             self->toggleKindChip(std::nullopt);
                                         }
                                     });
    all->setObjectName(QStringLiteral("studioChip-all"));
    // The "All" chip has to be first, followed by one chip per section in `allSections()` order.
    // `toggleKindChip` pairs `chips_` with the selection list by index alone, so inserting a chip
    // elsewhere would light the wrong one.
    chips_.emplace_back(all);
    for (const StudioKind::Section section : allSections()) {
        const QString name = sectionTitle(section);
        auto* chip = new NativeStudioChip(name, name, NativePalette::accent(), [self, section] {
            if (self) {
                self->toggleKindChip(section);
            }
        });
        chip->setObjectName(QStringLiteral("studioChip-") + name);
        chips_.emplace_back(chip);
    }
    all->setSelected(true);
    std::vector<QWidget*> chipViews;
    for (const auto& chip : chips_) {
        chipViews.push_back(chip);
    }
    auto* chipBar = new NativeStudioWrap(chipViews, 8);
    chipBar->setObjectName(QStringLiteral("studioChips"));
    // The stored choice says whether more groups are shown, which is the opposite of collapsed: a
    // stored true gives `setCollapsed(false)`. `toggleMoreGroups` writes it back with the same
    // inversion.
    chipBar->setCollapsed(!session_->choices().moreGroups());
    chipBar_ = chipBar;
    auto* toggle = new NativeStudioPill(QString(), std::nullopt, NativeStudioPill::Style::bordered,
                                        weakly(this, &NativeStudioController::toggleMoreGroups),
                                        QAccessible::Button, {}, chipBar);
    toggle->setObjectName(QStringLiteral("studioChipsMore"));
    chipToggle_ = toggle;
    chipBar->setToggle(toggle);
    // The toggle was made without a title; this call gives it one that fits the bar's state. It
    // needs both `chipBar_` and `chipToggle_` to be set already, or the pill would stay blank.
    refreshChipToggle();

    // The holders of the other sections.
    auto* recent = new QWidget;
    recent->setObjectName(QStringLiteral("studioRecent"));
    (new QVBoxLayout(recent))->setContentsMargins(0, 0, 0, 0);
    recent->layout()->setAlignment(Qt::AlignLeft);
    recentHolder_ = recent;
    auto* recovery = new QWidget;
    recovery->setObjectName(QStringLiteral("studioRecovery"));
    auto* recoveryRows = new QVBoxLayout(recovery);
    recoveryRows->setContentsMargins(0, 0, 0, 0);
    recoveryRows->setSpacing(8);
    recoveryRows->setAlignment(Qt::AlignLeft);
    recoveryHolder_ = recovery;

    // The Templates section: the chips, one panel per section, the note of an empty search.
    auto* templates = new QWidget;
    templates->setObjectName(QStringLiteral("studioTemplates"));
    auto* rows = new QVBoxLayout(templates);
    rows->setContentsMargins(24, 8, 24, 24);
    rows->setSpacing(24);
    rows->addWidget(chipBar);
    templateRows_ = {chipBar};
    panels_.clear();
    for (const StudioKind::Section section : allSections()) {
        const QString name = sectionTitle(section);
        std::vector<QWidget*> tiles;
        // Goes through the whole catalogue once per section, so tiles keep the catalogue's order
        // inside their group. A section without kinds still gets a panel, with a count of 0.
        for (const StudioKind& kind : StudioKind::all()) {
            if (kind.section == section) {
                tiles.push_back(makeKindTile(kind));
            }
        }
        auto* grid = new NativeStudioFlow(tiles, 148, 104);
        grid->setMaxColumns(8);
        grid->setObjectName(QStringLiteral("studioGrid-") + name);

        auto* groupHeading = new NativeLabel(name);
        groupHeading->setFont(systemFont(13, QFont::DemiBold));
        groupHeading->setTextColour(NativePalette::textPrimary());
        // The count is that of the whole group, taken once here. The filter does not touch the
        // label, so a group of 12 still reads 12 when a search leaves 3 of its tiles.
        const int count = static_cast<int>(tiles.size());
        auto* countLabel = new NativeLabel(QString::number(count));
        countLabel->setObjectName(QStringLiteral("studioCount-") + name);
        countLabel->setFont(systemFont(11));
        countLabel->setTextColour(NativePalette::textSecondary());
        countLabel->setToolTip(studioCountTip(count));

        const bool expanded = expandedGroups_.contains(name.toStdString());
        const StudioPillState showAllState = studioShowAllPill(expanded, tiles.size());
        auto* button = new NativeStudioPill(QString::fromStdString(showAllState.title), std::nullopt,
                                            NativeStudioPill::Style::plain, [self, section] {
                                                if (self) {
                                                    self->toggleTemplateGroup(section);
                                                }
                                            });
        button->setToolTip(showAllState.toolTip ? QString::fromStdString(*showAllState.toolTip) : QString());
        button->setAccessibleName(button->title());
        button->setSmall(true);
        button->setObjectName(QStringLiteral("studioShowAll-") + name);
        showAllButtons_[section] = button;
        // A folded group shows one row; no value means no limit on rows. `applyKindFilter` sets
        // this again from its result on each run, so a lasting change belongs in the filter's rule
        // as well.
        grid->setMaxRows(expanded ? std::nullopt : std::optional<int>(1));
        // The grid keeps its callback as long as it lives, and the button is a separate widget, so
        // the callback checks both the controller and the button before it uses them.
        QPointer<NativeStudioPill> weakButton(button);
        grid->onOverflow = [self, section, weakButton](int overflow) {
            if (self && weakButton) {
                self->groupOverflowChanged(overflow > 0, section, weakButton);
            }
        };
        // Records "no overflow" as the starting state, so `overflowing_` has an entry and the
        // button has a defined visibility before the grid reports through `onOverflow`.
        groupOverflowChanged(false, section, button);

        auto* icon = new NativeStudioGroupIcon(section, 14);
        auto* headerLine = new QWidget;
        auto* across = new QHBoxLayout(headerLine);
        across->setContentsMargins(0, 0, 0, 0);
        across->setSpacing(6);
        across->addWidget(icon, 0, Qt::AlignVCenter);
        across->addSpacing(2);
        across->addWidget(groupHeading, 0, Qt::AlignVCenter);
        across->addWidget(countLabel, 0, Qt::AlignVCenter);
        across->addStretch(1);
        across->addWidget(button, 0, Qt::AlignVCenter);

        auto* panel = new NativeStudioSectionPanel(NativePalette::accent().resolve(), false);
        panel->setObjectName(QStringLiteral("studioPanel-") + name);
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(headerLine);
        column->addWidget(grid);
        // Panels are kept in `allSections()` order. The filter's result groups are matched to them
        // by index, so this list must not be reordered between describing the groups and applying
        // the result.
        panels_.push_back({section, panel, grid});
        rows->addWidget(panel);
        templateRows_.emplace_back(panel);
    }
    auto* empty = new NativeLabel(QString());
    empty->setWordWrap(true);
    empty->setObjectName(QStringLiteral("studioEmptySearch"));
    empty->setFont(systemFont(13));
    empty->setTextColour(NativePalette::textSecondary());
    empty->hide();
    emptySearch_ = empty;
    rows->addWidget(empty);
    templateRows_.emplace_back(empty);
    rows->addStretch(1);

    auto scroll = makeVerticalScrollView(*templates);
    scroll->setObjectName(QStringLiteral("studioStartScroll"));
    // Each scroll step restarts the wait, so the cull runs once scrolling has paused. With steps
    // at 0, 100 and 200 ms there is a single cull, at about 450 ms.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, scroll.get(), [self] {
        if (self) {
            self->scheduleTileCull(250);
        }
    });
    templatesPage_ = scroll.release();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [self](Qt::ApplicationState state) {
                         if (self && state == Qt::ApplicationActive) {
                             self->refitCompOnActivation();
                         }
                     });

    startSection_ = session_->choices().startSection();
    StudioStartPieces::Parts parts;
    parts.blank = blank;
    parts.library = library;
    parts.voice = voice;
    parts.record = record;
    parts.recordLabel = recordLabel;
    parts.yourSounds = sounds;
    parts.templates = templatesPage_;
    parts.recentHolder = recent;
    parts.recoveryHolder = recovery;
    parts.soundsPage = buildSoundsPage();
    parts.soundsHeader = soundsHeaderBuilt_;
    parts.showSection = [self](StartSection section) {
        if (self) {
            self->showStartSection(section);
        }
    };
    parts.newSound = weakly(this, &NativeStudioController::startBlankSound);
    parts.soundForComp = [self] {
        if (self) {
            self->send_->startFromComp();
        }
    };
    parts.recordSound = [self] {
        if (self) {
            self->session_->toggleRecording(false);
        }
    };
    parts.cleanUpRecording = weakly(this, &NativeStudioController::cleanUpRecording);
    // "Sound for my comp" waits for the After Effects comp to be read (none: the card says so).
    parts.storedSoundCount = [self]() -> std::size_t {
        // Counts the drafts each time it is called rather than once at build time, so the answer
        // follows sounds saved or removed later. With the controller gone it is 0.
        return self ? self->session_->storedDrafts().size() : 0;
    };
    // The assembler decides the final page widgets and headers. The members below take its results
    // and not the local widgets passed in, because `pageOf` shows and hides exactly those pages.
    StudioStartPieces::Assembled assembled = pieces_->assemble(parts);
    homePage_ = assembled.home;
    soundsPage_ = assembled.sounds;
    recoveryPage_ = assembled.recovery;
    soundsHeader_ = assembled.soundsHeader;
    startNav_.clear();
    for (const auto& [section, pill] : assembled.nav) {
        startNav_.emplace_back(section, pill);
    }
    return assembled.root;
}

// Makes the tile for one catalogue kind and registers it in `tilesByKind_`, the map through which
// later peaks and preview changes reach it. The object name built from the id is also what
// `applyKindFilter` passes on to identify the tile.
NativeStudioTile* NativeStudioController::makeKindTile(const StudioKind& kind) {
    auto* tile = new NativeStudioTile(kind.sound, QString::fromStdString(kind.name));
    tile->setObjectName(QStringLiteral("studioTile-") + QString::fromStdString(kind.id));
    tile->setProperty(kStudioKindProperty, QString::fromStdString(kind.id));
    QPointer<NativeStudioController> self(this);
    QPointer<NativeStudioTile> weakTile(tile);
    // The callbacks keep a copy of the id and look the kind up when clicked, so they do not depend
    // on the `kind` reference outliving this call. An id that is no longer found makes the click
    // do nothing.
    const std::string id = kind.id;
    tile->setOnOpen([self, weakTile, id] {
        if (!self) {
            return;
        }
        if (const auto found = StudioKind::lookup(id)) {
            self->openKindAsNewSound(*found, weakTile.data());
        }
    });
    tile->setOnPreview([self, id] {
        if (!self) {
            return;
        }
        if (const auto found = StudioKind::lookup(id)) {
            self->session_->toggleKindPreview(*found);
        }
    });
    tile->setToolTip(QStringLiteral("Open %1 as a new sound").arg(QString::fromStdString(kind.name)));
    // Covers a tile made after peaks have been loaded. A tile made earlier gets its peaks through
    // `showTilePeaks` when they arrive, so either order ends with the waveform set.
    if (tilePeaks_) {
        if (const auto* peaks = tilePeaks_->peaksOf(kind.id)) {
            tile->setPeaks(*peaks);
            tile->refreshToolTip();
        }
    }
    // One tile per id: a second tile with the same id would replace the first here, and the first
    // would no longer receive peaks or the preview mark.
    tilesByKind_[kind.id] = tile;
    return tile;
}

// ---- Sections

QWidget* NativeStudioController::templatesPage() const {
    return templatesPage_.data();
}

// Gives null for a page that has not been assembled or has already been destroyed, since the pages
// are held weakly. Callers have to check the result.
QWidget* NativeStudioController::pageOf(StartSection section) const {
    switch (section) {
    case StartSection::home:
        return homePage_.data();
    case StartSection::templates:
        return templatesPage_.data();
    case StartSection::sounds:
        return soundsPage_.data();
    case StartSection::recovery:
        return recoveryPage_.data();
    }
    return nullptr;
}

NativeStudioPill* NativeStudioController::navButton(StartSection section) const {
    for (const auto& [shown, pill] : startNav_) {
        if (shown == section) {
            return pill.data();
        }
    }
    return nullptr;
}

void NativeStudioController::showStartSection(StartSection requested) {
    // A missing holder or layout counts as empty, the same as a layout without items, so the
    // session can choose a section even before the recovery rows exist.
    const bool recoveryEmpty =
        !recoveryHolder_ || !recoveryHolder_->layout() || recoveryHolder_->layout()->count() == 0;
    // The session may answer with another section than the one requested. From here on only
    // `section` is used, so the navigation, the page and the header agree with each other.
    const StartSection section = session_->showStartSection(requested, recoveryEmpty);
    startSection_ = section;
    for (const auto& [shown, pill] : startNav_) {
        if (pill) {
            pill->setOn(shown == section);
        }
    }
    QWidget* page = pageOf(section);
    // Has to be read before the page is shown below, as it decides whether the page animates in.
    // `isHidden` looks at the page's own flag, so a page inside a hidden parent does not count as
    // hidden by itself. Choosing the section already on show gives false and no animation.
    const bool wasHidden = page == nullptr || page->isHidden();
    for (const StartSection other :
         {StartSection::home, StartSection::templates, StartSection::sounds, StartSection::recovery}) {
        if (QWidget* view = pageOf(other); view != nullptr && other != section) {
            view->hide();
        }
    }
    if (page != nullptr) {
        page->show();
    }
    if (section == StartSection::sounds) {
        if (headerHost_ && soundsHeader_) {
            headerHost_->setContent(soundsHeader_);
        }
        refreshSoundsList();
    } else if (headerHost_ && startPage_ && !startPage_->isHidden()) {
        // The header is changed back only while the start page itself is on show. Otherwise the
        // header host may be in use for another page, and its content is left alone.
        headerHost_->setContent(startHeader_);
    }
    if (wasHidden && page != nullptr) {
        animateAppear({page}, 0.03);
    }
    scheduleTileCull(120);
}

// ---- Chips, groups and the kind filter

void NativeStudioController::toggleKindChip(std::optional<StudioKind::Section> section) {
    // The visible panels are noted before the filter runs and again after it. The difference is
    // what animates: with A shown before and A and B after, only B moves.
    std::vector<QWidget*> shownBefore;
    for (const Panel& group : panels_) {
        if (group.panel && !group.panel->isHidden()) {
            shownBefore.push_back(group.panel);
        }
    }
    // The set is moved into the rule function and replaced by its result, so `shownSections_` must
    // not be read between the two. No section stands for the "All" chip.
    shownSections_ = toggledStudioSections(std::move(shownSections_), section);
    const std::vector<bool> selection = studioChipSelection(shownSections_);
    // Stops at the shorter of the two lists. The accessible description follows the visible
    // selection, so screen readers learn of it too.
    for (std::size_t i = 0; i < chips_.size() && i < selection.size(); ++i) {
        if (chips_[i]) {
            chips_[i]->setSelected(selection[i]);
            chips_[i]->setAccessibleDescription(selection[i] ? QStringLiteral("Selected") : QString());
        }
    }
    applyKindFilter();
    std::vector<QWidget*> shownAfter;
    for (const Panel& group : panels_) {
        if (group.panel && !group.panel->isHidden()) {
            shownAfter.push_back(group.panel);
        }
    }
    // Only the groups that come into view animate in.
    animateAppear(studioNewlyShown(shownBefore, shownAfter), 0.03);
    // Activating the layout settles the panels' new positions first, as the cull right after it
    // compares tile positions with the viewport. This cull runs at once, in addition to the
    // delayed one `applyKindFilter` has scheduled, so that newly shown panels do not wait for
    // their drawings.
    if (root_ && startPage_) {
        if (QLayout* layout = root_->layout()) {
            layout->activate();
        }
        cullTiles();
    }
}

// Works in three steps: describe the panels as plain data, let `applyStudioKindFilter` decide,
// then apply its answer to the widgets. It reads the search text, the chips and the expanded
// groups afresh on each run, so callers change that state first and then call this.
void NativeStudioController::applyKindFilter() {
    std::vector<StudioTemplateGroup> groups;
    for (const Panel& group : panels_) {
        StudioTemplateGroup described{group.section, {}};
        if (group.grid) {
            for (const auto& view : group.grid->tiles()) {
                // A tile that no longer exists is passed as an empty name instead of being left
                // out. The result is applied by position, so skipping it would shift the answers
                // for the tiles after it.
                described.tileIdentifiers.push_back(view ? view->objectName().toStdString() : std::string());
            }
        }
        groups.push_back(std::move(described));
    }
    const std::string text = kindSearch_ ? kindSearch_->text().toStdString() : std::string();
    const StudioKindFilter filter = applyStudioKindFilter(groups, text, shownSections_, expandedGroups_);
    for (std::size_t g = 0; g < panels_.size() && g < filter.groups.size(); ++g) {
        const Panel& group = panels_[g];
        const StudioKindFilter::Group& result = filter.groups[g];
        // Skips a panel whose widgets are gone without disturbing the others, because `g` keeps
        // counting panels and results together.
        if (!group.panel || !group.grid) {
            continue;
        }
        const auto& tiles = group.grid->tiles();
        for (std::size_t t = 0; t < tiles.size() && t < result.tileShown.size(); ++t) {
            if (tiles[t]) {
                tiles[t]->setHidden(!result.tileShown[t]);
            }
        }
        group.grid->setMaxRows(result.maxRows);
        group.grid->updateGeometry();
        group.panel->setHidden(result.panelHidden);
    }
    if (emptySearch_) {
        if (auto* label = dynamic_cast<NativeLabel*>(emptySearch_.data())) {
            label->setText(QString::fromStdString(filter.emptySearchText));
        }
        emptySearch_->setHidden(filter.emptySearchHidden);
    }
    // Typing a search on another section moves to Templates, where the results are. An empty query
    // leaves the section alone, so clearing the field does not move the person, and nothing is
    // switched while `composed_` is false.
    if (!filter.query.empty() && composed_ && startSection_ != StartSection::templates) {
        showStartSection(StartSection::templates);
    }
    scheduleTileCull(120);
}

void NativeStudioController::toggleMoreGroups() {
    if (!chipBar_) {
        return;
    }
    chipBar_->setCollapsed(!chipBar_->collapsed());
    // Stored after the flip. A bar that was collapsed is now open, `collapsed()` is false, and
    // true is stored for "more groups".
    model_.setStateValue(std::string(StudioChoices::kMoreGroupsKey), !chipBar_->collapsed());
    refreshChipToggle();
}

void NativeStudioController::refreshChipToggle() {
    if (!chipBar_ || !chipToggle_) {
        return;
    }
    const StudioPillState state = studioMoreGroupsPill(chipBar_->collapsed());
    chipToggle_->setTitle(QString::fromStdString(state.title));
    chipToggle_->setSymbol(state.symbol ? std::optional(QString::fromStdString(*state.symbol)) : std::nullopt);
    chipToggle_->setToolTip(state.toolTip ? QString::fromStdString(*state.toolTip) : QString());
    chipToggle_->setAccessibleName(chipToggle_->title());
    chipBar_->setToggle(chipToggle_); // measured again
}

// `expanded` is the state after the click. The set is updated first because both the stored value
// and the filter below are taken from it; the button's text then follows the new state.
void NativeStudioController::toggleTemplateGroup(StudioKind::Section section) {
    const std::string name(title(section));
    const bool expanded = !expandedGroups_.contains(name);
    if (expanded) {
        expandedGroups_.insert(name);
    } else {
        expandedGroups_.erase(name);
    }
    // The whole set is written each time, not just the change, so the stored array replaces the
    // earlier one. Folding the last expanded group stores an empty array, not null.
    nlohmann::json stored = nlohmann::json::array();
    for (const std::string& group : expandedGroups_) { // sorted
        stored.push_back(group);
    }
    model_.setStateValue(std::string(StudioChoices::kExpandedGroupsKey), std::move(stored));
    NativeStudioFlow* flow = grid(section);
    NativeStudioPill* button = showAllButton(section);
    if (button != nullptr) {
        const StudioPillState state = studioShowAllPill(expanded, flow ? flow->tiles().size() : 0);
        button->setTitle(QString::fromStdString(state.title));
        button->setToolTip(state.toolTip ? QString::fromStdString(*state.toolTip) : QString());
        button->setAccessibleName(button->title());
    }
    // Taken before the filter changes the row limit. If one row showed 8 tiles and the full group
    // shows 20, comparing with this list leaves the 12 new ones to animate.
    const std::vector<QWidget*> before = flow ? flow->shownTiles() : std::vector<QWidget*>{};
    applyKindFilter();
    if (flow != nullptr) {
        if (QLayout* layout = flow->layout()) {
            // Runs the pending layout now, so that `shownTiles` answers for the new row limit and
            // not for the one before the click.
            layout->activate();
        }
        if (expanded) {
            // Only the tiles that come into view animate in, in grid order.
            animateAppear(studioNewlyShown(before, flow->shownTiles()), 0.03);
        }
    }
    if (button != nullptr) {
        // The grid's last reported overflow is still in `overflowing_`. It is passed in again
        // because the button's visibility also depends on the expanded state, which has just
        // changed.
        groupOverflowChanged(overflowing_[section], section, button);
    }
}

// Keeps the latest overflow per section and sets the button's visibility from it together with the
// expanded state. `button` is used without a check, so callers must pass one that exists.
void NativeStudioController::groupOverflowChanged(bool overflow, StudioKind::Section section,
                                                  NativeStudioPill* button) {
    overflowing_[section] = overflow;
    const bool expanded = expandedGroups_.contains(std::string(title(section)));
    button->setVisible(studioShowAllVisible(overflow, expanded));
}

NativeStudioFlow* NativeStudioController::grid(StudioKind::Section section) const {
    for (const Panel& group : panels_) {
        if (group.section == section) {
            return group.grid.data();
        }
    }
    return nullptr;
}

NativeStudioPill* NativeStudioController::showAllButton(StudioKind::Section section) const {
    const auto found = showAllButtons_.find(section);
    return found == showAllButtons_.end() ? nullptr : found->second.data();
}

NativeStudioTile* NativeStudioController::tile(const std::string& kindID) const {
    const auto found = tilesByKind_.find(kindID);
    return found == tilesByKind_.end() ? nullptr : found->second.data();
}

// ---- Tile drawings

void NativeStudioController::scheduleTileCull(int milliseconds) {
    // At most one cull is pending. A new request replaces the earlier one even when its wait is
    // longer: asking for 120 ms and then at once for 250 ms gives one cull after 250 ms.
    cullTask_.cancel();
    QPointer<NativeStudioController> self(this);
    cullTask_ = services_.mainQueue.after(MainQueue::Seconds(milliseconds / 1000.0), [self] {
        if (self) {
            self->cullTiles();
        }
    });
}

void NativeStudioController::cullTiles() {
    // Counts calls, including those that return early below without touching a tile.
    ++tileCulls_;
    QWidget* document = templatesPage_ ? templatesPage_->widget() : nullptr;
    if (!composed_ || document == nullptr || !root_) {
        return;
    }
    // A widget without a parent window is its own `window()`, so being different from it means the
    // page has been placed in a real window.
    const bool inWindow = root_->window() != root_.get();
    // The document lies in the viewport, moved up by the scrolled distance.
    const QRect visible(-document->pos(), templatesPage_->viewport()->size());
    // Retry schedules a new attempt and stop ends this one; in both cases no drawing is released
    // or restored. Only the cull answer goes on to the tiles, so code below can count on the check
    // having passed.
    switch (studioCullStart(!templatesPage_->isHidden(), inWindow, visible.height(), cullRetries_)) {
    case StudioCullStart::retry:
        scheduleTileCull(kStudioCullRetryMilliseconds);
        return;
    case StudioCullStart::stop:
        return;
    case StudioCullStart::cull:
        break;
    }
    const StudioRect keep =
        studioCullKeepArea({double(visible.x()), double(visible.y()), double(visible.width()), double(visible.height())});
    // Hidden templates do not end the run. They make `groupShown` false for the panels below,
    // while the recovery tiles and the blocks column are still handled on their own terms.
    const bool templatesHidden = !inWindow || (startPage_ && startPage_->isHidden()) || templatesPage_->isHidden();

    int released = 0;
    // Acts and counts only when the state really changes. A second cull at the same scroll
    // position therefore counts 0 and does not ask for memory to be returned again.
    const auto release = [&released](NativeStudioTile& tile) {
        if (!tile.released()) {
            tile.setReleased(true);
            ++released;
        }
    };
    const auto restore = [](NativeStudioTile& tile) {
        if (tile.released()) {
            tile.setReleased(false);
        }
    };

    // Recovery's tiles all show together, or none do.
    const bool recoveryShown = inWindow && recoveryPage_ && !recoveryPage_->isHidden();
    for (const auto& tile : recoveryTiles_) {
        if (tile) {
            recoveryShown ? restore(*tile) : release(*tile);
        }
    }
    for (const Panel& group : panels_) {
        if (!group.grid) {
            continue;
        }
        const bool groupShown = !templatesHidden && group.panel && !group.panel->isHidden();
        for (const auto& view : group.grid->tiles()) {
            auto* tile = qobject_cast<NativeStudioTile*>(view.data());
            if (tile == nullptr) {
                continue;
            }
            // Puts the tile in the document's coordinates, the same ones as `visible` and `keep`.
            // Scrolled down by 300, the document's position is -300 and the visible area starts at
            // 300, so a tile at 320 lies 20 below its top edge.
            const QRect frame(tile->mapTo(document, QPoint(0, 0)), tile->size());
            const StudioRect bounds{double(frame.x()), double(frame.y()), double(frame.width()),
                                    double(frame.height())};
            switch (studioTemplateTileCull(groupShown, tile->isHidden(), bounds, keep)) {
            case StudioTileCull::restore:
                restore(*tile);
                break;
            case StudioTileCull::release:
                release(*tile);
                break;
            }
        }
    }
    // The blocks column keeps the drawings of the tiles in its sight (none behind another tab or with the
    // editor hidden).
    if (sourcesColumn_) {
        sourcesColumn_->cullTiles();
    }
    // Memory is handed back only after drawings were released in this run, and once for the whole
    // batch: 12 tiles leaving sight make one request. It runs on the utility executor, and the
    // service may be absent.
    if (released > 0 && services_.returnMemory) {
        ++cullReliefs_;
        services_.utility.execute(services_.returnMemory);
    }
}

void NativeStudioController::releaseTile(NativeStudioTile& tile) {
    if (!tile.released()) {
        tile.setReleased(true);
    }
}

// ---- New sounds, previews and waveforms

void NativeStudioController::newSoundFromSource(bool aiVoice) {
    if (!composed_) {
        return;
    }
    // The editor opens only when the session reports that it has a new sound. Otherwise the person
    // stays on the current page.
    if (session_->newSoundFromSource(aiVoice)) {
        showEditorPage(nullptr);
    }
}

void NativeStudioController::cleanUpRecording() {
    if (!composed_ || !session_->newSoundFromSource(false)) {
        return;
    }
    showEditorPage(nullptr);
    // Comes after `showEditorPage`, since the argument tells the session whether the editor is on
    // show at that moment. Toggling earlier would pass the state from before the switch.
    session_->toggleRemoveNoiseOnSelectedLayer(editPage_ && !editPage_->isHidden());
}

// Stops a running preview first, then leaves the editor if it is open, and only then selects the
// section, so that the sounds list is chosen on a start page that is back in place.
void NativeStudioController::showYourSounds() {
    session_->stopKindPreview();
    if (composed_ && editPage_ && !editPage_->isHidden()) {
        backToAllSounds();
    }
    showStartSection(StartSection::sounds);
}

void NativeStudioController::refitCompOnActivation() {
    // A sound fitted to a comp is fitted again when that comp changed while the person was away.
    if (isViewLoaded() && composed_) {
        send_->refitCompOnActivation(editPage_ && !editPage_->isHidden());
    }
}

void NativeStudioController::applyStartChange(const StudioChange& change) {
    if (change.kind != StudioChange::Kind::tilePreview) {
        return;
    }
    const std::optional<std::string>& kind = session_->transport().previewKind;
    // The previewed kind may have no tile on this page, in which case `now` is null: the old tile
    // loses its mark and no other gets one. When the same tile is previewed again, it is not
    // switched off in between.
    NativeStudioTile* now = kind ? tile(*kind) : nullptr;
    if (previewTile_ && previewTile_ != now) {
        previewTile_->setPreviewing(false);
    }
    previewTile_ = now;
    if (now != nullptr) {
        now->setPreviewing(true);
    }
}

// The loader is made on the first call and kept, while later calls only ask it to load again.
// `onPeaks` is set before `load()`, so results delivered straight away still reach the tiles.
void NativeStudioController::loadTilePeaks() {
    if (!tilePeaks_) {
        StudioTilePeaks::Services peaks = StudioTilePeaks::catalogueServices(services_.mainQueue, services_.utility);
        peaks.bundleInfo = services_.bundleInfo;
        peaks.caches = services_.caches;
        peaks.returnMemory = services_.returnMemory;
        tilePeaks_ = std::make_unique<StudioTilePeaks>(std::move(peaks));
        QPointer<NativeStudioController> self(this);
        tilePeaks_->onPeaks = [self](const std::string& key, const std::vector<float>& values) {
            if (self) {
                self->showTilePeaks(key, values);
            }
        };
    }
    tilePeaks_->load();
}

// Peaks for a key without a tile are dropped here without harm to later tiles: `makeKindTile` asks
// the loader itself for peaks when it makes one.
void NativeStudioController::showTilePeaks(const std::string& key, const std::vector<float>& peaks) {
    NativeStudioTile* shown = tile(key);
    if (shown == nullptr) {
        return;
    }
    // A released tile takes the peaks without drawing; it draws them when it is back in sight.
    shown->setPeaks(peaks);
    shown->refreshToolTip();
}

} // namespace zav
