#pragma once

#include "pages/projects/NativeCardGrid.h"
#include "projects/ProjectCardTexts.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QMenu;

// One project of the Projects overview as a card: colour, name, "Working on", client and tags, status,
// due text, waveform strip, counts and change time in the grid form; name, status, count and deadline
// on one line in the compact list form. It opens its project on a click, Return, Enter, Space or an
// accessibility press, shows the project's menu on a secondary click, and moves the focus between the
// cards with the arrow keys. Immutable once built except for its border. Main thread only.
namespace zav {

class NativeHoverTracker;
class NativeLabel;
class NativeProjectStrip;
class NativeSurface;

class NativeProjectCard final : public QWidget, public NativeGridCard {
    Q_OBJECT

public:
    using Summary = ProjectCardSummary;

    // Every view of the card, built from `summary` (texts relative to `now`).
    NativeProjectCard(Summary summary, bool compact, DateTime now = currentDateTime(), QWidget* parent = nullptr);
    ~NativeProjectCard() override;

    const Summary& summary() const { return summary_; }
    bool compact() const override { return compact_; }

    std::function<void()> onOpen;
    std::function<std::unique_ptr<QMenu>()> menuProvider;

    NativeSurface& surface() const { return *surface_; }
    NativeProjectStrip* strip() const { return strip_; }
    NativeHoverTracker& hover() const { return *hover_; }
    // Whether the border shows the pointer or focus colour.
    bool borderHighlighted() const { return highlighted_; }
    // The menu on show after a secondary click, if any.
    QMenu* shownMenu() const { return menu_.get(); }

    // The views, for the page's tests (none when the form has no such view).
    NativeLabel* titleLabel() const { return title_; }
    NativeLabel* metaLabel() const { return meta_; }
    NativeLabel* dueLabel() const { return due_; }
    NativeLabel* factsLabel() const { return facts_; }
    NativeLabel* changeLabel() const { return change_; }
    NativeLabel* countLabel() const { return count_; }
    NativeLabel* deadlineLabel() const { return deadline_; }
    QWidget* workingBadge() const { return working_; }
    QWidget* statusBadge() const { return status_; }

    // "12 sounds · 0:48.30 · 3 used in edits", the parts that are not empty.
    static std::string factsText(const Summary& summary);
    // The top inset of the grid form's column: 16 less the title's leading above its capitals.
    static double opticalTopInset(const QFont& titleFont);

    // What an accessibility press does.
    void accessibilityPress();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void buildGrid(QWidget& header, QWidget* meta, QWidget& badge, DateTime now);
    void buildList(QWidget& header, QWidget* meta, QWidget& badge, DateTime now);
    void setHighlighted(bool on);
    void moveFocus(int direction);

    Summary summary_;
    bool compact_;
    bool highlighted_ = false;
    bool hovered_ = false;
    NativeSurface* surface_ = nullptr; // children
    NativeProjectStrip* strip_ = nullptr;
    NativeLabel* title_ = nullptr;
    NativeLabel* meta_ = nullptr;
    NativeLabel* due_ = nullptr;
    NativeLabel* facts_ = nullptr;
    NativeLabel* change_ = nullptr;
    NativeLabel* count_ = nullptr;
    NativeLabel* deadline_ = nullptr;
    QWidget* working_ = nullptr;
    QWidget* status_ = nullptr;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<NativeHoverTracker> hover_;
};

} // namespace zav
