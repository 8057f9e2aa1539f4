#pragma once

#include "ai/StudioAIPanelRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QMenu;
class QScrollArea;
class QVBoxLayout;

// The one view inside the AI panel, wherever it is placed: who the AI is and how it is, the plan with its
// progress, the stream of what the AI did and what the person wrote, the AI's question with its choices,
// Undo AI Changes / Keep, and the box for writing to the AI. It keeps no state of the AI's work; the
// controller drives it and it reports the person's actions through its callbacks. Main thread only.
namespace zav {

class NativeAIActionGroup;
class NativeAIBubble;
class NativeAIDot;
class NativeAIMark;
class NativeAIProgressBar;
class NativeLabel;
class NativeStudioPill;
class NativeSurface;

class NativeAIPanelContent final : public QWidget {
public:
    explicit NativeAIPanelContent(QWidget* parent = nullptr);
    ~NativeAIPanelContent() override;

    std::function<void(const std::string&)> onSend;
    std::function<void()> onUndo;
    std::function<void()> onKeep;
    std::function<void(AIPanelStyle)> onStyle;
    std::function<void()> onHide;
    std::function<bool()> onEscape;

    void setName(const QString& name, const QString& initials);
    void setStatus(const QString& text, AIPanelTone tone);
    void setPulsing(bool pulsing);
    void renderPlan(const std::vector<AIPlanStep>& plan);
    // Folds the current group and appends a new, open one.
    void beginGroup(const QString& title);
    NativeAIActionGroup* group() const;
    // Appends an entry; the stream keeps the newest 80.
    void appendToStream(QWidget* view);
    void showQuestion(const QString& question, const std::vector<std::string>& choices,
                      std::function<void(const std::string&)> pick);
    void closeQuestion();
    bool questionOpen() const { return questionOpen_; }
    // Scrolls to the last entry at the next turn, once however often it is asked.
    void scrollToEnd();
    void setDecisionVisible(bool visible);
    void setStyleCurrent(AIPanelStyle style) { styleCurrent_ = style; }
    AIPanelStyle styleCurrent() const { return styleCurrent_; }

    // Return in the field or the send pill.
    void submit();
    // The options menu: where the panel lives, or hide it.
    void showOptionsMenu();
    // Fills `menu` with the options (for the menu and for tests).
    void fillOptionsMenu(QMenu& menu);

    // ---- Parts, for the controller's views and for tests
    NativeAIMark& mark() const { return *mark_; }
    NativeLabel& nameLabel() const { return *name_; }
    NativeLabel& statusLabel() const { return *status_; }
    NativeAIDot& statusDot() const { return *statusDot_; }
    QWidget& planBox() const { return *planBox_; }
    NativeLabel& planCount() const { return *planCount_; }
    NativeAIProgressBar& progress() const { return *progress_; }
    QWidget& planSteps() const { return *planSteps_; }
    QWidget& stream() const { return *stream_; }
    int streamCount() const;
    QWidget* streamEntry(int index) const;
    NativeSurface& questionCard() const { return *questionCard_; }
    NativeLabel& questionLabel() const { return *questionLabel_; }
    QWidget& questionChoices() const { return *questionChoices_; }
    QLineEdit& field() const { return *field_; }
    QWidget& decision() const { return *decision_; }
    NativeStudioPill& menuButton() const { return *menuButton_; }
    NativeStudioPill& sendPill() const { return *send_; }
    NativeStudioPill& undoPill() const { return *undo_; }
    NativeStudioPill& keepPill() const { return *keep_; }
    QScrollArea* scroll() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildLayout();

    bool questionOpen_ = false;
    NativeAIMark* mark_ = nullptr;
    NativeLabel* name_ = nullptr;
    NativeLabel* status_ = nullptr;
    NativeAIDot* statusDot_ = nullptr;
    NativeStudioPill* menuButton_ = nullptr;
    QWidget* planBox_ = nullptr;
    NativeLabel* planTitle_ = nullptr;
    NativeLabel* planCount_ = nullptr;
    NativeAIProgressBar* progress_ = nullptr;
    QWidget* planSteps_ = nullptr;
    QVBoxLayout* planStepsLayout_ = nullptr;
    QWidget* stream_ = nullptr;
    QVBoxLayout* streamLayout_ = nullptr;
    QPointer<QScrollArea> scroll_;
    NativeSurface* questionCard_ = nullptr;
    NativeLabel* questionLabel_ = nullptr;
    QWidget* questionChoices_ = nullptr;
    QVBoxLayout* questionChoicesLayout_ = nullptr;
    std::function<void(const std::string&)> questionPick_;
    QLineEdit* field_ = nullptr;
    NativeStudioPill* send_ = nullptr;
    QWidget* decision_ = nullptr;
    NativeStudioPill* undo_ = nullptr;
    NativeStudioPill* keep_ = nullptr;
    QPointer<NativeAIActionGroup> group_;
    AIPanelStyle styleCurrent_ = AIPanelStyle::docked;
    bool scrollPending_ = false;
    QPointer<QMenu> optionsMenu_;
};

} // namespace zav
