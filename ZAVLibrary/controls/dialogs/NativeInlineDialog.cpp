/*
 * Shows an alert inside its parent window, either as a centred dialog over a dimming backdrop or
 * as a prompt that can hang from an anchor. Construction already measures, places and reveals it
 * and starts watching application events; open() then settles the keyboard focus, and run() waits
 * in a nested event loop. Every ending, whether by button, window change, parent destruction or
 * destructor, goes through finish(), which acts once and undoes what build() and open() set up.
 * The current dialog and the time of the last finish are shared by all instances.
 */
#include "controls/dialogs/NativeInlineDialog.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeHoldButton.h"
#include "controls/dialogs/DialogTrace.h"
#include "controls/dialogs/NativeDialogActions.h"
#include "controls/dialogs/PromptField.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeChoiceMenu.h"
#include "controls/menus/DropdownGeometry.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/popups/NativeDropdownSurface.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zav {
namespace {

// The guarded pointer turns null by itself when the dialog is destroyed, so current() cannot
// return a dead object.
QPointer<NativeInlineDialog>& currentDialog() {
    static QPointer<NativeInlineDialog> dialog;
    return dialog;
}

// Where a prompt hangs from its anchor. A list that a row's menu was opened on is the anchor of what the
// menu asks next, and the whole list is no place to hang from (below it lies the window's foot): the
// prompt hangs from the list's current row, the one the person acted on, when that row shows.
ScreenRect promptAnchorRect(QWidget& anchor) {
    if (auto* list = qobject_cast<QAbstractItemView*>(&anchor)) {
        const QModelIndex current = list->currentIndex();
        QWidget* viewport = list->viewport();
        if (current.isValid() && viewport != nullptr) {
            const QRect cell = list->visualRect(current);
            // The row is widened to the full viewport, because the current index covers just one
            // cell of it. A row scrolled out of view fails the intersection test below, and the
            // whole anchor is used instead.
            const QRect row(0, cell.y(), viewport->width(), cell.height());
            if (cell.isValid() && viewport->rect().intersects(row)) {
                return screenRectFromGlobal(QRectF(QPointF(viewport->mapToGlobal(row.topLeft())), QSizeF(row.size())));
            }
        }
    }
    return screenRectOf(anchor);
}

std::optional<MainQueue::Clock::time_point>& lastFinish() {
    static std::optional<MainQueue::Clock::time_point> time;
    return time;
}

// The test is a case-sensitive prefix match on the title: "Delete 3 items" matches, "delete" does
// not. build() asks it once when measuring and once when creating the first button, and both must
// agree or the planned width is that of another kind of button.
bool startsHoldTitle(const QString& title) {
    return title.startsWith(QStringLiteral("Delete")) || title.startsWith(QStringLiteral("Empty project")) ||
           title.startsWith(QStringLiteral("Move to Trash"));
}

// The height of `text` wrapped into `width` in `font`.
double wrappedTextHeight(const QString& text, const QFont& font, double width) {
    if (text.isEmpty())
        return 0;
    // The huge height leaves the text unlimited downwards, so just the width decides the wrapping.
    const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e7), Qt::TextWordWrap, text);
    return bounds.height();
}

} // namespace

// This is the padding of both sides together. build() pins the content at half of it, 16 for a
// prompt and 24 for a dialog, so the two places have to change together.
double inlineDialogPadding(bool prompt) {
    return prompt ? 32 : 48;
}

double inlineDialogMinimumWidth(bool prompt, std::optional<double> accessoryWidth) {
    const double minimum = prompt ? 380 : 420;
    // A prompt with an accessory 400 wide needs 432, while one 300 wide would need 332 and stays
    // at 380.
    return accessoryWidth ? std::max(minimum, *accessoryWidth + inlineDialogPadding(prompt)) : minimum;
}

