#pragma once

#include "ai/NativeStudioAIPanel.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>


// The AI panel's views on the desktop: the content, the corner launcher with its card, and the floating
// "Your AI" window, placed in the hosts the Studio page lends (the dock beside the timeline and the
// page's root for the corner). The content, launcher and card are made once and moved between hosts; a
// host that goes away hands them back first. Main thread only.
namespace zav {

class NativeAILauncher;
class NativeAIPanelContent;
class NativeAIBubble;
class NativeSurface;
class UserDefaults;

// Where a floating window goes the first time: its top-left corner 380 points in from the right edge
// of the screen's work area and 40 below its top.
QRect firstAIPanelFrame(const QRect& workArea);
// The same over the window `beneath` with the frames of its `controls` (all in screen coordinates): beside
// the window, right then left, where the work area has room; otherwise the spot of the work area that
// covers the fewest controls, the corner above first among equals.
QRect firstAIPanelFrame(const QRect& workArea, const QRect& beneath, const std::vector<QRect>& controls);
// The screen frames of the controls a person uses in `window` that show now: buttons, fields, sliders
// and other widgets that take the focus by Tab, but no scroll views.
std::vector<QRect> controlFrames(const QWidget& window);
// The saved frame when it still lies on one of `screens` (at least partly) and is at least the
// minimum size; none otherwise.
std::optional<QRect> restoredAIPanelFrame(const std::optional<QRect>& saved, const std::vector<QRect>& screens);

class NativeAIPanelHost final : public AIPanelViews {
public:
    static constexpr int kWindowWidth = 360;
    static constexpr int kWindowHeight = 560;
    static constexpr int kWindowMinimumWidth = 300;
    static constexpr int kWindowMinimumHeight = 360;
    static constexpr const char* kFrameKey = "ZAVStudioAIPanel";

    // `defaults` keeps the floating window's frame; the controller outlives the host.
    NativeAIPanelHost(NativeStudioAIPanel& controller, UserDefaults& defaults);
    ~NativeAIPanelHost() override;
    NativeAIPanelHost(const NativeAIPanelHost&) = delete;
    NativeAIPanelHost& operator=(const NativeAIPanelHost&) = delete;

    // The Studio page's loans; each host is held weakly.
    void setDockHost(QWidget* host, std::function<void(bool)> showDock);
    void setOverlayHost(QWidget* host);
    // The alert sound; `QApplication::beep` unless replaced.
    std::function<void()> beep;

    NativeAIPanelContent& content() const;
    NativeAILauncher& launcher() const;
    NativeSurface& card() const;
    QWidget* floatingWindow() const { return window_.data(); }
    NativeAIBubble* bubble(std::size_t number) const;

    // ---- AIPanelViews
    void setName(const std::string& name, const std::string& initials) override;
    void setStatus(const std::string& text, AIPanelTone tone) override;
    void setPulsing(bool pulsing) override;
    void renderPlan(const std::vector<AIPlanStep>& plan) override;
    bool hasGroup() const override;
    void beginGroup(const std::string& title) override;
    void addLine(const std::string& text, bool ok) override;
    void appendSoundCard(const std::string& title, std::function<void()> play) override;
    std::size_t appendBubble(const std::string& text) override;
    void setBubbleDetail(std::size_t bubble, const std::string& detail) override;
    void showQuestion(const std::string& question, const std::vector<std::string>& choices,
                      std::function<void(const std::string&)> pick) override;
    void closeQuestion() override;
    bool questionOpen() const override;
    void scrollToEnd() override;
    void setStyleCurrent(AIPanelStyle style) override;
    void setDecisionVisible(bool visible) override;
    void alert() override;
    void setLauncherInitials(const std::string& initials) override;
    void setLauncherWorking(bool working) override;
    void setLauncherAttention(bool attention) override;
    void setLauncherOpen(bool open) override;
    void focusLauncher() override;
    bool hasDockHost() const override { return !dockHost_.isNull(); }
    bool hasOverlayHost() const override { return !overlayHost_.isNull(); }
    void showDock(bool shown) override;
    void showFloating() override;
    void hideFloating() override;
    void removeLauncherAndCard() override;
    void installLauncher() override;
    void installInDock() override;
    void openCard(bool animated) override;
    void foldCard(bool animated) override;

    // Makes the views of the entries added since the last turn (the newest 80 of them).
    void flushStream() const;

private:
    class FloatingWindow;
    struct PendingEntry {
        enum class Kind { group, card, bubble };
        Kind kind = Kind::card;
        std::string title;
        std::function<void()> play;
        std::size_t number = 0;
        std::deque<std::pair<std::string, bool>> lines;
        std::size_t dropped = 0;
        bool collapsed = false;
        std::string detail;
    };
    static void keepLine(std::deque<std::pair<std::string, bool>>& lines, std::size_t& dropped,
                         const std::string& text, bool ok);
    void trimPending();
    void scheduleFlush();
    void install(QWidget& host, QWidget& view);
    void guard(QWidget& host);
    void placeCard();
    void saveFrame();
    QWidget* windowBeneath() const;

    NativeStudioAIPanel& controller_;
    UserDefaults& defaults_;
    std::shared_ptr<NativeAIPanelHost*> self_;
    QPointer<NativeAIPanelContent> content_;
    QPointer<NativeAILauncher> launcher_;
    QPointer<NativeSurface> card_;
    QPointer<QWidget> window_;
    QPointer<QWidget> dockHost_;
    std::function<void(bool)> showDock_;
    QPointer<QWidget> overlayHost_;
    mutable std::map<std::size_t, QPointer<NativeAIBubble>> bubbles_;
    std::size_t nextBubble_ = 0;
    // Entries not yet made (`flushStream`), and lines for the group already shown.
    mutable std::deque<PendingEntry> pending_;
    mutable PendingEntry* currentPending_ = nullptr;
    mutable std::deque<std::pair<std::string, bool>> shownGroupLines_;
    mutable std::size_t shownGroupDropped_ = 0;
    mutable bool foldShownGroup_ = false;
    mutable bool flushScheduled_ = false;
    bool cardFolding_ = false;
};

} // namespace zav
