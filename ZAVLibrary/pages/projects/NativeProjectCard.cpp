/*
 * Shows one project as a card that opens it, either as a compact row or as a taller grid card,
 * chosen at construction. The constructor makes the header, meta line and status badge, then
 * passes them to buildList or buildGrid, which place them and add the rest. A left click, Return,
 * Enter, Space and the accessibility press lead to onOpen. Hover and keyboard focus share one
 * highlight, so each handler takes the other state into account before switching it off.
 */
#include "pages/projects/NativeProjectCard.h"

#include "controls/buttons/NativeColourDot.h"
#include "controls/events/NativeHoverTracker.h"
#include "controls/layout/LayoutKit.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/PlaybackTime.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "pages/projects/NativeProjectStrip.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>

#include <cmath>

namespace zav {

namespace {

class ProjectCardAccessible final : public QAccessibleWidget {
public:
    explicit ProjectCardAccessible(NativeProjectCard& card)
        : QAccessibleWidget(&card, QAccessible::Button) {}

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // The cast holds because the constructor accepts nothing but a NativeProjectCard.
            static_cast<NativeProjectCard*>(widget())->accessibilityPress();
        }
    }
};

QAccessibleInterface* projectCardAccessibleFactory(const QString& className, QObject* object) {
    // Qt offers the factory the class names of an object in turn, so the text must match the full
    // name with its namespace. Null for anything else lets other factories answer.
    if (className == QLatin1String("zav::NativeProjectCard")) {
        if (auto* card = qobject_cast<NativeProjectCard*>(object)) {
            return new ProjectCardAccessible(*card);
        }
    }
    return nullptr;
}

void installProjectCardAccessibility() {
    // The static's initialiser runs once, so building many cards installs the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(&projectCardAccessibleFactory);
        return true;
    }();
    (void)installed;
}


NativeLabel* makeCardLabel(const QString& text, const QFont& font, const DynamicColour& colour, QWidget* parent) {
    auto* label = new NativeLabel(text, parent);
    label->setFont(font);
    label->setTextColour(colour);
    label->setMaximumNumberOfLines(1);
    label->setLineBreakMode(LineBreakMode::truncateTail);
    // The ignored width lets a layout make the label narrower than its text, which is then cut at
    // the tail instead of widening the card.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

NativeProjectCard::NativeProjectCard(Summary summary, bool compact, DateTime now, QWidget* parent)
    : QWidget(parent)
    , summary_(std::move(summary))
    , compact_(compact) {
    installProjectCardAccessibility();
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("projectCard-") + qText(summary_.id));

    surface_ = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false, true,
                                 this);
    surface_->setRequestedSpotlight(true);
    surface_->setBorderColour(NativePalette::separator());
    surface_->applyPaletteRole();

    // Header: colour dot, title, free space and the working mark.
    auto* header = new QWidget(surface_);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    // A project without a colour, or with text that does not parse, gets the muted dot below.
    const std::optional<QColor> colour = summary_.color ? parseHexColour(*summary_.color) : std::nullopt;
    const DynamicColour dotColour =
        colour ? NativePalette::applyColourIntensity(DynamicColour(*colour))
               : DynamicColour([](const Appearance& appearance) {
                     // Resolved inside the closure, so the dot follows the appearance it is asked
                     // for and not the one at construction.
                     return withAlpha(NativePalette::textSecondary().resolve(appearance), 0.4);
                 });
    // The card's colour mark: the project's colour as the colour intensity shows it.
    headerRow->addWidget(new NativeColourDot(dotColour, QSize(10, 10), QRectF(0, 0, 10, 10), header), 0, Qt::AlignVCenter);
    title_ = makeCardLabel(qText(summary_.name), systemFont(15, QFont::DemiBold), NativePalette::textPrimary(),
                           header);
    headerRow->addWidget(title_, 1, Qt::AlignVCenter);
    if (summary_.working) {
        // The green as a wash: the badge's own text colour would not keep its contrast on the full green.
        auto badge = makeBadge(QStringLiteral("Working on"), DynamicColour([](const Appearance& appearance) {
                                   return withAlpha(NativePalette::positive().resolve(appearance), 0.22);
                               }));
        // The badge leaves its unique_ptr here and belongs to the header from setParent on.
        working_ = badge.release();
        working_->setObjectName(QStringLiteral("projectCardWorking"));
        working_->setParent(header);
        headerRow->addWidget(working_, 0, Qt::AlignVCenter);
    }
    // The header is at least 20 high: a title of 18 gives 20, one of 23 gives 23.
    header->setFixedHeight(std::max(20, title_->sizeHint().height()));

    const std::string meta = projectCardMetaText(summary_);
    if (!meta.empty()) {
        meta_ = makeCardLabel(qText(meta), fontForTextStyle(TextStyle::caption1), NativePalette::textSecondary(),
                              surface_);
    }
    auto status = makeBadge(qText(projectStatusTitle(summary_.status)), std::nullopt);
    status_ = status.release();
    status_->setParent(surface_);

    if (compact_) {
        buildList(*header, meta_, *status_, now);
    } else {
        buildGrid(*header, meta_, *status_, now);
    }

    const QString label = qText(projectCardAccessibilityLabel(summary_, now));
    setAccessibleName(label);
    setToolTip(QStringLiteral("Open ") + qText(summary_.name));

    // Leaving with the pointer keeps the highlight while the card has focus; focusOutEvent does
    // the same for hover.
    hover_ = std::make_unique<NativeHoverTracker>(*this, [this](bool hovered) {
        hovered_ = hovered;
        setHighlighted(hovered_ || hasFocus());
    });
}

