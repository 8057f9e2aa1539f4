/*
 * Builds the widgets that fill the page's two cards. A running row is created empty and gets its
 * texts, bar and Stop button from repeated `update` calls, so it can live as long as its task. A
 * log row takes everything from its entry in the constructor; afterwards only its report changes,
 * through `setExpanded`, which the mouse and the keyboard share. Icons come from one pixmap cache
 * and are coloured when made, while label colours are handed over as dynamic colours.
 */
#include "pages/activity/NativeActivityRows.h"

#include "controls/buttons/NativeButton.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "pages/activity/NativeProgressBar.h"

#include <QBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

namespace zav {

namespace {

using Outcome = NativeActivityCenter::LogEntry::Outcome;

// The ignored horizontal policy stops a long text from widening the row: the label takes the width
// the layout has left. Labels that must keep their natural width set a fixed policy afterwards.
NativeLabel* activityLabel(const QFont& font, const DynamicColour& colour, QWidget* parent) {
    auto* label = new NativeLabel(QString(), parent);
    label->setFont(font);
    label->setTextColour(colour);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// Rows repeat a handful of icons: each symbol, colour and size is drawn once.
QPixmap symbolPixmap(const QString& symbol, const QColor& tint, int size, bool turned = false) {
    // Everything that changes the picture must be in the key, or two variants would share one
    // pixmap. The tint is there as its resolved ARGB value, so a light and a dark shade get
    // separate entries.
    static QHash<QString, QPixmap> drawn;
    const QString key = symbol + QLatin1Char('|') + tint.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size) + (turned ? QStringLiteral("|turned") : QString());
    if (const auto found = drawn.constFind(key); found != drawn.constEnd()) {
        return *found;
    }
    QImage image = iconImage(drawTintedImage(symbolImage(symbol), tint), QSizeF(size, size), 2);
    // A clockwise quarter turn makes a right-pointing chevron point down.
    if (turned) {
        image = image.transformed(QTransform().rotate(90));
    }
    const QPixmap pixmap = QPixmap::fromImage(image);
    // Bounds the cache, since each new tint adds entries: it holds at most 257 pixmaps, and the
    // next new one empties it first. Labels keep their own implicitly shared copies, so clearing
    // does not affect them.
    if (drawn.size() > 256) {
        drawn.clear();
    }
    drawn.insert(key, pixmap);
    return pixmap;
}

} // namespace

NativeActivityRule::NativeActivityRule(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NativeActivityRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The `max` keeps the width from going negative in a widget narrower than 32; at 300 wide the
    // line runs from 16 to 284.
    painter.fillRect(QRectF(16, 0, std::max(width() - 32, 0), 1), NativePalette::separator().resolve());
}

std::unique_ptr<NativeSurface> makeActivityIconTile(const QString& symbol, const QColor& tint) {
    auto tile = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, NativePalette::controlFill(), 16,
                                                false, true);
    tile->setFixedSize(28, 28);
    auto* image = new QLabel(tile.get());
    image->setPixmap(symbolPixmap(symbol, tint, 14));
    image->setScaledContents(true);
    // An offset of 7 centres the 14-wide image in the 28-wide tile. There is no layout here, so a
    // change of tile size must change these numbers too.
    image->setGeometry(7, 7, 14, 14);
    return tile;
}

// The note has no parent yet; the caller owns it until it is placed in a widget.
std::unique_ptr<QWidget> makeActivityEmptyNote(const QString& text) {
    auto note = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(note.get());
    layout->setContentsMargins(16, 24, 16, 24);
    auto* label = new NativeLabel(text, note.get());
    label->setFont(fontForTextStyle(TextStyle::caption1));
    label->setTextColour(NativePalette::textSecondary());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setLineBreakMode(LineBreakMode::wordWrap);
    layout->addWidget(label);
    note->setObjectName(QStringLiteral("activityEmptyNote"));
    return note;
}

// The row has no texts and no accessible name until the first `update`, and the Stop button stays
// hidden until an `update` allows it.
NativeActivityRow::NativeActivityRow(std::string activityID, std::function<void()> stop, QWidget* parent)
    : QWidget(parent), activityID_(std::move(activityID)) {
    title_ = activityLabel(systemFont(13, QFont::Medium), NativePalette::textPrimary(), this);
    title_->setLineBreakMode(LineBreakMode::truncateTail);
    title_->setMaximumNumberOfLines(1);
    detail_ = activityLabel(systemFont(12), NativePalette::textSecondary(), this);
    detail_->setMaximumNumberOfLines(1);
    percent_ = activityLabel(systemFont(13, QFont::Medium), NativePalette::textSecondary(), this);
    // The percentage keeps its natural width, so the title and detail give way first.
    percent_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    bar_ = new NativeProgressBar(this);
    bar_->setFixedHeight(4);
    stop_ = new NativeButton(QStringLiteral("Stop"), QStringLiteral("xmark"), std::move(stop), this);
    stop_->setObjectName(QStringLiteral("activityStop"));
    stop_->setTreatment(ButtonTreatment::subtle);
    stop_->hide();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    // The tile is released because the widget tree takes it over: it gets this row as parent once
    // `row` is added to `outer`.
    row->addWidget(makeActivityIconTile(QStringLiteral("arrow.clockwise"),
                                        NativePalette::positive().resolve())
                       .release());
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    row->addWidget(percent_);
    row->addWidget(stop_);
    outer->addLayout(row);
    auto* barRow = new QHBoxLayout();
    // 40 is the 28-wide icon plus the spacing of 12, so the bar starts under the title.
    barRow->setContentsMargins(40, 0, 0, 0);
    barRow->addWidget(bar_);
    outer->addLayout(barRow);
    setAccessibleName(QString());
}

