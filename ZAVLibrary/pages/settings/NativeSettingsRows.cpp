/*
 * Turns labels and controls into the rows, cards and scrolling pages of the settings. A row
 * builder measures the control and the title's font, moves both into a horizontal stack and sets
 * insets from those measurements, so text rows are spaced by their capitals and framed controls by
 * their edges. makeGroup stacks finished rows into one card with hairlines between them, and
 * makePage stacks the cards into a scroll view. The builders keep no state: each takes ownership
 * of the views passed to it and hands them on to the stack they land in. Whatever must be read
 * from a view or kept as a reference is therefore taken before its pointer is released.
 */
#include "pages/settings/NativeSettingsRows.h"

#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeInputSurface.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/ShapeGeometry.h"
#include "design/TypeScale.h"
#include "quicksearch/NativeShortcutRecorder.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

constexpr qreal kRowPadding = 12;

// Rounds each side by itself to the nearest pixel, halves away from zero: a left inset of 12.5 is
// laid out as 13.
QMargins wholeMargins(const QMarginsF& margins) {
    return {static_cast<int>(std::lround(margins.left())), static_cast<int>(std::lround(margins.top())),
            static_cast<int>(std::lround(margins.right())), static_cast<int>(std::lround(margins.bottom()))};
}

// Insets and least height of a row, kept on the row exactly as measured (the layout takes whole pixels).
void applySettingsRowInsets(NativeStackView& row, const SettingsRowInsets& measured) {
    row.setEdgeInsets(wholeMargins(measured.insets));
    // Rounded up, so a fractional height never makes the row smaller than measured.
    row.setMinimumHeight(static_cast<int>(std::ceil(measured.minimumHeight)));
    // The unrounded insets stay readable here, since the stack's own have already lost their
    // halves.
    row.setProperty("settingsRowInsets", QVariant::fromValue(measured.insets));
}

std::unique_ptr<NativeStackView> horizontalSettingsStack(int spacing) {
    auto stack = std::make_unique<NativeStackView>(Qt::Horizontal);
    stack->setStackAlignment(StackAlignment::center);
    stack->setSpacing(spacing);
    return stack;
}

} // namespace

// ---- Rule -------------------------------------------------------------------------------------------

NativeSettingsRule::NativeSettingsRule(QWidget* parent)
    : QWidget(parent) {
    // Fixed takes the height from the size hint, so the line stays one pixel high however tall the
    // card grows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("settingsRule"));
}

// No width of its own: the stack stretches the rule to the width of the card.
QSize NativeSettingsRule::sizeHint() const { return {0, 1}; }

QSize NativeSettingsRule::minimumSizeHint() const { return {0, 1}; }

void NativeSettingsRule::paintEvent(QPaintEvent*) {
    // The line stops short of the card's edges, in step with the padding of the rows. A width of
    // 24 or less leaves nothing to paint.
    const QRectF rect = settingsRuleRect(width());
    if (rect.width() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect, NativePalette::hairline().resolve());
}

// A width of 400 gives a line from 12 to 388. The maximum keeps the width from going negative
// while the widget is still narrower than its two paddings.
QRectF settingsRuleRect(qreal width) { return {kRowPadding, 0, std::max<qreal>(0, width - 2 * kRowPadding), 1}; }

