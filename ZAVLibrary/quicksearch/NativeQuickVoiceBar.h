#pragma once

#include "quicksearch/QuickVoice.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QMenu;

// The Quick Voice bar under the quick search field: four setting tiles (voice, pace, pitch, room) of
// equal width, the Presets button and the Generate button, 8 apart, inset 10 top and bottom and 16 left
// and right. It shows a `VoiceBarState` and reports clicks; the controller decides. Main thread only.
namespace zav {

class NativeButton;

// One setting tile: the caption over the value on the muted control fill, a chevron, the accent border
// while it is the active tile. 54 high; one accessibility element with the pop-up button role.
class NativeVoiceTile final : public QWidget {
    Q_OBJECT

public:
    explicit NativeVoiceTile(int index, QWidget* parent = nullptr);

    int index() const { return index_; }
    using QWidget::show;
    void show(const QString& caption, const QString& value, bool active);
    const QString& caption() const { return caption_; }
    const QString& value() const { return value_; }
    bool isActive() const { return active_; }
    // Called with the tile's index on a click and on the accessibility press; none ignores clicks.
    std::function<void(int)> onClick;
    void press();

    // Where the caption, the value and the chevron are drawn, in the tile's coordinates.
    struct Places {
        QRectF caption;
        QRectF value;
        QRectF chevron;
    };
    Places places() const;
    // The top-left corner of the tile's menu, in its coordinates: at its left edge, 4 above its top.
    static QPoint menuOrigin() { return {0, -4}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int index_;
    QString caption_;
    QString value_;
    bool active_ = false;
};

class NativeQuickVoiceBar final : public QWidget {
    Q_OBJECT

public:
    explicit NativeQuickVoiceBar(QWidget* parent = nullptr);

    void apply(const VoiceBarState& state);
    NativeVoiceTile& tile(int index) const { return *tiles_.at(static_cast<std::size_t>(index)); }
    NativeButton& presetsButton() const { return *presets_; }
    NativeButton& generateButton() const { return *generate_; }
    // The top-left corner of the presets menu, in the Presets button's coordinates: 4 below it.
    QPoint presetsMenuOrigin() const;

    std::function<void(int)> onTileClicked;
    std::function<void()> onPresets;
    std::function<void()> onGenerate;

    // Fills `menu` with `items` (submenus for voice languages, check marks, the mixed state as the
    // "zavMixed" property); choosing an item calls `choose` with it.
    static void fillMenu(QMenu& menu, const std::vector<VoiceMenuItem>& items,
                         const std::function<void(const VoiceMenuItem&)>& choose);

    static constexpr int kHeight = 76;

private:
    std::array<NativeVoiceTile*, 4> tiles_{};
    NativeButton* presets_ = nullptr;
    NativeButton* generate_ = nullptr;
};

} // namespace zav
