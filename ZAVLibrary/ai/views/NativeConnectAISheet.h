#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QRadioButton;
class QWidget;

// The Allow sheet: where the person allows an AI application to work in Studio (after a 3-second
// confirmation), turns it off, picks guided or free mode, and copies the command or the JSON setup
// text the AI application needs. A window-modal dialog over the opener's window; one at a time.
// Main thread only.
namespace zav {

class MainQueue;
class NativeAlert;
class NativeButton;
class NativeLabel;
class NativeLibraryModel;
class StudioMCPServer;

// The sheet's window: Return and Escape go to the buttons that answer them at the moment.
class NativeConnectAIPanel final : public QDialog {
public:
    explicit NativeConnectAIPanel(QWidget* parent);

    // Sizes the panel to its content at the sheet's width.
    void fitContent();

    QPointer<NativeButton> returnButton;
    QPointer<NativeButton> escapeButton;
    // Closing the window without an Escape button (the connected variant): as Done.
    std::function<void()> onClose;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override; // Escape and closing: the Escape button, else `onClose`
};

class NativeConnectAISheet final : public QObject {
public:
    // What the sheet stands on; all outlive it.
    struct Services {
        NativeLibraryModel& model;
        StudioMCPServer& server;
        MainQueue& mainQueue;
        // Shows the alert of a failed start; none: `presentAlert`.
        std::function<void(const NativeAlert&)> alert;
    };

    // Builds the sheet in the variant of the stored flag, read once. `onChange` runs after AI was turned
    // on or off here (the state keys are written by then), at no other time.
    NativeConnectAISheet(Services services, std::function<void()> onChange);
    ~NativeConnectAISheet() override;

    // The openers' way in: nothing without a window or while a sheet is shown; otherwise makes the sheet,
    // keeps it as the current one and shows it on `window` until it ends.
    static void open(QWidget* window, Services services, std::function<void()> onChange);
    // The sheet on show, if any.
    static NativeConnectAISheet* current();

    NativeConnectAIPanel& sheet() const { return *panel_; }

    // The actions, as the buttons run them.
    void selectMode(QRadioButton* sender);
    void copyCommand();
    void copySetupText();
    void closeSheet();
    void turnOff();
    void showConfirmation();
    void dismissConfirmation();
    void allow();

    // For tests and the look: the parts the person sees.
    QRadioButton& guidedButton() const { return *guided_; }
    QRadioButton& freeButton() const { return *free_; }
    NativeButton& closeButton() const { return *close_; }
    NativeButton& primaryButton() const { return *primary_; }
    NativeButton& copyCommandButton() const { return *copyCommand_; }
    NativeButton& copySetupButton() const { return *copySetup_; }
    QWidget* confirmLayer() const { return confirmLayer_.data(); }
    NativeButton* allowButton() const { return allowButton_.data(); }
    NativeButton* cancelButton() const { return cancelButton_.data(); }
    NativeLabel* countdownLabel() const { return countdownLabel_.data(); }
    int countdownGeneration() const { return countdownGeneration_; }
    QString title() const;
    QString commandText() const;
    const NativeLabel& commandLabel() const { return *command_; }

private:
    void buildContent();
    void countdownStep(int remaining, int generation);
    void copyWithFeedback(const QString& text, NativeButton& button);
    void setSheetControlsEnabled(bool enabled);
    void endSheet();

    Services services_;
    std::function<void()> onChange_;
    QPointer<NativeConnectAIPanel> panel_; // deleted with the sheet, or earlier with its window
    QRadioButton* guided_ = nullptr;
    QRadioButton* free_ = nullptr;
    NativeLabel* title_ = nullptr;
    NativeLabel* command_ = nullptr;
    NativeButton* copyCommand_ = nullptr;
    NativeButton* copySetup_ = nullptr;
    NativeButton* close_ = nullptr;
    NativeButton* primary_ = nullptr;
    QPointer<QWidget> confirmLayer_;
    QPointer<NativeButton> allowButton_;
    QPointer<NativeButton> cancelButton_;
    QPointer<NativeLabel> countdownLabel_;
    int countdownGeneration_ = 0;
    std::vector<QWidget*> sheetControls_;
    std::function<void()> didEnd_;
};

} // namespace zav
