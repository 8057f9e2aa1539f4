/*
 * Builds the Studio's start page as a sidebar of fixed width beside a column that holds the
 * section pages, out of the widgets and callbacks passed in as Parts. assemble comes first: it
 * keeps the parts, builds the sidebar and the home page, fills in a plain sounds page and header
 * where none was given, and returns the pieces in Assembled. The section pages all go into one
 * column and none is hidden here; a click in the sidebar only calls showSection. refreshRecents
 * later reads the stored count again and updates the sidebar title and the empty message, which it
 * reaches through weak pointers set during assembly.
 */
#include "pages/studio/StudioStartPieces.h"

#include "controls/layout/NativeContentScrollView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/views/NativeStudioFlow.h"
#include "studio/views/NativeStudioGroupIcon.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSuggestionCard.h"

#include <QBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QWidget>

#include <memory>

namespace zav {
namespace {

using StartSection = StudioChoices::StartSection;

constexpr int kStartSidebarWidth = 216;
// The 24 are the sidebar's left and right margins of 12 each, set in buildSidebar, which leaves
// 192 for an item. Change the margins and this together.
constexpr int kStartSidebarItemWidth = kStartSidebarWidth - 24;
constexpr int kStartSidebarSpacing = 4;
constexpr int kStartSidebarGap = 12; // after "New sound", "Library…" and Home

NativeLabel* plainStartNote(const QString& text) {
    auto* note = new NativeLabel(text);
    note->setFont(systemFont(12));
    note->setTextColour(NativePalette::textSecondary());
    note->setWordWrap(true);
    return note;
}

// A section page: a column of rows, 24 points in, at the top.
QWidget* plainStartColumn(const QString& identifier, QBoxLayout*& rows) {
    auto* page = new QWidget;
    page->setObjectName(identifier);
    // The layout goes back to the caller through `rows`, so the caller can add its rows and then a
    // stretch, which keeps them at the top.
    rows = new QVBoxLayout(page);
    rows->setContentsMargins(24, 8, 24, 24);
    rows->setSpacing(12);
    return page;
}

// Does not own the widgets it builds: the tree belongs to whoever takes the returned root. Its
// pointers to the three widgets that change later are weak, so once the tree is deleted a refresh
// passes over them.
class StudioStartShell final : public StudioStartPieces {
public:
    Assembled assemble(const Parts& parts) override {
        // Kept because refreshRecents needs storedSoundCount after assembly is over. The widget
        // pointers in this copy are not used again, and nothing here would notice if those widgets
        // were deleted.
        parts_ = parts;
        Assembled assembled;
        auto* root = new QWidget;
        root->setObjectName(QStringLiteral("studioStart"));
        auto* across = new QHBoxLayout(root);
        across->setContentsMargins(0, 0, 0, 0);
        across->setSpacing(0);

        across->addWidget(buildSidebar(parts, assembled));
        auto* rule = new NativeStudioRule;
        rule->setFixedWidth(1);
        across->addWidget(rule);

        auto* pages = new QWidget;
        pages->setObjectName(QStringLiteral("studioStartPages"));
        auto* stack = new QVBoxLayout(pages);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        across->addWidget(pages, 1);

        assembled.home = buildHome(parts, assembled);

        // A sounds page that was handed in is used as it is; otherwise a plain page with one
        // explaining note takes its place, so assembled.sounds is set either way.
        if (parts.soundsPage != nullptr) {
            assembled.sounds = parts.soundsPage;
        } else {
            QBoxLayout* soundsRows = nullptr;
            assembled.sounds = plainStartColumn(QStringLiteral("studioSoundsPage"), soundsRows);
            soundsRows->addWidget(plainStartNote(
                QStringLiteral("Everything you've made in Studio, in progress or complete, is listed here.")));
            soundsRows->addStretch(1);
        }

        QBoxLayout* recoveryRows = nullptr;
        QWidget* recoveryColumn = plainStartColumn(QStringLiteral("studioRecoveryColumn"), recoveryRows);
        // The holder brings its own heading.
        if (parts.recoveryHolder != nullptr) {
            recoveryRows->addWidget(parts.recoveryHolder);
        }
        recoveryRows->addStretch(1);
        auto recovery = makeVerticalScrollView(*recoveryColumn);
        recovery->setObjectName(QStringLiteral("studioRecoveryPage"));
        // Releasing gives up ownership, and the page has no owner until the loop below adds it to
        // the column, whose widget then becomes its parent.
        assembled.recovery = recovery.release();

        // The order here is the order in the column. Pages that are null are left out, and the
        // rest have equal stretch, so any that are visible together share the height; showing a
        // single section means hiding the others.
        for (QWidget* page : {assembled.home, parts.templates, assembled.sounds, assembled.recovery}) {
            if (page != nullptr) {
                stack->addWidget(page, 1);
            }
        }
        // Neither is placed on the start page; they stay with it.
        for (QWidget* unplaced : {parts.blank, parts.voice, parts.yourSounds}) {
            if (unplaced != nullptr) {
                // Being children of the root, they are deleted with it. The explicit hide is
                // needed because a child that was not hidden by hand would appear with the root,
                // outside any layout and on top of the page.
                unplaced->setParent(root);
                unplaced->hide();
            }
        }

        // The header is returned but not placed in the tree, so the caller has to put it
        // somewhere; a header built here has no parent until then.
        if (parts.soundsHeader != nullptr) {
            assembled.soundsHeader = parts.soundsHeader;
        } else {
            auto* header = new QWidget;
            header->setObjectName(QStringLiteral("studioSoundsHeader"));
            auto* headerRow = new QHBoxLayout(header);
            headerRow->setContentsMargins(0, 0, 0, 0);
            auto* title = new NativeLabel(QStringLiteral("Your sounds"));
            title->setFont(systemFont(17, QFont::DemiBold));
            title->setTextColour(NativePalette::textPrimary());
            headerRow->addWidget(title);
            headerRow->addStretch(1);
            assembled.soundsHeader = header;
        }
        assembled.root = root;
        return assembled;
    }

