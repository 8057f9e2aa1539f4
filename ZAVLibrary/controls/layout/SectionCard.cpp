/*
 * Builds the section card and the count text that pages share. The card is put together from the
 * inside out: a horizontal header row, a vertical body that takes the header and then the content,
 * and a surface to which the body is pinned. Each piece starts in a `unique_ptr` and is released
 * once it goes into its container, so the caller ends up holding just the card.
 */
#include "controls/layout/SectionCard.h"

#include "controls/buttons/NativeInfoButton.h"
#include "controls/buttons/NativeStepNumber.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeStackView.h"
#include "design/NativePalette.h"
#include "platform/NumberFormat.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>

namespace zav {
namespace {

constexpr int kHeaderHeight = 24;
constexpr int kCardInset = 16;

// Controls keep their own width in the body; everything else, text fields included, spans it.
bool keepsOwnWidth(const QWidget& view) {
    // `qobject_cast` also accepts subclasses, so check boxes and radio buttons count as buttons
    // here. A line edit matches none of the four and is stretched.
    return qobject_cast<const QAbstractButton*>(&view) != nullptr ||
           qobject_cast<const QAbstractSlider*>(&view) != nullptr ||
           qobject_cast<const QComboBox*>(&view) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&view) != nullptr;
}

} // namespace

QString sectionInfoText(const std::optional<QString>& detail, const std::optional<QString>& secondDetail) {
    QStringList parts;
    for (const std::optional<QString>& part : {detail, secondDetail}) {
        // A detail that is given but empty still takes part in the join: "" and "More" give "
        // More". With neither given the result is empty, and the header leaves out its info
        // button.
        if (part)
            parts.push_back(*part);
    }
    return parts.join(' ');
}

std::unique_ptr<NativeSurface> makeSectionHeader(const QString& title, const std::optional<QString>& detail,
                                                 const std::optional<QString>& secondDetail,
                                                 std::optional<int> stepNumber,
                                                 const std::vector<QWidget*>& content) {
    auto header = std::make_unique<NativeStackView>(Qt::Horizontal);
    header->setStackAlignment(StackAlignment::center);
    header->setSpacing(8);
    if (stepNumber)
        header->addArrangedView(*new NativeStepNumber(*stepNumber));
    header->addArrangedView(*sectionTitleLabel(title).release());
    const QString info = sectionInfoText(detail, secondDetail);
    if (!info.isEmpty())
        header->addArrangedView(*makeInfoButton(info, title).release());
    // Added last, so the number, title and button stay together at the leading edge.
    header->addArrangedView(*new NativeFlexibleGap);
    header->setFixedHeight(kHeaderHeight);

    auto body = std::make_unique<NativeStackView>(Qt::Vertical);
    body->setStackAlignment(StackAlignment::leading);
    body->setSpacing(12);
    QWidget& headerView = *header.release();
    body->addArrangedView(headerView);
    body->setMatchesStackWidth(headerView, true);
    for (QWidget* view : content) {
        // Null entries are skipped, so a caller can leave a place in `content` unfilled.
        if (view == nullptr)
            continue;
        body->addArrangedView(*view);
        if (!keepsOwnWidth(*view))
            body->setMatchesStackWidth(*view, true);
    }

    auto card = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed,
                                                NativePalette::surfaceFill(), 16, false, true);
    card->setBorderColour(NativePalette::cardBorder());
    card->setRequestedSpotlight(true);
    card->setObjectName("sectionCard");
    pinToEdges(*body.release(), *card, kCardInset);
    card->applyPaletteRole();
    return card;
}

QString formatCount(long long count, const QString& singular, const std::optional<QString>& plural) {
    // Only exactly 1 is singular: 2 with "sound" gives "sounds", while 2 with "story" needs
    // "stories" passed as `plural`.
    const QString noun = count == 1 ? singular : plural.value_or(singular + "s");
    return QString::fromStdString(formatDecimal(count)) + ' ' + noun;
}

} // namespace zav