NativeSettingsSpacer::NativeSettingsSpacer(QWidget* parent)
    : QWidget(parent) {
    // Takes up the width the other views leave, which holds a title at the leading edge and its
    // control at the trailing one.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// ---- Measurements --------------------------------------------------------------------------------

bool isFramedControl(const QWidget& view) {
    // A read-only field without frame or filled background is only text to the eye. The answer for
    // a field is final here; its children are not looked at.
    if (const auto* field = qobject_cast<const QLineEdit*>(&view)) {
        return !field->isReadOnly() || field->hasFrame() || field->autoFillBackground();
    }
    if (qobject_cast<const QLabel*>(&view)) {
        return view.autoFillBackground();
    }
    // These draw an edge or body of their own, so spacing has to be measured from their bounds
    // rather than from their text.
    if (qobject_cast<const QAbstractButton*>(&view) || qobject_cast<const QAbstractSlider*>(&view) ||
        qobject_cast<const QComboBox*>(&view) || qobject_cast<const QAbstractSpinBox*>(&view) ||
        dynamic_cast<const NativeShortcutRecorder*>(&view) || dynamic_cast<const NativeInputSurface*>(&view)) {
        return true;
    }
    // A surface that fails this test is not ruled out: it may still hold a framed control, which
    // the search below finds.
    if (const auto* surface = dynamic_cast<const NativeSurface*>(&view);
        surface && surface->radius() > 0 && !surface->roundedCorners()) {
        return true;
    }
    // Direct children are enough because the call repeats itself on each of them. A stack holding
    // a plain label and a QAbstractButton is framed through the button; a widget without children
    // is not framed.
    const auto children = view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return std::any_of(children.begin(), children.end(), [](const QWidget* child) { return isFramedControl(*child); });
}

// Chooses between two ways of spacing a row. A framed control gets even padding around its bounds;
// plain text gets insets worked out from the title font, so that its capitals rather than its line
// box sit in the middle.
SettingsRowInsets settingsRowInsets(bool framed, bool loneCheckBox, const QFont& titleFont, qreal controlHeight) {
    SettingsRowInsets result;
    if (framed) {
        result.insets = QMarginsF(loneCheckBox ? 12.5 : kRowPadding, kRowPadding, kRowPadding, kRowPadding);
        // The 24 is the padding above and below: a control 40 high asks for 64, and a low one
        // falls back to the common minimum.
        result.minimumHeight = std::max<qreal>(NativeSettingsRows::kMinimumRowHeight, controlHeight + 24);
        return result;
    }
    const FontLineMetrics metrics = fontLineMetrics(titleFont);
    // The distance wanted between the row's edge and the capitals in a row 56 high: a cap height
    // of 9 gives (56 - 9) / 2 = 23.5.
    const QMarginsF optical = opticalEdgeInsets(metrics, roundToHalf((56 - metrics.capHeight) / 2));
    result.insets = QMarginsF(kRowPadding, optical.top(), kRowPadding, optical.bottom());
    result.minimumHeight = NativeSettingsRows::kMinimumRowHeight;
    return result;
}

// Leaves 12 between the last baseline and the card's edge. The descender counts as negative: with
// ascender 10.6, descender -2.6 and no leading, the line box is 14 high with its baseline at 11,
// so 3 are already below it and the result is 11 - 14 + 12 = 9.
qreal noteRowBottomInset(const QFont& font) {
    const FontLineMetrics metrics = fontLineMetrics(font);
    return roundToHalf(std::ceil(metrics.ascender) -
                       std::ceil(metrics.ascender - metrics.descender + metrics.leading) + 12);
}

qreal settingsTitleTopInset(const QFont& buttonFont, const QFont& titleFont) {
    const qreal buttonOffset = roundToHalf((32 - fontLineMetrics(buttonFont).capHeight) / 2);
    const FontLineMetrics title = fontLineMetrics(titleFont);
    return std::max<qreal>(0, roundToHalf(buttonOffset - (std::ceil(title.ascender) - title.capHeight)));
}

// ---- Builders ----------------------------------------------------------------------------------------

std::unique_ptr<NativeOpticalLabel> NativeSettingsRows::makeRowTitle(const QString& text) {
    auto title = std::make_unique<NativeOpticalLabel>(text);
    title->setFont(fontForTextStyle(TextStyle::body));
    title->setTextColour(NativePalette::textPrimary());
    title->setLineBreakMode(LineBreakMode::wordWrap);
    makeSingleLine(*title);
    // Minimum keeps the title from being squeezed below its size hint; the spacer beside it gives
    // way first.
    title->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return title;
}

std::unique_ptr<NativeStackView> NativeSettingsRows::makeRow(std::unique_ptr<NativeLabel> title,
                                                              std::unique_ptr<QWidget> control, bool fixedWidth) {
    auto row = horizontalSettingsStack(12);
    // Measured while the pointers still own their views: both are empty once the stack has them.
    const bool framed = isFramedControl(*control);
    // Only a check box without a title beside it gets the slightly wider left inset.
    const bool loneCheckBox = !title && qobject_cast<NativeCheck*>(control.get()) != nullptr;
    const qreal controlHeight = control->sizeHint().height();
    // The fallback font counts only for an untitled row whose control is not framed.
    const QFont titleFont = title ? title->font() : systemFont(13);
    if (title) {
        row->addArrangedView(*title.release());
        row->addArrangedView(*new NativeSettingsSpacer);
        // Has an effect only with a title; an untitled control keeps its own width.
        if (fixedWidth) {
            control->setSizePolicy(QSizePolicy::Preferred, control->sizePolicy().verticalPolicy());
            control->setFixedWidth(kFixedControlWidth);
        }
        row->addArrangedView(*control.release());
    } else {
        // Without a title the order turns round: the control leads and the spacer fills the rest.
        row->addArrangedView(*control.release());
        row->addArrangedView(*new NativeSettingsSpacer);
    }
    applySettingsRowInsets(*row, settingsRowInsets(framed, loneCheckBox, titleFont, controlHeight));
    return row;
}

std::unique_ptr<NativePopup> NativeSettingsRows::makePopup(std::span<const std::string_view> titles, int selected,
                                                          const QString& accessibleName, const QString& identifier) {
    auto popup = std::make_unique<NativePopup>();
    QStringList items;
    for (const std::string_view title : titles) {
        // A string_view need not end in a zero, so the length is passed along.
        items.push_back(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    }
    popup->addItems(items);
    // After the items, since the index refers to them.
    popup->selectItem(selected);
    if (!accessibleName.isEmpty()) {
        popup->setAccessibleName(accessibleName);
    }
    if (!identifier.isEmpty()) {
        popup->setObjectName(identifier);
    }
    return popup;
}

std::unique_ptr<NativeStackView> NativeSettingsRows::makeValueRow(const QString& title,
                                                                   std::unique_ptr<NativeLabel> value,
                                                                   std::unique_ptr<QWidget> button) {
    // The value sits against the button or, without one, against the row's trailing edge.
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    makeSingleLine(*value);
    auto trailing = horizontalSettingsStack(12);
    trailing->addArrangedView(*value.release());
    if (button) {
        trailing->addArrangedView(*button.release());
    }
    // makeRow looks inside the trailing stack, so a framed button switches the row to even
    // padding, while a bare text value leaves it spaced by its title.
    return makeRow(makeRowTitle(title), std::move(trailing), false);
}

// Sets a title over a short explanation in a column, with the control at the trailing edge. The
// insets come from the two fonts rather than from settingsRowInsets, because the top is measured
// from the title and the bottom from the explanation.
std::unique_ptr<NativeStackView> NativeSettingsRows::makeDescribedRow(const QString& title,
                                                                       const QString& explanation,
                                                                       std::unique_ptr<QWidget> control) {
    auto heading = makeRowTitle(title);
    const FontLineMetrics titleMetrics = fontLineMetrics(heading->font());
    auto text = makeWrappingLabel(explanation, TextStyle::caption1, true);
    text->setMaximumNumberOfLines(2);
    const FontLineMetrics textMetrics = fontLineMetrics(text->font());
    auto lines = std::make_unique<NativeStackView>(Qt::Vertical);
    lines->setStackAlignment(StackAlignment::leading);
    lines->setSpacing(2);
    // The widths can be matched only once the views are in the stack, when the owning pointers are
    // already empty.
    QWidget& headingView = *heading;
    QWidget& textView = *text;
    lines->addArrangedView(*heading.release());
    lines->addArrangedView(*text.release());
    lines->setMatchesStackWidth(headingView, true);
    // The explanation wraps against the full width of the column instead of its own preferred
    // width.
    lines->setMatchesStackWidth(textView, true);
    lines->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto row = horizontalSettingsStack(12);
    row->addArrangedView(*lines.release());
    row->addArrangedView(*new NativeSettingsSpacer);
    // Holds the control at its size hint, so spare width goes to the text and the spacer.
    control->setSizePolicy(QSizePolicy::Fixed, control->sizePolicy().verticalPolicy());
    row->addArrangedView(*control.release());
    // 15 from the card's padding to the title's cap height and to the explanation's last baseline.
    const qreal top = 15 - (std::ceil(titleMetrics.ascender) - titleMetrics.capHeight);
    // The descender is negative, so this takes off what the line box already has below its
    // baseline: -2.6 leaves 12.4, laid out as 12.
    const qreal bottom = 15 + textMetrics.descender;
    applySettingsRowInsets(*row, {QMarginsF(kRowPadding, std::max<qreal>(0, top), kRowPadding,
                                            std::max<qreal>(0, bottom)),
                                  static_cast<qreal>(kMinimumRowHeight)});
    return row;
}

std::unique_ptr<NativeStackView> NativeSettingsRows::makeWideRow(std::unique_ptr<QWidget> view,
                                                                  std::optional<QFont> font) {
    auto row = horizontalSettingsStack(0);
    view->setSizePolicy(QSizePolicy::Expanding, view->sizePolicy().verticalPolicy());
    row->addArrangedView(*view.release());
    // With a font the view is treated as text and spaced by its capitals. The least height is then
    // 0, so the row is as high as the view and its insets make it.
    if (font) {
        const FontLineMetrics metrics = fontLineMetrics(*font);
        const QMarginsF optical = opticalEdgeInsets(metrics, roundToHalf((56 - metrics.capHeight) / 2));
        applySettingsRowInsets(*row, {QMarginsF(kRowPadding, optical.top(), kRowPadding, optical.bottom()), 0});
    } else {
        applySettingsRowInsets(*row, {QMarginsF(kRowPadding, kRowPadding, kRowPadding, kRowPadding),
                                      static_cast<qreal>(kMinimumRowHeight)});
    }
    return row;
}

// Gives the same result as makeWideRow without a font: even padding and the common least height.
std::unique_ptr<NativeStackView> NativeSettingsRows::makeFramedWideRow(std::unique_ptr<QWidget> view) {
    auto row = horizontalSettingsStack(0);
    view->setSizePolicy(QSizePolicy::Expanding, view->sizePolicy().verticalPolicy());
    row->addArrangedView(*view.release());
    applySettingsRowInsets(*row, {QMarginsF(kRowPadding, kRowPadding, kRowPadding, kRowPadding),
                                  static_cast<qreal>(kMinimumRowHeight)});
    return row;
}

// Places the button next to the row's text, in one of three ways depending on how the row is
// built: on the first line of a lone column, before the last spacer of a leading horizontal stack,
// or straight after the row's first view. The reference returned stays valid as long as the row
// keeps the button.
NativeInfoButton& NativeSettingsRows::attachInfoButton(const QString& help, NativeStackView& row) {
    auto button = makeInfoButton(help, QStringLiteral("this setting"));
    NativeInfoButton& info = *button;
    const QList<QWidget*> arranged = row.arrangedViews();
    // Applies only when the column is the whole row. A row from makeDescribedRow also holds a
    // spacer and a control, so it takes the last way and gets the button beside its column.
    auto* column = arranged.size() == 1 ? dynamic_cast<NativeStackView*>(arranged.front()) : nullptr;
    if (column && column->stackLayout().orientation() == Qt::Vertical && !column->arrangedViews().isEmpty()) {
        QWidget* first = column->arrangedViews().front();
        // Only leaves the layout; the widget lives on and goes into the new line, which takes its
        // old place at the top.
        column->stackLayout().removeWidget(first);
        auto line = horizontalSettingsStack(8);
        line->addArrangedView(*first);
        line->addArrangedView(*button.release());
        line->addArrangedView(*new NativeSettingsSpacer);
        NativeStackView& placed = *line;
        column->stackLayout().insertArrangedView(0, *line.release());
        // Full width gives the spacer in the line room to grow, which keeps the button close to
        // the text.
        column->setMatchesStackWidth(placed, true);
        return info;
    }
    auto* leading = arranged.isEmpty() ? nullptr : dynamic_cast<NativeStackView*>(arranged.front());
    if (leading && leading->stackLayout().orientation() == Qt::Horizontal) {
        const QList<QWidget*> views = leading->arrangedViews();
        // Searched from the end, so the button goes before the last spacer: in title, spacer,
        // control it lands at index 1.
        for (int index = static_cast<int>(views.size()) - 1; index >= 0; --index) {
            if (dynamic_cast<NativeSettingsSpacer*>(views[index])) {
                leading->stackLayout().insertArrangedView(index, *button.release());
                row.setCustomSpacing(8, *arranged.front());
                return info;
            }
        }
    }
    // For a titled row this is between title and spacer, so the button stays with the title. An
    // empty row takes it as its first view.
    row.stackLayout().insertArrangedView(arranged.isEmpty() ? 0 : 1, *button.release());
    // Closer than the 12 that titled rows put between their views.
    row.setCustomSpacing(8, arranged.isEmpty() ? static_cast<QWidget&>(info) : *arranged.front());
    return info;
}

std::unique_ptr<QWidget> NativeSettingsRows::makeNoteRow(std::unique_ptr<NativeLabel> note) {
    // Zero sets no limit, so a long note is shown in full.
    note->setMaximumNumberOfLines(0);
    note->setLineBreakMode(LineBreakMode::wordWrap);
    note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    const qreal bottom = noteRowBottomInset(note->font());
    // Straight in a vertical stack, as wide as the card, so a note of several lines gets their height.
    auto container = std::make_unique<NativeStackView>(Qt::Vertical);
    container->setSpacing(0);
    container->setStackAlignment(StackAlignment::leading);
    // Nothing on top, because the row above already ends in its own padding. The bottom is held at
    // zero or more before rounding.
    container->setEdgeInsets(QMargins(12, 0, 12, static_cast<int>(std::lround(std::max<qreal>(0, bottom)))));
    NativeLabel& placed = *note;
    container->addArrangedView(*note.release());
    container->setMatchesStackWidth(placed, true);
    container->setObjectName(QStringLiteral("settingsNote"));
    return container;
}

// Builds one card. The rows must not be null, as each is used as soon as it is released; an empty
// list gives a card without rows.
std::unique_ptr<NativeSurface> NativeSettingsRows::makeGroup(std::vector<std::unique_ptr<QWidget>> rows,
                                                             const QString& help,
                                                             std::unique_ptr<NativeLabel> note) {
    auto stack = std::make_unique<NativeStackView>(Qt::Vertical);
    stack->setSpacing(0);
    stack->setStackAlignment(StackAlignment::leading);
    QWidget* last = nullptr;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        // Rules go between rows only, so three rows get two, and a note below them gets none.
        if (index > 0) {
            auto* rule = new NativeSettingsRule;
            stack->addArrangedView(*rule);
            stack->setMatchesStackWidth(*rule, true);
        }
        last = rows[index].release();
        stack->addArrangedView(*last);
        stack->setMatchesStackWidth(*last, true);
    }
    if (!help.isEmpty()) {
        // The help belongs to the last row, before the note is added. If that row is not a stack,
        // or there are no rows, no button is made.
        if (auto* row = dynamic_cast<NativeStackView*>(last)) {
            attachInfoButton(help, *row);
        }
    }
    if (note) {
        QWidget* noteRow = makeNoteRow(std::move(note)).release();
        stack->addArrangedView(*noteRow);
        stack->setMatchesStackWidth(*noteRow, true);
    }
    auto card = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16,
                                                false, true);
    card->setBorderColour(NativePalette::cardBorder());
    // Having no separate corners set is part of what isFramedControl asks of a surface.
    card->setRoundedCorners(std::nullopt);
    card->setObjectName(QStringLiteral("settingsGroup"));
    card->applyPaletteRole();
    auto* layout = new QVBoxLayout(card.get());
    // The card adds no margins: the rows and rules bring their own padding.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Adding the stack to the card's layout makes it a child of the card, which deletes it.
    layout->addWidget(stack.release());
    return card;
}

// Stacks the cards at full width, 24 apart. The pointers in the list are emptied one by one as the
// stack takes the views, so nothing is deleted when the list goes out of scope.
std::unique_ptr<NativeContentScrollView> NativeSettingsRows::makePage(std::vector<std::unique_ptr<QWidget>> groups) {
    auto* stack = new NativeStackView(Qt::Vertical);
    stack->setSpacing(24);
    stack->setStackAlignment(StackAlignment::leading);
    for (auto& group : groups) {
        QWidget* placed = group.release();
        stack->addArrangedView(*placed);
        stack->setMatchesStackWidth(*placed, true);
    }
    return makeVerticalScrollView(*stack);
}

} // namespace zav
