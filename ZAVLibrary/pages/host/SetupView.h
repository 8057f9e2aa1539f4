#pragma once

#include <QWidget>

#include <functional>
#include <memory>

// First-run setup as the window hosts it: the view the setup page gives the window, and how the window
// makes it. The window's side (covering the workspace, the welcome tour) is the shell's SetupHost. Main
// thread only.
namespace zav {

class NativeLibraryModel;

class SetupView {
public:
    virtual ~SetupView() = default;
    virtual QWidget& view() = 0;
    // Removes its key monitor and releases its practice view.
    virtual void tearDown() = 0;
    // On its shortcut page, shows the key as recognised; whether the press is taken (the normal quick
    // search then stays as it is).
    virtual bool handleShortcutPress() = 0;
    // Closes the practice quick-search panel when it shows.
    virtual void closePracticePanel() = 0;

    // Called once with false after setup wrote "native:setup-version" 2.
    std::function<void(bool)> finish;
    // Applies the quick-search setting after setup changed it.
    std::function<void()> updateQuickSearch;
};

using SetupViewFactory = std::function<std::unique_ptr<SetupView>(NativeLibraryModel&)>;

} // namespace zav
