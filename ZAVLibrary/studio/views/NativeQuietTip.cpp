/*
 * Filters the view's tool-tip events and decides at the moment of the event whether the text may
 * show, so nothing has to be told when a dialog opens or closes.
 */
#include "studio/views/NativeQuietTip.h"

#include "controls/dialogs/NativeInlineDialog.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace zav {

NativeQuietTip::NativeQuietTip(const QString& text, QWidget& view)
    : text_(text)
    , view_(&view) {
    view.installEventFilter(this);
}

QString NativeQuietTip::tipText() const {
    if (QApplication::activeModalWidget() != nullptr) {
        return {};
    }
    // view_ is tested because it turns null once the view is destroyed.
    if (const NativeInlineDialog* dialog = NativeInlineDialog::current(); dialog != nullptr && view_ != nullptr) {
        const QWidget* parent = dialog->parentWindow();
        if (parent != nullptr && parent->window() == view_->window()) {
            return {};
        }
    }
    return text_;
}

bool NativeQuietTip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || watched != view_) {
        return QObject::eventFilter(watched, event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = tipText();
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, view_, view_->rect());
    }
    // Consumed whether or not a text was shown, so the view's own tool-tip handling does not run
    // as well.
    return true;
}

} // namespace zav
