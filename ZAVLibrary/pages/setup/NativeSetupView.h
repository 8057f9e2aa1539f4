#pragma once

#include "controls/buttons/NativeSwitch.h"
#include "controls/text/NativeLabel.h"
#include "model/NativeLibraryModel.h"
#include "pages/host/SetupView.h"
#include "pages/setup/NativeSetupShortcutPicker.h"
#include "pages/setup/NativeShortcutKeyboard.h"
#include "pages/setup/PracticeSounds.h"
#include "pages/setup/SetupFlow.h"
#include "platform/Failure.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QKeyEvent;

// First-run setup: a view over the whole workspace that leads a newcomer through four pages (welcome, a
// practice quick search, the quick search shortcut, the sound folder with the choice to keep quick
// search ready in the background). Finishing applies the background choice, stores
// "native:setup-version" 2 and hands the window back through `finish`. While the view is in a window an
// application event filter watches the keys: on the shortcut page the keyboard follows them, and the
// shortcut itself is taken as a press. Pages are built when first shown. Main thread only.
namespace zav {

class Executor;
class LoginItem;
class MainQueue;
class NativeButton;
class NativePageHost;
class NativeSetupPractice;

// The page indicator: one dot per page, the current one a wider pill in the accent colour.
class NativeSetupDots final : public QWidget {
    Q_OBJECT

public:
    explicit NativeSetupDots(QWidget* parent = nullptr);
    int count() const { return count_; }
    int current() const { return current_; }
    void setCount(int count);
    void setCurrent(int current);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_ = 0;
    int current_ = 0;
};

class NativeSetupView final : public QObject, public SetupView {
    Q_OBJECT

public:
    // What setup stands on beyond the library model.
    struct Environment {
        MainQueue* queue = nullptr;
        // What the practice's private model stands on.
        NativeLibraryModel::Services practiceServices;
        std::optional<std::filesystem::path> practiceResources = practiceResourcesFolder();
        // Opening at login, for applying the background choice.
        std::shared_ptr<LoginItem> loginItem;
        // Where the login item is written (a file synced to disk, which a busy disk may hold up for long);
        // a failure comes back through `queue`. None: written at once on this thread.
        Executor* loginItemWriter = nullptr;
        // How a failure reaches the person (none: the controls' `presentError`).
        std::function<void(const Failure&)> presentError;
    };
    // Applies the background choice its own way; the failure, if any.
    using BackgroundChoiceHandler = std::function<std::optional<Failure>(bool)>;

    NativeSetupView(NativeLibraryModel& model, Environment environment,
                    BackgroundChoiceHandler applyBackgroundChoice = {}, std::function<void(bool)> finish = {});
    ~NativeSetupView() override;

    QWidget& view() override;
    void tearDown() override;
    bool handleShortcutPress() override;
    void closePracticePanel() override;

    SetupPage page() const { return page_; }
    void showPage(SetupPage page);
    void advance();
    void goBack();
    void skipPractice();
    void commitBackgroundChoice();
    void chooseFolder();

    // The key monitor's handler: whether `event` (on its way to `receiver`) is taken.
    bool handleMonitoredKey(const QObject* receiver, const QKeyEvent& event);
    // On the shortcut page, a key-down of the stored shortcut (Caps Lock and Num Lock do not count):
    // takes it as a press.
    bool matchesQuickSearchShortcut(const QKeyEvent& event);
    // The picker chose `hotKey`: stored at once, the page retitled, recognition forgotten.
    void shortcutChosen(const NativeHotKey& hotKey);
    void togglePicker();

    bool isCompleted() const { return completed_; }
    bool backgroundChoice() const { return backgroundChoice_; }
    bool sawBackgroundChoice() const { return sawBackgroundChoice_; }
    bool hasKeyMonitor() const { return keyMonitor_; }
    NativeButton& primary() const { return *primary_; }
    NativeButton& back() const { return *back_; }
    NativeButton& skip() const { return *skip_; }
    NativeSetupDots& dots() const { return *dots_; }
    NativePageHost& viewport() const { return *viewport_; }
    QWidget& footer() const { return *footer_; }
    NativeSetupPractice* practice() const { return practice_.get(); }
    QWidget* practiceContainer() const { return practiceContainer_.data(); }
    // The page's view when it was built (and not dropped since).
    QWidget* renderedPage(SetupPage page) const;
    NativeLabel* shortcutTitle() const { return shortcutTitle_.data(); }
    NativeLabel* shortcutFeedback() const { return shortcutFeedback_.data(); }
    NativeShortcutKeyboard* shortcutKeyboard() const { return shortcutKeyboard_.data(); }
    NativeSetupShortcutPicker* picker() const { return picker_.data(); }
    NativeLabel* libraryStatus() const { return libraryStatus_.data(); }
    NativeSwitch* backgroundSwitch() const { return backgroundSwitch_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Root;
    friend class Root;

    void layoutRoot();
    void movedToWindow();
    void leavingWindow();
    void installKeyMonitor();
    void removeKeyMonitor();
    void ensurePractice();
    void disposePractice();
    void placePracticeInContainer();
    void complete();
    void presentFailure(const Failure& failure);
    bool inWindow() const;

    std::unique_ptr<QWidget> buildPage(SetupPage page);
    std::unique_ptr<QWidget> buildWelcome();
    std::unique_ptr<QWidget> buildPractice();
    std::unique_ptr<QWidget> buildShortcut();
    std::unique_ptr<QWidget> buildLibrary();

    SetupPage page_ = SetupPage::welcome;
    NativeLibraryModel& model_;
    Environment environment_;
    BackgroundChoiceHandler applyBackgroundChoice_;
    QPointer<QWidget> root_;
    NativePageHost* viewport_ = nullptr;
    NativeButton* primary_ = nullptr;
    NativeButton* back_ = nullptr;
    NativeButton* skip_ = nullptr;
    NativeSetupDots* dots_ = nullptr;
    QWidget* footer_ = nullptr;
    QWidget* background_ = nullptr;
    bool backgroundChoice_ = true;
    bool sawBackgroundChoice_ = false;
    std::unique_ptr<NativeSetupPractice> practice_;
    bool keyMonitor_ = false;
    QPointer<NativeLabel> shortcutTitle_;
    QPointer<NativeLabel> shortcutFeedback_;
    QPointer<NativeShortcutKeyboard> shortcutKeyboard_;
    QPointer<NativeSetupShortcutPicker> picker_;
    QPointer<NativeLabel> libraryStatus_;
    QPointer<NativeSwitch> backgroundSwitch_;
    bool completed_ = false;
    std::map<SetupPage, QPointer<QWidget>> renderedPages_;
    QPointer<QWidget> practiceContainer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The setup factory of the running application.
SetupViewFactory makeNativeSetupViewFactory(NativeSetupView::Environment environment);

} // namespace zav
