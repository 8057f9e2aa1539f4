/*
 * Shows either a button or a mark according to status_, and runs the button's step for that
 * status. The constructor, the reply to a request and refreshStatus store a status and then call
 * showStatus; the last two also send the owner a note. While asking_ is set the pending reply
 * decides the status, so further clicks and refreshes do nothing.
 */
#include "pages/settings/NativeSetupAutomationControl.h"

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"

#include <QHBoxLayout>
#include <QPointer>

namespace zav {

NativeSetupAutomationControl::NativeSetupAutomationControl(std::shared_ptr<NativeAutomation::Backend> backend,
                                                           QWidget* parent)
    : QWidget(parent)
    , backend_(backend ? std::move(backend) : NativeAutomation::linuxBackend()) {
    QPointer<NativeSetupAutomationControl> self(this);
    button_ = new NativeButton(QStringLiteral("Allow…"), std::nullopt, [self] {
        if (self) {
            self->activate();
        }
    });
    button_->setObjectName(QStringLiteral("setupAutomationButton"));
    auto* allowed = new NativeLabel(QStringLiteral("Allowed"));
    allowed->setFont(systemFont(12, QFont::DemiBold));
    allowed->setTextColour(NativePalette::success());
    allowed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    allowed->setObjectName(QStringLiteral("setupAutomationAllowed"));
    makeSingleLine(*allowed);
    allowed_ = allowed;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The layout gives a hidden widget no room, so the button and the mark take turns in the same
    // place.
    row->addWidget(button_, 0, Qt::AlignVCenter);
    row->addWidget(allowed_, 0, Qt::AlignVCenter);
    if (const auto reason = backend_->unavailableReason()) {
        button_->setEnabled(false);
        button_->setToolTip(QString::fromStdString(*reason));
    }
    // Stored directly rather than through refreshStatus, so the first status sends no note.
    status_ = NativeAutomation::currentStatus(*backend_);
    showStatus();
}

NativeSetupAutomationControl::~NativeSetupAutomationControl() {
    *alive_ = false;
}

void NativeSetupAutomationControl::showStatus() {
    const bool allowed = status_ == NativeAutomation::Status::allowed;
    button_->setVisible(!allowed);
    allowed_->setVisible(allowed);
    button_->setTitle(status_ == NativeAutomation::Status::denied ? QStringLiteral("Open Settings…")
                                                                   : QStringLiteral("Allow…"));
}

void NativeSetupAutomationControl::activate() {
    using NativeAutomation::Status;
    switch (status_) {
    case Status::allowed:
        return;
    case Status::denied:
        NativeAutomation::openPrivacySettings(*backend_, NativeAutomation::kAutomationAnchor);
        return;
    // Nothing is requested here, so the status stays as it is until refreshStatus reads a
    // different one.
    case Status::notRunning:
        sendNote(NativeAutomation::kOpenEditorNote);
        return;
    case Status::notAsked:
        break;
    }
    if (asking_) {
        return;
    }
    // Set before the request goes out, so that a reply arriving at once still finds both and
    // undoes them.
    asking_ = true;
    button_->setEnabled(false);
    std::weak_ptr<bool> alive = alive_;
    NativeAutomation::request(*backend_, [this, alive](Status status) {
        // An expired pointer or a false flag means the control is gone or going, and the reply
        // returns before it touches a member.
        const auto lock = alive.lock();
        if (!lock || !*lock) {
            return;
        }
        asking_ = false;
        button_->setEnabled(true);
        status_ = status;
        showStatus();
        // Sent last, so a listener that reads status() or isAsking() gets the new values. Unlike
        // refreshStatus, a reply sends its note even when the status is the same as before.
        sendNote(NativeAutomation::note(status));
    });
}

void NativeSetupAutomationControl::refreshStatus() {
    if (asking_) {
        return;
    }
    const NativeAutomation::Status status = NativeAutomation::currentStatus(*backend_);
    // The owner may refresh often; an unchanged status returns here so the same note is not
    // repeated.
    if (status == status_) {
        return;
    }
    status_ = status;
    showStatus();
    sendNote(NativeAutomation::note(status));
}

void NativeSetupAutomationControl::sendNote(std::string_view text) {
    callStored(onNote, std::string(text));
}

} // namespace zav