// Works from plain measurements, so it can be called before any final view exists. Two buttons of
// 88 in a prompt with a text field need 32 + 176 + 10 = 218, so the width is 380. With a message
// 20 high the content is 20 + 32 + 32 = 84 and the preferred height 24 + 84 + 32 = 140.
InlineDialogSize inlineDialogSize(const InlineDialogMetrics& metrics) {
    InlineDialogSize size;
    const double pad = inlineDialogPadding(metrics.prompt);
    const auto count = static_cast<double>(metrics.buttonWidths.size());
    size.buttonsWidth = pad + std::accumulate(metrics.buttonWidths.begin(), metrics.buttonWidths.end(), 0.0) +
                        std::max(count - 1, 0.0) * 10;
    std::optional<double> accessoryWidth;
    if (metrics.accessory != DialogAccessoryKind::none)
        accessoryWidth = metrics.accessorySize.width();
    const double minimum = inlineDialogMinimumWidth(metrics.prompt, accessoryWidth);
    // The limits are applied last, so a narrow window wins even over the minimum width.
    size.width = std::min({std::max(minimum, size.buttonsWidth), 820.0, metrics.areaWidth});
    // buttonsWidth includes the padding, hence the comparison with the full width. The half-point
    // tolerance is the one planDialogActions() uses, which keeps the estimate and the real row in
    // agreement on stacking. Three stacked buttons take 3 * 32 + 2 * 10 = 116.
    size.buttonRowHeight =
        size.width + 0.5 < size.buttonsWidth ? count * 32 + std::max(count - 1, 0.0) * 10 : 32;
    switch (metrics.accessory) {
    case DialogAccessoryKind::textField:
        size.accessoryHeight = 32;
        size.margin = 24;
        break;
    case DialogAccessoryKind::view:
    case DialogAccessoryKind::form:
        size.accessoryHeight = metrics.accessorySize.height();
        size.margin = 24;
        break;
    case DialogAccessoryKind::none:
        size.accessoryHeight = 0;
        size.margin = 12;
        break;
    }
    size.contentHeight = std::ceil(metrics.messageHeight) + metrics.informativeHeight + size.accessoryHeight +
                         size.buttonRowHeight;
    // A dialog is at least 180 high; a prompt has no such floor and stays as small as its content.
    size.preferred = metrics.prompt
                         ? QSizeF(size.width, std::max(size.margin + size.contentHeight + 32, 0.0))
                         : QSizeF(size.width, std::max(size.margin + size.contentHeight + 52, 180.0));
    return size;
}

ScreenRect inlineDialogFrame(const std::optional<ScreenRect>& promptAnchor, const QSizeF& preferred,
                             const ScreenRect& area) {
    const double width = preferred.width();
    const double height = std::min(area.height, preferred.height());
    if (promptAnchor) {
        const ScreenRect placed = dropdownFrame(false, *promptAnchor, width, preferred.height(), area);
        // The placement is computed for the full preferred height and then moved into the area. As
        // the height was cut to the area's, the lower limit can never lie above the upper one.
        const double y = std::min(std::max(area.minY(), placed.minY()), area.maxY() - height);
        return {placed.minX(), y, width, height};
    }
    return {area.midX() - width / 2, area.midY() - height / 2, width, height};
}

NativeDialogBackdrop::NativeDialogBackdrop(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("nativeDialogBackdrop"));
}

void NativeDialogBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), NativePalette::backdrop().resolve(NativePalette::currentAppearance()));
}

NativeInlineDialog::NativeInlineDialog(const NativeAlert& alert, QWidget& parent, QWidget* anchor)
    : parent_(&parent)
    , content_(menuContentView(parent))
    , anchor_(anchor) {
    // The dialog is on screen when the constructor returns; open() does not reveal it.
    build(alert);
}

NativeInlineDialog::~NativeInlineDialog() {
    // A dialog going away unanswered takes its views and its monitor with it.
    if (!response_)
        finish(cancelIndex_);
}

