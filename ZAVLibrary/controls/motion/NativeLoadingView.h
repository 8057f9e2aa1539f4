#pragma once

#include "controls/motion/LoadingSkeleton.h"
#include "platform/MainQueue.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace zav {

// The placeholder over a list or a waveform while its content is made: grey skeleton shapes with a
// soft highlight sweeping across them. It shows only after a short delay, so fast work never flashes;
// it never takes clicks; and it speaks to assistive technology: the loading label is announced once
// when the overlay really shows, and the outcome when that loading ends.
//
// The delay runs on the main queue given at creation (a virtual clock in tests); the highlight is a Qt
// animation. Qt has no announcement call: announcements go to `announce` when set, else they become
// the overlay's accessible name with a name-change notification. Main thread only.
class NativeLoadingView final : public QWidget {
    Q_OBJECT

public:
    using Style = NativeLoadingStyle;

    struct State {
        enum class Kind { idle, loading, ready, error, empty, cancelled };

        Kind kind = Kind::idle;
        QString text;       // the label of `loading`, the message of `ready` and `error`
        bool quiet = false; // `loading` only: content is on screen, so the overlay stays hidden

        static State idle() { return {}; }
        static State loading(QString label, bool quiet = false) {
            return {Kind::loading, std::move(label), quiet};
        }
        static State ready(QString message) { return {Kind::ready, std::move(message), false}; }
        static State error(QString message) { return {Kind::error, std::move(message), false}; }
        static State empty() { return {Kind::empty, {}, false}; }
        static State cancelled() { return {Kind::cancelled, {}, false}; }

        bool isLoading() const { return kind == Kind::loading; }
        friend bool operator==(const State&, const State&) = default;
    };

    // The announcement of a loading's outcome: the message of `ready` and `error`, "No results",
    // "Loading cancelled", and nothing for `idle` and `loading`.
    static QString outcomeAnnouncement(const State& state);

    // The highlight's animation key.
    static inline const QString kShimmerKey = QStringLiteral("loadingShimmer");

    NativeLoadingView(Style style, MainQueue& queue, QWidget* parent = nullptr);
    ~NativeLoadingView() override;

    Style style() const { return style_; }

    // The height of one skeleton row (50 at creation); the owning table sets its own.
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);

    const State& state() const { return state_; }

    // The only way to change the state (callers pass 0.18 s): an equal state changes nothing. A new
    // loading shows after `delay` seconds (at once for 0 or less) and is announced when it really
    // shows; a loading that follows a loading keeps its announcement, so a new label is not announced
    // again; the end of an announced loading announces its outcome.
    void setState(const State& state, double delay);

    void setStateDidChange(std::function<void(const State&)> callback) {
        stateDidChange_ = std::move(callback);
    }
    void setAnnounce(std::function<void(const QString&)> sink) { announce_ = std::move(sink); }

    bool delayElapsed() const { return delayElapsed_; }
    bool announcedLoading() const { return announcedLoading_; }

    // Shown to assistive technology (as a progress indicator) only while loading and not hidden.
    bool isAccessibilityElement() const;

    // Whether the highlight runs, and where it stands (0 to twice the width).
    bool isShimmering() const;
    double shimmerOffset() const;
    double shimmerWidth() const { return shimmerWidth_; }

    // The skeleton shapes for the present size.
    QPainterPath placeholderPath() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void presentIfDue();
    bool isReallyVisible() const;
    void postAnnouncement(const QString& text);
    void updateShimmer();
    void removeShimmer();
    void layoutPlaceholders();
    void visibilityChanged();
    void watchWindow();

    Style style_;
    MainQueue& queue_;
    double rowHeight_ = 50;
    State state_;
    TimerHandle delayedPresentation_;
    double shimmerWidth_ = 0;
    bool delayElapsed_ = false;
    bool announcedLoading_ = false;
    bool presenting_ = false;
    std::function<void(const State&)> stateDidChange_;
    std::function<void(const QString&)> announce_;
    QPainterPath path_;
    QPointer<QVariantAnimation> shimmer_;
    QPointer<QWidget> watchedWindow_;
};

} // namespace zav
