#include "pages/organize/NativePoolColumn.h"

#include "controls/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "platform/NumberFormat.h"

#include <QApplication>
#include <QVBoxLayout>

namespace zav {

NativePoolColumn::NativePoolColumn(NativeLibraryModel& model, std::string pool, QObject* parent)
    : QObject(parent)
    , model_(model)
    , pool_(std::move(pool)) {}

NativePoolColumn::~NativePoolColumn() {
    delete lane_.data();
}

QWidget& NativePoolColumn::view() {
    if (!lane_) {
        auto* lane = new QWidget;
        lane->setObjectName(QStringLiteral("poolColumn"));
        lane->setAccessibleName(QString::fromStdString(model_.poolName(pool_)));
        lane->setProperty("poolID", QString::fromStdString(pool_));
        lane_ = lane;
    }
    return *lane_;
}

void NativePoolColumn::ensurePresentation() {
    if (presentation_) {
        return;
    }
    QWidget& lane = view();
    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::surfaceFill(), 16, false, false,
                                   &lane);
    card->setObjectName(QStringLiteral("poolColumnCard"));
    auto* title = new NativeLabel(QString::fromStdString(model_.poolName(pool_)), card);
    title->setObjectName(QStringLiteral("poolColumnTitle"));
    title->setFont(fontForTextStyle(TextStyle::headline));
    title->setTextColour(NativePalette::textPrimary());
    title->setMaximumNumberOfLines(1);
    auto* detail = new NativeLabel(QString(), card);
    detail->setObjectName(QStringLiteral("poolColumnDetail"));
    detail->setFont(fontForTextStyle(TextStyle::caption1));
    detail->setTextColour(NativePalette::textSecondary());
    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(16, 14, 16, 14);
    stack->setSpacing(4);
    stack->addWidget(title);
    stack->addWidget(detail);
    stack->addStretch(1);
    auto* fill = new QVBoxLayout(&lane);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(card);
    presentation_ = card;
    title_ = title;
    detail_ = detail;
    rowsFilled_ = false;
    ++presentationsMade_;
    card->show();
}

void NativePoolColumn::setPresented(bool presented) {
    if (presented) {
        ensurePresentation();
        return;
    }
    if (!presentation_ || draggingSource) {
        return;
    }
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && lane_ && lane_->isAncestorOf(focus)) {
        return;
    }
    delete lane_->layout();
    delete presentation_.data();
    rowsFilled_ = false;
}

void NativePoolColumn::viewportDidLayout(bool force) {
    if (!presentation_) {
        return;
    }
    if (!rowsFilled_ || force) {
        rowsFilled_ = true;
        render();
    }
}

void NativePoolColumn::applySelection() {
    const auto& selected = model_.selectedIDs();
    std::size_t count = 0;
    for (const auto& item : rows_) {
        count += selected.contains(item.id) ? 1 : 0;
    }
    if (count != selectedCount_) {
        selectedCount_ = count;
        render();
    }
}

void NativePoolColumn::refreshRows(const std::vector<LibrarySnapshot::Item>& rows) {
    rows_ = rows;
    selectedCount_ = 0;
    const auto& selected = model_.selectedIDs();
    for (const auto& item : rows_) {
        selectedCount_ += selected.contains(item.id) ? 1 : 0;
    }
    render();
}

void NativePoolColumn::refreshRows() {
    render();
}

void NativePoolColumn::reloadVisibleRows() {
    render();
}

QString NativePoolColumn::detailText() const {
    if (preparingRows) {
        return QStringLiteral("Preparing sounds…");
    }
    QString text = QString::fromStdString(formatCounted(static_cast<std::int64_t>(rows_.size()), "sound", "sounds"));
    if (selectedCount_ > 0) {
        text += QStringLiteral(" · ") + QString::fromStdString(formatDecimal(static_cast<std::int64_t>(selectedCount_))) +
                QStringLiteral(" selected");
    }
    return text;
}

void NativePoolColumn::render() {
    if (!presentation_) {
        return;
    }
    ++rowRenders_;
    detail_->setText(detailText());
}

} // namespace zav
