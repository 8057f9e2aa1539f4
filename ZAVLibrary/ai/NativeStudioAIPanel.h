#pragma once

#include "ai/StudioAIConversation.h"
#include "ai/StudioAIPanelRules.h"
#include "platform/MainQueue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The AI panel's controller: which AI is connected and whether it works, its plan, the stream of what
// each tool call did, its questions, the person's messages and Undo AI Changes / Keep, and where the
// panel shows. It draws nothing itself: it drives the panel's views through `AIPanelViews`, which the
// desktop implements with widgets and tests fake. Timers run on the main queue's clock. Main thread only.
namespace zav {

// What the controller asks of the panel's views. Texts are the AI's own and are shown as plain text.
class AIPanelViews {
public:
    virtual ~AIPanelViews() = default;

    // ---- The content
    virtual void setName(const std::string& name, const std::string& initials) = 0;
    virtual void setStatus(const std::string& text, AIPanelTone tone) = 0;
    virtual void setPulsing(bool pulsing) = 0;
    virtual void renderPlan(const std::vector<AIPlanStep>& plan) = 0;
    virtual bool hasGroup() const = 0;
    // Folds the current action group and appends a new, open one.
    virtual void beginGroup(const std::string& title) = 0;
    // A line in the current group: a check mark when `ok`, a crossed circle when not.
    virtual void addLine(const std::string& text, bool ok) = 0;
    virtual void appendSoundCard(const std::string& title, std::function<void()> play) = 0;
    // Appends the person's message; the number names the bubble for `setBubbleDetail`.
    virtual std::size_t appendBubble(const std::string& text) = 0;
    virtual void setBubbleDetail(std::size_t bubble, const std::string& detail) = 0;
    virtual void showQuestion(const std::string& question, const std::vector<std::string>& choices,
                              std::function<void(const std::string&)> pick) = 0;
    virtual void closeQuestion() = 0;
    virtual bool questionOpen() const = 0;
    virtual void scrollToEnd() = 0;
    virtual void setStyleCurrent(AIPanelStyle style) = 0;
    virtual void setDecisionVisible(bool visible) = 0;
    // The system's alert sound.
    virtual void alert() = 0;

    // ---- The corner button
    virtual void setLauncherInitials(const std::string& initials) = 0;
    virtual void setLauncherWorking(bool working) = 0;
    virtual void setLauncherAttention(bool attention) = 0;
    // Open shows the chevron and the label "Fold the AI panel"; the ring spins only while folded.
    virtual void setLauncherOpen(bool open) = 0;
    virtual void focusLauncher() = 0;

    // ---- Placement
    virtual bool hasDockHost() const = 0;
    virtual bool hasOverlayHost() const = 0;
    virtual void showDock(bool shown) = 0;
    // Takes the launcher and the card away, makes the floating window once and puts the content in it.
    virtual void showFloating() = 0;
    virtual void hideFloating() = 0;
    virtual void removeLauncherAndCard() = 0;
    virtual void installLauncher() = 0;
    virtual void installInDock() = 0;
    virtual void openCard(bool animated) = 0;
    virtual void foldCard(bool animated) = 0;
};

class NativeStudioAIPanel final : public StudioAIConversation {
public:
    // How long a question waits, and how long the panel reads "Working…" after the last tool call.
    static constexpr double kQuestionWaitSeconds = 45;
    static constexpr double kIdleSeconds = 6;

    explicit NativeStudioAIPanel(MainQueue& mainQueue);
    ~NativeStudioAIPanel() override;
    NativeStudioAIPanel(const NativeStudioAIPanel&) = delete;
    NativeStudioAIPanel& operator=(const NativeStudioAIPanel&) = delete;

    // The views, set once they are made (the controller then shows "Your AI", "Not connected" and hides
    // the decision row); none while there are none. They must outlive the time they are set.
    void setViews(AIPanelViews* views);

    // ---- Hooks of the window and the Studio page (each skipped when unset)
    // Puts the open sound back as it was before the AI started; whether anything was put back.
    std::function<bool()> onUndoAll;
    std::function<void()> onKeep;
    std::function<void(const std::string& layerID)> onPlayLayer;
    // Reads and writes the stored style; without it the style counts as unset.
    struct Store {
        std::function<std::optional<std::string>()> get;
        std::function<void(const std::string&)> set;
    };
    std::optional<Store> store;

    // ---- The AI bridge
    void clientConnected(const std::optional<std::string>& name);
    void clientDisconnected();
    void beginWorking();
    void restartIdleTimer();
    void addActivity(const std::string& text, const std::optional<std::string>& layerID, bool ok);
    std::vector<std::string> takeOutbox();
    bool hasChanges() const { return hasChanges_; }
    void setHasChanges(bool changes) { hasChanges_ = changes; }

    // ---- The question and plan tools
    Task<std::optional<std::string>> ask(std::string question, std::vector<std::string> choices) override;
    void showPlan(std::vector<std::string> steps) override;
    void markStep(long long index, const std::string& status, const std::optional<std::string>& note) override;

    // ---- The person, through the views
    void sendMessage(const std::string& text);
    void submitAnswer(std::optional<std::string> answer);
    void pickChoice(const std::string& choice);
    void undoAIChanges();
    void keepAIChanges();
    void chooseStyle(AIPanelStyle style);
    void hidePanel();
    bool handleEscape();
    void launcherClicked();
    // The floating window is closing.
    void windowWillClose();

    // ---- Placement
    void applyStyle();
    void setExpanded(bool expanded, bool animated);
    // The settings window stored a style: show the panel there.
    void styleChosenInSettings();

    // ---- What the panel holds
    const std::optional<std::string>& clientName() const { return clientName_; }
    bool connected() const { return connected_; }
    bool working() const { return working_; }
    bool dismissed() const { return dismissed_; }
    bool expanded() const { return expanded_; }
    const std::vector<AIPlanStep>& plan() const { return plan_; }
    std::size_t outboxSize() const { return outbox_.size(); }
    const std::optional<std::string>& shownQuestion() const { return shownQuestion_; }
    const std::optional<std::string>& heldAnswer() const { return heldAnswer_; }
    bool waiting() const { return pending_ != nullptr; }
    std::optional<std::string> storedStyle() const;

    struct QuestionWait;

private:
    void updateStatus();
    void addLine(const std::string& text, bool ok);
    void renderPlan();
    void finishWorking();

    MainQueue& mainQueue_;
    AIPanelViews* views_ = nullptr;
    std::shared_ptr<NativeStudioAIPanel*> self_;
    std::optional<std::string> clientName_;
    bool connected_ = false;
    std::vector<AIPlanStep> plan_;
    bool working_ = false;
    TimerHandle idleTimer_;
    struct Message {
        std::string text;
        std::size_t bubble = 0;
    };
    std::vector<Message> outbox_;
    bool dismissed_ = false;
    bool expanded_ = false;
    bool hasChanges_ = false;
    std::shared_ptr<QuestionWait> pending_;
    std::optional<std::string> shownQuestion_;
    std::optional<std::string> heldAnswer_;
};

} // namespace zav
