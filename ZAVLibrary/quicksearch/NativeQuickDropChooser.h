#pragma once

#include "controls/buttons/NativeButton.h"
#include "design/NativeSurface.h"
#include "model/NativeEditorDestination.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// The Direct Drop chooser of the quick search panel: a small card of editor buttons that stands above
// the footer, centred on its Direct Drop hint, while several editors run. The keyboard drives it
// through the panel; the highlighted choice is the primary button. Main thread only.
namespace zav {

// An editor choice: a quiet 30-high button outlined unless it is the highlighted (primary) one.
class NativeDropChoiceButton final : public NativeButton {
    Q_OBJECT

public:
    NativeDropChoiceButton(NativeEditorDestination destination, Handler handler, QWidget* parent = nullptr);
    NativeEditorDestination destination() const { return destination_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NativeEditorDestination destination_;
};

class NativeQuickDropChooser final : public NativeSurface {
    Q_OBJECT

public:
    static constexpr int kWidth = 218;
    static constexpr int kInset = 12;
    static constexpr int kButtonHeight = 30;
    static constexpr int kSpacing = 8;
    static constexpr int kGapAboveAnchor = 8;

    NativeQuickDropChooser(const std::vector<NativeEditorDestination>& destinations,
                           std::function<void(NativeEditorDestination)> choose, QWidget* parent);

    const std::vector<NativeDropChoiceButton*>& buttons() const { return buttons_; }
    // Gives the chosen button the primary treatment and the others the quiet one.
    void setChosen(std::optional<std::size_t> index);
    // The card's height for `count` buttons.
    static int heightFor(std::size_t count);
    // Centred on `trigger`, its bottom 8 above `anchor`'s top, in its parent's coordinates.
    void placeAbove(const QWidget& anchor, const QWidget& trigger);

private:
    std::vector<NativeDropChoiceButton*> buttons_;
};

} // namespace zav
