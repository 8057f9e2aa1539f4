#pragma once

#include "controls/buttons/NativeButton.h"
#include "storage/library/LibrarySnapshot.h"

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// A sound of a pool column as a card: its name cut in the middle, its length, a preview and a similar
// sounds button, and a compact waveform in a rounded well. The row painter behind it draws the tile;
// the card draws nothing of its own and lets clicks outside its buttons through to the table, which
// selects the row. Cards are reused: by the column's table, and from one process-wide reserve of spare
// cards the board fills ahead of time. Main thread only.
namespace zav {

class MainQueue;
class NativeLabel;
class NativeLibraryModel;
class NativeSurface;
class NativeWaveformView;

// The header's and the cards' icon button: 32 × 32 by nature, sized by its caller.
class NativePoolIconButton final : public NativeButton {
    Q_OBJECT

public:
    NativePoolIconButton(const QString& symbolName, Handler handler, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

class NativePoolSoundCell final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kIdentifier = QStringLiteral("poolSound");

    explicit NativePoolSoundCell(MainQueue& queue, QWidget* parent = nullptr);
    ~NativePoolSoundCell() override;

    // Shows `item` of `model`: title, length, waveform, selection accent, tips and button actions.
    void configure(NativeLibraryModel& model, const LibrarySnapshot::Item& item);
    // Forgets the sound: no id, texts, peaks, accent, handlers or tips.
    void unbind();
    // Sets the selection accent; redraws only when it changed. True when it changed.
    bool setSelected(bool selected);

    const std::optional<std::string>& boundItemID() const { return boundItemID_; }
    MainQueue& queue() const { return queue_; }
    NativeWaveformView& waveform() const { return *waveform_; }
    NativePoolIconButton& previewButton() const { return *preview_; }
    NativePoolIconButton& similarButton() const { return *similar_; }
    NativeLabel& titleLabel() const { return *title_; }
    NativeLabel& metadata() const { return *metadata_; }
    NativeSurface& well() const { return *well_; }

    // Lays the parts out for the present width now.
    void layoutParts();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MainQueue& queue_;
    NativeWaveformView* waveform_;
    NativePoolIconButton* preview_;
    NativePoolIconButton* similar_;
    NativeLabel* title_;
    NativeLabel* metadata_;
    NativeSurface* well_;
    std::optional<std::string> boundItemID_;
    bool selected_ = false;
};

// The row height of the board's tables and the card metric X, from the 13-point medium system font.
double poolCardMetricX();
int poolCardRowHeight();

// ---- The reserve of spare cards, shared by every column --------------------------------------------

inline constexpr std::size_t kSpareCardLimit = 64;

// Adds up to `count` cards made for `queue` (280 × the row height, laid out at once) while the reserve
// holds fewer than 64; answers whether it still holds fewer than 64. Cards of another queue are dropped
// first (each test has its own queue).
bool prewarmPoolCards(std::size_t count, MainQueue& queue);
// The last spare card made for `queue`, or none.
std::unique_ptr<NativePoolSoundCell> takeSpareCard(MainQueue& queue);
std::size_t spareCardCount();
void dropSpareCards();

} // namespace zav
