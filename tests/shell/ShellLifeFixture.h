/*
 * Opens a workspace window with its WorkspaceLife while everything outside the shell is an
 * in-memory fake that records calls and answers as a test sets it. openLife opens the window
 * through ShellFixture, fills a ShellEnvironment with factories, callbacks and shared fakes, and
 * builds the life from the controller and that environment. The factories leave raw pointers to
 * what they made in the fixture, so a test can inspect objects it does not own. The life is built
 * on the controller and must go first, which is the order TearDown and closeLife keep.
 */
#pragma once

#include "ScriptedPrompts.h"
#include "ShellFixture.h"
#include "controls/buttons/NativeCheck.h"
#include "shell/WorkspaceLife.h"

#include <QWidget>

#include <deque>
#include <set>

namespace zav::testing {

// Holds at most one hot key. A test refuses chosen pairs of key code and modifiers through
// `refused`, or every new key by giving a reason in `unavailable`.
class FakeShortcut final : public GlobalShortcut {
public:
    std::set<std::pair<std::uint32_t, std::uint32_t>> refused;
    std::optional<std::string> unavailable;
    std::vector<NativeHotKey> attempts;

    bool registerHotKey(const NativeHotKey& hotKey) override {
        attempts.push_back(hotKey);
        // The key already held succeeds before the refusals are looked at, so it stays registered
        // even if a test has since added it to `refused`.
        if (active_ && *active_ == hotKey) {
            return true;
        }
        // The old key is given up before the new one is tried, so a refused change leaves none.
        // With A active and B refused, registering B returns false and active() is empty; a caller
        // that wants A back must register it again.
        active_.reset();
        if (unavailable || refused.contains({hotKey.keyCode, hotKey.modifiers})) {
            return false;
        }
        active_ = hotKey;
        return true;
    }
    void unregisterHotKey() override { active_.reset(); }
    std::optional<NativeHotKey> active() const override { return active_; }
    std::optional<std::string> unavailableReason() const override { return unavailable; }

private:
    std::optional<NativeHotKey> active_;
};

// Borrows the fixture's shortcut instead of owning one, so the recorded attempts can still be read
// after the panel is gone.
class FakeQuickSearch final : public QuickSearchPanel {
public:
    explicit FakeQuickSearch(FakeShortcut& shortcut)
        : shortcut_(shortcut) {}
    void show() override { ++shows; }
    void close(const std::string& reason) override { closes.push_back(reason); }
    GlobalShortcut& registration() override { return shortcut_; }
    int shows = 0;
    std::vector<std::string> closes;

private:
    FakeShortcut& shortcut_;
};

class FakeStatusItem final : public StatusItem {
public:
    void setVisible(bool visible) override { visible_ = visible; }
    bool isVisible() const override { return visible_; }

private:
    bool visible_ = false;
};

class FakeLoginItem final : public LoginItem {
public:
    bool enabled = false;
    std::optional<Failure> failure;
    std::vector<bool> changes;
    bool isEnabled() const override { return enabled; }
    std::optional<Failure> setEnabled(bool on) override {
        // The attempt is recorded even when it fails; `enabled` then keeps its old value, so a
        // test can tell what was asked for from what took effect.
        changes.push_back(on);
        if (failure) {
            return failure;
        }
        enabled = on;
        return std::nullopt;
    }
};

class FakeSetupView final : public SetupView {
public:
    FakeSetupView() { widget.setObjectName(QStringLiteral("fakeSetup")); }
    QWidget& view() override { return widget; }
    void tearDown() override { ++tearDowns; }
    bool handleShortcutPress() override { return takesShortcut; }
    void closePracticePanel() override { ++practiceCloses; }
    QWidget widget;
    int tearDowns = 0;
    int practiceCloses = 0;
    bool takesShortcut = false;
};

class FakeSpeechQueue final : public SpeechQueue {
public:
    bool drained = true;
    bool finished = false;
    // Leaves `drained` alone: a test sets that to false to keep the queue busy after finish(), and
    // back to true to let it end.
    void finish() override { finished = true; }
    bool isDrained() const override { return drained; }
};

class FakeAIPanel final : public AIPanel {
public:
    std::vector<std::optional<std::string>> connected;
    int disconnects = 0;
    int working = 0;
    int idleRestarts = 0;
    std::vector<std::string> outbox;
    std::vector<AIActivityLine> lines;
    bool hasChanges = false;
    bool decisionVisible = false;

    void clientConnected(const std::optional<std::string>& client) override {
        connected.push_back(client);
        on = true;
    }
    void clientDisconnected() override {
        ++disconnects;
        on = false;
    }
    bool isConnected() const override { return on; }
    bool on = false;
    void beginWorking() override { ++working; }
    void restartIdleTimer() override { ++idleRestarts; }
    // Hands over the waiting messages and leaves the list empty, so each message is taken once.
    std::vector<std::string> takeOutbox() override { return std::exchange(outbox, {}); }
    void addActivity(const std::string& text, const std::optional<std::string>& layer, bool ok) override {
        lines.push_back({text, layer, ok});
    }
    void setHasChanges(bool changed) override { hasChanges = changed; }
    void setDecisionVisible(bool visible) override { decisionVisible = visible; }
};

class FakeStudioAI final : public StudioAIController {
public:
    nlohmann::json nextResult = studioMCPToolResult("Done.", false);
    bool changed = false;
    int checkpoints = 0;
    int reverts = 0;
    int clears = 0;
    std::vector<std::string> ran;
    std::optional<std::string> mix = "mix-1";

