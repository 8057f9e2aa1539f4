/*
 * Shows the quick search results, suggestions and dividers as a table whose rows are painted by a
 * delegate. `QuickRows` maps a table row to an entry of the content, `makeCell` turns that entry
 * into the texts, peaks and playback state to draw, and `cell` keeps the result by row number
 * until a model signal drops it. The delegate asks for cells while painting, so a cell is built
 * when it is first needed. Playback updates change a kept cell in place and repaint just its row.
 * Shaped text and the waveform picture are kept with the cell too, so dropping a cell also
 * discards them.
 */
#include "quicksearch/NativeQuickTable.h"

#include "controls/tables/NativeSimilarDivider.h"
#include "design/NativePalette.h"
#include "design/ShapedLine.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"

#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <chrono>
#include <cmath>

namespace zav {
namespace {

constexpr double kInset = 22;
constexpr double kGlyphSize = 20;
constexpr double kSpacing = 12;
constexpr double kWaveWidth = 160;
constexpr double kWaveHeight = 28;

bool darkNow() {
    return NativePalette::currentAppearance().dark;
}

// A steady clock, so the playing bars do not jump when the system time is changed. Rows painted at
// the same moment get the same phase.
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void paintQuickSelection(QPainter& painter, const QRectF& bounds, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill(0x4F, 0x7D, 0xFF);
    fill.setAlphaF(dark ? 0.20F : 0.12F);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(bounds.adjusted(8, 2, -8, -2), 11, 11);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withAlpha(NativePalette::accent().resolve(), 0.28), 1));
    // The outline is inset half a pixel more than the fill, with a radius half a pixel smaller. A
    // pen 1 wide centred on 8.5 covers 8 to 9, so its outer edge falls on the edge of the fill.
    painter.drawRoundedRect(bounds.adjusted(8.5, 2.5, -8.5, -2.5), 10.5, 10.5);
    painter.restore();
}

// Draws nothing when idle, a triangle when ready, and three bars while playing. `frame` gives only
// the top left corner; the shapes have fixed coordinates in a 20 by 20 box. `phase` is in seconds,
// and with reduced motion the bars take fixed heights instead.
void paintQuickGlyph(QPainter& painter, const QRectF& frame, QuickGlyphState state, double phase,
                     bool reduceMotion) {
    if (state == QuickGlyphState::idle) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(frame.topLeft());
    const QColor accent = NativePalette::accent().resolve();
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    if (state == QuickGlyphState::ready) {
        QPainterPath triangle;
        triangle.moveTo(6, 4);
        triangle.lineTo(16, 10);
        triangle.lineTo(6, 16);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    } else {
        static constexpr double kStatic[] = {0.6, 1.0, 0.45};
        static constexpr double kDuration[] = {0.42, 0.33, 0.5};
        static constexpr double kOffset[] = {0, 0.18, 0.09};
        for (int i = 0; i < 3; ++i) {
            double scale = kStatic[i];
            if (!reduceMotion) {
                // 0.25 to 1 and back, eased at both ends.
                const double period = kDuration[i];
                // `t` runs from 0 to 2 over a rise and a fall, and `x` folds it back to 0 to 1.
                // For the first bar at phase 0.63, 0.63 / 0.42 gives t = 1.5 and x = 0.5, which
                // eases to 0.5, so the scale is 0.625 and the bar 8.75 high.
                const double t = std::fmod(phase + kOffset[i], 2 * period) / period;
                const double x = t <= 1 ? t : 2 - t;
                const double eased = x * x * (3 - 2 * x);
                scale = 0.25 + 0.75 * eased;
            }
            const double height = 14 * scale;
            // y-up position (6.5 + 5i, 3) with the anchor at the bottom: the bars grow upwards.
            const double centreX = 6.5 + 5 * i;
            // Qt's y axis points down, so the fixed bottom is at 20 - 3 = 17 and the top moves. At
            // full scale a bar reaches from 3 to 17; the middle one spans 10 to 13 across.
            painter.drawRoundedRect(QRectF(centreX - 1.5, kGlyphSize - 3 - height, 3, height), 1.5, 1.5);
        }
    }
    painter.restore();
}

