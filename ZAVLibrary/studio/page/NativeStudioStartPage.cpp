/*
 * Builds the Studio start page and runs it afterwards: four sections, one shown at a time, and a
 * catalogue of tiles narrowed by chips and a search. buildStartPage comes first, since it fills
 * the panels, chips and lookups that the other methods walk. A chip click or a typed letter ends
 * in applyKindFilter, which hides tiles and panels and then brings Templates forward through
 * showStartSection. Opened groups and the chip bar's state are stored through the model. Scrolling
 * and changes of layout schedule a delayed pass that releases the drawings of tiles out of sight.
 */
#include "studio/page/NativeStudioController.h"

#include "controls/NativeContentScrollView.h"
#include "controls/NativeLabel.h"
#include "controls/NativeSearchField.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "studio/page/StudioPageViews.h"
#include "studio/session/StudioPageSession.h"
#include "studio/views/NativeStudioChip.h"
#include "studio/views/NativeStudioDisclosure.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioGroupIcon.h"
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

QString sectionTitle(StudioKind::Section section) {
    return QString::fromUtf8(std::string(title(section)));
}

// The count's tool tip: the number in the person's locale and "sound" or "sounds".
QString studioCountTip(int count) {
    return QLocale().toString(count) + (count == 1 ? QStringLiteral(" sound") : QStringLiteral(" sounds"));
}

} // namespace