NativeInlineDialog* NativeInlineDialog::current() {
    return currentDialog().data();
}

std::optional<MainQueue::Clock::time_point> NativeInlineDialog::lastDismissal() {
    return lastFinish();
}

bool NativeInlineDialog::isWithinKeyPauseAfterDismissal() {
    // Before any dialog has finished there is no time to compare with, and the answer is false.
    const std::optional<MainQueue::Clock::time_point> last = lastFinish();
    return last && menuQueue().now() - *last < std::chrono::seconds(1);
}

NativeDropdownSurface* NativeInlineDialog::dropdown() const {
    return dropdown_.data();
}

std::vector<NativeButton*> NativeInlineDialog::actions() const {
    std::vector<NativeButton*> buttons;
    for (const QPointer<NativeButton>& button : actions_)
        buttons.push_back(button.data());
    return buttons;
}

// Only the first button is ever made as a hold button, so looking at the front entry is enough.
// The cast gives null for an ordinary button.
NativeHoldButton* NativeInlineDialog::holdButton() const {
    return actions_.empty() ? nullptr : qobject_cast<NativeHoldButton*>(actions_.front().data());
}

void NativeInlineDialog::build(const NativeAlert& alert) {
    QWidget& parent = *parent_;
    // The focused widget is noted before the dialog takes the keyboard, so that finish() can give
    // it back.
    QWidget* focus = parent.focusWidget();
    previousResponder_ = focus;

    const std::vector<QString> titles = alert.buttonTitles();
    cancelIndex_ = alert.cancelIndex();
    returnIndex_ = alert.returnCancels ? cancelIndex_ : 0;
    QWidget* accessory = alert.accessory.data();
    auto* field = qobject_cast<QLineEdit*>(accessory);
    // A text field as accessory makes a prompt even when the alert is not marked as anchored. This
    // one flag then selects padding, fonts, placement, backdrop and what happens when the window
    // moves.
    quick_ = field != nullptr || alert.anchored;
    const double pad = inlineDialogPadding(quick_);
    const ScreenRect area = menuArea(parent);

    InlineDialogMetrics metrics;
    metrics.prompt = quick_;
    metrics.areaWidth = std::max(area.width, 1.0);
    if (accessory != nullptr) {
        if (auto* form = dynamic_cast<NativeHeightReportingForm*>(accessory)) {
            form_ = form;
            formView_ = accessory;
            // The form gets its width and fitting height before its size is read below. Its width
            // of 600 therefore sets the minimum: 632 for a prompt, 648 for a dialog.
            accessory->resize(600, form->fittingSize().height());
            metrics.accessory = DialogAccessoryKind::form;
        } else {
            metrics.accessory = field != nullptr ? DialogAccessoryKind::textField : DialogAccessoryKind::view;
        }
        metrics.accessorySize = QSizeF(accessory->size());
    }
    // Measured as the buttons below are made (treatment and least width), or the row is planned narrower
    // than it lays out, stacks, and the dialog is too short for the stacked buttons.
    for (std::size_t index = 0; index < titles.size(); ++index) {
        if (index == 0 && startsHoldTitle(titles[index])) {
            const NativeHoldButton measuring(titles[index], [] {});
            metrics.buttonWidths.push_back(std::max(88.0, static_cast<double>(measuring.sizeHint().width())));
            continue;
        }
        NativeButton measuring(titles[index]);
        measuring.setTreatment(static_cast<int>(index) == returnIndex_ ? ButtonTreatment::brand
                                                                       : ButtonTreatment::quiet);
        measuring.setPill(true);
        metrics.buttonWidths.push_back(std::max(88.0, static_cast<double>(measuring.sizeHint().width())));
    }
    // The size is computed twice because the text height depends on the width. This first pass
    // uses only the width, which does not depend on the heights still missing; the second pass has
    // them all.
    const double width = inlineDialogSize(metrics).width;
    const double textWidth = std::max(width - pad, 1.0);
    const QFont messageFont = fontForTextStyle(quick_ ? TextStyle::headline : TextStyle::title2);
    metrics.messageHeight = wrappedTextHeight(alert.messageText, messageFont, textWidth);
    metrics.informativeHeight =
        alert.informativeText.isEmpty()
            ? 0
            : std::ceil(wrappedTextHeight(alert.informativeText, systemFont(13), textWidth)) + 12;
    sizing_ = inlineDialogSize(metrics);
    preferredSize_ = sizing_.preferred;

    // Where it goes.
    std::optional<ScreenRect> anchorRect;
    std::optional<ScreenPoint> origin;
    QWidget* anchorView = anchor_.data();
    // An anchor in another window is ignored, and so is one for a full dialog; without an anchor
    // rectangle the frame is centred in the area.
    if (anchorView != nullptr && anchorView->window() == &parent) {
        if (quick_) {
            const ScreenRect rect = promptAnchorRect(*anchorView);
            anchorRect = rect;
            origin = ScreenPoint{rect.x, rect.y};
        }
    }
    const ScreenRect frame = inlineDialogFrame(anchorRect, preferredSize_, area);
    NativeDropdownSurface* dropdown = NativeDropdownSurface::make(parent, origin, frame);
    dropdown_ = dropdown;
    dropdown->setIdentifier(quick_ ? kInlinePromptIdentifier : kInlineDialogIdentifier);
    dropdown->setAccessibleName(alert.messageText);

    // The content: message, informative text and accessory in a scroll view, the buttons below.
    auto* content = new NativeStackView(Qt::Vertical);
    content->setStackAlignment(StackAlignment::fill);
    content->setSpacing(12);
    std::unique_ptr<NativeLabel> message =
        makeWrappingLabel(alert.messageText, quick_ ? TextStyle::headline : TextStyle::title2, false);
    content->addArrangedView(*message.release());
    if (!alert.informativeText.isEmpty())
        content->addArrangedView(*makeWrappingLabel(alert.informativeText, TextStyle::body, true).release());
    QWidget* accessoryPiece = nullptr;
    if (accessory != nullptr) {
        accessory->setParent(nullptr);
        if (field != nullptr) {
            setControlAccessibilityLabel(alert.messageText, *field);
            accessoryPiece = wrapPromptField(*field).release();
        } else {
            // A form keeps its height free here, since formHeightChanged() sets it whenever the
            // form reports a change. Other views are fixed at their present height, but not below
            // 36.
            if (form_ == nullptr)
                accessory->setFixedHeight(std::max(accessory->height(), 36));
            accessoryPiece = accessory;
        }
        content->addArrangedView(*accessoryPiece);
        // Detaching the accessory from its parent hid it, so it must be shown explicitly.
        accessory->show();
    }

    QPointer<NativeInlineDialog> guarded(this);
    for (std::size_t index = 0; index < titles.size(); ++index) {
        const int i = static_cast<int>(index);
        const QString& title = titles[index];
        NativeButton* button = nullptr;
        const auto finishWith = [guarded, i] {
            if (NativeInlineDialog* dialog = guarded.data())
                dialog->finish(i);
        };
        // The hold button gets no brand or quiet treatment, even when Return belongs to it. Both
        // kinds of button share the same callback, whose guarded pointer makes a late press
        // harmless.
        if (i == 0 && startsHoldTitle(title)) {
            button = new NativeHoldButton(title, finishWith);
        } else {
            button = new NativeButton(title, std::nullopt, finishWith);
            button->setTreatment(static_cast<int>(i) == returnIndex_ ? ButtonTreatment::brand
                                                                     : ButtonTreatment::quiet);
        }
        button->setEnabled(alert.isButtonEnabled(i));
        button->setPill(true);
        if (i > 0)
            button->setPillFill(NativePalette::neutralPillFill());
        // A larger minimum that the button has set for itself is kept. The 88 is also the least
        // width assumed in the measuring loop.
        button->setMinimumWidth(std::max(88, button->minimumWidth()));
        actions_.emplace_back(button);
    }
    // Titles A, B, C are shown as B, C, A, whereas actions_ and the indexes passed to finish()
    // keep the title order.
    std::vector<QAbstractButton*> rowOrder;
    for (std::size_t index = 1; index < actions_.size(); ++index)
        rowOrder.push_back(actions_[index].data());
    if (!actions_.empty())
        rowOrder.push_back(actions_.front().data());
    auto* row = new NativeDialogActions(rowOrder);

    auto* outer = new NativeStackView(Qt::Vertical);
    outer->setStackAlignment(StackAlignment::fill);
    outer->setSpacing(quick_ ? 12 : 16);
    outer->addArrangedView(*makeVerticalScrollView(*content).release());
    outer->addArrangedView(*row);
    pinToEdges(*outer, dropdown->surface(), quick_ ? 16 : 24);

    // Who gets the keyboard first.
    QWidget* initial = nullptr;
    QWidget* wanted = alert.initialFocus.data();
    // A requested widget is accepted only inside the accessory. After that come the accessory's
    // first focusable control, then the cancel button if the first button must be held, and last
    // the first button. A title that starts a destructive action is thus not focused while a
    // cancel button exists.
    if (wanted != nullptr && accessory != nullptr && (wanted == accessory || accessory->isAncestorOf(wanted)))
        initial = wanted;
    if (initial == nullptr && accessory != nullptr) {
        const std::vector<QWidget*> focusable = focusableControls(accessory);
        if (!focusable.empty())
            initial = focusable.front();
    }
    if (initial == nullptr && holdButton() != nullptr && cancelIndex_ < static_cast<int>(actions_.size()))
        initial = actions_[static_cast<std::size_t>(cancelIndex_)].data();
    if (initial == nullptr && !actions_.empty())
        initial = actions_.front().data();
    initialResponder_ = initial;

    if (!quick_ && content_ != nullptr) {
        auto* scrim = new NativeDialogBackdrop(content_.data());
        scrim->setGeometry(content_->rect());
        scrim->show();
        // The backdrop goes beneath the shadow when there is one, so that the shadow is drawn over
        // the dimming rather than dimmed with the rest.
        scrim->stackUnder(dropdown->shadowView() != nullptr ? static_cast<QWidget*>(dropdown->shadowView())
                                                            : dropdown);
        scrim_ = scrim;
        if (auto* surface = qobject_cast<NativeSurface*>(content_.data()))
            surface->setAccessibilityOverlay(dropdown);
    }
    // The pieces as laid out may need a few points more than planned: a prompt grows to what they need,
    // so its buttons are never cut.
    if (quick_) {
        const double needed = outer->sizeHint().height() + 2 * 16;
        // With a frame 140 high and 150 needed, the prompt grows to 150 and is placed again from
        // the same anchor, since its position may depend on its height. If the area cannot hold
        // the needed height, the frame stays and the scroll view takes up the shortage.
        if (needed > frame.height + 0.5 && needed <= area.height) {
            preferredSize_.setHeight(needed);
            const QRectF global = globalFromScreenRect(inlineDialogFrame(anchorRect, preferredSize_, area));
            QWidget* holder = dropdown->parentWidget();
            // setGeometry() works in the parent's coordinates, so the global corner has to be
            // mapped into the holder first.
            dropdown->setGeometry(QRect(holder != nullptr ? holder->mapFromGlobal(global.topLeft().toPoint())
                                                          : global.topLeft().toPoint(),
                                        global.size().toSize()));
            dropdown->updateShadow();
        }
    }
    currentDialog() = this;
    dropdown->reveal(initial, true);

    std::vector<QWidget*> pieces;
    for (QWidget* view : content->arrangedViews())
        pieces.push_back(view);
    // Focus moves through the content first and then through the buttons in the order they are
    // shown, not in title order. Whether a button is enabled is read once, here.
    for (QWidget* view : collectFocusableViews(pieces))
        focusOrder_.emplace_back(view);
    for (QAbstractButton* button : rowOrder) {
        if (button->isEnabled())
            focusOrder_.emplace_back(button);
    }
    if (form_ != nullptr) {
        form_->onHeightChange = [guarded] {
            if (NativeInlineDialog* dialog = guarded.data())
                dialog->formHeightChanged();
        };
    }
    // A filter on the application sees events before the objects they are meant for, wherever the
    // focus is. monitoring_ records that it is installed, so finish() removes it once.
    qApp->installEventFilter(this);
    monitoring_ = true;
    connect(&parent, &QObject::destroyed, this, [this] { finish(cancelIndex_); });
}

