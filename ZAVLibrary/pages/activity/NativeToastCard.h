#pragma once

#include "design/NativeSurface.h"
#include "storage/app/NativeActivityCenter.h"

#include <functional>
#include <optional>
#include <utility>

class QLabel;

// One notice card of the workspace toasts: an outcome icon, the message split into a title and a
// detail, and a close button, on a white (dark: #3A3A3E) rounded surface with a shadow. It counts its
// own remaining seconds; the layer (`NativeWorkspaceToast`) runs the clock. Main thread only.
namespace zav {

class NativeButton;
class NativeLabel;

class NativeToastCard final : public NativeSurface {
    Q_OBJECT

public:
    explicit NativeToastCard(NativeActivityCenter::Notice notice, QWidget* parent = nullptr);
    ~NativeToastCard() override;

    const NativeActivityCenter::Notice& notice() const { return notice_; }
    double remaining() const { return remaining_; }
    void setRemaining(double seconds) { remaining_ = seconds; }

    // The card's height for `width`: the text's height at that width plus the margins, at least 48;
    // measured once per width.
    int fittingHeight(int width);

    // How visible the content is (0 for the plates peeking out behind the front card).
    void setContentOpacity(qreal opacity);
    qreal contentOpacity() const { return contentOpacity_; }

    NativeLabel& titleLabel() const { return *title_; }
    NativeLabel& detailLabel() const { return *detail_; }
    NativeButton& closeButton() const { return *close_; }
    QLabel& iconView() const { return *icon_; }

    std::function<void()> onClose;
    std::function<void(bool inside)> onHover;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void placeContent();

    NativeActivityCenter::Notice notice_;
    double remaining_;
    QLabel* icon_;
    NativeLabel* title_;
    NativeLabel* detail_;
    NativeButton* close_;
    qreal contentOpacity_ = 1;
    std::optional<std::pair<int, int>> measured_;
};

} // namespace zav