// Makes the parts from top to bottom and returns the root that assemble puts together from them.
// The chips, panels and navigation lists are emptied before they are filled, so a second build
// does not add to old entries; the tile and button lookups are keyed, so new widgets replace the
// old ones there.
QWidget* NativeStudioController::buildStartPage() {
    // The widgets' handlers hold this guarded pointer instead of the controller itself, and do
    // nothing once the controller is gone.
    QPointer<NativeStudioController> self(this);

    // The header: the title, free width, the search of sounds to make.
    auto* search = new NativeSearchField;
    search->setPlaceholder(QStringLiteral("Search sounds"));
    search->setObjectName(QStringLiteral("studioKindSearch"));
    search->setAccessibleName(QStringLiteral("Search sounds to make"));
    search->setFont(systemFont(12));
    search->setFixedWidth(260);
    // The filter runs at each change of the text and again through the field's action. It works
    // out its result anew from the present text and chips, so repeated calls do not add up.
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
    // Starting from a library sound needs the sound picker; an AI voice, the voice engine. Until they are
    // part of the build the buttons say so.
    auto* library =
        startButton(QStringLiteral("Library…"), QStringLiteral("magnifyingglass"),
                    QStringLiteral("Open a sound from your library and change it (choosing a sound "
                                   "here is not part of this build yet: use Edit in Studio on a "
                                   "sound of the list)"),
                    {});
    library->setObjectName(QStringLiteral("studioLibrary"));
    library->setEnabled(false);
    auto* record = startButton(QStringLiteral("Record"), QStringLiteral("studio.mic"),
                               QStringLiteral("Record with your microphone, up to 30 seconds"), [self] {
                                   if (self) {
                                       self->session_->toggleRecording(false);
                                   }
                               });
    record->setObjectName(QStringLiteral("studioRecord"));
    // Kept so that applyRecordPills can redraw the button and the label below as the session's
    // recording changes.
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
                                        NativeStudioPill::Style::plain, [self] {
                                            if (self) {
                                                self->showStartSection(StartSection::sounds);
                                            }
                                        });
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
    // The header is not part of the page's own layout. showStartSection hands it to headerHost_
    // and exchanges it there for the header of Your sounds.
    startHeader_ = header;

    // The chips.
    expandedGroups_ = session_->choices().expandedGroups();
    // The order is a rule: All stands at index 0 and the sections follow in the order of
    // allSections(), so toggleKindChip can take chip i as section i - 1.
    chips_.clear();
    auto* all = new NativeStudioChip(QStringLiteral("all"), QStringLiteral("All"),
                                     NativePalette::textSecondary(), [self] {
                                         if (self) {
                                             self->toggleKindChip(std::nullopt);
                                         }
                                     });
    all->setObjectName(QStringLiteral("studioChip-all"));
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
    // All matches an empty shownSections_, which stands for no restriction.
    all->setSelected(true);
    std::vector<QWidget*> chipViews;
    for (const auto& chip : chips_) {
        chipViews.push_back(chip);
    }
    auto* chipBar = new NativeStudioWrap(chipViews, 8);
    chipBar->setObjectName(QStringLiteral("studioChips"));
    // The stored choice says whether more groups show, the bar whether it is collapsed, so the
    // value is turned round here and again in toggleMoreGroups.
    chipBar->setCollapsed(!session_->choices().moreGroups());
    chipBar_ = chipBar;
    // Made without a title or symbol, because both depend on whether the bar is collapsed;
    // refreshChipToggle fills them in.
    auto* toggle = new NativeStudioPill(QString(), std::nullopt, NativeStudioPill::Style::bordered,
                                        weakly(this, &NativeStudioController::toggleMoreGroups),
                                        QAccessible::Button, {}, chipBar);
    toggle->setObjectName(QStringLiteral("studioChipsMore"));
    chipToggle_ = toggle;
    chipBar->setToggle(toggle);
    // Must come after chipBar_ and chipToggle_ are both set. It returns early if either is
    // missing, and the button would stay blank.
    refreshChipToggle();

    // The holders of the other sections.
    auto* recent = new QWidget;
    recent->setObjectName(QStringLiteral("studioRecent"));
    (new QVBoxLayout(recent))->setContentsMargins(0, 0, 0, 0);
    recent->layout()->setAlignment(Qt::AlignLeft);
    recentHolder_ = recent;
    auto* recovery = new QWidget;
    recovery->setObjectName(QStringLiteral("studioRecovery"));
    // Rows to recover have to go into this layout: showStartSection counts its items to tell
    // whether there is anything to recover.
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
        // Each section goes through the whole catalogue and keeps its own kinds, so the tiles of a
        // group stand in catalogue order.
        std::vector<QWidget*> tiles;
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
        const int count = static_cast<int>(tiles.size());
        auto* countLabel = new NativeLabel(QString::number(count));
        countLabel->setObjectName(QStringLiteral("studioCount-") + name);
        countLabel->setFont(systemFont(11));
        countLabel->setTextColour(NativePalette::textSecondary());
        countLabel->setToolTip(studioCountTip(count));

        // The key is the title shown on the page. If a section's title changed, a group stored as
        // open under the old one would start closed.
        const bool expanded = expandedGroups_.contains(name.toStdString());
        auto* button =
            new NativeStudioPill(expanded ? QStringLiteral("Show fewer") : QStringLiteral("Show all"),
                                 std::nullopt, NativeStudioPill::Style::plain, [self, section] {
                                     if (self) {
                                         self->toggleTemplateGroup(section);
                                     }
                                 });
        button->setSmall(true);
        button->setObjectName(QStringLiteral("studioShowAll-") + name);
        showAllButtons_[section] = button;
        // No value lifts the limit on rows; 1 keeps a closed group to a single row.
        grid->setMaxRows(expanded ? std::nullopt : std::optional<int>(1));
        QPointer<NativeStudioPill> weakButton(button);
        // The grid reports how much does not fit as its width changes, which can happen after the
        // button has gone, hence the second guarded pointer.
        grid->onOverflow = [self, section, weakButton](int overflow) {
            if (self && weakButton) {
                self->groupOverflowChanged(overflow > 0, section, weakButton);
            }
        };
        // Until the grid's first report the group counts as fitting, so the button starts hidden
        // unless the group is open.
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
        // The section is stored beside its panel and grid, so that grid() and applyKindFilter can
        // find the group without reading widget names.
        panels_.push_back({section, panel, grid});
        rows->addWidget(panel);
        templateRows_.emplace_back(panel);
    }
    auto* empty = new NativeLabel(QStringLiteral("No sounds to make match your search."));
    empty->setObjectName(QStringLiteral("studioEmptySearch"));
    empty->setFont(systemFont(13));
    empty->setTextColour(NativePalette::textSecondary());
    empty->hide();
    emptySearch_ = empty;
    rows->addWidget(empty);
    templateRows_.emplace_back(empty);
    // Takes up the spare height, so a few remaining panels stay at the top instead of spreading
    // out.
    rows->addStretch(1);

    auto scroll = makeVerticalScrollView(*templates);
    scroll->setObjectName(QStringLiteral("studioStartScroll"));
    // Each step of a scroll restarts the 250 millisecond wait, so the tiles are gone through once
    // the scrolling rests and not at each step.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, scroll.get(), [self] {
        if (self) {
            self->scheduleTileCull(250);
        }
    });
    // The unique_ptr gives up the scroll view here, and assemble receives it with the other parts.
    // The connection above still needed the pointer, so this comes after it.
    templatesPage_ = scroll.release();
    // The controller is the connection's context, so Qt ends it when the controller is destroyed.
    // Changes to an inactive or hidden state are ignored.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this,
                     [self](Qt::ApplicationState state) {
                         if (self && state == Qt::ApplicationActive) {
                             self->pieces_->checkCompOnActivation();
                         }
                     });

    // Notes the remembered section without showing it; the pages that showStartSection needs exist
    // only after assemble below.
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
    // Lets the assembled pieces change section by the same route as this page's own buttons, so
    // the session, the navigation pills and the header stay in step.
    parts.showSection = [self](StartSection section) {
        if (self) {
            self->showStartSection(section);
        }
    };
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