void NativeInlineDialog::open() {
    // A second call while the dialog is running, or a call after it was answered, has no effect.
    if (response_ || running_)
        return;
    running_ = true;
    QWidget* parent = parent_.data();
    if (parent != nullptr && !parent->isActiveWindow()) {
        parent->raise();
        parent->activateWindow();
    }
    focusInitialResponder();
    QPointer<NativeInlineDialog> guarded(this);
    // The focus is set again on the next turn of the event loop, because activating a window can
    // complete after activateWindow() returns and move the focus once more.
    QTimer::singleShot(0, this, [guarded] {
        if (NativeInlineDialog* dialog = guarded.data())
            dialog->focusInitialResponder();
    });
    setInlineDialogFocusMover([guarded](QWidget* from, bool backward) {
        NativeInlineDialog* dialog = guarded.data();
        return dialog != nullptr && dialog->moveFocus(from, backward);
    });
    appendDialogTrace(openedTraceText());
}

int NativeInlineDialog::run() {
    if (response_)
        return *response_;
    open();
    // The dialog can be answered during open(), when loop_ is still null. Entering the loop then
    // would leave nothing to end it.
    if (!response_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        loop_ = nullptr;
    }
    // finish() leaves running_ set while a loop exists, so it is cleared here, after the loop has
    // really ended. If something else ended the loop, no response exists yet and cancel is used.
    running_ = false;
    if (!response_)
        finish(cancelIndex_);
    return *response_;
}

