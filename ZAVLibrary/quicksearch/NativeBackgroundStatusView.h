#pragma once

#include "platform/Failure.h"
#include "quicksearch/NativeBackgroundPolicy.h"

#include <QWidget>

#include <functional>

class QLabel;

// The settings row that says whether background mode opens the application at login, and offers the
// one action that fixes it. Hidden outside background mode; refreshed when built, after its action and
// whenever the application becomes active. Main thread only.
namespace zav {

class LoginItem;
class NativeButton;
class NativeInformationBadge;
class NativeLibraryModel;

class NativeBackgroundStatusView final : public QWidget {
    Q_OBJECT

public:
    NativeBackgroundStatusView(NativeLibraryModel& model, LoginItem& loginItem, QWidget* parent = nullptr);
    ~NativeBackgroundStatusView() override;

    void refresh();
    // The button's action: for `notAtLogin` turns opening at login on (a failure goes to
    // `presentError`); for `needsApproval` asks `openLoginSettings`; then refreshes.
    void performAction();

    NativeBackgroundPolicy::Status status() const { return status_; }
    NativeInformationBadge& readyBadge() const { return *ready_; }
    QLabel& warningIcon() const { return *warningIcon_; }
    QLabel& warning() const { return *warning_; }
    NativeButton& action() const { return *action_; }

    // Shows a failure of the action (the standard error presentation unless replaced).
    std::function<void(const Failure&)> presentError;
    // Opens the desktop's settings of startup applications, where the desktop has a place to approve
    // the item (none of the Linux desktops asks; unset, the action only refreshes).
    std::function<void()> openLoginSettings;

protected:
    bool event(QEvent* event) override;

private:
    void paintWarningIcon();

    NativeLibraryModel& model_;
    LoginItem& loginItem_;
    NativeInformationBadge* ready_;
    QLabel* warningIcon_;
    QLabel* warning_;
    NativeButton* action_;
    NativeBackgroundPolicy::Status status_ = NativeBackgroundPolicy::Status::off;
};

} // namespace zav
