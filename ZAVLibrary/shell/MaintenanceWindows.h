#pragma once

#include <functional>
#include <memory>

// The main window's two maintenance windows, "Gather sounds" and "Duplicates": each made on first use
// over the window's library model and presented again on later requests, their questions asked through
// the shell's prompts. Main thread only.
namespace zav {

class NativeDiscoveryController;
class NativeDuplicatesController;
class NativeWindowController;

class MaintenanceWindows {
public:
    MaintenanceWindows();
    ~MaintenanceWindows();
    MaintenanceWindows(const MaintenanceWindows&) = delete;
    MaintenanceWindows& operator=(const MaintenanceWindows&) = delete;

    // The main window the windows belong to; a new one drops the windows of the one before.
    void attach(NativeWindowController& window);
    // The main window's shutdown: both windows close, the gathering's work is told to stop and its
    // folders given back once nothing runs.
    void shutdown();
    // Shuts down and lets go of both windows (their main window goes).
    void detach();

    void showDiscovery();
    void showDuplicates();

    // The quit hook: true when the quit must wait for a scan or run of "Gather sounds" to end;
    // `completion` then runs once it has.
    bool requestTermination(std::function<void()> completion);

    NativeDiscoveryController* discovery() const { return discovery_.get(); }
    NativeDuplicatesController* duplicates() const { return duplicates_.get(); }

private:
    NativeWindowController* window_ = nullptr;
    std::unique_ptr<NativeDiscoveryController> discovery_;
    std::unique_ptr<NativeDuplicatesController> duplicates_;
};

} // namespace zav
