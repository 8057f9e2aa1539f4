/*
 * Builds the how-to page from a JSON catalog and filters its topic cards by a query and a chosen
 * topic. The constructor makes the cards, the topic popup and the scrolling grid, then runs the
 * first filter pass. Later queries and topic choices take the same path: the page skips a pass
 * whose signature is unchanged, has each card hide its rows that do not match, and hands the cards
 * to show to the grid, which rebuilds its column. Cards are made once and kept through every pass,
 * moving between the column and a hidden shelf.
 */
#include "pages/settings/NativeHowToContent.h"

#include "controls/buttons/NativePopup.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "pages/settings/NativeHelpViews.h"
#include "platform/LocalizedCompare.h"
#include "platform/Utf8.h"

#include <nlohmann/json.hpp>

#include <QPointer>

namespace zav {

// ---- Card --------------------------------------------------------------------------------------------

NativeHelpGroupCard::NativeHelpGroupCard(const NativeHelpGroup& group, const HelpActionHandler& onAction,
                                         QWidget* parent)
    : QWidget(parent)
    , group_(group) {
    setObjectName(QStringLiteral("helpGroup:") + QString::fromStdString(group_.id));
    // The count stays empty until the first query is applied, which fills it in.
    auto count = makeWrappingLabel(QString(), TextStyle::caption1, true);
    makeSingleLine(*count);
    count_ = count.get();

    auto header = std::make_unique<NativeStackView>(Qt::Horizontal);
    header->setStackAlignment(StackAlignment::center);
    header->setSpacing(8);
    header->addArrangedView(*new NativeHelpSymbolView(QString::fromStdString(group_.groupSymbol)));
    auto title = makeWrappingLabel(QString::fromStdString(group_.name), TextStyle::headline, false);
    title->setFont(systemFont(13, QFont::DemiBold));
    header->addArrangedView(*title.release());
    header->addArrangedView(*count.release());
    auto* gap = new NativeFlexibleGap;
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addArrangedView(*gap);

    auto body = std::make_unique<NativeStackView>(Qt::Vertical);
    body->setStackAlignment(StackAlignment::fill);
    body->setSpacing(12);
    body->addArrangedView(*header.release());
    // Separators, rows and folded texts grow together, so one index means the same feature in all
    // three and in the group's own list; the filter relies on that. Each row has its separator
    // above it, the first one included, which divides it from the header.
    for (const NativeHelpFeature& feature : group_.features) {
        auto* separator = new NativeHelpSeparator;
        auto* row = new NativeHelpFeatureRow(feature, onAction);
        separators_.push_back(separator);
        rows_.push_back(row);
        body->addArrangedView(*separator);
        body->addArrangedView(*row);
        // The search text is folded once here, so a keystroke folds only the query. Both sides
        // must go through the same folding or matches would be missed.
        foldedTexts_.push_back(foldedForContains(helpRowSearchText(group_.name, feature)));
    }
    // A first row with the group's own symbol would repeat the icon of the header just above it.
    // Key rows have no icon, hence the null check. Each later query sets icon visibility again
    // from the filter's result.
    if (!rows_.empty() && rows_.front()->icon() != nullptr && group_.features.front().symbol == group_.groupSymbol) {
        rows_.front()->icon()->hide();
    }
    auto card = makeCard(std::move(body), std::nullopt, 16);
    // A card keeps its radius of 16: searching its many rows for a concentric radius on every layout
    // pass would cost more than the filtering itself.
    card->setConcentric(false);
    card->setRadius(16);
    pinToEdges(*card.release(), *this, 0);
}

// Hides or shows the existing widgets instead of rebuilding them, and returns the number of
// matching rows, from which the page decides whether the card appears at all.
int NativeHelpGroupCard::applyQuery(std::string_view query) {
    const HelpCardFilter filter = filterHelpCard(group_, foldedTexts_, foldedForContains(query));
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        rows_[index]->setVisible(filter.rowVisible[index]);
        separators_[index]->setVisible(filter.separatorVisible[index]);
        if (NativeHelpSymbolView* icon = rows_[index]->icon()) {
            icon->setVisible(filter.iconVisible[index]);
        }
    }
    visibleCount_ = filter.count;
    count_->setText(QString::number(filter.count));
    return filter.count;
}

std::unique_ptr<NativeHelpGroupCard> makeHelpGroupCard(const NativeHelpGroup& group, const HelpActionHandler& onAction) {
    // A group without an id, a name or any feature gives null, and the page leaves it out of both
    // its cards and its popup.
    if (group.id.empty() || group.name.empty() || group.features.empty()) {
        return nullptr;
    }
    return std::make_unique<NativeHelpGroupCard>(group, onAction);
}

