#pragma once

#include "projects/CardGridGeometry.h"

#include <QWidget>

// The Projects overview's grid: it places its child cards in rows of equal-width columns and asks its
// container for the height they need at its width. Main thread only.
namespace zav {

// What the grid needs of a view it places: compact cards are 76 high, any other 176.
class NativeGridCard {
public:
    virtual ~NativeGridCard() = default;
    virtual bool compact() const = 0;
};

class NativeCardGrid final : public QWidget {
    Q_OBJECT

public:
    explicit NativeCardGrid(QWidget* parent = nullptr);

    double gap() const { return metrics_.gap; }
    double minimumCard() const { return metrics_.minimumCard; }
    int maximumColumns() const { return metrics_.maximumColumns; }
    // Each change lays the cards out again and asks for a new height.
    void setGap(double gap);
    void setMinimumCard(double width);
    void setMaximumColumns(int columns);
    double lastWidth() const { return lastWidth_; }

    // The height the cards need at the present width (400 while the width is 0); with `apply` the
    // cards are placed too.
    double arrange(bool apply);
    // How many times the grid asked its container for a new height after a width change.
    int heightRequests() const { return heightRequests_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    CardGridArrangement measure(double width) const;
    void changed();

    CardGridMetrics metrics_;
    double lastWidth_ = 0;
    int heightRequests_ = 0;
};

} // namespace zav