// This overload hides `QWidget::update()`, so a plain repaint of a row has to name the base class.
void NativeActivityRow::update(const NativeActivityCenter::Activity& activity,
                               std::chrono::system_clock::time_point now, bool stoppable) {
    const RunningRowTexts texts = runningRowTexts(activity, now);
    title_->setText(QString::fromStdString(texts.title));
    detail_->setText(QString::fromStdString(texts.detail));
    percent_->setText(QString::fromStdString(texts.percent));
    // A hidden label takes no space in the layout, so the texts get its width when there is no
    // percentage.
    percent_->setVisible(!texts.percent.empty());
    // `layoutFill` works from the bar's current fraction, so the fraction is set first; `true`
    // lets the fill grow to its new width.
    bar_->setFraction(texts.fraction);
    bar_->layoutFill(true);
    stop_->setVisible(stoppable);
    setAccessibleName(QString::fromStdString(texts.accessibilityLabel));
}

// `open` restores a report that was open before the row was rebuilt. It sets the state directly
// and does not run `toggle`, as nothing has changed for the owner.
NativeActivityLogRow::NativeActivityLogRow(const NativeActivityCenter::LogEntry& entry, bool open,
                                           std::function<void()> toggle, QWidget* parent)
    : QWidget(parent) {
    const LogRowTexts texts = logRowTexts(entry);
    const Appearance appearance = NativePalette::currentAppearance();
    // Outcomes other than done and failed keep the secondary colour.
    QColor tint = NativePalette::textSecondary().resolve(appearance);
    if (entry.outcome == Outcome::done) {
        tint = NativePalette::positive().resolve(appearance);
    } else if (entry.outcome == Outcome::failed) {
        tint = NativePalette::danger().resolve(appearance);
    }
    main_ = activityLabel(systemFont(13, QFont::Medium),
                          entry.outcome == Outcome::failed ? NativePalette::danger() : NativePalette::textPrimary(), this);
    main_->setMaximumNumberOfLines(2);
    main_->setText(QString::fromStdString(texts.main));
    second_ = activityLabel(fontForTextStyle(TextStyle::caption1), NativePalette::textSecondary(), this);
    second_->setMaximumNumberOfLines(1);
    second_->setLineBreakMode(LineBreakMode::truncateTail);
    second_->setText(QString::fromStdString(texts.second));
    report_ = activityLabel(fontForTextStyle(TextStyle::caption1), NativePalette::textSecondary(), this);
    report_->setObjectName(QStringLiteral("activityReport"));
    report_->setText(QString::fromStdString(texts.report));
    status_ = activityLabel(systemFont(12), NativePalette::textSecondary(), this);
    status_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    status_->setText(QString::fromStdString(texts.status));
    status_->setVisible(!texts.status.empty());
    chevron_ = new QLabel(this);
    chevron_->setFixedSize(10, 10);
    chevron_->setScaledContents(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    row->addWidget(makeActivityIconTile(QString::fromStdString(texts.symbol), tint).release());
    auto* textColumn = new QVBoxLayout();
    textColumn->setSpacing(2);
    textColumn->addWidget(main_);
    textColumn->addWidget(second_);
    row->addLayout(textColumn, 1);
    row->addWidget(status_);
    row->addWidget(chevron_);
    outer->addLayout(row);
    auto* reportRow = new QHBoxLayout();
    reportRow->setContentsMargins(40, 0, 0, 0);
    reportRow->addWidget(report_);
    outer->addLayout(reportRow);

    setToolTip(QString::fromStdString(texts.toolTip));
    setAccessibleName(QString::fromStdString(texts.accessibilityLabel));
    const bool hasDetails = !entry.details.empty();
    chevron_->setVisible(hasDetails);
    report_->setVisible(open && hasDetails);
    // A stored `toggle_` is what marks a row as having a report: input handling and `hasReport`
    // test it. Without details it stays empty, `open` is ignored and the entry's own tooltip
    // remains.
    if (hasDetails) {
        toggle_ = std::move(toggle);
        expanded_ = open;
        setToolTip(expanded_ ? QStringLiteral("Hide the report") : QStringLiteral("Show the report"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    // Comes last because the chevron's direction depends on `expanded_`.
    turnChevron();
}

void NativeActivityLogRow::turnChevron() {
    chevron_->setPixmap(
        symbolPixmap(QStringLiteral("chevron.right"), NativePalette::textSecondary().resolve(), 10, expanded_));
}

// The callback gets no argument that tells open from closed, so a call that changes nothing must
// return before it.
void NativeActivityLogRow::setExpanded(bool expanded) {
    if (!toggle_ || expanded == expanded_) {
        return;
    }
    expanded_ = expanded;
    setToolTip(expanded_ ? QStringLiteral("Hide the report") : QStringLiteral("Show the report"));
    // `expanded_` is already new when the callback runs. The callback must not delete this row at
    // once, because the report and chevron are used after it.
    toggle_();
    report_->setVisible(expanded_);
    turnChevron();
}

void NativeActivityLogRow::mousePressEvent(QMouseEvent* event) {
    if (toggle_ && event->button() == Qt::LeftButton) {
        setExpanded(!expanded_);
        event->accept();
        return;
    }
    // The base class ignores the press, so it goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

// Reached by Tab only, as the focus policy is set just for rows with a report. Returning without
// `ignore()` keeps the key from the parent.
void NativeActivityLogRow::keyPressEvent(QKeyEvent* event) {
    if (toggle_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        setExpanded(!expanded_);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace zav