    void refreshRecents() override {
        // Without a count function the library counts as empty. With a count of 3 the item reads
        // "Your sounds · 3" and the empty message is hidden; with 0 the number goes and the
        // message shows.
        const std::size_t count = parts_.storedSoundCount ? parts_.storedSoundCount() : 0;
        if (soundsItem_) {
            soundsItem_->setTitle(count > 0 ? QStringLiteral("Your sounds · %1").arg(count)
                                            : QStringLiteral("Your sounds"));
            // The accessible name was set by hand when the item was made, so it has to be renewed
            // with each new title or a screen reader would go on reading the old one.
            soundsItem_->setAccessibleName(soundsItem_->title());
        }
        if (emptyBand_) {
            emptyBand_->setHidden(count > 0);
        }
        // The label needs its own call: it was hidden explicitly in buildHome, and showing the
        // band around it would not bring it back.
        if (empty_) {
            empty_->setHidden(count > 0);
        }
    }

private:
    QWidget* buildSidebar(const Parts& parts, Assembled& assembled) {
        auto* side = new QWidget;
        side->setObjectName(QStringLiteral("studioStartSidebar"));
        side->setFixedWidth(kStartSidebarWidth);
        auto* rows = new QVBoxLayout(side);
        rows->setContentsMargins(12, 8, 12, 24);
        rows->setSpacing(kStartSidebarSpacing);
        // Gives the item the full inner width, so rows line up whatever their text. Items that
        // should keep their natural width are added to the layout directly instead.
        const auto place = [&](QWidget* item) {
            item->setFixedWidth(kStartSidebarItemWidth);
            rows->addWidget(item, 0, Qt::AlignLeft);
        };
        // The layout already puts its spacing of 4 between two items, so only the remaining 8 are
        // added to reach 12.
        const auto gap = [&] { rows->addSpacing(kStartSidebarGap - kStartSidebarSpacing); };

        auto* newSound = new NativeStudioPill(QStringLiteral("New sound"), QStringLiteral("plus"),
                                              NativeStudioPill::Style::prominent, parts.newSound);
        newSound->setObjectName(QStringLiteral("studioNewSound"));
        newSound->setAccessibleName(QStringLiteral("New sound"));
        newSound->setToolTip(QStringLiteral("Start from nothing and build a sound from blocks"));
        place(newSound);
        gap();

        auto* recordRow = new QWidget;
        recordRow->setObjectName(QStringLiteral("studioRecordRow"));
        auto* recordAcross = new QHBoxLayout(recordRow);
        recordAcross->setContentsMargins(0, 0, 0, 0);
        recordAcross->setSpacing(6);
        for (QWidget* pill : {parts.record, parts.library}) {
            // These pills are made by the caller, so they are restyled in place to match the
            // sidebar. The cast gives null for a missing widget or one of another type, which is
            // then left as it is.
            if (auto* plain = qobject_cast<NativeStudioPill*>(pill)) {
                plain->setStyle(NativeStudioPill::Style::plain);
                plain->setAlignsInk(true, false);
            }
        }
        if (parts.record != nullptr) {
            recordAcross->addWidget(parts.record, 0, Qt::AlignVCenter);
        }
        // Takes the width the Record pill leaves over, which holds the pill at the left of a row
        // as wide as the other items.
        recordAcross->addWidget(makeStudioFlexibleSpace(), 1);
        place(recordRow);
        // The clock line sits under the Record pill, the sidebar's width to itself, so the whole line shows.
        if (auto* clock = qobject_cast<QLabel*>(parts.recordLabel)) {
            clock->setObjectName(QStringLiteral("studioRecordClock"));
            clock->setWordWrap(true);
            clock->setContentsMargins(10, 0, 0, 0); // in line with the icons of the items below
            // The fixed width also tells the wrapping label where to break, so its height can grow
            // to fit the text.
            place(clock);
        }
        // Added without `place`, so the Library pill keeps its own width. It sits below the clock
        // line and not in the Record row.
        if (parts.library != nullptr) {
            rows->addWidget(parts.library, 0, Qt::AlignLeft);
        }
        gap();
        auto* rule = new NativeStudioRule;
        rule->setFixedHeight(1);
        place(rule);

        // The order of this table is the order of the items in the sidebar and of the entries in
        // assembled.nav.
        const struct {
            StartSection section;
            const char* title;
            const char* symbol;
        } items[] = {
            {StartSection::home, "Home", "zav.explorer"},
            {StartSection::templates, "Templates", "square.stack"},
            {StartSection::sounds, "Your sounds", "folder"},
            {StartSection::recovery, "Recovery", "clock"},
        };
        for (const auto& item : items) {
            NativeStudioPill* pill = makeStartNavItem(parts, item.section, QString::fromUtf8(item.title),
                                                      QString::fromUtf8(item.symbol));
            if (item.section == StartSection::recovery) {
                pill->setToolTip(
                    QStringLiteral("Sounds closed without saving, or removed. Each is kept for 15 days."));
            }
            // Remembered because this is the one item whose title changes later, when
            // refreshRecents puts the count in it.
            if (item.section == StartSection::sounds) {
                soundsItem_ = pill;
            }
            place(pill);
            if (item.section == StartSection::home) {
                gap();
            }
            // Pairs each pill with its section, so the caller can find the item of a section
            // without relying on titles, one of which changes.
            assembled.nav.emplace_back(item.section, pill);
        }
        rows->addStretch(1);
        return side;
    }

