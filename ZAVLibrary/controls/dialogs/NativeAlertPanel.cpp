/*
 * Turns an alert description into a stand-alone application-modal window and collects one answer
 * from it. The constructor does all the measuring, building and placing, so open() only has to
 * show the panel and give it the keyboard, and run() adds a nested event loop around that. Button
 * presses, keys, the close button and reject() all end in answer(), which records the first
 * response, stops a running loop and emits the signal. Hiding is left to run(), or to whoever
 * called open(). Button indexes follow the title order throughout, while the row on screen uses a
 * different order.
 */
#include "controls/dialogs/NativeAlertPanel.h"

#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/NativeDialogActions.h"
#include "controls/dialogs/PromptField.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeMenuSupport.h"
#include "controls/popups/NativeWindowMotion.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/NativeWindowStyle.h"
#include "platform/BundleInfo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

bool isComparisonBuild() {
    return mainBundleInfo().contains("ZAVComparisonBuild");
}

// The area is that of the screen holding the active window, so the panel is sized for the screen
// it will appear on. With no active window the primary screen serves, and with no screen at all a
// fixed 1200 by 800 keeps the size calculations usable.
QRectF screenArea() {
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow())
        screen = active->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? QRectF(screen->availableGeometry()) : QRectF(0, 0, 1200, 800);
}

} // namespace

// An accessory 300 wide gives 380, which the floor lifts to 440; one 500 wide gives 580; one 800
// wide gives 880, which is cut to 860.
double alertPanelWidth(std::optional<double> accessoryWidth) {
    const double width = accessoryWidth ? std::max(*accessoryWidth + 80, 440.0) : 440.0;
    return std::min(width, 860.0);
}

double alertPanelHeight(std::optional<double> accessoryHeight, qsizetype informativeCharacters,
                        double screenAreaHeight) {
    // The division is on integers, so 129 characters still count as one step and 130 as two. With
    // an accessory 100 high and 200 characters the height is 100 + 170 + 3 * 18 = 324.
    const double lines = informativeCharacters > 64 ? static_cast<double>(informativeCharacters / 65) : 1.0;
    double height = (accessoryHeight ? *accessoryHeight + 170 : 170) + lines * 18;
    height = std::max(height, 220.0);
    // The screen limit is applied after the floor of 220 and therefore wins over it: an area 280
    // high gives 200.
    return std::min(height, screenAreaHeight - 80);
}

QPointF alertPanelOrigin(const std::optional<QRectF>& over, const QSizeF& panel, const QRectF& screenArea) {
    if (!over)
        return {screenArea.center().x() - panel.width() / 2, screenArea.center().y() - panel.height() / 2};
    // y-down: kept 12 inside the area's top and bottom.
    const double top = std::clamp(over->center().y() - panel.height() / 2, screenArea.top() + 12,
                                  std::max(screenArea.top() + 12, screenArea.bottom() - panel.height() - 12));
    return {over->center().x() - panel.width() / 2, top};
}

NativeAlertPanel::NativeAlertPanel(const NativeAlert& alert)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    QWidget* keyWindow = QApplication::activeWindow();
    const std::vector<QString> titles = alert.buttonTitles();
    cancelIndex_ = alert.cancelIndex();
    // Return normally answers the first button. When the alert asks for returnCancels, both Return
    // and the brand treatment below move to the cancel button.
    returnIndex_ = alert.returnCancels ? cancelIndex_ : 0;
    setWindowTitle(alertPanelTitle(isComparisonBuild()));
    setWindowModality(Qt::ApplicationModal);
    styleNativeWindow(*this);

    QWidget* accessory = alert.accessory.data();
    std::optional<double> accessoryWidth;
    std::optional<double> accessoryHeight;
    if (accessory != nullptr) {
        accessoryWidth = accessory->width();
        accessoryHeight = accessory->height();
    }
    const double width = alertPanelWidth(accessoryWidth);
    const QRectF area = screenArea();
    const double height = alertPanelHeight(accessoryHeight, alert.informativeText.size(), area.height());

    auto* content = new NativeStackView(Qt::Vertical);
    content->setStackAlignment(StackAlignment::fill);
    content->setSpacing(16);
    std::unique_ptr<NativeLabel> message = makeWrappingLabel(alert.messageText, TextStyle::title2, false);
    content->addArrangedView(*message.release());
    if (!alert.informativeText.isEmpty())
        content->addArrangedView(*makeWrappingLabel(alert.informativeText, TextStyle::body, true).release());
    if (accessory != nullptr) {
        // The height is noted before the accessory changes parent and is put into its wrapper, so
        // later layout cannot alter the value used as its minimum.
        const int noted = accessory->height();
        accessory->setParent(nullptr);
        QWidget* piece = nullptr;
        if (auto* field = qobject_cast<QLineEdit*>(accessory)) {
            piece = wrapPromptField(*field).release();
        } else {
            accessory->setMinimumHeight(std::max(noted, 36));
            // The unique_ptr hands the accessory over to the card, which is why it was detached
            // from its former parent first; two owners would otherwise be responsible for one
            // widget.
            std::unique_ptr<NativeSurface> card =
                makeCard(std::unique_ptr<QWidget>(accessory), std::nullopt, 16);
            styleAccessoryTextFields(*card);
            piece = card.release();
        }
        // Changing a widget's parent hides it in Qt, so the accessory has to be shown again once
        // it is in its wrapper.
        accessory->show();
        content->addArrangedView(*piece);
    }
    std::unique_ptr<NativeContentScrollView> scroll = makeVerticalScrollView(*content);
    scroll->setMinimumHeight(80);

    // The button callbacks hold a guarded pointer, so a press delivered after the panel is gone
    // does nothing.
    QPointer<NativeAlertPanel> guarded(this);
    for (std::size_t index = 0; index < titles.size(); ++index) {
        const int i = static_cast<int>(index);
        auto* button = new NativeButton(titles[index], std::nullopt, [guarded, i] {
            if (NativeAlertPanel* panel = guarded.data())
                panel->answer(i);
        });
        button->setEnabled(alert.isButtonEnabled(i));
        button->setTreatment(static_cast<int>(i) == returnIndex_ ? ButtonTreatment::brand
                                                                 : ButtonTreatment::quiet);
        button->setPill(true);
        if (i > 0)
            button->setPillFill(NativePalette::neutralPillFill());
        button->setMinimumWidth(88);
        buttons_.emplace_back(button);
    }
    std::vector<QAbstractButton*> row;
    for (NativeButton* button : rowOrder())
        row.push_back(button);
    auto* actions = new NativeDialogActions(row);

    auto* surface =
        new NativeSurface(NativeSurface::PaletteRole::fixed, NativePalette::elevatedFill(), 0, false, false);
    auto* outer = new NativeStackView(Qt::Vertical);
    outer->setStackAlignment(StackAlignment::fill);
    outer->setSpacing(24);
    outer->addArrangedView(*scroll.release());
    outer->addArrangedView(*actions);
    pinToEdges(*outer, *surface, 24);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(surface);
    // The estimate above counts characters; the panel grows to what its text and buttons need at this
    // width (three stacked buttons under a long message would otherwise cut both), up to the screen.
    const int inner = static_cast<int>(width) - 48;
    const int contentHeight =
        content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    const double needed = 24.0 + contentHeight + 24 + actions->heightForWidth(inner) + 24;
    const double fitted = std::min(std::max(height, needed), std::max(height, area.height() - 80));
    resize(static_cast<int>(width), static_cast<int>(std::ceil(fitted)));

    QWidget* wanted = alert.initialFocus.data();
    // The requested widget counts only if it ended up inside this panel, which can be asked only
    // now that the surface is in the panel's layout. Otherwise the first button in title order
    // gets the keyboard.
    if (wanted != nullptr && wanted->window() == this)
        initialResponder_ = wanted;
    else if (!buttons_.empty())
        initialResponder_ = buttons_.front().data();

    std::optional<QRectF> over;
    if (keyWindow != nullptr)
        over = QRectF(keyWindow->frameGeometry());
    // The move comes after the resize because the origin is worked out from the final size.
    move(alertPanelOrigin(over, QSizeF(size()), area).toPoint());
}

