#pragma once

#include <QWidget>

// What the Explorer shows in place of its table when there is nothing to list: the empty-list artwork,
// a title, up to three lines of detail and one button. Main thread only.
namespace zav {

class NativeButton;
class NativeLabel;

class NativeExplorerEmptyView final : public QWidget {
public:
    explicit NativeExplorerEmptyView(QWidget* parent = nullptr);

    NativeLabel& titleLabel() const { return *title_; }
    NativeLabel& detailLabel() const { return *detail_; }
    NativeButton& action() const { return *action_; }

    // The height the content needs at `width`.
    int fittingHeight(int width) const;

private:
    NativeLabel* title_;
    NativeLabel* detail_;
    NativeButton* action_;
};

} // namespace zav