namespace {

// Used both for drawing the bars and for checking the kept picture, so the two cannot disagree
// about the colour.
QColor quickWaveMuted(bool lit, bool dark) {
    QColor muted = dark ? QColor(0x8A, 0x8A, 0x92) : QColor(0xA7, 0xA7, 0xAD);
    muted.setAlphaF(lit ? 0.9F : 0.75F);
    return muted;
}

// The row's waveform through the picture its cell keeps. The picture is made in the wave's own
// coordinates, so a row that moved by whole pixels shows it again. The bars never share a pixel, so the
// picture blended once over the row leaves what the bars drawn one by one leave, but for the rounding
// of the blend (a few 255ths at the bars' soft edges).
void paintKeptQuickWave(QPainter& painter, const QRectF& frame, const NativeQuickCell& cell, bool dark) {
    static const std::vector<std::uint8_t> none;
    // The static empty vector gives the reference something lasting to bind to when the cell has
    // no peaks, and lets that case be compared like any other.
    const std::vector<std::uint8_t>& peaks = cell.peak ? cell.peak->p : none;
    const QRgb accent = NativePalette::accent().resolve().rgba();
    const QRgb muted = quickWaveMuted(cell.playback.lit, dark).rgba();
    painter.save();
    painter.translate(frame.topLeft());
    // Taken after the translation, so it describes the wave's own coordinates, which the picture
    // is drawn in.
    const QTransform device = painter.deviceTransform();
    auto& kept = cell.keptWave;
    // Whatever affects the look of the wave has to be compared here and stored below. An input
    // added to `paintQuickWave` but not to this test would leave an old picture on screen. Accent
    // and muted colour are compared as resolved values, so a new accent redraws the wave even if
    // light or dark stays the same.
    if (!kept || !kept->picture.fits(device) || kept->size != frame.size() || kept->peaks != peaks ||
        kept->progress != cell.playback.progress || kept->lit != cell.playback.lit || kept->dark != dark ||
        kept->accent != accent || kept->muted != muted) {
        const QRectF local(QPointF(0, 0), frame.size());
        kept = NativeQuickCell::KeptWave{PixelPicture::drawn(local, device,
                                                             [&](QPainter& picture) {
                                                                 paintQuickWave(picture, local, cell.peak,
                                                                                cell.playback.progress,
                                                                                cell.playback.lit, dark);
                                                             }),
                                         frame.size(),
                                         peaks,
                                         cell.playback.progress,
                                         cell.playback.lit,
                                         dark,
                                         accent,
                                         muted};
    }
    kept->picture.paint(painter);
    painter.restore();
}

} // namespace

// Draws the bars directly, without keeping anything. Missing peaks go to `quickWaveBars` as an
// empty vector, which decides what is shown then.
void paintQuickWave(QPainter& painter, const QRectF& frame, const std::optional<PeakSnapshot>& peak,
                    double progress, bool lit, bool dark) {
    static const std::vector<std::uint8_t> none;
    const auto bars = quickWaveBars(frame.width(), frame.height(), peak ? peak->p : none, progress, lit);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor accent = NativePalette::accent().resolve();
    const QColor muted = quickWaveMuted(lit, dark);
    const double midY = frame.center().y();
    for (const QuickWaveBar& bar : bars) {
        painter.setBrush(bar.accent ? accent : muted);
        // Each bar is 2 wide and reaches `half` above and below the middle. In a frame 28 high
        // starting at 0, a bar with half 6 covers y 8 to 20.
        painter.drawRoundedRect(QRectF(frame.left() + bar.centreX - 1, midY - bar.half, 2, 2 * bar.half), 1,
                                1);
    }
    painter.restore();
}

