#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QParallelAnimationGroup;
class QWidget;

// The quick search panel's opening and closing motion: the window fades in while the card settles from
// 4 pt lower, and fades out while the card sinks by 4 pt. Under Reduce Motion both are a 0.1 s fade
// without the card's motion. Main thread only.
namespace zav {

class NativeQuickHalo;

namespace QuickSearchMotion {

// How far the card sinks below its place at the start of opening and the end of closing.
inline constexpr double kCardDrop = 4;

struct Motion {
    double fade = 0; // seconds of the window's fade
    double card = 0; // seconds of the card's settle or sink; 0 for none

    friend bool operator==(const Motion&, const Motion&) = default;
};

// 0.18 s fade and 0.25 s settle; 0.1 s fade alone under Reduce Motion.
Motion opening(bool reduceMotion);
// 0.15 s fade and sink; 0.1 s fade alone under Reduce Motion.
Motion closing(bool reduceMotion);

} // namespace QuickSearchMotion

class NativeQuickSearchMotion final : public QObject {
    Q_OBJECT

public:
    NativeQuickSearchMotion(QWidget& panel, NativeQuickHalo& halo);
    ~NativeQuickSearchMotion() override;

    // Fades the panel in from its present opacity and settles the card from where it is, or from 4 pt
    // lower when it rests in place; replaces a running close.
    void animateIn();
    // Fades the panel out and sinks the card; `finished` runs when the fade ends, unless an opening
    // replaced it first.
    void animateOut(std::function<void()> finished);
    // Stops what runs and leaves the panel and the card where they are.
    void stop();
    bool isRunning() const;

private:
    QParallelAnimationGroup* start(double opacity, double fadeSeconds, double drop, double cardSeconds,
                                   bool exiting);

    QWidget& panel_;
    NativeQuickHalo& halo_;
    QPointer<QParallelAnimationGroup> running_;
};

} // namespace zav