    static NativeStudioPill* makeStartNavItem(const Parts& parts, StartSection section, const QString& title,
                                              const QString& symbol) {
        // The handler holds its own copy of the callback: `parts` is a reference that may be gone
        // by the time of a click. An empty callback makes the click do nothing.
        const auto show = parts.showSection;
        auto* pill = new NativeStudioPill(
            title, symbol, NativeStudioPill::Style::plain,
            [show, section] {
                if (show) {
                    show(section);
                }
            },
            QAccessible::CheckBox);
        pill->setAccessibleName(title);
        pill->setAlignsInk(true, false);
        // The object name ends in the section's raw value, so a change to that value also changes
        // the name by which the item is looked up.
        pill->setObjectName(QStringLiteral("studioStart-") +
                            QString::fromUtf8(std::string(StudioChoices::rawValue(section))));
        return pill;
    }

    QWidget* buildHome(const Parts& parts, Assembled& assembled) {
        QBoxLayout* rows = nullptr;
        QWidget* column = plainStartColumn(QStringLiteral("studioHomeColumn"), rows);
        rows->setContentsMargins(24, 8, 24, 24);

        NativeLabel* heading = makeStudioHeadingLabel(QStringLiteral("Start something new"));
        // `missing` is read only when `run` is empty; it becomes the subject of the sentence that
        // markNotInBuild writes.
        const struct {
            const char* icon;
            const char* title;
            const char* detail;
            std::function<void()> run;
            const char* missing; // what the card waits for when it has no action
        } suggestions[] = {
            {"blank", "Start from scratch", "Build from blocks on a blank canvas.", parts.newSound, "Starting a sound"},
            {"studio.mic", "Record a sound", "Use your microphone, then shape it.", parts.recordSound,
             "Recording"},
            {"zav.voice", "Clean up a recording", "Turn down hiss and hum in a sound.", parts.cleanUpRecording,
             "Choosing a library sound"},
            {"studio.Sweep", "Sound for my comp", "A sound fitted to the open After Effects comp.",
             parts.soundForComp, "Reading the After Effects comp"},
        };
        std::vector<QWidget*> cards;
        int index = 0;
        for (const auto& suggestion : suggestions) {
            const QString title = QString::fromUtf8(suggestion.title);
            const QString detail = QString::fromUtf8(suggestion.detail);
            // An empty std::function throws when it is called, so a card without an action gets
            // one that does nothing.
            auto* card = new NativeStudioSuggestionCard(QString::fromUtf8(suggestion.icon), title, detail,
                                                        suggestion.run ? suggestion.run : std::function<void()>([] {}));
            // Numbered by place in the table, studioSuggestion-0 to studioSuggestion-3, so moving
            // a row changes the names of the cards.
            card->setObjectName(QStringLiteral("studioSuggestion-%1").arg(index++));
            card->setAccessibleName(title);
            card->setAccessibleDescription(detail);
            card->setToolTip(detail);
            // Comes after the tip is set, because the sentence is added to it. The record card
            // without an action then reads "Use your microphone, then shape it. (Recording is not
            // part of this build yet.)" and is disabled.
            if (!suggestion.run) {
                markNotInBuild(*card, QString::fromUtf8(suggestion.missing));
            }
            cards.push_back(card);
        }
        auto* grid = new NativeStudioFlow(cards, 200, 84);
        grid->setObjectName(QStringLiteral("studioSuggestions"));
        grid->setMaxColumns(4);
        grid->setBalanced(true);

        auto* recentHeader = new QWidget;
        recentHeader->setObjectName(QStringLiteral("studioRecentHeader"));
        auto* headerRow = new QHBoxLayout(recentHeader);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(8);
        headerRow->addWidget(makeStudioHeadingLabel(QStringLiteral("Recent")), 0, Qt::AlignVCenter);
        headerRow->addWidget(makeStudioFlexibleSpace(), 1);
        // Copied for the handler, as for the sidebar items, since `parts` need not outlive this
        // call.
        const auto show = parts.showSection;
        auto* seeAll = new NativeStudioPill(QStringLiteral("See all"), std::nullopt, NativeStudioPill::Style::plain,
                                            [show] {
                                                if (show) {
                                                    show(StartSection::sounds);
                                                }
                                            });
        seeAll->setObjectName(QStringLiteral("studioSeeAll"));
        seeAll->setAccessibleName(QStringLiteral("See all"));
        seeAll->setSmall(true);
        seeAll->setAlignsInk(false, true);
        headerRow->addWidget(seeAll, 0, Qt::AlignVCenter);

        auto* recent = new QWidget;
        recent->setObjectName(QStringLiteral("studioRecentContainer"));
        auto* recentRows = new QVBoxLayout(recent);
        recentRows->setContentsMargins(0, 0, 0, 0);
        // The container is made even without a holder, so homeRows has the same five entries
        // either way and the code that uses them needs no null check for this one.
        if (parts.recentHolder != nullptr) {
            recentRows->addWidget(parts.recentHolder);
        }

        auto* band = new QWidget;
        band->setObjectName(QStringLiteral("studioHomeEmptyBand"));
        band->setFixedHeight(200);
        auto* bandRows = new QVBoxLayout(band);
        bandRows->setContentsMargins(0, 0, 0, 0);
        auto* empty = new NativeLabel(QStringLiteral("Sounds you make in Studio are kept here automatically."));
        empty->setObjectName(QStringLiteral("studioHomeEmpty"));
        empty->setFont(systemFont(12));
        empty->setTextColour(NativePalette::textSecondary());
        empty->setWordWrap(true);
        empty->setAlignment(Qt::AlignCenter);
        bandRows->addWidget(empty, 0, Qt::AlignVCenter);
        // Both start hidden and stay so until the first refreshRecents, so a page with stored
        // sounds does not show the empty message while the count is still unknown.
        empty->hide();
        band->hide();
        emptyBand_ = band;
        empty_ = empty;

        rows->addWidget(heading);
        rows->addWidget(grid);
        // Added to the column's own spacing of 12, which makes the 24.
        rows->addSpacing(12); // 24 after the cards
        rows->addWidget(recentHeader);
        rows->addWidget(recent);
        rows->addWidget(band);
        // Takes the height left over, so the rows stay together at the top when the page is taller
        // than they are.
        rows->addStretch(1);
        // Listed from top to bottom as they were added above; a row added to the page needs adding
        // here too if the caller is to know of it.
        assembled.homeRows = {heading, grid, recentHeader, recent, band};

        auto scroll = makeVerticalScrollView(*column);
        scroll->setObjectName(QStringLiteral("studioHome"));
        // The caller receives a bare pointer and must give the view a parent; assemble does so
        // when it adds the page to its column.
        return scroll.release();
    }

    Parts parts_;
    QPointer<NativeStudioPill> soundsItem_;
    QPointer<QWidget> emptyBand_;
    QPointer<NativeLabel> empty_;
};

} // namespace

// The class itself is local to this source, so callers can reach it only through the
// StudioStartPieces interface. The returned object must be kept for as long as refreshRecents is
// to be called.
std::unique_ptr<StudioStartPieces> makePlainStartPieces() {
    return std::make_unique<StudioStartShell>();
}

} // namespace zav
