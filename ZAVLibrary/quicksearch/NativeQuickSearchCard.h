#pragma once

#include "quicksearch/QuickSearchLayout.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QAbstractButton;

// The views on the quick search card, top to bottom: the header (magnifier, field, shortcut chip), a
// divider, the empty box or the list, the notice bar, the footer divider and the footer (key hints, the
// Meaning / Name control, Auto-play and help). Heights follow `QuickSearchLayout`. Main thread only.
namespace zav {

class NativeButton;
class NativeQuickField;
class NativeSwitch;
class NativeQuickKeycap;

// The Meaning / Name control: two segments over a track, the selected one under an accent well that
// moves only when the selection changed.
class NativeQuickSearchKindControl final : public QWidget {
    Q_OBJECT

public:
    explicit NativeQuickSearchKindControl(QWidget* parent = nullptr);

    // True when Name was chosen.
    std::function<void(bool)> onChange;
    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int segment);
    const QuickSearchLayout::KindSegments& segments() const { return segments_; }
    const QuickSearchLayout::KindWell& well() const { return well_; }
    int wellMoves() const { return wellMoves_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void choose(int segment);
    void morphSelection();

    QuickSearchLayout::KindSegments segments_;
    QuickSearchLayout::KindWell well_;
    int selected_ = 0;
    int wellMoves_ = 0;
};

class NativeQuickSearchCard final : public QWidget {
    Q_OBJECT

public:
    explicit NativeQuickSearchCard(QWidget* parent = nullptr);

    NativeQuickField& field() const { return *field_; }
    NativeQuickKeycap& shortcutChip() const { return *shortcutChip_; }
    // The scope left of the field ("/Doors", "#Trailer"); hidden without a scope.
    NativeQuickKeycap& scopeChip() const { return *scopeChip_; }
    NativeQuickSearchKindControl& searchKind() const { return *searchKind_; }
    NativeSwitch& autoplaySwitch() const { return *autoplaySwitch_; }
    QLabel& emptyLabel() const { return *empty_; }
    QLabel& noticeLabel() const { return *noticeLabel_; }
    QAbstractButton& noticeButton() const;
    // The footer's hint groups and texts.
    struct FooterViews {
        QWidget* browse = nullptr;
        QWidget* play = nullptr;
        QWidget* send = nullptr;
        QWidget* autoplay = nullptr;
        QLabel* browseHint = nullptr;
        QLabel* playHint = nullptr;
        QLabel* sendHint = nullptr;
        QLabel* selectionHint = nullptr;
        QAbstractButton* help = nullptr;
    };
    const FooterViews& footer() const { return footer_; }
    // The area the result list fills.
    QWidget& listArea() const { return *listArea_; }
    // Puts the voice bar under the header, hidden; its height counts while it shows.
    void setVoiceBar(QWidget* bar);

    void setEmptyText(const QString& text);
    // Shows the notice bar with `text`, or hides it; answers the bar's height.
    double setNotice(const std::optional<QString>& text);
    // The list area's height (0 shows the empty box instead).
    void setListHeight(double list);
    // "Got it" on the notice.
    std::function<void()> onDismissNotice;

    double cardHeight() const;

    // The footer and its Direct Drop hint: the chooser stands above the one, centred on the other.
    QWidget* dropAnchor() const { return dropAnchor_; }
    QWidget* dropTrigger() const { return dropTrigger_; }

private:
    NativeQuickField* field_;
    NativeQuickKeycap* shortcutChip_;
    NativeQuickKeycap* scopeChip_ = nullptr;
    QWidget* emptyBox_;
    QLabel* empty_;
    QWidget* noticeBar_;
    QLabel* noticeLabel_;
    NativeButton* noticeButton_;
    QWidget* listArea_;
    QWidget* voiceBar_ = nullptr;
    NativeQuickSearchKindControl* searchKind_;
    NativeSwitch* autoplaySwitch_;
    double notice_ = 0;
    double list_ = 0;
    FooterViews footer_;
    QWidget* dropAnchor_ = nullptr;
    QWidget* dropTrigger_ = nullptr;
};

} // namespace zav