// ---- Grid --------------------------------------------------------------------------------------------

NativeHelpGrid::NativeHelpGrid(QWidget* parent)
    : QWidget(parent)
    , shelf_(new QWidget(this)) {
    shelf_->hide();
    // The first call puts up an empty column so that one exists from the start; the counter is
    // then reset so that it counts only later rebuilds.
    reflow();
    reflows_ = 0;
}

void NativeHelpGrid::setCards(const std::vector<QWidget*>& cards) {
    // Compares the pointers and their order. When a query changes rows but leaves the same cards
    // on show, the column is kept and no rebuild takes place.
    if (cards == cards_) {
        return;
    }
    cards_ = cards;
    reflow();
}

NativeHelpGrid::Hold::Hold(NativeHelpGrid& grid)
    : grid_(grid)
    , hidden_(grid.column_ != nullptr && !grid.column_->isHidden()) {
    // Asks for the column's own hidden flag, not whether it can be seen on screen, so this also
    // works before the page is first shown.
    if (hidden_) {
        grid_.column_->hide();
    }
}

// Matters most when the list of cards did not change: no new column was built, and the one hidden
// by the constructor must be shown again.
NativeHelpGrid::Hold::~Hold() {
    // A reflow meanwhile put up a shown column of its own.
    if (hidden_ && grid_.column_ != nullptr && grid_.column_->isHidden()) {
        grid_.column_->show();
    }
}

void NativeHelpGrid::reflow() {
    ++reflows_;
    if (column_ != nullptr) {
        // The cards must leave before the column is deleted, because a Qt parent deletes its
        // children. On the hidden shelf they stay alive and out of sight until a later pass takes
        // them back.
        for (QWidget* view : column_->arrangedViews()) {
            view->setParent(shelf_);
        }
        delete column_;
    }
    columnCount_ = 1;
    column_ = new NativeStackView(Qt::Vertical);
    column_->setStackAlignment(StackAlignment::fill);
    column_->setSpacing(24);
    for (QWidget* card : cards_) {
        column_->addArrangedView(*card);
        // Qt hides a widget when its parent changes, so each card has to be shown again after it
        // joins the column; the column itself, created after its parent, needs the same.
        card->show();
    }
    pinToEdges(*column_, *this, 0);
    column_->show();
    updateGeometry();
}

// ---- Page --------------------------------------------------------------------------------------------

NativeHowToContent::NativeHowToContent(const nlohmann::json& catalog, HelpActionHandler onAction, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("nativeHowTo"));
    for (const NativeHelpGroup& group : helpGroups(catalog)) {
        if (auto card = makeHelpGroupCard(group, onAction)) {
            cards_.push_back(card.release());
        }
    }

    topic_ = new NativePopup;
    // The fixed first entry shifts the rest by one: popup item 1 is the card at position 0. The
    // entries are taken from the cards, not the catalog, so skipped groups cannot break that
    // mapping.
    QStringList topics{QStringLiteral("All topics")};
    for (const NativeHelpGroupCard* card : cards_) {
        topics.push_back(QString::fromStdString(card->name()));
    }
    topic_->addItems(topics);
    topic_->setObjectName(QStringLiteral("helpTopic"));
    topic_->setAccessibleName(QStringLiteral("Help topic"));
    topic_->setFixedWidth(212);
    // The guarded pointer turns the handler into a no-op once the page is gone. It repeats the
    // stored query, and the changed topic index gives a new signature, so the pass is not skipped.
    topic_->setHandler([page = QPointer<NativeHowToContent>(this)](NativePopup&) {
        if (page) {
            page->applyQuery(page->query_);
        }
    });

    auto summary = makeWrappingLabel(QString(), TextStyle::caption1, true);
    makeSingleLine(*summary);
    summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    summary->setObjectName(QStringLiteral("helpSummary"));
    summary_ = summary.release();
    // Made ahead of the card that shows it, because a pass writes its text before asking for that
    // card.
    emptyDetail_ = makeWrappingLabel(QString(), TextStyle::body, true).release();
    auto topicLabel = makeWrappingLabel(QStringLiteral("Topic"), TextStyle::body, true);

    auto* topicMetadata = new NativeHelpMetadata(*topicLabel.release(), std::nullopt);
    // The fixed width keeps the bar still while the summary's text changes in length.
    auto* summaryMetadata = new NativeHelpMetadata(*summary_, 160.0);
    auto* bar = new NativeActionBar({topicMetadata, topic_, new NativeFlexibleGap, summaryMetadata}, 8);

    grid_ = new NativeHelpGrid;
    auto scroll = makeVerticalScrollView(*grid_);
    scroll->setObjectName(QStringLiteral("helpCardsScroll"));
    scroll->setMinimumHeight(100);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* stack = new NativeStackView(Qt::Vertical);
    stack->setStackAlignment(StackAlignment::fill);
    stack->setSpacing(24);
    stack->addArrangedView(*bar);
    stack->addArrangedView(*scroll.release());
    pinToEdgesWithInsets(*stack, *this, 8, 24, 24, 24);
    for (NativeHelpGroupCard* card : cards_) {
        // The grid owns every card from here, including those a pass never puts in the column.
        // They stay hidden until a rebuild shows them.
        card->setParent(grid_);
        card->hide();
    }
    // Must come last: it reads the popup and the cards and writes the summary, the empty text and
    // the grid.
    applyQuery(QString());
}

