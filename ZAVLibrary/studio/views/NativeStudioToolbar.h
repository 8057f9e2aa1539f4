#pragma once

#include <QWidget>

#include <array>
#include <vector>

// The toolbar above the Studio editor: a group of views pinned to each side and, centred between them,
// groups of tool pills that give way as the window narrows. Each time the width changes every pill is
// reset and the squeeze steps run in order, measured again before each, until the three groups fit with
// 16 points on either side of the centre: squeezable pills turn into icons, then every tool takes its
// short title, then tool groups turn into icons (in `iconOrder`, or each tool alone, last first).
// Main thread only.
namespace zav {

class NativeStackView;
class NativeStudioPill;

class NativeStudioToolbar final : public QWidget {
    Q_OBJECT

public:
    NativeStudioToolbar(const std::vector<QWidget*>& leading, const std::vector<std::vector<QWidget*>>& toolGroups,
                        const std::vector<QWidget*>& trailing, std::vector<NativeStudioPill*> squeezable,
                        QWidget* parent = nullptr);

    NativeStackView& centre() const { return *centre_; }
    const std::array<NativeStackView*, 2>& sides() const { return sides_; }
    const std::vector<NativeStudioPill*>& tools() const { return tools_; }
    const std::vector<NativeStudioPill*>& squeezable() const { return squeezable_; }
    double fittedWidth() const { return fittedWidth_; }

    const std::vector<std::vector<NativeStudioPill*>>& iconOrder() const { return iconOrder_; }
    void setIconOrder(std::vector<std::vector<NativeStudioPill*>> order) { iconOrder_ = std::move(order); }

    // The natural widths of the leading stack, the centre and the trailing stack, summed.
    double naturalWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void fit(double width);
    void place();

    NativeStackView* centre_;         // child
    std::array<NativeStackView*, 2> sides_{}; // children
    std::vector<NativeStudioPill*> tools_;
    std::vector<NativeStudioPill*> squeezable_;
    std::vector<std::vector<NativeStudioPill*>> iconOrder_;
    double fittedWidth_ = -1;
};

// The natural width of a stack: its shown arranged views (stacks by their own natural width, other views
// by their size hint, or the larger of their minimum hint and frame when they have none) plus spacing.
double studioStackNaturalWidth(const NativeStackView& stack);

// The visibility priority a view has in a stack (1000 unless set); 0 hides the view until a non-zero
// priority shows it again (a view the owner hid stays hidden).
int studioVisibilityPriority(const QWidget& view);
void setStudioVisibilityPriority(QWidget& view, int priority);

// Gives every one of `views` (arranged views of `stack`) priority 1000, then hides them in order, each
// only while `width` is smaller than the stack's present width; answers those it hid, in order.
std::vector<QWidget*> collapseToolbarToWidth(NativeStackView& stack, const std::vector<QWidget*>& views, double width);

} // namespace zav