// Defined here because deleting hover_ needs the full NativeHoverTracker type.
NativeProjectCard::~NativeProjectCard() = default;

void NativeProjectCard::buildGrid(QWidget& header, QWidget* meta, QWidget& badge, DateTime now) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    const double top = opticalTopInset(title_->font());
    // The layout takes whole pixels, so an inset of 12.5 becomes 13.
    column->setContentsMargins(16, int(std::lround(top)), 16, 16);
    surface_->setLayout(column);

    column->addWidget(&header);
    // With a meta line the gaps are 4 before and 8 after it; without one a single 8 remains, so
    // the status row sits 8 below its neighbour either way.
    column->addSpacing(meta ? 4 : 8);
    if (meta) {
        column->addWidget(meta);
        column->addSpacing(8);
    }

    auto* statusRow = new QWidget(surface_);
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(8);
    statusLayout->addWidget(&badge, 0, Qt::AlignVCenter);
    if (const auto due = dueText(summary_.deadline, now)) {
        // A passed deadline is stressed only while the project is open; once delivered or
        // archived, it gets the ordinary caption style.
        const bool emphasised = isProjectOverdue(summary_.deadline, now) && summary_.status != "delivered" &&
                                summary_.status != "archived";
        due_ = makeCardLabel(qText(*due),
                             emphasised ? systemFont(12, QFont::DemiBold) : fontForTextStyle(TextStyle::caption1),
                             emphasised ? NativePalette::textPrimary() : NativePalette::textSecondary(), statusRow);
        // Replaces the ignored width set by makeCardLabel, which would let the trailing stretch
        // squeeze the text to nothing.
        due_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        statusLayout->addWidget(due_, 0, Qt::AlignVCenter);
    }
    statusLayout->addStretch(1);
    column->addWidget(statusRow);
    column->addSpacing(12);

    strip_ = new NativeProjectStrip(surface_);
    strip_->setFixedHeight(30);
    strip_->setPeaks(summary_.peaks);
    if (summary_.color) {
        strip_->setTint(parseHexColour(*summary_.color));
    }
    column->addWidget(strip_);
    // Spare height collects here, which holds the footer at the bottom with a gap of at least 12
    // above it.
    column->addStretch(1);
    column->addSpacing(12);

    auto* footer = new QWidget(surface_);
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(8);
    facts_ = makeCardLabel(qText(factsText(summary_)), fontForTextStyle(TextStyle::caption1),
                           NativePalette::textSecondary(), footer);
    change_ = makeCardLabel(qText(projectUpdatedText(summary_.updated, now)), fontForTextStyle(TextStyle::caption1),
                            NativePalette::textSecondary(), footer);
    change_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    change_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The facts take the leftover width and are shortened first, while the update text keeps its
    // preferred width.
    footerRow->addWidget(facts_, 1);
    footerRow->addWidget(change_, 0);
    column->addWidget(footer);
}

void NativeProjectCard::buildList(QWidget& header, QWidget* meta, QWidget& badge, DateTime now) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(16);
    surface_->setLayout(row);

    auto* left = new QWidget(surface_);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(4);
    leftColumn->addWidget(&header);
    if (meta) {
        meta->setParent(left);
        leftColumn->addWidget(meta);
    }
    // The left column takes what the fixed columns leave, so those line up across cards of equal
    // width. They use 78 + 84 + 110, plus three gaps and two margins of 16, 352 in all; a row 600
    // wide leaves 248 for the title.
    left->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(left, 1, Qt::AlignVCenter);

    badge.setFixedWidth(78);
    badge.setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(&badge, 0, Qt::AlignVCenter);

    count_ = makeCardLabel(qText(projectSoundCountText(summary_.sounds)), fontForTextStyle(TextStyle::caption1),
                           NativePalette::textSecondary(), surface_);
    count_->setObjectName(QStringLiteral("projectListCount"));
    count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    count_->setFixedWidth(84);
    count_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(count_, 0, Qt::AlignVCenter);

    // The fallback text keeps the column filled, whereas the grid form leaves the label out when
    // there is no due text.
    deadline_ = makeCardLabel(qText(dueText(summary_.deadline, now).value_or("No deadline")),
                              fontForTextStyle(TextStyle::caption1), NativePalette::textSecondary(), surface_);
    deadline_->setObjectName(QStringLiteral("projectListDeadline"));
    deadline_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    deadline_->setFixedWidth(110);
    deadline_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(deadline_, 0, Qt::AlignVCenter);
}

