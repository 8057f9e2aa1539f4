#pragma once

#include "controls/buttons/NativeButton.h"
#include "design/DynamicColour.h"
#include "storage/library/LibrarySnapshot.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;

// The cell views of the Explorer's results table. The page places one per visible cell over the table
// and refills it whenever the row it stands on is shown again; each cell changes what it draws only
// when the new value differs. Main thread only.
namespace zav {

class MainQueue;
class NativeLabel;
class NativeSurface;
class NativeWaveformView;

// The row buttons: a symbol without a title, always 32 × 32.
class NativeExplorerIconButton final : public NativeButton {
public:
    explicit NativeExplorerIconButton(const QString& symbolName, Handler handler = {},
                                      QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }
    QSize minimumSizeHint() const override { return {32, 32}; }
};

// The favourite star.
class NativeExplorerFavoriteCell final : public QWidget {
public:
    explicit NativeExplorerFavoriteCell(QWidget* parent = nullptr);

    NativeExplorerIconButton& button() const { return *button_; }
    std::optional<bool> favorite() const { return favorite_; }
    // Draws the star again only when the state changes; the tooltip is set every time.
    void setFavorite(bool favorite);
    // How often the star's image was replaced.
    int starChanges() const { return starChanges_; }

private:
    NativeExplorerIconButton* button_;
    std::optional<bool> favorite_;
    int starChanges_ = 0;
};

// The compact waveform of a sound; a click plays from that point.
class NativeExplorerWaveCell final : public QWidget {
public:
    explicit NativeExplorerWaveCell(MainQueue& queue, QWidget* parent = nullptr);
    NativeWaveformView& waveform() const { return *waveform_; }

private:
    NativeWaveformView* waveform_;
};

// Preview, similar and send, centred.
class NativeExplorerActionCell final : public QWidget {
public:
    explicit NativeExplorerActionCell(QWidget* parent = nullptr);
    NativeExplorerIconButton& preview() const { return *preview_; }
    NativeExplorerIconButton& similar() const { return *similar_; }
    NativeExplorerIconButton& send() const { return *send_; }

private:
    NativeExplorerIconButton* preview_;
    NativeExplorerIconButton* similar_;
    NativeExplorerIconButton* send_;
};

// The sound's name with the match reasons beside it, and the Studio mark for sounds made in Studio.
class NativeExplorerNameCell final : public QWidget {
public:
    explicit NativeExplorerNameCell(QWidget* parent = nullptr);

    void update(const QString& title, const QString& detail, bool madeInStudio);

    NativeLabel& title() const { return *title_; }
    NativeLabel& detailField() const { return *detail_; }
    // Made on first use, for the first sound made in Studio this cell shows.
    QWidget* studioMark() const { return studioMark_; }

private:
    QHBoxLayout* stack_;
    NativeLabel* title_;
    NativeLabel* detail_;
    QWidget* studioMark_ = nullptr;
};

// A rounded pill with one short text, coloured by a hex colour or plain.
class NativeExplorerPillCell final : public QWidget {
public:
    explicit NativeExplorerPillCell(QWidget* parent = nullptr);

    void update(const QString& text, const std::optional<QString>& hexColour);

    // The cell's width at which `text` shows whole in its pill.
    static double widthShowingWhole(const QString& text);

    NativeSurface& pill() const { return *pill_; }
    NativeLabel& label() const { return *label_; }

private:
    NativeSurface* pill_;
    NativeLabel* label_;
};

// One line of secondary text, 12 in from both sides; the tooltip repeats it.
class NativeExplorerLabelCell final : public QWidget {
public:
    explicit NativeExplorerLabelCell(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // Right-aligned 12-pixel digits for lengths.
    void setNumeric();
    NativeLabel& label() const { return *label_; }

private:
    NativeLabel* label_;
};

// The strong neutral ink of the waveforms of selected rows.
const DynamicColour& explorerSelectedWaveformColour();

} // namespace zav