void NativeInlineDialog::finish(int index) {
    if (response_)
        return;
    const int response = alertResponse(index);
    // The response is recorded before anything is torn down. Dismissing views and moving focus can
    // lead back into finish(), and such calls must return at the top.
    response_ = response;
    if (loop_ != nullptr)
        loop_->exit(response);
    else
        running_ = false;
    if (monitoring_) {
        qApp->removeEventFilter(this);
        monitoring_ = false;
    }
    if (form_ != nullptr && formView_ != nullptr)
        form_->onHeightChange = nullptr;
    // A question that follows hangs from the control this one hung from, never from this one's buttons.
    setLastInvokedControl(anchor_.data());
    NativeChoiceMenu::dismissCurrent(false);
    NativeCommandMenu::dismissCurrent(false);
    for (const QPointer<NativeButton>& button : actions_) {
        if (button != nullptr)
            button->setEnabled(false);
    }
    if (NativeDialogBackdrop* scrim = scrim_.data()) {
        scrim->hide();
        // Deletion is deferred because finish() may be running inside an event handler, while
        // hiding takes the dimming away at once.
        scrim->deleteLater();
        scrim_ = nullptr;
    }
    // The overlay is removed only if it is still this dialog's surface, so one set by another
    // dialog in the meantime survives.
    if (auto* surface = qobject_cast<NativeSurface*>(content_.data());
        surface != nullptr && surface->accessibilityOverlay() == dropdown_.data())
        surface->setAccessibilityOverlay(nullptr);
    if (NativeDropdownSurface* dropdown = dropdown_.data())
        dropdown->dismiss();
    // The keyboard goes back to the widget that had it, or to the anchor if that one is gone or
    // disabled. With neither, focus is merely cleared when it still sits inside the surface being
    // dismissed.
    if (QWidget* previous = previousResponder_.data(); previous != nullptr && previous->isEnabled())
        previous->setFocus(Qt::OtherFocusReason);
    else if (QWidget* anchor = anchor_.data())
        anchor->setFocus(Qt::OtherFocusReason);
    else if (QWidget* parent = parent_.data(); parent != nullptr && parent->focusWidget() != nullptr &&
                                               dropdown_ != nullptr &&
                                               dropdown_->isAncestorOf(parent->focusWidget()))
        parent->focusWidget()->clearFocus();
    // A newer dialog may have become current since; its entry and its focus mover are then left
    // alone.
    if (currentDialog().data() == this) {
        currentDialog() = nullptr;
        setInlineDialogFocusMover(nullptr);
    }
    // The time is stored before the signal, so a receiver that asks
    // isWithinKeyPauseAfterDismissal() already gets an answer that counts this dialog.
    lastFinish() = menuQueue().now();
    emit finished(response);
}

