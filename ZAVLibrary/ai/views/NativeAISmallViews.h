#pragma once

#include "ai/StudioAIPanelRules.h"
#include "design/NativeSurface.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QVariantAnimation;
class QVBoxLayout;

// The AI panel's small views: the initials badge and status dot of its header, the plan's progress bar
// and step rows, and the stream's entries (an action group of lines, a sound card for a layer the AI
// made, the person's message bubble). Every text from the AI is shown as plain text. Each composite
// entry is one accessibility element. Main thread only.
namespace zav {

class NativeLabel;
class NativeStudioPill;

// The panel's colours beyond the palette's.
const DynamicColour& aiLauncherFill();   // white, #3A3A3E in dark
const DynamicColour& aiQuietFill();      // cards and bubbles
const DynamicColour& aiFieldFill();      // the send box
const DynamicColour& aiAttention();      // the question's orange
const DynamicColour& aiToneColour(AIPanelTone tone);

// A label for the AI's texts: plain text, the system font at `size`, wrapping at words.
NativeLabel* makeAILabel(const QString& text, int size, bool semibold, bool secondary, QWidget* parent = nullptr);

class NativeAIMark final : public QWidget {
public:
    explicit NativeAIMark(QWidget* parent = nullptr);
    void setInitials(const QString& initials);
    const QString& initials() const { return initials_; }
    // 13 pt for one letter, 11 pt for more.
    int initialsPointSize() const;
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString initials_ = QStringLiteral("AI");
};

class NativeAIDot final : public QWidget {
public:
    explicit NativeAIDot(QWidget* parent = nullptr);
    void setTone(AIPanelTone tone);
    AIPanelTone tone() const { return tone_; }
    // Breathes (opacity 1 to 0.35 and back, 0.6 s) while on screen without Reduce Motion.
    void setPulsing(bool pulsing);
    bool pulsing() const { return pulsing_; }
    bool breathing() const;
    QSize sizeHint() const override { return {7, 7}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void applyPulse();

    AIPanelTone tone_ = AIPanelTone::off;
    bool pulsing_ = false;
    qreal opacity_ = 1;
    QPointer<QVariantAnimation> breathe_;
};

class NativeAIProgressBar final : public QWidget {
public:
    explicit NativeAIProgressBar(QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    QSize sizeHint() const override { return {100, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
    double shown_ = 0;
};

class NativeAIStepRow final : public QWidget {
public:
    NativeAIStepRow(std::size_t number, const QString& text, const QString& status, QWidget* parent = nullptr);
    NativeLabel& textLabel() const { return *text_; }

private:
    NativeLabel* text_ = nullptr;
};

class NativeAIActionGroup final : public QWidget {
public:
    // The most lines a group keeps on screen; its count goes on counting.
    static constexpr int kShownLines = 80;

    explicit NativeAIActionGroup(const QString& title, QWidget* parent = nullptr);
    void addLine(const QString& text, bool ok);
    // Counts lines that were never shown (a burst beyond the lines a group keeps).
    void addHiddenLines(std::size_t count);
    void refreshHeader();
    void toggle();
    void setCollapsed(bool collapsed) { collapsed_ = collapsed; }
    bool collapsed() const { return collapsed_; }
    std::size_t count() const { return count_; }
    NativeStudioPill& header() const { return *header_; }
    QWidget& body() const { return *body_; }
    int shownLines() const;

private:
    NativeStudioPill* header_ = nullptr;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    std::size_t count_ = 0;
    bool collapsed_ = false;
};

class NativeAISoundCard final : public NativeSurface {
public:
    NativeAISoundCard(const QString& title, std::function<void()> play, QWidget* parent = nullptr);
    NativeStudioPill& playPill() const { return *play_; }

private:
    NativeStudioPill* play_ = nullptr;
};

class NativeAIBubble final : public QWidget {
public:
    explicit NativeAIBubble(const QString& text, QWidget* parent = nullptr);
    void setDetail(const QString& detail);
    const QString& detail() const { return detail_; }
    NativeLabel& detailLabel() const { return *detailLabel_; }

private:
    QString detail_;
    NativeLabel* detailLabel_ = nullptr;
};

// Runs the appear animation on a new entry of the panel: only on screen, and only for the first few of
// one turn of the event loop (a burst of thousands comes in at once).
void animateAIEntry(QWidget& entry);

// Marks `entry` as one accessibility element of `role` named `label`, whose parts are not read one by one
// (`keepChildren` leaves its controls reachable).
void makeAIAccessibleEntry(QWidget& entry, int role, const QString& label, bool keepChildren = false);

} // namespace zav