std::string NativeProjectCard::factsText(const Summary& summary) {
    // A part with nothing to tell, such as a duration of 0 or a use count below 1, is passed as an
    // empty string.
    return joinNonEmpty({projectSoundCountText(summary.sounds),
                         summary.duration > 0 ? formatPlaybackTime(summary.duration) : std::string(),
                         summary.used >= 1 ? std::to_string(summary.used) + " used in edits" : std::string()},
                        " · ");
}

double NativeProjectCard::opticalTopInset(const QFont& titleFont) {
    const QFontMetricsF metrics(titleFont);
    // The space between the top of the line and the capitals is taken off the 16 margin, so the
    // letters and not the line box sit 16 below the edge. With an ascent of 14.3 and capitals of
    // 10.6 that is 16 - 3.7 = 12.3, rounded to the nearest half as 12.5.
    const double leading = std::max(0.0, metrics.ascent() - metrics.capHeight());
    return std::round((16.0 - leading) * 2.0) / 2.0;
}

void NativeProjectCard::accessibilityPress() {
    callStored(onOpen);
}

void NativeProjectCard::setHighlighted(bool on) {
    highlighted_ = on;
    surface_->setBorderColour(on ? NativePalette::borderEmphasis() : NativePalette::separator());
    surface_->update();
}

// Moves focus to the previous or next card in the parent's child order. The parent must not be
// null, which the key handler checks first.
void NativeProjectCard::moveFocus(int direction) {
    QWidget* parent = parentWidget();
    std::vector<NativeProjectCard*> cards;
    for (QObject* child : parent->children()) {
        if (auto* card = qobject_cast<NativeProjectCard*>(child)) {
            cards.push_back(card);
        }
    }
    const auto at = std::find(cards.begin(), cards.end(), this);
    const auto index = at - cards.begin() + direction;
    // There is no wrapping: with three cards, Down on the last gives index 3 and focus stays put.
    if (at == cards.end() || index < 0 || index >= std::ptrdiff_t(cards.size())) {
        return;
    }
    NativeProjectCard* target = cards[std::size_t(index)];
    target->setFocus(Qt::TabFocusReason);
    // Only the nearest scroll area is moved, just far enough to show the newly focused card.
    for (QWidget* ancestor = target->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(ancestor)) {
            scroll->ensureWidgetVisible(target, 0, 0);
            break;
        }
    }
}

void NativeProjectCard::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        event->accept();
        callStored(onOpen);
        return;
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (parentWidget()) {
            // Accepted even at either end of the list, so an arrow key that moves nothing does not
            // scroll the page instead.
            event->accept();
            moveFocus(event->key() == Qt::Key_Down ? 1 : -1);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void NativeProjectCard::mousePressEvent(QMouseEvent* event) {
    // Accepting the press makes this card receive the matching release; the base class would
    // ignore it and let it pass to the parent.
    event->accept();
}

void NativeProjectCard::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release outside the card opens nothing, so a press can be called off by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen) {
        onOpen();
    }
}

void NativeProjectCard::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The event has been accepted by now, so a request from the keyboard stops here without a menu
    // and does not reach the parent.
    if (event->reason() != QContextMenuEvent::Mouse || !menuProvider || !window()) {
        return;
    }
    // The provider is asked on each request, and an empty result shows nothing.
    menu_ = menuProvider();
    if (menu_) {
        // The event's position is relative to the card and is converted to the window's
        // coordinates.
        presentActionsMenu(*menu_, *this, mapTo(window(), event->pos()), false, NativeInputOrigin::pointer);
    }
}

void NativeProjectCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The surface is in no layout of the card, so it has to be resized by hand to keep covering
    // it.
    surface_->setGeometry(rect());
}

void NativeProjectCard::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    setHighlighted(true);
}

void NativeProjectCard::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Falls back to the hover state, so the highlight stays while the pointer is still over the
    // card.
    setHighlighted(hovered_);
}

} // namespace zav
