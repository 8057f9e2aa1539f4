/*
 * Shows the background status as one row: a badge when ready, or an icon, a text and a button when
 * something is left to do. refresh is the single place that reads the policy status and brings
 * every child in line with it; the constructor, the button, application activation and an
 * appearance change all lead there. performAction acts on the status cached by the last refresh.
 */
#include "quicksearch/NativeBackgroundStatusView.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeInformationBadge.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "platform/LoginItem.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace zav {

using NativeBackgroundPolicy::Status;

NativeBackgroundStatusView::NativeBackgroundStatusView(NativeLibraryModel& model, LoginItem& loginItem,
                                                       QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , loginItem_(loginItem)
    , ready_(new NativeInformationBadge(QStringLiteral("Ready · opens at login"), true))
    , warningIcon_(new QLabel)
    , warning_(new QLabel)
    , action_(
          new NativeButton(QString(), QStringLiteral("arrow.up.forward.app"), [this] { performAction(); })) {
    presentError = [](const Failure& failure) { zav::presentError(failure); };
    setObjectName(QStringLiteral("backgroundStatus"));
    ready_->setAccessibleName(QStringLiteral("Ready · opens at login"));
    warningIcon_->setFixedSize(14, 14);
    warning_->setFont(fontForTextStyle(TextStyle::caption1));
    warning_->setTextFormat(Qt::PlainText);
    warning_->setMinimumWidth(0);
    // With its width hint ignored, a long warning cannot force the row wider; the stretch of 1
    // below gives the label the space left over.
    warning_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    action_->setTreatment(ButtonTreatment::subtle);
    action_->setObjectName(QStringLiteral("backgroundStatusAction"));
    action_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The children were created without a parent. Adding them to a layout installed on this widget
    // makes them its children, so it deletes them.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(ready_, 0, Qt::AlignVCenter);
    row->addWidget(warningIcon_, 0, Qt::AlignVCenter);
    row->addWidget(warning_, 1, Qt::AlignVCenter);
    row->addWidget(action_, 0, Qt::AlignVCenter);
    row->addStretch(0);
    // The login item can be changed outside the application, so its state is read again on return.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            refresh();
        }
    });
    // Must follow the layout: showing a child that still has no parent would open it as a window
    // of its own.
    refresh();
}

NativeBackgroundStatusView::~NativeBackgroundStatusView() = default;

void NativeBackgroundStatusView::paintWarningIcon() {
    const qreal ratio = devicePixelRatioF();
    QImage image = iconImage(symbolImage(QStringLiteral("info.circle")), QSizeF(14, 14), ratio);
    image = drawTintedImage(image, NativePalette::warning().resolve());
    // Tells Qt how many pixels make one logical unit; at ratio 2, an image 28 pixels wide then
    // fills the 14-unit label.
    image.setDevicePixelRatio(ratio);
    warningIcon_->setPixmap(QPixmap::fromImage(image));
}

void NativeBackgroundStatusView::refresh() {
    status_ = NativeBackgroundPolicy::status(model_.state(), loginItem_);
    setVisible(status_ != Status::off);
    const bool warns = status_ == Status::needsApproval || status_ == Status::notAtLogin;
    ready_->setVisible(status_ == Status::ready);
    warningIcon_->setVisible(warns);
    warning_->setVisible(warns);
    action_->setVisible(warns);
    if (status_ == Status::notAtLogin) {
        warning_->setText(QStringLiteral("Not opening at login"));
        action_->setTitle(QStringLiteral("Open at Login"));
    } else if (status_ == Status::needsApproval) {
        warning_->setText(QStringLiteral("To open at login, allow it in your startup applications"));
        action_->setTitle(QStringLiteral("Open Settings…"));
    }
    // Set after the branches, so it follows the text just chosen. In the ready and off states the
    // text keeps its former value, but the label is hidden.
    warning_->setAccessibleName(warning_->text());
    action_->setToolTip(status_ == Status::needsApproval
                            ? QStringLiteral("Settings ▸ Startup Applications")
                            : QStringLiteral("Add ZAV Vorlek to your startup applications again"));
    // Colours are resolved to fixed values here, so a change of appearance needs another refresh;
    // event asks for it.
    QPalette palette = warning_->palette();
    palette.setColor(QPalette::WindowText, NativePalette::textSecondary().resolve());
    warning_->setPalette(palette);
    paintWarningIcon();
    updateGeometry();
}

void NativeBackgroundStatusView::performAction() {
    if (status_ == Status::notAtLogin) {
        // Repeats only the login step. The stored choice needs no change, since this status arises
        // only when keepsRunning is already true.
        if (auto failure = setOpenAtLogin(true, loginItem_); failure && presentError) {
            presentError(*failure);
        }
    } else if (status_ == Status::needsApproval && openLoginSettings) {
        openLoginSettings();
    }
    refresh();
}

bool NativeBackgroundStatusView::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        refresh();
    }
    return QWidget::event(event);
}

} // namespace zav