// The tile carries its kind's id as a property, which applyKindFilter reads back, and is entered
// in tilesByKind_ for tile() and for cullTiles. An id that came twice would leave the later tile
// in the lookup.
NativeStudioTile* NativeStudioController::makeKindTile(const StudioKind& kind) {
    auto* tile = new NativeStudioTile(kind.sound, QString::fromStdString(kind.name));
    tile->setObjectName(QStringLiteral("studioTile-") + QString::fromStdString(kind.id));
    tile->setProperty(kStudioKindProperty, QString::fromStdString(kind.id));
    QPointer<NativeStudioController> self(this);
    QPointer<NativeStudioTile> weakTile(tile);
    // Copied, because the handler outlives the reference to kind.
    const std::string id = kind.id;
    tile->setOnOpen([self, weakTile, id] {
        if (!self) {
            return;
        }
        // The kind is looked up at the click. An id that the catalogue does not know opens
        // nothing.
        if (const auto found = StudioKind::lookup(id)) {
            self->openKindAsNewSound(*found, weakTile.data());
        }
    });
    tile->setToolTip(QStringLiteral("Open %1 as a new sound").arg(QString::fromStdString(kind.name)));
    tilesByKind_[kind.id] = tile;
    return tile;
}

// ---- Sections

QWidget* NativeStudioController::templatesPage() const {
    return templatesPage_.data();
}

// Gives null for a page that has not been built or has been destroyed, so callers check before
// they use it.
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

// A section without a pill in the navigation gives null.
NativeStudioPill* NativeStudioController::navButton(StartSection section) const {
    for (const auto& [shown, pill] : startNav_) {
        if (shown == section) {
            return pill.data();
        }
    }
    return nullptr;
}

// Switches the page, its navigation pills and the header together. Asking for the section already
// in view goes through the same steps but plays no animation, since its page was not hidden.
void NativeStudioController::showStartSection(StartSection requested) {
    // A missing holder or layout counts as empty, the same as a layout without rows.
    const bool recoveryEmpty =
        !recoveryHolder_ || !recoveryHolder_->layout() || recoveryHolder_->layout()->count() == 0;
    // The session has the last word: it is told whether recovery is empty and returns the section
    // to show. What follows uses that answer and not the request.
    const StartSection section = session_->showStartSection(requested, recoveryEmpty);
    startSection_ = section;
    for (const auto& [shown, pill] : startNav_) {
        if (pill) {
            pill->setOn(shown == section);
        }
    }
    QWidget* page = pageOf(section);
    // Taken before any page is hidden or shown, since afterwards it would be too late to tell
    // whether the page is new to the eye. The animation further down depends on it.
    const bool wasHidden = page == nullptr || page->isHidden();
    // The others are hidden before the chosen page is shown, so that two pages do not share the
    // space for a moment.
    for (const StartSection other :
         {StartSection::home, StartSection::templates, StartSection::sounds, StartSection::recovery}) {
        if (QWidget* view = pageOf(other); view != nullptr && other != section) {
            view->hide();
        }
    }
    if (page != nullptr) {
        page->show();
    }
    // Your sounds brings its own header and is refreshed each time it is shown. The other sections
    // put the start header back, but only while the start page is not hidden; otherwise the header
    // is left as it is.
    if (section == StartSection::sounds) {
        if (headerHost_ && soundsHeader_) {
            headerHost_->setContent(soundsHeader_);
        }
        pieces_->refreshYourSounds();
    } else if (headerHost_ && startPage_ && !startPage_->isHidden()) {
        headerHost_->setContent(startHeader_);
    }
    if (wasHidden && page != nullptr) {
        animateAppear({page}, 0.03);
    }
    // The wait lets the layout settle first. Until then the visible region of a tile does not yet
    // show where it will stand.
    scheduleTileCull(120);
}