// Draws the rows of the quick search table.
class NativeQuickRowPainter final : public QStyledItemDelegate {
public:
    explicit NativeQuickRowPainter(NativeQuickTable& table)
        : QStyledItemDelegate(&table)
        , table_(table) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QuickRows rows = table_.model_->rows();
        const int row = index.row();
        const QRectF bounds = option.rect;
        const bool dark = darkNow();
        painter->save();
        // Applies to whatever is painted for the row, selection and divider included; each way out
        // below must restore the painter, or the opacity would carry over to the next row.
        painter->setOpacity(table_.alpha_);
        if (rows.isDivider(row)) {
            const auto kind = rows.row(row)->divider;
            // One hidden widget stands in for every divider row, so its size and text are set anew
            // before each render.
            table_.divider_->resize(option.rect.size());
            table_.divider_->setText(QString::fromStdString(dividerText(kind, row)));
            // `render` draws at the painter's origin, so the origin is moved to the row first.
            // With `DrawChildren` alone the widget's window background is left out and the table
            // stays see-through behind the divider.
            painter->translate(option.rect.topLeft());
            table_.divider_->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter->restore();
            return;
        }
        const NativeQuickCell* cell = table_.cell(row);
        if (cell == nullptr) {
            painter->restore();
            return;
        }
        paintQuickCell(*painter, bounds, *cell, option.state.testFlag(QStyle::State_Selected), dark);
        painter->restore();
    }

    // Takes the height from the same row map as `updateRowHeights`, so both ways of sizing a row
    // agree.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {option.rect.width(), table_.model_->rows().height(index.row())};
    }

private:
    NativeQuickTable& table_;
};

