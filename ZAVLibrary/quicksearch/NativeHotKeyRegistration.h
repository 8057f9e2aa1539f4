#pragma once

#include "quicksearch/NativeHotKey.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The system-wide quick search shortcut: one registration per quick search controller, over the first
// kind of global shortcut this desktop offers. Main thread only.
namespace zav {

class MainQueue;

// One desktop's way of taking a key combination in every application.
// - `grab` takes the combination for this process (only one is ever held: a backend may assume
//   `release` came first). It answers at once, or `asked` when the desktop answers later through
//   `onAnswer` (the desktop may ask the person first).
// - `release` gives back what `grab` took; harmless when nothing is held.
// - `onPress` and `onAnswer` are called on the main thread, never from inside `grab` or `release`.
class GlobalShortcutBackend {
public:
    enum class Grant { granted, refused, asked };

    virtual ~GlobalShortcutBackend() = default;
    virtual Grant grab(const NativeHotKey& hotKey) = 0;
    virtual void release() = 0;

    std::function<void()> onPress;
    std::function<void(bool granted)> onAnswer;
};

// The first backend that applies here: the X11 key grab on an X11 desktop (not under Wayland), else
// the desktop portal's global shortcuts when the session bus offers them, else none.
std::unique_ptr<GlobalShortcutBackend> makeGlobalShortcutBackend();

class NativeHotKeyRegistration {
public:
    // Why the last registration failed.
    enum class Failure { conflict, refused, unavailable };

    static constexpr std::uint32_t id = 1;
    // Shown when the desktop has no global shortcuts at all.
    static constexpr const char* kUnavailableSentence =
        "This desktop offers no global shortcuts. Open quick search from the tray icon or the window.";

    // `backend` may be null (no global shortcuts here). `pressed` runs on `queue` after each press.
    NativeHotKeyRegistration(std::unique_ptr<GlobalShortcutBackend> backend, MainQueue& queue,
                             std::function<void()> pressed);
    // Unregisters: nothing of the registration outlives it.
    ~NativeHotKeyRegistration();
    NativeHotKeyRegistration(const NativeHotKeyRegistration&) = delete;
    NativeHotKeyRegistration& operator=(const NativeHotKeyRegistration&) = delete;

    // True when `hotKey` is the registered shortcut afterwards (or the desktop was asked for it).
    // Every change passes through empty: a failed change leaves nothing registered.
    bool registerHotKey(const NativeHotKey& hotKey);
    void unregister();

    const std::optional<NativeHotKey>& active() const { return active_; }
    std::optional<Failure> failure() const { return failure_; }
    bool isAvailable() const { return backend_ != nullptr; }
    // Told when the desktop's later answer changed `active`.
    std::function<void()> onChanged;

private:
    std::unique_ptr<GlobalShortcutBackend> backend_;
    MainQueue& queue_;
    std::function<void()> pressed_;
    std::optional<NativeHotKey> active_;
    std::optional<Failure> failure_;
    bool held_ = false;
    // Cleared on destruction, so presses already posted do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zav
