#pragma once

#include "controls/tables/NativeTableScrollView.h"
#include "controls/waveform/PeakBarRaster.h"
#include "quicksearch/QuickSearchCells.h"
#include "quicksearch/QuickSearchLibrary.h"
#include "quicksearch/QuickSearchResults.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTableView>
#include <QTextLayout>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The quick search list: a one-column table over the controller's rows. It never takes the keyboard
// (the field keeps it); rows are 52 high, dividers 32 and not selectable. Suggestion and sound rows are
// drawn as a cell (glyph, title over detail, mini waveform) on the row's selection; divider rows by the
// group divider. Main thread only.
namespace zav {

class NativeSimilarDivider;

// One line of a row's text, cut to its width with an ellipsis and laid out once: drawn as
// `QPainter::drawText` draws it left-aligned and centred in its rectangle, with the painter's font and
// pen. The cut text and its shaped glyphs are kept until the text, the font, the width, the painter's
// device resolution or its layout direction change.
class QuickKeptLine {
public:
    void draw(QPainter& painter, const QRectF& rect, const QString& text, const QFontMetricsF& metrics);
    // How many times the line was cut and laid out.
    int layouts() const { return layouts_; }

private:
    QString text_;
    QFont font_;
    double width_ = -1;
    int dpi_ = 0;
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    std::shared_ptr<const QTextLayout> layout_;
    int layouts_ = 0;
};

// What a painted row shows: its texts, its waveform and its playback look. A row has a cell once it was
// drawn; the cells are dropped whenever the list reloads.
struct NativeQuickCell {
    std::string title;
    std::string detail;
    std::string toolTip;
    bool dimTitle = false;
    bool showsWave = false;
    std::optional<PeakSnapshot> peak;
    QuickCellPlayback playback;

    // The waveform as last drawn, and what it was drawn from: a repaint that changes none of it shows
    // the picture again instead of drawing every bar.
    struct KeptWave {
        PixelPicture picture;
        QSizeF size;
        std::vector<std::uint8_t> peaks;
        double progress = 0;
        bool lit = false;
        bool dark = false;
        QRgb accent = 0;
        QRgb muted = 0;
    };
    mutable std::optional<KeptWave> keptWave;
    mutable QuickKeptLine titleLine;
    mutable QuickKeptLine detailLine;
};

// The table's model: its rows are the controller's content as `QuickRows` maps it.
class NativeQuickTableModel final : public NativeRowSyncModel {
public:
    NativeQuickTableModel(const QuickSearchContent& content, QObject* parent = nullptr);

    std::optional<int> wantedRowCount() const override;
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The mapping of the content as it is now.
    QuickRows rows() const { return QuickRows(content_); }
    // The painted cell of a row, whose title and detail screen readers read as its name and help.
    std::function<const NativeQuickCell*(int)> cellAt;

private:
    const QuickSearchContent& content_;
};

class NativeQuickTable final : public QTableView {
    Q_OBJECT

public:
    NativeQuickTable(const QuickSearchContent& content, QWidget* parent = nullptr);

    NativeQuickTableModel& quickModel() const { return *model_; }
    // The selected rows in ascending order.
    std::vector<int> selectedRows() const;
    // Replaces the selection (rows that cannot be selected are left out) and scrolls the first into view.
    void selectRows(const std::vector<int>& rows);
    // Gives every row its height again (after the content changed).
    void updateRowHeights();

    // A click on a row, with its modifiers (the list's action).
    std::function<void(int row, Qt::KeyboardModifiers modifiers)> onClick;

    // Where the cells read names, pools, waveforms and playback.
    void setLibrary(std::shared_ptr<QuickSearchLibrary> library) { library_ = std::move(library); }
    // The table's opacity: 0.45 while a search runs.
    void setAlpha(double alpha);
    double alpha() const { return alpha_; }
    // A short fade of the whole list (nothing when the desktop asks for less motion).
    void fadeIn(double seconds);
    // The cell of `row`, made now when the row has none (as drawing does).
    const NativeQuickCell* cell(int row);
    bool hasCell(int row) const { return cells_.count(row) != 0; }
    // Sets a cell's playback look; repaints the row only when its glyph or wave changed.
    void showPlayback(int row, bool playing, bool selected, double progress);
    // Forgets the cells (after the content changed).
    void dropCells();
    int repaintsRequested() const { return repaints_; }
    const QuickSearchContent& content() const { return content_; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class NativeQuickRowPainter;
    NativeQuickCell makeCell(int row) const;

    const QuickSearchContent& content_;
    NativeQuickTableModel* model_;
    std::shared_ptr<QuickSearchLibrary> library_;
    std::map<int, NativeQuickCell> cells_;
    NativeSimilarDivider* divider_;
    double alpha_ = 1;
    int repaints_ = 0;
};

// Draws one row: the selection, the glyph, the texts, the waveform; exposed for the pictures and tests.
void paintQuickSelection(QPainter& painter, const QRectF& bounds, bool dark);
void paintQuickGlyph(QPainter& painter, const QRectF& frame, QuickGlyphState state, double phase,
                     bool reduceMotion);
void paintQuickWave(QPainter& painter, const QRectF& frame, const std::optional<PeakSnapshot>& peak,
                    double progress, bool lit, bool dark);
// A whole sound row in `bounds`: the selection when selected, the glyph, title over detail, the wave.
void paintQuickCell(QPainter& painter, const QRectF& bounds, const NativeQuickCell& cell, bool selected,
                    bool dark);

} // namespace zav
