/*
 * Stacks artwork, title, detail and button in one column, with 12 px between them and no outer
 * margin. The constructor leaves both labels empty, and callers fill them and reach the button
 * through the header's accessors. The column grows to at most 380 px wide.
 */
#include "pages/explorer/NativeExplorerEmptyView.h"

#include "controls/buttons/NativeButton.h"
#include "controls/tables/NativeTableScrollView.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QTableView>
#include <QVBoxLayout>

namespace zav {

NativeExplorerEmptyView::NativeExplorerEmptyView(QWidget* parent)
    : QWidget(parent)
    , title_(new NativeLabel(QString(), this))
    , detail_(new NativeLabel(QString(), this))
    , action_(new NativeButton(QStringLiteral("Add sounds"), std::nullopt, {}, this)) {
    auto* art = new NativeEmptySoundArt(this);
    art->setFixedHeight(72);
    title_->setFont(systemFont(13, QFont::DemiBold));
    title_->setTextColour(NativePalette::textPrimary());
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detail_->setFont(fontForTextStyle(TextStyle::caption1));
    detail_->setTextColour(NativePalette::textSecondary());
    detail_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    detail_->setMaximumNumberOfLines(3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(art, 0, Qt::AlignHCenter);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addWidget(action_, 0, Qt::AlignHCenter);
    setMaximumWidth(380);
}

int NativeExplorerEmptyView::fittingHeight(int width) const {
    // The box layout has height for width as soon as one of its items does, and the height then
    // depends on `width`; otherwise the size hint answers and `width` plays no part.
    return layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : layout()->sizeHint().height();
}

} // namespace zav
