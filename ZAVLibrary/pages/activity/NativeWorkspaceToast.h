#pragma once

#include "pages/host/WorkspacePages.h"
#include "platform/MainQueue.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QParallelAnimationGroup;

// The transparent layer over the workspace that shows the activity center's notices as cards: the
// newest in front, at most three, older ones peeking out below as empty plates. Only the front card
// counts down (8 s for failures, 5 s otherwise), and only while the window is active, the pointer and
// the keyboard are outside the cards and no screen reader runs; a card uncovered again gets at least
// 3 s back. Hovering two or more cards spreads them into a column, which collapses 0.15 s after the
// pointer leaves. Clicks between and around the cards reach the workspace below. The 0.25 s tick, the
// collapse and the final hiding run on the main queue. Main thread only.
namespace zav {

class NativeToastCard;

class NativeWorkspaceToast final : public QWidget, public WorkspaceToasts {
    Q_OBJECT

public:
    static constexpr int kMaximumCards = 3;
    static constexpr double kTick = 0.25;
    static constexpr int kDefaultWidth = 360;

    explicit NativeWorkspaceToast(MainQueue& queue, QWidget* parent = nullptr);
    ~NativeWorkspaceToast() override;

    QWidget& view() override { return *this; }
    void show(const NativeActivityCenter::Notice& notice) override;
    void removeAll() override;
    void withdraw(const std::string& noticeID) override;

    // Places the cards: the front one (every one while spread) at full width, the others as plates.
    void layoutCards(bool animated);
    void dismiss(NativeToastCard* card);
    // The pointer entered (true) or left (false) a card.
    void hoverChanged(bool inside);

    const std::vector<QPointer<NativeToastCard>>& cards() const { return cards_; }
    bool expanded() const { return expanded_; }
    int hovering() const { return hovering_; }
    bool timerRunning() const { return !timer_.isCancelled(); }
    // Whether the countdown is held now (window not active, pointer or focus inside, screen reader).
    bool countdownPaused() const;
    // Where each card goes now (the end of any running animation).
    const std::vector<QRect>& cardSlots() const { return slots_; }

    // Where announcements go (Qt 6.4 has no announcement call); unset: an alert event on the card.
    std::function<void(const QString&)> announce;
    // Whether a screen reader runs (unset: the desktop's answer, `SystemAccessibility`).
    std::function<bool()> screenReaderRunning;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void tick();
    void startTick();
    void stopTick();
    void updateMask();
    void removeCardNow(NativeToastCard* card);
    int cardWidth() const;

    MainQueue& queue_;
    std::vector<QPointer<NativeToastCard>> cards_;
    std::vector<QRect> slots_;
    TimerHandle timer_;
    TimerHandle collapseTask_;
    TimerHandle hideTask_;
    int hovering_ = 0;
    bool expanded_ = false;
    QPointer<QWidget> returnFocus_;
    std::unique_ptr<QParallelAnimationGroup> animation_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zav