NativeAlertPanel::~NativeAlertPanel() = default;

std::vector<NativeButton*> NativeAlertPanel::buttons() const {
    std::vector<NativeButton*> list;
    for (const QPointer<NativeButton>& button : buttons_)
        list.push_back(button.data());
    return list;
}

// Titles A, B, C come out as B, C, A, which puts the first button at the trailing end. Without
// buttons the list is empty.
std::vector<NativeButton*> NativeAlertPanel::rowOrder() const {
    std::vector<NativeButton*> list;
    for (std::size_t index = 1; index < buttons_.size(); ++index)
        list.push_back(buttons_[index].data());
    if (!buttons_.empty())
        list.push_back(buttons_.front().data());
    return list;
}

void NativeAlertPanel::open() {
    presentWindowWithMotion(*this, std::nullopt, menuQueue());
    if (QWidget* initial = initialResponder_.data())
        initial->setFocus(Qt::OtherFocusReason);
}

int NativeAlertPanel::run() {
    if (!response_) {
        open();
        // An answer may already arrive while the panel is being opened. At that moment loop_ is
        // still null, so nothing would end a loop started afterwards, and it must not be entered.
        if (!response_) {
            QEventLoop loop;
            loop_ = &loop;
            loop.exec(QEventLoop::DialogExec);
            // The loop lives on the stack, so the pointer is cleared before a later answer could
            // use it.
            loop_ = nullptr;
        }
    }
    if (!response_)
        answer(cancelIndex_);
    hide();
    return *response_;
}

void NativeAlertPanel::answer(int index) {
    // The response is stored before the loop is stopped and the signal sent, so a call made from a
    // receiver returns here. What is stored is alertResponse(index), not the index itself.
    if (response_)
        return;
    response_ = alertResponse(index);
    if (loop_ != nullptr)
        loop_->exit(*response_);
    emit answered(*response_);
}

void NativeAlertPanel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (returnIndex_ < static_cast<int>(buttons_.size()) &&
            buttons_[static_cast<std::size_t>(returnIndex_)] != nullptr &&
            buttons_[static_cast<std::size_t>(returnIndex_)]->isEnabled())
            answer(returnIndex_);
        // Return is consumed even when its button is disabled or gone, so that QDialog's own
        // default-button handling never sees the key.
        event->accept();
        return;
    }
    // Qt by default reports the Command key as ControlModifier on macOS, so this also covers
    // Command-period there.
    if (key == Qt::Key_Escape || (key == Qt::Key_Period && (event->modifiers() & Qt::ControlModifier) != 0)) {
        answer(cancelIndex_);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void NativeAlertPanel::closeEvent(QCloseEvent* event) {
    // The close button answers cancel; the panel stays until its presenter hides it.
    answer(cancelIndex_);
    event->ignore();
}

// QDialog's own reject() would hide the window at once. Here it only answers, and the panel stays
// visible until it is hidden elsewhere.
void NativeAlertPanel::reject() {
    answer(cancelIndex_);
}

} // namespace zav
