/*
 * Holds at most one global shortcut through a backend and passes its presses on by way of the main
 * queue. registerHotKey gives back the former shortcut before it tries another, so a failed
 * attempt leaves none active. held_ gates the backend's callbacks, and the alive_ token tells
 * queued work whether this object still exists.
 */
#include "quicksearch/NativeHotKeyRegistration.h"

#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"

namespace zav {

NativeHotKeyRegistration::NativeHotKeyRegistration(std::unique_ptr<GlobalShortcutBackend> backend,
                                                   MainQueue& queue, std::function<void()> pressed)
    : backend_(std::move(backend))
    , queue_(queue)
    , pressed_(std::move(pressed)) {
    if (!backend_) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    backend_->onPress = [this, alive] {
        if (!held_) {
            return; // a press the desktop delivered after the shortcut was given back
        }
        // The press runs after the event that carried it, never inside the desktop's dispatch.
        queue_.post([this, alive] {
            // Checked when the queued call runs, since this object may have been destroyed in
            // between.
            if (alive.lock() && pressed_) {
                pressed_();
            }
        });
    };
    backend_->onAnswer = [this, alive](bool granted) {
        if (!alive.lock() || !held_) {
            return;
        }
        if (!granted) {
            backend_->release();
            held_ = false;
            active_.reset();
            failure_ = Failure::refused;
        }
        callStored(onChanged);
    };
}

NativeHotKeyRegistration::~NativeHotKeyRegistration() {
    // Dropped first, so that an answer arriving during the release, or a press still queued, finds
    // the token expired.
    alive_.reset();
    unregister();
}

bool NativeHotKeyRegistration::registerHotKey(const NativeHotKey& hotKey) {
    if (active_ == hotKey && held_) {
        return true;
    }
    unregister();
    if (!backend_) {
        failure_ = Failure::unavailable;
        return false;
    }
    if (hotKey.conflictsWithSystem()) {
        failure_ = Failure::conflict;
        return false;
    }
    switch (backend_->grab(hotKey)) {
    case GlobalShortcutBackend::Grant::granted:
    // A pending request counts as held; a later refusal through onAnswer takes it back.
    case GlobalShortcutBackend::Grant::asked:
        held_ = true;
        active_ = hotKey;
        failure_.reset();
        return true;
    case GlobalShortcutBackend::Grant::refused:
        break;
    }
    backend_->release();
    failure_ = Failure::refused;
    return false;
}

// Leaves failure_ as it was; only a successful registerHotKey clears it.
void NativeHotKeyRegistration::unregister() {
    if (held_ && backend_) {
        backend_->release();
    }
    held_ = false;
    active_.reset();
}

} // namespace zav