// ---- Chips, groups and the kind filter

void NativeStudioController::toggleKindChip(std::optional<StudioKind::Section> section) {
    // No section means the All chip, which empties the set. Otherwise erase tells whether the
    // section was in it: if nothing was removed, it is added. From an empty set, clicking A, then
    // B, then A again leaves B alone, and clicking B once more is back at All.
    if (!section) {
        shownSections_.clear();
    } else if (!shownSections_.erase(*section)) {
        shownSections_.insert(*section);
    }
    const auto sections = allSections();
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        if (!chips_[i]) {
            continue;
        }
        // Index 0 is All and is selected exactly when the set is empty; chip 1 is the first
        // section, chip 2 the second.
        const bool selected = i == 0 ? shownSections_.empty() : shownSections_.contains(sections[i - 1]);
        chips_[i]->setSelected(selected);
        chips_[i]->setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
    }
    applyKindFilter();
    scheduleTileCull(120);
}

// A tile shows when its kind matches the text, and a panel when its section passes the chips and
// at least one of its tiles matches. Both are worked out anew on each call, so clearing the text
// and the chips brings everything back.
void NativeStudioController::applyKindFilter() {
    const std::string query = kindSearch_ ? kindSearch_->text().toLower().toStdString() : std::string();
    bool anyShown = false;
    for (const Panel& group : panels_) {
        if (!group.panel || !group.grid) {
            continue;
        }
        bool groupShows = shownSections_.empty() || shownSections_.contains(group.section);
        int matching = 0;
        for (const auto& view : group.grid->tiles()) {
            auto* tile = qobject_cast<NativeStudioTile*>(view.data());
            if (tile == nullptr) {
                continue;
            }
            const auto kind =
                StudioKind::lookup(tile->property(kStudioKindProperty).toString().toStdString());
            // A tile whose id is not in the catalogue counts as matching, so that a search never
            // hides it.
            const bool matches = !kind || kind->matches(query);
            tile->setHidden(!matches);
            matching += matches ? 1 : 0;
        }
        // With 12 tiles of which 3 match, the panel shows with those 3 if its section is allowed,
        // and stays hidden if the chips leave it out. With 0 matches it is hidden either way.
        groupShows = groupShows && matching > 0;
        group.panel->setHidden(!groupShows);
        // Hiding tiles changes the height the grid needs, so the layout is told to ask for it
        // again.
        group.grid->updateGeometry();
        anyShown = anyShown || groupShows;
    }
    if (emptySearch_) {
        emptySearch_->setHidden(anyShown);
    }
    // The results stand in Templates, so filtering from another section moves there. Before the
    // page is composed the filter leaves the section alone, and when Templates is already up the
    // switch is skipped.
    if (composed_ && startSection_ != StartSection::templates) {
        showStartSection(StartSection::templates);
    }
}

// The bar is changed first. The stored value and the button's look are both read from its new
// state, so they cannot disagree with it.
void NativeStudioController::toggleMoreGroups() {
    if (!chipBar_) {
        return;
    }
    chipBar_->setCollapsed(!chipBar_->collapsed());
    model_.setStateValue(std::string(StudioChoices::kMoreGroupsKey), !chipBar_->collapsed());
    refreshChipToggle();
}