// Lays out a row from both ends: glyph at the left, wave at the right if there is one, and two
// lines of text in what remains. In a row 600 wide starting at 0, the glyph covers 22 to 42, the
// wave 418 to 578 and the text 54 to 406.
void paintQuickCell(QPainter& painter, const QRectF& bounds, const NativeQuickCell& cell, bool selected,
                    bool dark) {
    if (selected) {
        paintQuickSelection(painter, bounds, dark);
    }
    const double midY = bounds.center().y();
    const QRectF glyph(bounds.left() + kInset, midY - kGlyphSize / 2, kGlyphSize, kGlyphSize);
    // The phase is the current time, so the playing bars move only as often as the row is
    // repainted; `showPlayback` asks for those repaints.
    paintQuickGlyph(painter, glyph, cell.playback.glyph, secondsNow(),
                    SystemAccessibility::shared().reduceMotion());
    double textRight = bounds.right() - kInset;
    if (cell.showsWave) {
        const QRectF wave(bounds.right() - kInset - kWaveWidth, midY - kWaveHeight / 2, kWaveWidth,
                          kWaveHeight);
        paintKeptQuickWave(painter, wave, cell, dark);
        textRight = wave.left() - kSpacing;
    }
    const double textLeft = glyph.right() + kSpacing;
    const QFont titleFont = systemFont(14, QFont::Medium);
    const QFont detailFont = systemFont(12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF detailMetrics(detailFont);
    // The two lines are centred as one block, with a gap of 1 between them.
    const double textHeight = titleMetrics.height() + 1 + detailMetrics.height();
    const double top = midY - textHeight / 2;
    // In a narrow row the wave can reach past the start of the text. At 200 wide the text would
    // end at 6 but start at 54, so the width is held at 0 instead of going negative.
    const double width = std::max(textRight - textLeft, 0.0);
    // The font must be set before the line is drawn, because `QuickKeptLine::draw` shapes with the
    // painter's font and takes only the metrics as an argument.
    painter.setFont(titleFont);
    painter.setPen((cell.dimTitle ? NativePalette::textSecondary() : NativePalette::textPrimary()).resolve());
    cell.titleLine.draw(painter, QRectF(textLeft, top, width, titleMetrics.height()),
                        QString::fromStdString(cell.title), titleMetrics);
    painter.setFont(detailFont);
    painter.setPen(NativePalette::textSecondary().resolve());
    cell.detailLine.draw(painter,
                         QRectF(textLeft, top + titleMetrics.height() + 1, width, detailMetrics.height()),
                         QString::fromStdString(cell.detail), detailMetrics);
}

// Shapes the text once and draws the kept layout until something it depends on changes. `metrics`
// is not among the things compared, so it must belong to the font set on the painter.
void QuickKeptLine::draw(QPainter& painter, const QRectF& rect, const QString& text,
                         const QFontMetricsF& metrics) {
    // The painter's font is already resolved for its device, as drawText uses it.
    const QFont& font = painter.font();
    const int dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 0;
    const double width = rect.width();
    // A change of width matters because the text is elided to it, and a change of dpi or font
    // because the glyphs differ. The resolve mask is compared as well, since two fonts can compare
    // equal while differing in which attributes were set explicitly.
    if (!layout_ || text_ != text || width_ != width || dpi_ != dpi ||
        direction_ != painter.layoutDirection() || font_ != font ||
        font_.resolveMask() != font.resolveMask()) {
        layout_ = shapeOneLine(metrics.elidedText(text, Qt::ElideRight, width), font, painter.device(),
                               painter.layoutDirection());
        text_ = text;
        width_ = width;
        dpi_ = dpi;
        direction_ = painter.layoutDirection();
        font_ = font;
        // Counts how often the line was shaped, not how often it was drawn.
        ++layouts_;
    }
    // Empty text, or text elided to nothing, has no line to draw; this must be settled before
    // `lineAt(0)`.
    if (layout_->text().isEmpty() || layout_->lineCount() == 0) {
        return;
    }
    const QTextLine line = layout_->lineAt(0);
    const double height = line.ascent() + line.descent();
    const QPointF origin(rect.x(), rect.y() + (rect.height() - height) / 2);
    // Text that does not fit is clipped to its rectangle.
    const bool clip = !rect.contains(QRectF(origin, QSizeF(line.naturalTextWidth(), height)));
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    line.draw(&painter, origin);
    if (clip) {
        painter.restore();
    }
}

NativeQuickTableModel::NativeQuickTableModel(const QuickSearchContent& content, QObject* parent)
    : NativeRowSyncModel(parent)
    , content_(content) {}

// The number of rows the content asks for now, which can differ from `rowCount()` until the model
// has been brought in line.
std::optional<int> NativeQuickTableModel::wantedRowCount() const {
    return QuickRows(content_).count();
}

// The display role gives plain names taken straight from the content, while the painted text comes
// from the cell. The accessible roles use the cell, so a screen reader gets the title as shown,
// with its prefix.
QVariant NativeQuickTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole) {
        // A result or suggestion reads as its cell's title, with the detail as its help; a divider as its
        // text.
        const NativeQuickCell* cell = cellAt ? cellAt(index.row()) : nullptr;
        // Dividers have no cell, so their accessible text falls back to the display role below and
        // their description stays empty. The same happens while `cellAt` is not set.
        if (cell == nullptr) {
            return role == Qt::AccessibleTextRole ? data(index, Qt::DisplayRole) : QVariant();
        }
        return QString::fromStdString(role == Qt::AccessibleTextRole ? cell->title : cell->detail);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const auto row = rows().row(index.row());
    if (!row) {
        return {};
    }
    // `row->index` counts within the suggestions or the results, not within the table, so it must
    // be used with the list that matches the kind.
    switch (row->kind) {
    case QuickRow::Kind::suggestion:
        return QString::fromStdString(content_.suggestions[static_cast<std::size_t>(row->index)].name);
    case QuickRow::Kind::sound:
        return QString::fromStdString(content_.results[static_cast<std::size_t>(row->index)].name);
    case QuickRow::Kind::divider:
        return QString::fromStdString(dividerText(row->divider, index.row()));
    }
    return {};
}

