#pragma once

#include <QWidget>

// The notice bar's symbol: "info.circle", 16 by 16, in the warning colour of the appearance it is drawn
// in. Main thread only.
namespace zav {

class NativeQuickNoticeIcon final : public QWidget {
    Q_OBJECT

public:
    explicit NativeQuickNoticeIcon(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace zav