NativeHowToContent::~NativeHowToContent() {
    // Cards and the empty card belong to the grid; the empty card's label waits unparented until it exists.
    if (empty_ == nullptr) {
        delete emptyDetail_;
    }
}

QWidget& NativeHowToContent::emptyCard() {
    // Built the first time nothing matches, then reused; later passes only change the detail
    // label's text. Once the label is in the stack, the destructor no longer deletes it itself.
    if (empty_ == nullptr) {
        auto stack = std::make_unique<NativeStackView>(Qt::Vertical);
        stack->setStackAlignment(StackAlignment::fill);
        stack->setSpacing(8);
        stack->addArrangedView(*makeWrappingLabel(QStringLiteral("No matching actions"), TextStyle::headline, false).release());
        stack->addArrangedView(*emptyDetail_);
        auto card = makeCard(std::move(stack), std::nullopt, 16);
        card->setObjectName(QStringLiteral("helpEmpty"));
        card->setParent(grid_);
        empty_ = card.release();
    }
    return *empty_;
}

void NativeHowToContent::setSoundActionsAvailable(bool available) {
    for (NativeHelpGroupCard* card : cards_) {
        for (NativeHelpFeatureRow* row : card->rows()) {
            NativeHelpActionButton* button = row->actionButton();
            // Skips rows without a button, actions that work without a sound, and buttons already
            // in the wanted state.
            if (button == nullptr || !helpActionNeedsSound(row->feature().name) || button->isEnabled() == available) {
                continue;
            }
            const QString tip = QString::fromStdString(row->feature().actionHelp);
            button->setEnabled(available);
            // The tip is rebuilt from the catalog text each time, so the suffix does not pile up
            // over repeated changes: "Play it" becomes "Play it (select a sound first)" and then
            // "Play it" again.
            button->setHelp(available ? tip : tip + QStringLiteral(" (select a sound first)"));
        }
    }
}

void NativeHowToContent::applyQuery(const QString& query) {
    // Trimming comes before the signature, so typing a space after "loop" causes no new pass.
    const std::string trimmed = trimmedWhitespaceAndNewlines(query.toStdString());
    query_ = QString::fromStdString(trimmed);
    const int index = topic_->indexOfSelectedItem();
    std::string signature = helpFilterSignature(index, trimmed);
    if (signature == lastSignature_) {
        return;
    }
    lastSignature_ = std::move(signature);
    ++filterPasses_;

    visibleCount_ = 0;
    int total = 0;
    std::vector<QWidget*> shown;
    // Qt lays out every visible enclosing layout at once whenever a row is shown; the rows are toggled
    // while the shown cards are out of sight, so the page is laid out once, when they come back.
    const NativeHelpGrid::Hold hold(*grid_);
    for (std::size_t position = 0; position < cards_.size(); ++position) {
        NativeHelpGroupCard* card = cards_[position];
        // Every card is filtered, even one the chosen topic leaves out, and the total counts the
        // rows of all cards. Only cards that may show add to the visible count.
        const int visible = card->applyQuery(trimmed);
        total += static_cast<int>(card->rows().size());
        // Topic index 3 admits only position 2. Index 0 is all topics, and a negative index is
        // treated the same way.
        const bool mayShow = index <= 0 || static_cast<std::size_t>(index - 1) == position;
        if (mayShow && visible > 0) {
            shown.push_back(card);
            visibleCount_ += visible;
        }
    }
    summary_->setText(QString::fromStdString(helpSummaryText(visibleCount_, total, static_cast<int>(cards_.size()))));
    if (shown.empty()) {
        emptyDetail_->setText(QString::fromStdString(helpEmptyDetail(trimmed)));
        shown.push_back(&emptyCard());
    }
    // The hold is still in force here and ends when the function returns, so any new column is in
    // place before the old one could be shown again.
    grid_->setCards(shown);
}

} // namespace zav
