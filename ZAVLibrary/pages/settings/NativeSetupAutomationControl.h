#pragma once

#include "pages/settings/NativeAutomation.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QLabel;

// The editor automation permission as a compact control: "Allow…" (or "Open Settings…" when refused)
// that takes the next step, or the mark "Allowed". The owner refreshes it when its window refreshes and
// may listen for the sentence that explains a new status. Where the desktop cannot reach the editors at
// all (Linux), the button is disabled with a tool tip saying so. Main thread only.
namespace zav {

class NativeButton;

class NativeSetupAutomationControl final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSetupAutomationControl(std::shared_ptr<NativeAutomation::Backend> backend =
                                              NativeAutomation::linuxBackend(),
                                          QWidget* parent = nullptr);
    ~NativeSetupAutomationControl() override;

    NativeButton& button() const { return *button_; }
    QLabel& allowedLabel() const { return *allowed_; }
    NativeAutomation::Status status() const { return status_; }
    bool isAsking() const { return asking_; }

    // The explanation of a new status (or of what to do while no editor runs).
    std::function<void(const std::string&)> onNote;

    // Shows the stored status (button or mark, and the button's title).
    void showStatus();
    // The button's step for the stored status.
    void activate();
    // Reads the status again without asking; nothing while a request is pending or when it is unchanged.
    void refreshStatus();

private:
    void sendNote(std::string_view text);

    std::shared_ptr<NativeAutomation::Backend> backend_;
    NativeButton* button_;
    QLabel* allowed_;
    NativeAutomation::Status status_ = NativeAutomation::Status::notRunning;
    bool asking_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zav