// Centres the surface in the present area and shrinks it where the area is too small.
// preferredSize_ itself is not changed, so the dialog regains its full size when the window grows
// again.
void NativeInlineDialog::reposition() {
    QWidget* parent = parent_.data();
    NativeDropdownSurface* dropdown = dropdown_.data();
    if (parent == nullptr || dropdown == nullptr)
        return;
    const ScreenRect area = menuArea(*parent);
    const double width = std::min(area.width, preferredSize_.width());
    const double height = std::min(area.height, preferredSize_.height());
    const ScreenRect frame{area.midX() - width / 2, area.midY() - height / 2, width, height};
    const QRectF global = globalFromScreenRect(frame);
    QWidget* holder = dropdown->parentWidget();
    const QPoint topLeft =
        holder != nullptr ? holder->mapFromGlobal(global.topLeft().toPoint()) : global.topLeft().toPoint();
    dropdown->setGeometry(QRect(topLeft, global.size().toSize()));
    dropdown->updateShadow();
}

void NativeInlineDialog::formHeightChanged() {
    if (form_ == nullptr || formView_ == nullptr || response_)
        return;
    const int height = form_->fittingSize().height();
    formView_->setFixedHeight(height);
    // A form 200 high gives a preferred height of 344. The value is stored uncut, and reposition()
    // limits it to the area.
    preferredSize_.setHeight(height + 144);
    reposition();
}

