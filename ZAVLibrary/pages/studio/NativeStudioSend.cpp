// The editor header's send side: the After Effects pill's menu, the drops in the Export menu, Ctrl+Return,
// the keyboard shortcuts popover, and the start page's "Sound for my comp".
#include "pages/studio/NativeStudioController.h"

#include "controls/menus/NativeCommandMenu.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioSendMenu.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioShortcutsPopover.h"

#include <QKeySequence>
#include <QMenu>
#include <QShortcut>

namespace zav {

// The page's own answers to what the send side asks for. The callbacks hold a weak pointer, so one
// that arrives after the controller is gone does nothing.
StudioSessionSend::Services NativeStudioController::sendServices() {
    StudioSessionSend::Services services;
    QPointer<NativeStudioController> self(this);
    services.open = [self](const StudioMix& mix) {
        if (self) {
            (void)self->session_->openDraft(mix);
            // Shown after the draft is opened, so the page comes up on the new sound and not the
            // previous one.
            self->showEditorPage(nullptr);
        }
    };
    services.showTemplates = [self] {
        if (!self || !self->composed_) {
            return;
        }
        // The start sections belong to the other page, so a showing editor is left first.
        if (self->editPage_ && !self->editPage_->isHidden()) {
            self->backToAllSounds();
        }
        self->showStartSection(StartSection::templates);
        // A comp waits for its sound: the Templates narrow to "Motion presets" alone.
        self->toggleKindChip(std::nullopt);
        // Follows the call with no kind, so that the chips chosen earlier do not mix with this
        // one.
        self->toggleKindChip(StudioKind::Section::presets);
    };
    return services;
}

// The caller's callbacks win; the page fills in `open` and `showTemplates` where they are empty,
// and other services pass through as given. `send_` is replaced whole, and the menu and the
// shortcut read it when they fire, so they use the new object without being set up again.
void NativeStudioController::setSendServices(StudioSessionSend::Services services) {
    StudioSessionSend::Services page = sendServices();
    if (!services.open) {
        services.open = std::move(page.open);
    }
    if (!services.showTemplates) {
        services.showTemplates = std::move(page.showTemplates);
    }
    send_ = std::make_unique<StudioSessionSend>(*session_, services_.mainQueue, services_.background,
                                                std::move(services));
}

void NativeStudioController::installSendKey() {
    if (!editPage_) {
        return;
    }
    // Only while the editor page shows in its window: a hidden page's shortcut never fires.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Return and the keypad's Enter are different keys to Qt, so each has a shortcut. Both are
        // children of the editor page and go away with it.
        auto* shortcut = new QShortcut(keys, editPage_.data());
        shortcut->setObjectName(QStringLiteral("studioSendKey"));
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] {
            // Checked again when the key fires, because the page may have been hidden or not yet
            // composed since the shortcut was made.
            if (composed_ && editPage_ && !editPage_->isHidden()) {
                send_->sendSound();
            }
        });
    }
}

void NativeStudioController::showSendMenu() {
    NativeStudioPill* pill = editor_->pill(StudioToolbarPill::afterEffects);
    if (pill == nullptr) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    StudioSendActions actions;
    actions.send = [self](const SpotTarget& target) {
        if (self) {
            self->send_->sendSound(target);
        }
    };
    actions.matchComp = [self] {
        if (self) {
            self->send_->matchComp();
        }
    };
    actions.toggleFollow = [self] {
        if (self) {
            self->send_->toggleFollowComp();
        }
    };
    actions.editSelectedLayer = [self] {
        if (self) {
            self->send_->reopenSelectedLayer();
        }
    };
    // One menu is kept as a direct child of the pill and reused. It is cleared and refilled on
    // each opening, so the target and the follow state are those of this moment and actions do not
    // pile up.
    auto* menu = pill->findChild<QMenu*>(QStringLiteral("studioSendMenu"), Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
        menu = new QMenu(pill);
        menu->setObjectName(QStringLiteral("studioSendMenu"));
        menu->setFont(systemFont(13));
        menu->setMinimumWidth(240);
    }
    menu->clear();
    menu->setTitle(QStringLiteral("After Effects"));
    appendStudioMenu(*menu, studioSendMenu(send_->sendTarget().id, send_->followsComp(), actions));
    presentActionsMenu(*menu, *pill, {}, true, NativeInputOrigin::pointer);
}

void NativeStudioController::showShortcuts() {
    // The same command opens and closes: a second call while the popover shows closes it and makes
    // no new one.
    if (shortcutsPopover_ && shortcutsPopover_->isVisible()) {
        shortcutsPopover_->close();
        return;
    }
    // The popover hangs from its pill; when that is missing or out of view, the canvas stands in.
    QWidget* anchor = editor_->pill(StudioToolbarPill::shortcuts);
    if (anchor == nullptr || !anchor->isVisible()) {
        anchor = canvas_.data();
    }
    if (anchor == nullptr) {
        return;
    }
    auto* popover = new NativeStudioShortcutsPopover(studioShortcutRows());
    shortcutsPopover_ = popover;
    popover->showBelow(*anchor);
}

QWidget* NativeStudioController::shortcutsPopover() const {
    return shortcutsPopover_.data();
}

} // namespace zav
