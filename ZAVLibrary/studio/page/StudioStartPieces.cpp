/*
 * Builds the widget tree of a start page: a side bar of section buttons beside a column that holds
 * the section pages. The four pages share that column and nothing here hides one, so showing a
 * single section is up to the caller, who is told of a press through `showSection`. Pieces the
 * caller leaves null are skipped. The header for the sounds section is returned separately,
 * outside the tree.
 */
#include "studio/page/StudioStartPieces.h"

#include "controls/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "studio/page/StudioPageViews.h"
#include "studio/views/NativeStudioPill.h"

#include <QBoxLayout>
#include <QWidget>

#include <memory>

namespace zav {
namespace {

using StartSection = StudioChoices::StartSection;

NativeLabel* plainStartNote(const QString& text) {
    auto* note = new NativeLabel(text);
    note->setFont(systemFont(12));
    note->setTextColour(NativePalette::textSecondary());
    note->setWordWrap(true);
    return note;
}

// A section page: a column of rows, 24 points in, at the top.
QWidget* plainStartColumn(const QString& identifier, QBoxLayout*& rows) {
    // The page has no parent until a layout takes it; `rows` hands back a borrowed pointer to the
    // layout, which the page owns.
    auto* page = new QWidget;
    page->setObjectName(identifier);
    rows = new QVBoxLayout(page);
    rows->setContentsMargins(24, 8, 24, 24);
    rows->setSpacing(12);
    return page;
}

// Keeps no state: each `assemble` builds a new tree, and the other overrides leave the holders as
// the caller filled them.
class PlainStartPieces final : public StudioStartPieces {
public:
    Assembled assemble(const Parts& parts) override {
        Assembled assembled;
        // Created without a parent, so the caller must place or delete it; it owns everything laid
        // out beneath it.
        auto* root = new QWidget;
        root->setObjectName(QStringLiteral("studioStartPage"));
        auto* across = new QHBoxLayout(root);
        across->setContentsMargins(0, 0, 0, 0);
        across->setSpacing(0);

        // The side bar: one button per section.
        auto* side = new QWidget;
        side->setObjectName(QStringLiteral("studioStartNav"));
        auto* sideRows = new QVBoxLayout(side);
        sideRows->setContentsMargins(16, 12, 8, 12);
        sideRows->setSpacing(4);
        // The order of the rows is both the order in the side bar and the order of
        // `assembled.nav`.
        const struct {
            StartSection section;
            const char* title;
            const char* symbol;
            const char* identifier;
        } buttons[] = {
            {StartSection::home, "Home", "star", "studioNav-home"},
            {StartSection::templates, "Templates", "square.stack", "studioNav-templates"},
            {StartSection::sounds, "Your sounds", "folder", "studioNav-sounds"},
            {StartSection::recovery, "Recovery", "clock", "studioNav-recovery"},
        };
        for (const auto& button : buttons) {
            // Callback and section are copied because the pill outlives this call, and with it the
            // `parts` reference.
            const auto show = parts.showSection;
            const StartSection section = button.section;
            auto* pill = new NativeStudioPill(
                QString::fromUtf8(button.title), QString::fromUtf8(button.symbol),
                NativeStudioPill::Style::plain,
                [show, section] {
                    // Calling an empty std::function would throw, so without a callback the press
                    // does nothing.
                    if (show) {
                        show(section);
                    }
                },
                QAccessible::CheckBox);
            pill->setObjectName(QString::fromUtf8(button.identifier));
            pill->setAlignsInk(true, false);
            sideRows->addWidget(pill, 0, Qt::AlignLeft);
            // The list only borrows the pill; the side bar owns it through its layout.
            assembled.nav.emplace_back(section, pill);
        }
        // Takes up the spare height, which keeps the pills together at the top.
        sideRows->addStretch(1);
        across->addWidget(side);

        auto* pages = new QWidget;
        auto* stack = new QVBoxLayout(pages);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(0);
        across->addWidget(pages, 1);

        QBoxLayout* homeRows = nullptr;
        assembled.home = plainStartColumn(QStringLiteral("studioHome"), homeRows);
        homeRows->addWidget(makeStudioHeadingLabel(QStringLiteral("Start something new")));
        auto* starts = new QHBoxLayout;
        starts->setSpacing(8);
        // This list sets the order on screen, which differs from the order in `Parts`: Record
        // comes before the voice button. A null entry leaves no gap.
        for (QWidget* start : {parts.blank, parts.library, parts.record, parts.voice, parts.recordLabel}) {
            if (start != nullptr) {
                starts->addWidget(start);
            }
        }
        starts->addStretch(1);
        // The start buttons get the Home page as their parent here, since `starts` belonged to no
        // widget while they were added to it.
        homeRows->addLayout(starts);
        homeRows->addSpacing(12);
        auto* recentTitle = new QHBoxLayout;
        // The stretch of 1 gives the title the spare width and so pushes the button, if there is
        // one, to the right edge.
        recentTitle->addWidget(makeStudioHeadingLabel(QStringLiteral("Recent")), 1);
        if (parts.yourSounds != nullptr) {
            recentTitle->addWidget(parts.yourSounds);
        }
        homeRows->addLayout(recentTitle);
        if (parts.recentHolder != nullptr) {
            homeRows->addWidget(parts.recentHolder);
        }
        homeRows->addWidget(plainStartNote(QStringLiteral("The sounds you make in Studio are listed here.")));
        homeRows->addStretch(1);

        QBoxLayout* soundsRows = nullptr;
        assembled.sounds = plainStartColumn(QStringLiteral("studioSoundsPage"), soundsRows);
        soundsRows->addWidget(plainStartNote(
            QStringLiteral("Everything you've made in Studio, in progress or complete, is listed here.")));
        soundsRows->addStretch(1);

        QBoxLayout* recoveryRows = nullptr;
        assembled.recovery = plainStartColumn(QStringLiteral("studioRecoveryPage"), recoveryRows);
        recoveryRows->addWidget(makeStudioHeadingLabel(QStringLiteral("Recovery")));
        if (parts.recoveryHolder != nullptr) {
            recoveryRows->addWidget(parts.recoveryHolder);
        }
        recoveryRows->addStretch(1);

        // The Templates page comes from the caller, so it may be null and isn't returned in
        // `assembled`. Hidden widgets take no room in a layout, so a page shown alone fills the
        // whole height.
        for (QWidget* page : {assembled.home, parts.templates, assembled.sounds, assembled.recovery}) {
            if (page != nullptr) {
                stack->addWidget(page, 1);
            }
        }

        // Not added to `root`, so deleting the root doesn't delete it; the caller has to place or
        // delete it separately.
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
        assembled.root = root;
        return assembled;
    }

    void refreshRecents() override {}
    void loadCardWaveforms() override {}
    void refreshYourSounds() override {}
    void checkCompOnActivation() override {}
};

} // namespace

std::unique_ptr<StudioStartPieces> makePlainStartPieces() {
    return std::make_unique<PlainStartPieces>();
}

} // namespace zav