    void ensureAICheckpoint() override { ++checkpoints; }
    // Records the tool's name, ignores its arguments and answers with nextResult. The whileRunning
    // hook is called before the result is read, so it can still change the answer of the same
    // call.
    Task<nlohmann::json> runAITool(std::string name, nlohmann::json) override {
        ran.push_back(name);
        if (whileRunning) {
            whileRunning();
        }
        co_return nextResult;
    }
    // Runs inside each call, while the bridge awaits it.
    std::function<void()> whileRunning;
    bool aiChangedSound() const override { return changed; }
    bool revertAIChanges() override {
        ++reverts;
        // Returns whether there was a change to revert and clears the mark, so a second revert in
        // a row returns false.
        return std::exchange(changed, false);
    }
    // Only counted: `changed` keeps its value, unlike after a revert.
    void clearAICheckpoint() override { ++clears; }
    void showEditorForAI() override { ++editorShown; }
    void watchOpenedSounds(std::function<void()> opened) override { onOpened = std::move(opened); }
    int editorShown = 0;
    std::function<void()> onOpened;
    std::optional<std::string> openMixID() const override { return mix; }
};

// A workspace window with its companions over fakes of everything outside the shell.
class ShellLifeFixture : public ShellFixture {
protected:
    void TearDown() override {
        life.reset();
        ShellFixture::TearDown();
    }

    // The callbacks capture the fixture, so they may run only while it lives. The login item, AI
    // panel and speech queue are shared with the fixture and exist from its construction, so a
    // test can prepare them before openLife.
    ShellEnvironment makeEnvironment() {
        ShellEnvironment environment;
        environment.background.makeQuickSearch = [this](NativeLibraryModel&) {
            auto panel = std::make_unique<FakeQuickSearch>(shortcut);
            // Taken before ownership passes to the caller, and valid only as long as the caller
            // keeps the panel.
            quick = panel.get();
            return panel;
        };
        environment.background.makeStatusItem = [this](auto search, auto open, auto shortcutShown) {
            // The status item's callbacks are kept so that a test can act as the tray: `first` is
            // the search action, `second` the open action.
            trayActions = {std::move(search), std::move(open)};
            trayShortcut = std::move(shortcutShown);
            auto item = std::make_unique<FakeStatusItem>();
            tray = item.get();
            return item;
        };
        environment.background.loginItem = login;
        environment.setupView = [this](NativeLibraryModel&) {
            auto view = std::make_unique<FakeSetupView>();
            setupView = view.get();
            return view;
        };
        environment.library.showDuplicates = [this] { ++duplicatesShown; };
        environment.library.showDiscovery = [this] { ++discoveryShown; };
        environment.library.findNewPools = [this] { ++poolSearches; };
        // Evaluated at each call, so a test can make the studio appear or disappear while the life
        // is open; null stands for no studio.
        environment.studioAI = [this]() -> StudioAIController* { return studioPresent ? &studio : nullptr; };
        environment.aiPanel = panel;
        environment.speech = speech;
        return environment;
    }

    // Version 2 counts as finished setup, so by default none is due. A state passed in replaces
    // the default whole and must carry the version itself if setup is to stay out of the way.
    WorkspaceLife& openLife(const nlohmann::json& state = nlohmann::json{{"native:setup-version", 2}}) {
        open(state);
        environment = makeEnvironment();
        life = std::make_unique<WorkspaceLife>(*controller, environment);
        return *life;
    }

    // Closes the window and its companions (a test that opens several in turn).
    void closeLife() {
        life.reset();
        closeWorkspace();
        // The fakes behind these two pointers belonged to the companions just closed; the pointers
        // stay null until the factories run again.
        quick = nullptr;
        tray = nullptr;
    }

    ScriptedPrompts prompts;
    FakeShortcut shortcut;
    FakeQuickSearch* quick = nullptr;
    FakeStatusItem* tray = nullptr;
    std::pair<std::function<void()>, std::function<void()>> trayActions;
    std::function<std::optional<NativeHotKey>()> trayShortcut;
    std::shared_ptr<FakeLoginItem> login = std::make_shared<FakeLoginItem>();
    FakeSetupView* setupView = nullptr;
    std::shared_ptr<FakeSpeechQueue> speech = std::make_shared<FakeSpeechQueue>();
    std::shared_ptr<FakeAIPanel> panel = std::make_shared<FakeAIPanel>();
    FakeStudioAI studio;
    bool studioPresent = true;
    int duplicatesShown = 0;
    int discoveryShown = 0;
    int poolSearches = 0;
    ShellEnvironment environment;
    std::unique_ptr<WorkspaceLife> life;
};

} // namespace zav::testing
