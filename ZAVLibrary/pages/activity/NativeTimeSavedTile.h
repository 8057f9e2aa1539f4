#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

// The tile with the rough estimate of time saved: 45 seconds for every sound sent or dragged into an
// editor, with an info button explaining the estimate and, before the first sound, a hint on how to
// start counting. Main thread only.
namespace zav {

class NativeInfoButton;

class NativeTimeSavedTile final : public QWidget {
    Q_OBJECT

public:
    explicit NativeTimeSavedTile(QWidget* parent = nullptr);
    ~NativeTimeSavedTile() override;

    std::int64_t sent() const { return sent_; }
    std::int64_t dragged() const { return dragged_; }
    // A changed count refreshes the tile.
    void setCounts(std::int64_t sent, std::int64_t dragged);
    void refresh();

    NativeInfoButton& lamp() const { return *lamp_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::int64_t sent_ = 0;
    std::int64_t dragged_ = 0;
    std::unique_ptr<NativeInfoButton> lamp_;
};

} // namespace zav