// A divider stays enabled but cannot be selected, so extending a selection across it does not
// include it.
Qt::ItemFlags NativeQuickTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return rows().selectable(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

NativeQuickTable::NativeQuickTable(const QuickSearchContent& content, QWidget* parent)
    : QTableView(parent)
    , content_(content)
    , model_(new NativeQuickTableModel(content, this))
    , divider_(new NativeSimilarDivider(this)) {
    // Never shown as a widget of its own; the row painter renders it into the divider rows.
    divider_->hide();
    model_->cellAt = [this](int row) { return cell(row); };
    setItemDelegate(new NativeQuickRowPainter(*this));
    setMouseTracking(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; "
                                 "selection-background-color: transparent; }"));
    // The row's selection is drawn by the row painter alone.
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(colours);
    // Connected before `setModel`, so these handlers run ahead of the view's own, which `setModel`
    // connects. The view therefore does not react to a change while outdated cells are still kept.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { dropCells(); });
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row) {
                    // Changed data keeps the row numbers, so dropping the rows named is enough;
                    // the others keep their shaped text and wave pictures.
                    cells_.erase(row);
                }
            });
    // Removal shifts the rows below it, and the cells are keyed by row number, so they are all
    // dropped.
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { dropCells(); });
    setObjectName(QStringLiteral("quickSearchTable"));
    setModel(model_);
    // A click in the table leaves the keyboard focus where it was, so typing can go on.
    setFocusPolicy(Qt::NoFocus);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(QuickRows::kDividerHeight);
    verticalHeader()->setDefaultSectionSize(QuickRows::kRowHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// Returns the rows in ascending order, because the selection model does not promise one; empty
// when there is no selection model.
std::vector<int> NativeQuickTable::selectedRows() const {
    std::vector<int> rows;
    if (selectionModel() == nullptr) {
        return rows;
    }
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection. Dividers and rows past the end are skipped without notice: with a
// divider at row 3, asking for 2, 3 and 4 selects 2 and 4. An empty list clears the selection.
void NativeQuickTable::selectRows(const std::vector<int>& rows) {
    QItemSelection selection;
    const QuickRows map = model_->rows();
    for (const int row : rows) {
        if (row < model_->rowCount() && map.selectable(row)) {
            selection.select(model_->index(row, 0), model_->index(row, 0));
        }
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (!selection.isEmpty()) {
        const QModelIndex first = selection.indexes().front();
        // Moves the current row along so that later range selection starts from here. `NoUpdate`
        // keeps this from altering the selection just made. With nothing selected, the current row
        // stays where it was.
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
}

void NativeQuickTable::updateRowHeights() {
    const QuickRows map = model_->rows();
    // Model and content can differ in length for a moment, so heights are set only for rows that
    // both have.
    const int rows = std::min(model_->rowCount(), map.count());
    for (int row = 0; row < rows; ++row) {
        setRowHeight(row, map.height(row));
    }
}

// Stores the opacity that the row painter applies to each row, and repaints only if it really
// changed.
void NativeQuickTable::setAlpha(double alpha) {
    if (alpha_ != alpha) {
        alpha_ = alpha;
        viewport()->update();
    }
}

// Does nothing under reduced motion or while the table is hidden, so the table simply appears in
// full.
void NativeQuickTable::fadeIn(double seconds) {
    if (SystemAccessibility::shared().reduceMotion() || !isVisible()) {
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(this);
    // The widget owns its effect, and the animation is a child of the effect. A second fade
    // started during the first therefore deletes the old effect with its animation, whose end can
    // no longer remove the new one.
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(static_cast<int>(seconds * 1000));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect is taken off at the end, so the table goes back to painting directly instead of
    // through an offscreen picture.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start();
}

// Pointers handed out earlier by `cell` are invalid after this.
void NativeQuickTable::dropCells() {
    cells_.clear();
}

// Builds a row's cell from the content and the library. The library may be null: titles and pools
// then fall back to the item's own fields, and duration, peaks and playback stay empty.
NativeQuickCell NativeQuickTable::makeCell(int row) const {
    NativeQuickCell cell;
    const QuickRows rows = model_->rows();
    const auto kind = rows.row(row);
    if (!kind || kind->kind == QuickRow::Kind::divider) {
        return cell;
    }
    const QuickSearchLibrary* library = library_.get();
    if (kind->kind == QuickRow::Kind::suggestion) {
        const QuickSuggestion& s = content_.suggestions[static_cast<std::size_t>(kind->index)];
        if (content_.suggestionKind == QuickSuggestionKind::project) {
            // The prefix tells the kinds apart: "#" marks a project and "/" a pool.
            cell.title = "#" + s.name;
            const int resolved =
                library != nullptr ? static_cast<int>(library->resolvedCues(s.id).size()) : 0;
            const bool working = library != nullptr && library->workingProjectID() == s.id;
            cell.detail = projectSuggestionDetail(s.count, resolved, working);
        } else {
            cell.title = "/" + s.name;
            cell.detail = poolSuggestionDetail(s.count);
        }
        return cell;
    }
    const LibrarySnapshot::Item& item = content_.results[static_cast<std::size_t>(kind->index)];
    cell.title = library != nullptr ? library->displayName(item) : item.name;
    // Stays empty when the library has no peaks for the sound, as the length is read from the peak
    // data.
    std::string duration;
    if (const PeakSnapshot* peak = library != nullptr ? library->peak(item.id) : nullptr) {
        cell.peak = *peak;
        duration = formatQuickDuration(peak->d);
    }
    const std::string pool = library != nullptr ? library->poolName(library->poolOf(item)) : item.category;
    cell.detail = soundDetail(pool, duration, item.file);
    const auto firstDivider = rows.firstDividerRow();
    // Titles below the first divider are dimmed. With the divider at row 3, rows 4 and on are dim
    // and rows 0 to 2 are not; without a divider none is.
    cell.dimTitle = firstDivider && *firstDivider < row;
    cell.showsWave = true;
    cell.toolTip = item.rel;
    if (library != nullptr) {
        const QuickPlaybackState state = library->playback();
        bool playing = false;
        double progress = 0;
        // A sound can be the library's current one without playing, so progress is worked out
        // either way and a paused row keeps its place.
        if (state.playingID == item.id) {
            playing = state.playing;
            // Guards against dividing by zero and against a position that is not a number.
            // Position 3 of 12 gives 0.25; a position slightly past the end is held at 1.
            if (state.duration > 0 && std::isfinite(state.position)) {
                progress = std::clamp(state.position / state.duration, 0.0, 1.0);
            }
        }
        // Read while building, because `showPlayback` passes over rows without a cell; a cell made
        // later has to start with the present state.
        const bool selected =
            selectionModel() != nullptr && selectionModel()->isRowSelected(row, QModelIndex());
        cell.playback.show(playing, selected, progress);
    }
    return cell;
}

// Builds the cell on first request and returns the kept one after that. Null for dividers and rows
// outside the model. Use the pointer at once, since a model change can drop the cell.
const NativeQuickCell* NativeQuickTable::cell(int row) {
    if (row < 0 || row >= model_->rowCount() || model_->rows().isDivider(row)) {
        return nullptr;
    }
    auto it = cells_.find(row);
    if (it == cells_.end()) {
        it = cells_.emplace(row, makeCell(row)).first;
    }
    return &it->second;
}

void NativeQuickTable::showPlayback(int row, bool playing, bool selected, double progress) {
    const auto it = cells_.find(row);
    // A row without a cell needs no update: it will read the current playback state when it is
    // built.
    if (it == cells_.end()) {
        return;
    }
    const auto changes = it->second.playback.show(playing, selected, progress);
    // The playing bars depend on the clock, not on the cell, so the row is repainted on each call
    // even if nothing in the cell changed. Under reduced motion they stand still, and only real
    // changes repaint.
    const bool animating = it->second.playback.glyph == QuickGlyphState::playing &&
                           !SystemAccessibility::shared().reduceMotion();
    if (changes.any() || animating) {
        ++repaints_;
        viewport()->update(visualRect(model_->index(row, 0)));
    }
}

void NativeQuickTable::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
}

bool NativeQuickTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos().y());
        // This may build the cell. Dividers give null and suggestions have no tooltip text, and in
        // both cases a tooltip still showing from another row is hidden.
        const NativeQuickCell* c = cell(row);
        if (c != nullptr && !c->toolTip.empty()) {
            QToolTip::showText(help->globalPos(), QString::fromStdString(c->toolTip), viewport());
        } else {
            QToolTip::hideText();
        }
        // Marks the event as handled, so the view does not look for a tooltip of its own in the
        // model.
        return true;
    }
    return QTableView::viewportEvent(event);
}

void NativeQuickTable::mouseReleaseEvent(QMouseEvent* event) {
    // The view handles the release first, so `onClick` runs after its selection handling. The row
    // is the one under the pointer on release; `rowAt` gives -1 below the last row, and no click
    // is reported there.
    QTableView::mouseReleaseEvent(event);
    const int row = rowAt(event->position().toPoint().y());
    if (event->button() == Qt::LeftButton && row >= 0 && onClick) {
        onClick(row, event->modifiers());
    }
}

} // namespace zav
