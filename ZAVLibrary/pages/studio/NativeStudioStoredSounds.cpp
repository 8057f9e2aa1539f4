/*
 * Turns the session's stored drafts and recovery entries into rows and tiles, and turns clicks on
 * them back into session or output calls. Each refresh empties its layout and rebuilds the views
 * from what the session holds at that moment, so no row is updated in place. Handlers carry a
 * guarded controller pointer and a copied sound id, since they can outlive both the controller and
 * the data they were made from. Opening takes two steps: the wanted id is noted first, and the
 * editor page shows when the session's opened change arrives with that sound.
 */
#include "pages/studio/NativeStudioController.h"

#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "controls/text/NativeSearchField.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/session/StudioCaptions.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioStoredSounds.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioGroupIcon.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSoundRow.h"
#include "studio/views/NativeStudioStatusChip.h"
#include "studio/views/NativeStudioTile.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QMenu>

// The start page's stored sounds: Home's recent rows, the Your sounds page with its filter and search,
// the rows and their menu, and the Recovery page's tiles.
namespace zav {
namespace {

using StartSection = StudioChoices::StartSection;

constexpr int kSoundsSearchWidth = 220;
constexpr int kRecoveryTileWidth = 148;
constexpr int kRecoveryTileHeight = 104;

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

// Takes every item out of `layout`; their views go on the next turn (a click may still be on its way
// out of one of them).
void clearRows(QLayout& layout) {
    // takeAt hands the item to the caller and returns null once the layout is empty, which ends
    // the loop. Later indexes move down by one, so index 0 is right on each turn.
    while (QLayoutItem* item = layout.takeAt(0)) {
        if (QWidget* view = item->widget()) {
            // Hidden at once because deletion waits for the event loop; until then the old view
            // would still show beside the new rows.
            view->hide();
            view->deleteLater();
        }
        // Deleting a layout item does not delete its widget, so both are disposed of separately.
        // Spacers have no widget and end here.
        delete item;
    }
}

// Text wraps by default, so a long name grows the row in height; a caller that needs one line
// turns wrapping off afterwards.
NativeLabel* rowLabel(const QString& text, int size, QFont::Weight weight, const DynamicColour& colour) {
    auto* label = new NativeLabel(text);
    label->setFont(systemFont(size, weight));
    label->setTextColour(colour);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

} // namespace

NativeStudioSegmented* NativeStudioController::soundsFilter() const {
    return soundsFilter_.data();
}

NativeSearchField* NativeStudioController::soundsSearch() const {
    return soundsSearch_.data();
}

QWidget* NativeStudioController::soundsEmpty() const {
    return soundsEmpty_.data();
}

// Both the draft menu and the recovery tile menu set this, so it gives whichever of the two was
// made last.
QMenu* NativeStudioController::lastStoredSoundMenu() const {
    return lastStoredSoundMenu_.data();
}

// ---- Home

void NativeStudioController::refreshHome() {
    // Goes on when either condition holds: the recent rows can be filled before the page is
    // composed, as long as their holder exists.
    if (!composed_ && !recentHolder_) {
        return;
    }
    // Runs before startSection_ is read below, because an emptied Recovery page asks for a section
    // change through showStartSection.
    refreshRecoveryPage();
    const StudioHomeList home = studioHomeList(session_->storedDrafts());
    if (recentHolder_) {
        if (QLayout* rows = recentHolder_->layout()) {
            rows->setAlignment(Qt::Alignment()); // rows as wide as the list
            clearRows(*rows);
            for (const auto& mix : home.rows) {
                rows->addWidget(makeDraftRow(*mix));
            }
        }
    }
    // The Your sounds item's title and Home's empty band.
    pieces_->refreshRecents();
    // The Your sounds list is rebuilt here only while it is the current section; otherwise its
    // rows stay as they were.
    if (startSection_ == StartSection::sounds && soundsList_) {
        refreshSoundsList();
    }
}

// ---- Your sounds

QWidget* NativeStudioController::buildSoundsPage() {
    // The order of the titles matters: refreshSoundsList passes the selected index straight to
    // studioSoundsFilter, so 0 has to stay All, 1 In progress and 2 Complete.
    auto* filter = new NativeStudioSegmented({QStringLiteral("All"), QStringLiteral("In progress"),
                                              QStringLiteral("Complete")},
                                             QStringLiteral("Show"));
    filter->setObjectName(QStringLiteral("studioSoundsFilter"));
    filter->onChange = [self = QPointer<NativeStudioController>(this)](int) {
        if (self) {
            self->refreshSoundsList();
        }
    };
    soundsFilter_ = filter;

    auto* search = new NativeSearchField;
    search->setObjectName(QStringLiteral("studioSoundsSearch"));
    search->setPlaceholder(QStringLiteral("Search your sounds"));
    search->setAccessibleName(QStringLiteral("Search your sounds"));
    search->setFont(systemFont(12));
    search->setFixedWidth(kSoundsSearchWidth);
    // Takes its height from the filter so the two line up in the header, which is why the filter
    // is made first.
    search->setFixedHeight(filter->sizeHint().height());
    // The search field is also the connection's context, so the connection ends with the field;
    // the guarded pointer covers the controller going first.
    QObject::connect(search, &QLineEdit::textChanged, search, [self = QPointer<NativeStudioController>(this)] {
        if (self) {
            self->refreshSoundsList();
        }
    });
    soundsSearch_ = search;

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("studioSoundsHeader"));
    auto* across = new QHBoxLayout(header);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(8);
    // The stretch takes the spare width and pushes the filter and the search field to the trailing
    // edge.
    across->addWidget(makeStudioFlexibleSpace(), 1);
    across->addWidget(filter, 0, Qt::AlignVCenter);
    // Adds to the layout's own spacing: 8 between the two controls plus this 4 gives a gap of 12.
    across->addSpacing(12 - 8);
    across->addWidget(search, 0, Qt::AlignVCenter);
    // The header is not part of the returned scroll view. It has no parent at this point and is
    // kept here to be placed separately.
    soundsHeaderBuilt_ = header;

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("studioSoundsList"));
    // refreshSoundsList returns early for a list without a layout, so this has to be installed for
    // rows to appear.
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    soundsList_ = list;

