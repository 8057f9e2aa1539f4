#pragma once

#include "pages/setup/SetupSceneLayer.h"
#include "platform/MainQueue.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

// A small looping demonstration of one way of working: finding a sound by name in Quick search, by
// describing it, or sending it into an editor's timeline. It plays by itself while it is in a window,
// one step every 0.07 s on the main queue, restarts after each loop, shows a still last frame under
// Reduce Motion and rebuilds itself when the appearance changes. No screen shows it yet. Main thread
// only.
namespace zav {

class NativeSetupScene final : public QWidget {
    Q_OBJECT

public:
    enum class Kind { quick, describe, send };
    static QString kindName(Kind kind); // "quick", "describe", "send"

    struct Row {
        QString title;
        QString detail;
        QString chip; // empty: none
    };
    static const std::vector<Row>& rowsOf(Kind kind);
    static QString queryOf(Kind kind);
    // The keycaps of the quick scene for a shortcut text: with "Space" in it, the rest and "space"
    // (this desktop's "+" joining them dropped); else the whole text.
    static std::vector<QString> keycapTexts(const QString& shortcut);

    static constexpr double kTickSeconds = 0.07;

    NativeSetupScene(Kind kind, QString shortcut, MainQueue& queue, QWidget* parent = nullptr);
    ~NativeSetupScene() override;

    Kind kind() const { return kind_; }
    int tick() const { return tick_; }
    const QString& typedText() const { return typedText_; }
    bool isRunning() const { return !timer_.isCancelled(); }
    SceneLayer& stage() const { return *stage_; }
    const std::vector<SceneLayer*>& rows() const { return rows_; }
    SceneLayer* highlight() const { return highlight_; }
    SceneLayer* typed() const { return typed_; }
    // Seconds on the scene's clock (the main queue's).
    double now() const;

    // One step of the timeline.
    void step();
    // The scene from its first frame again, without a timer.
    void rebuild();
    // The last frame, for Reduce Motion.
    void showStillFrame();

    QSize sizeHint() const override { return {520, 260}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void windowChanged();
    bool inWindow() const;
    void stopTimer();
    void typeText(const QString& text, int start);
    void revealRows(double spacing);
    void moveHighlight(std::size_t row);
    void reveal(SceneLayer& layer, double delay);
    void restart();

    Kind kind_;
    QString shortcut_;
    MainQueue& queue_;
    TimerHandle timer_;
    int tick_ = 0;
    std::unique_ptr<SceneLayer> stage_;
    SceneLayer* typed_ = nullptr;
    QString typedText_;
    std::vector<SceneLayer*> rows_;
    SceneLayer* highlight_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zav