void NativeInlineDialog::windowChanged(QEvent::Type type) {
    if (type == QEvent::Close) {
        finish(cancelIndex_);
        return;
    }
    // A prompt belongs to the spot it was placed at, so moving or resizing the window cancels it;
    // a full dialog is centred anew instead.
    if (quick_)
        finish(cancelIndex_);
    else
        reposition();
}

bool NativeInlineDialog::eventFilter(QObject* watched, QEvent* event) {
    if (response_)
        return false;
    const QEvent::Type type = event->type();
    // There is no return here, so the event goes on to the tests below, which matter when the
    // content view and the window are the same object.
    if (watched == content_.data() && type == QEvent::Resize) {
        if (NativeDialogBackdrop* scrim = scrim_.data())
            scrim->setGeometry(content_->rect());
    }
    if (watched == parent_.data() &&
        (type == QEvent::Close || type == QEvent::Move || type == QEvent::Resize)) {
        windowChanged(type);
        // The window's own event is never swallowed: on a close the dialog answers cancel and the
        // window still gets to handle the event.
        return false;
    }
    // Resizes of all other objects stop here and do not reach handleEvent(), but they are still
    // delivered to their receivers.
    if (type == QEvent::Resize)
        return false;
    return handleEvent(watched, event);
}

} // namespace zav