    auto* empty = new NativeLabel(QString());
    empty->setObjectName(QStringLiteral("studioSoundsEmpty"));
    empty->setFont(systemFont(12));
    empty->setTextColour(NativePalette::textSecondary());
    empty->setWordWrap(true);
    // Starts hidden and without text; refreshSoundsList supplies both the wording and the
    // visibility. No rows are made here either, so the page stays blank until that method runs.
    empty->hide();
    soundsEmpty_ = empty;

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("studioSoundsColumn"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(14, 8, 14, 24);
    stack->setSpacing(12);
    stack->addWidget(list);
    stack->addWidget(empty);
    // Keeps a short list at the top of the page instead of spreading it over the height.
    stack->addStretch(1);
    auto scroll = makeVerticalScrollView(*column);
    scroll->setObjectName(QStringLiteral("studioSoundsPage"));
    // Ownership passes to the caller as a plain pointer.
    return scroll.release();
}

// Shared by the filter, the search field and refreshHome. It does nothing before buildSoundsPage
// has run, so callers need not check.
void NativeStudioController::refreshSoundsList() {
    if (!soundsList_ || !soundsList_->layout()) {
        return;
    }
    QLayout& rows = *soundsList_->layout();
    clearRows(rows);
    // Held in a local for the whole method because list.shown contains indexes into exactly this
    // collection; fetching the drafts again could shift them. With shown as 2, 0 the page gets
    // drafts[2] first, then drafts[0].
    const StudioStoredMixes drafts = session_->storedDrafts();
    // A missing filter counts as index 0 and a missing search field as empty text.
    const StudioSoundsList list =
        studioSoundsList(drafts, studioSoundsFilter(soundsFilter_ ? soundsFilter_->selectedIndex() : 0),
                         soundsSearch_ ? soundsSearch_->text().toStdString() : std::string());
    if (soundsEmpty_) {
        // The optional text decides both things: when present it is shown, when absent the label
        // is blanked and hidden.
        soundsEmpty_->setText(list.emptyText ? qText(*list.emptyText) : QString());
        soundsEmpty_->setHidden(!list.emptyText);
    }
    for (const std::size_t index : list.shown) {
        rows.addWidget(makeDraftRow(*drafts[index]));
    }
}

// ---- One row

QWidget* NativeStudioController::makeDraftRow(const StudioMix& mix) {
    const StudioDraftRowModel model = studioDraftRow(mix, session_->currentDate());
    QPointer<NativeStudioController> self(this);
    // Copied because the handlers below run long after the mix reference has ended.
    const std::string id = mix.id;

    auto* row = new NativeStudioSoundRow;
    row->setObjectName(QStringLiteral("studioDraftRow"));
    // Ties the row to its sound, as the object name is the same for all rows.
    row->setProperty("studioDraftID", qText(id));
    auto* across = new QHBoxLayout(row);
    across->setContentsMargins(10, 6, 10, 6);
    across->setSpacing(12);

    across->addWidget(new NativeStudioGroupIcon(studioMixSection(mix), 14), 0, Qt::AlignVCenter);
    auto* text = new QWidget;
    auto* lines = new QVBoxLayout(text);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    NativeLabel* name = rowLabel(qText(model.name), 12, QFont::DemiBold, NativePalette::textPrimary());
    name->setObjectName(QStringLiteral("studioDraftName"));
    NativeLabel* detail = rowLabel(qText(model.detail), 11, QFont::Normal, NativePalette::textSecondary());
    detail->setObjectName(QStringLiteral("studioDraftDetail"));
    lines->addWidget(name);
    lines->addWidget(detail);
    across->addWidget(text, 1, Qt::AlignVCenter);
    if (model.inLibrary) {
        NativeLabel* inLibrary =
            rowLabel(QStringLiteral("In library"), 11, QFont::Normal, NativePalette::textSecondary());
        inLibrary->setObjectName(QStringLiteral("studioDraftInLibrary"));
        // Overrides the wrapping set by rowLabel, so the short badge stays on one line beside the
        // name.
        inLibrary->setWordWrap(false);
        inLibrary->setToolTip(QString::fromUtf8(kStudioInLibraryTip));
        across->addWidget(inLibrary, 0, Qt::AlignVCenter);
    }
    auto* chip = new NativeStudioStatusChip;
    chip->setObjectName(QStringLiteral("studioDraftStatus"));
    chip->setComplete(model.complete);
    across->addWidget(chip, 0, Qt::AlignVCenter);

    auto* open = new NativeStudioPill(QStringLiteral("Open"), std::nullopt, NativeStudioPill::Style::bordered,
                                      [self, id] {
                                          if (self) {
                                              self->openDraftWithID(id);
                                          }
                                      });
    open->setObjectName(QStringLiteral("studioDraftOpen"));
    open->setTint(NativePalette::accent());
    open->setSmall(true);
    open->setAccessibleName(QStringLiteral("Open"));
    open->setToolTip(qText(model.openTip));
    across->addWidget(open, 0, Qt::AlignVCenter);
    // A negative spacer that cuts into the row's spacing: 12 plus -8 leaves 4 between Open and the
    // menu button.
    across->addSpacing(4 - 12);
    // Built with an empty handler because the real one needs a pointer to the pill itself, to
    // anchor the menu on it.
    auto* more = new NativeStudioPill(QString(), QStringLiteral("ellipsis"), NativeStudioPill::Style::plain, {},
                                      QAccessible::Button, qText(model.moreLabel));
    more->setObjectName(QStringLiteral("studioDraftMore"));
    more->setSmall(true);
    more->setAlignsInk(false, true);
    QPointer<NativeStudioPill> weakMore(more);
    more->setHandler([self, weakMore, id] {
        if (self && weakMore) {
            self->showDraftMenu(id, *weakMore);
        }
    });
    across->addWidget(more, 0, Qt::AlignVCenter);

    row->setOnOpen([self, id] {
        if (self) {
            self->openDraftWithID(id);
        }
    });
    if (model.draggable) {
        // The sound as it was when the row was made.
        row->setDragFile([self, mix]() -> std::optional<QUrl> {
            // The file is asked for when a drag wants it, not when the row is made, so filling a
            // long list does not call draftDragFile. No file, or no controller, yields no URL.
            if (!self) {
                return std::nullopt;
            }
            const std::optional<std::filesystem::path> file = self->output_->draftDragFile(mix);
            return file ? std::optional<QUrl>(QUrl::fromLocalFile(QString::fromStdString(file->string())))
                        : std::nullopt;
        });
        row->setToolTip(qText(model.toolTip));
    }
    // Its parts speak for it.
    row->setAccessibleName(QString());
    return row;
}

// ---- Actions

void NativeStudioController::openDraftWithID(const std::string& id) {
    // Before the page is composed the session is not asked at all. The id is noted as pending only
    // if the session accepts the request.
    if (composed_ && session_->openDraftWithID(id)) {
        showOpenedDraft(id);
    }
}

// The sound is looked up again by id, since it may have changed or gone after the row was made; if
// it is gone, no menu appears.
void NativeStudioController::showDraftMenu(const std::string& id, QWidget& anchor) {
    const std::optional<StudioMix> mix = session_->storedDraft(id);
    if (!mix) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    // Binds a member function to this id and returns a closure that does nothing once the
    // controller is gone.
    const auto run = [self, id](void (NativeStudioController::*action)(const std::string&)) {
        return [self, id, action] {
            if (self) {
                (self.data()->*action)(id);
            }
        };
    };
    const bool onDisk = output_->trustedDraftFile(*mix).has_value();
    // The two project actions use the path and name as they were when the menu opened, while the
    // other actions go by id when chosen. A sound without a saved path passes an empty string.
    const std::string savedPath = mix->savedPath.value_or(std::string());
    const std::string name = mix->name;
    StudioDraftMenuActions actions;
    actions.open = run(&NativeStudioController::openDraftWithID);
    actions.rename = run(&NativeStudioController::promptRenameDraft);
    actions.duplicate = [self, id] {
        if (self) {
            self->session_->duplicateDraft(id);
        }
    };
    actions.toggleComplete = [self, id] {
        if (self) {
            self->session_->toggleDraftComplete(id);
        }
    };
    actions.addToProject = [self, savedPath, name](const std::string& projectID) {
        if (self) {
            self->output_->addDraftToProject(savedPath, name, projectID);
        }
    };
    actions.addToNewProject = [self, savedPath, name] {
        if (self) {
            self->output_->addDraftToNewProject(savedPath, name);
        }
    };
    actions.showInFiles = run(&NativeStudioController::showDraftInFiles);
    actions.remove = run(&NativeStudioController::confirmRemoveDraft);
    // The project list is a callable that may be unset; the menu is then built with no projects.
    const auto& list = output_->projects().list;
    const StudioMenuModel model =
        studioDraftMenu(*mix, onDisk, list ? list() : std::vector<StudioProjectsPort::Project>{}, actions);

    // One menu is kept per anchor and reused, so repeated clicks do not pile up child menus. A
    // rebuilt row brings a new anchor and therefore a new menu.
    auto* menu = anchor.findChild<QMenu*>(QStringLiteral("studioDraftMenu"), Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
        menu = new QMenu(&anchor);
        menu->setObjectName(QStringLiteral("studioDraftMenu"));
        menu->setFont(systemFont(13));
    }
    // Drops the previous entries; otherwise each opening would append another full set, with
    // handlers from the earlier one.
    menu->clear();
    menu->setTitle(qText(studioDraftShownName(mix->name)));
    appendStudioMenu(*menu, model);
    lastStoredSoundMenu_ = menu;
    presentActionsMenu(*menu, anchor, {}, true, NativeInputOrigin::pointer);
}

void NativeStudioController::promptRenameDraft(const std::string& id) {
    const std::optional<StudioMix> mix = session_->storedDraft(id);
    if (!mix) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    // A presenter given through the services takes precedence over the standard alert. It is kept
    // in a local, so the prompt does not reach back into the controller for it.
    const auto present = services_.present ? services_.present : [](const NativeAlert& alert) {
        return presentAlert(alert);
    };
    const std::optional<QString> answer =
        promptForText(QStringLiteral("Rename"), qText(mix->name), QString(), present);
    // The controller can be destroyed while the prompt waits, so it is checked before session_ is
    // touched. No answer leaves the name alone; an empty answer goes on to renameDraft like any
    // other.
    if (!self || !answer) {
        return;
    }
    session_->renameDraft(id, answer->toStdString());
}

void NativeStudioController::showDraftInFiles(const std::string& id) {
    if (const std::optional<StudioMix> mix = session_->storedDraft(id)) {
        output_->showDraftInFiles(*mix);
    }
}

void NativeStudioController::confirmRemoveDraft(const std::string& id) {
    const std::optional<StudioMix> mix = session_->storedDraft(id);
    if (!mix) {
        return;
    }
    // The first title in removal.buttons has to be the confirming one, since only the first
    // button's response goes ahead below.
    const StudioDraftRemoval removal = studioDraftRemoval(*mix);
    NativeAlert alert;
    alert.messageText = qText(removal.message);
    alert.informativeText = qText(removal.informative);
    for (const std::string& title : removal.buttons) {
        alert.addButton(qText(title));
    }
    alert.returnCancels = true;
    QPointer<NativeStudioController> self(this);
    const int response = services_.present ? services_.present(alert) : presentAlert(alert);
    if (!self || response != kAlertFirstButtonResponse) {
        return;
    }
    // The list may have changed while the question showed: the sound as stored now goes.
    if (const std::optional<StudioMix> current = session_->storedDraft(id)) {
        // Removing a draft moves it to Recovery, from where the tile menu can put it back or
        // delete it.
        session_->closeSoundToRecovery(*current);
    }
}

// ---- Recovery

void NativeStudioController::refreshRecoveryPage() {
    // Without a holder the navigation item is left untouched too, as everything below is skipped.
    if (!recoveryHolder_ || !recoveryHolder_->layout()) {
        return;
    }
    QLayout& holder = *recoveryHolder_->layout();
    holder.setAlignment(Qt::Alignment()); // the heading and the grid as wide as the page
    clearRows(holder);
    const std::vector<StudioSession::Recovered> entries = session_->loadRecovery();
    // Goes together with clearRows: the tiles listed here have just been scheduled for deletion.
    recoveryTiles_.clear();
    // Updated before the empty case returns, so the item also disappears with the last entry. Its
    // title counts all entries, including those beyond the tile limit.
    if (NativeStudioPill* item = navButton(StartSection::recovery)) {
        item->setHidden(entries.empty());
        item->setTitle(qText(studioRecoveryTitle(entries.size())));
        item->setAccessibleName(item->title());
        item->updateGeometry();
        item->update();
    }
    if (entries.empty()) {
        recoveryHolder_->hide();
        if (composed_ && startSection_ == StartSection::recovery) {
            showStartSection(StartSection::recovery); // the session sends an empty Recovery elsewhere
        }
        return;
    }
    std::vector<QWidget*> tiles;
    // Stops at whichever comes first, the end of the entries or the tile limit; further entries
    // get no tile.
    for (std::size_t i = 0; i < entries.size() && i < kStudioRecoveryTiles; ++i) {
        tiles.push_back(makeRecoveryTile(entries[i]));
    }
    auto* grid = new NativeStudioFlow(tiles, kRecoveryTileWidth, kRecoveryTileHeight);
    grid->setObjectName(QStringLiteral("studioRecoveryGrid"));
    grid->setMaxColumns(8);
    grid->updateGeometry();

    auto* headingRow = new QWidget;
    headingRow->setObjectName(QStringLiteral("studioRecoveryHeading"));
    auto* across = new QHBoxLayout(headingRow);
    across->setContentsMargins(0, 0, 0, 0);
    across->setSpacing(8);
    NativeLabel* heading = makeStudioHeadingLabel(QStringLiteral("Recovery"));
    heading->setToolTip(QString::fromUtf8(kStudioRecoveryTip));
    // One word: never broken.
    heading->setLineBreakMode(LineBreakMode::clip);
    heading->setWordWrap(false);
    // Reserves the text's width, the inset on both sides and 2 spare, because clip mode would cut
    // the word in a narrower label. With a text 60 wide and an inset of 3 that is 60 + 6 + 2 = 68.
    heading->setMinimumWidth(QFontMetrics(heading->font()).horizontalAdvance(heading->text()) +
                             2 * NativeLabel::kTextInset + 2);
    across->addWidget(heading, 0, Qt::AlignVCenter);
    across->addWidget(makeStudioFlexibleSpace(), 1);
    holder.addWidget(headingRow);
    holder.addWidget(grid);
    // Undoes the hide from an earlier refresh that found no entries.
    recoveryHolder_->show();
}

NativeStudioTile* NativeStudioController::makeRecoveryTile(const StudioSession::Recovered& entry) {
    auto* tile = new NativeStudioTile(studioRecoveryTileSound(entry.mix), qText(entry.mix.name));
    tile->setObjectName(QStringLiteral("studioRecoveryTile"));
    tile->setToolTip(qText(studioRecoveryTip(entry.mix.name, entry.closed, session_->currentDate())));
    QPointer<NativeStudioController> self(this);
    const std::string id = entry.mix.id;
    // Makes the handler for both ways back. Opening is the same restore followed by noting the id,
    // so the editor appears when the opened change comes in; putting back leaves the current page
    // alone.
    const auto restore = [self, id](bool open) {
        return [self, id, open] {
            if (!self) {
                return;
            }
            self->session_->restoreFromRecovery(id, open);
            if (open) {
                self->showOpenedDraft(id);
            }
        };
    };
    tile->setOnOpen(restore(true));
    StudioRecoveryActions actions;
    actions.open = restore(true);
    actions.putBack = restore(false);
    actions.deleteNow = [self, id] {
        if (self) {
            self->session_->deleteFromRecovery(id);
        }
    };
    // Builds a new menu for each request and hands its ownership to the tile; the controller keeps
    // just a pointer to it. The actions are copied in, so they do not depend on this method's
    // locals.
    tile->setOnMenu([self, actions] {
        auto menu = std::make_unique<QMenu>();
        menu->setObjectName(QStringLiteral("studioRecoveryMenu"));
        menu->setFont(systemFont(13));
        appendStudioMenu(*menu, studioRecoveryMenu(actions));
        if (self) {
            self->lastStoredSoundMenu_ = menu.get();
        }
        return menu;
    });
    recoveryTiles_.emplace_back(tile);
    return tile;
}

// There is one pending id, so a later request replaces an earlier one.
void NativeStudioController::showOpenedDraft(const std::string& id) {
    // The sound opens once its recordings are read; the editor shows then.
    openingDraft_ = id;
}

// Handles three kinds of change and ignores the rest. A taken-open change shows the editor
// directly, while an opened change does so only if a request from these pages is pending.
void NativeStudioController::applyStoredSoundsChange(const StudioChange& change) {
    if (change.kind == StudioChange::Kind::home) {
        refreshHome();
    } else if (change.kind == StudioChange::Kind::takeOpened) {
        showEditorPage(nullptr);
    } else if (change.kind == StudioChange::Kind::opened && openingDraft_) {
        // Compared before the reset, which discards the id. The reset happens whether or not they
        // match: with "b" pending and "a" opened, the page stays and nothing is pending
        // afterwards.
        const bool shows = session_->mix().id == *openingDraft_;
        openingDraft_.reset();
        if (shows) {
            showEditorPage(nullptr);
        }
    }
}

} // namespace zav