// Describes the button from the bar's present state, so it has to run after setCollapsed. The new
// title changes the button's width, which is why it is given to the bar again at the end.
void NativeStudioController::refreshChipToggle() {
    if (!chipBar_ || !chipToggle_) {
        return;
    }
    if (chipBar_->collapsed()) {
        chipToggle_->setTitle(QStringLiteral("More"));
        chipToggle_->setSymbol(QStringLiteral("chevron.down"));
        chipToggle_->setToolTip(QStringLiteral("Show every group"));
    } else {
        chipToggle_->setTitle(QStringLiteral("Less"));
        chipToggle_->setSymbol(std::nullopt);
        chipToggle_->setToolTip(QStringLiteral("Show one row of groups"));
    }
    chipToggle_->setAccessibleName(chipToggle_->title());
    chipBar_->setToggle(chipToggle_); // measured again
}

// Turns the group over in expandedGroups_, stores the set, then brings the button and the grid
// into line. The set is changed first because groupOverflowChanged reads it.
void NativeStudioController::toggleTemplateGroup(StudioKind::Section section) {
    const std::string name(title(section));
    const bool expanded = !expandedGroups_.contains(name);
    if (expanded) {
        expandedGroups_.insert(name);
    } else {
        expandedGroups_.erase(name);
    }
    // The whole set is stored each time, as an array of titles: two open groups give two strings,
    // none gives an empty array and not a missing value.
    nlohmann::json stored = nlohmann::json::array();
    for (const std::string& group : expandedGroups_) {
        stored.push_back(group);
    }
    model_.setStateValue(std::string(StudioChoices::kExpandedGroupsKey), std::move(stored));
    NativeStudioPill* button = showAllButton(section);
    if (button != nullptr) {
        button->setTitle(expanded ? QStringLiteral("Show fewer") : QStringLiteral("Show all"));
        button->setAccessibleName(button->title());
    }
    if (NativeStudioFlow* flow = grid(section)) {
        flow->setMaxRows(expanded ? std::nullopt : std::optional<int>(1));
    }
    // The last reported overflow is used again, because the other half of the visibility rule,
    // whether the group is open, has just changed.
    if (button != nullptr) {
        groupOverflowChanged(overflowing_[section], section, button);
    }
    scheduleTileCull(120);
}

// The button shows when tiles are left over or when the group is open. Eleven tiles cannot fit one
// row of at most eight, so Show all appears. Once open nothing is left over, yet Show fewer must
// stay to close the group. A closed group that fits needs no button. The caller must pass a button
// that exists.
void NativeStudioController::groupOverflowChanged(bool overflow, StudioKind::Section section,
                                                  NativeStudioPill* button) {
    overflowing_[section] = overflow;
    const bool expanded = expandedGroups_.contains(std::string(title(section)));
    button->setVisible(overflow || expanded);
}

NativeStudioFlow* NativeStudioController::grid(StudioKind::Section section) const {
    for (const Panel& group : panels_) {
        if (group.section == section) {
            return group.grid.data();
        }
    }
    return nullptr;
}

// Searches with find, so that asking for an unknown section adds no entry. A button that has been
// destroyed gives null as well.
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
    // A new request replaces the one still waiting, even if its own wait is longer, so a burst of
    // changes ends in a single pass.
    cullTask_.cancel();
    QPointer<NativeStudioController> self(this);
    // The queue counts in seconds: 250 gives 0.25. The divisor is a floating-point number, since
    // whole-number division would turn it into 0.
    cullTask_ = services_.mainQueue.after(MainQueue::Seconds(milliseconds / 1000.0), [self] {
        if (self) {
            self->cullTiles();
        }
    });
}

// Goes through the tiles by kind and skips those that have been destroyed. A tile coming into
// sight gets its drawing back here, so a change of layout without a following pass could leave it
// released.
void NativeStudioController::cullTiles() {
    ++tileCulls_;
    for (const auto& [id, tile] : tilesByKind_) {
        if (!tile) {
            continue;
        }
        // In sight: shown and not clipped away by the scroll view.
        const bool inSight = tile->isVisible() && !tile->visibleRegion().isEmpty();
        if (inSight) {
            tile->setReleased(false);
        } else {
            releaseTile(*tile);
        }
    }
}

// A tile already released is left alone, so repeated passes cost nothing for tiles that stay out
// of sight.
void NativeStudioController::releaseTile(NativeStudioTile& tile) {
    if (!tile.released()) {
        tile.setReleased(true);
    }
}

} // namespace zav
