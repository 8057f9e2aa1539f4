#include "quicksearch/NativeQuickSearchCard.h"

#include "controls/buttons/NativeSwitch.h"

#include "controls/buttons/NativeButton.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/StoredCallback.h"
#include "quicksearch/NativeQuickNoticeIcon.h"
#include "quicksearch/NativeQuickSearchPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zav {
namespace {

using namespace QuickSearchLayout;

QColor footerDividerColour() {
    const auto appearance = NativePalette::currentAppearance();
    if (appearance.increaseContrast) {
        return appearance.dark ? QColor::fromRgbF(1, 1, 1, 0.45F) : QColor::fromRgbF(0, 0, 0, 0.45F);
    }
    return appearance.dark ? QColor::fromRgbF(1, 1, 1, 0.06F) : QColor::fromRgbF(0, 0, 0, 0.05F);
}

// A plain strip filled with a colour worked out when it is drawn.
class FillStrip final : public QWidget {
public:
    FillStrip(std::function<QColor()> colour, int height, QWidget* parent = nullptr)
        : QWidget(parent)
        , colour_(std::move(colour)) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_()); }

private:
    std::function<QColor()> colour_;
};

// A label whose colour is the secondary text colour of the appearance it is drawn under.
class ToneLabel final : public QLabel {
public:
    ToneLabel(const QString& text, int pixelSize, bool secondary, QWidget* parent = nullptr)
        : QLabel(text, parent)
        , secondary_(secondary) {
        setFont(systemFont(pixelSize));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, secondary_ ? NativePalette::textSecondary().resolve()
                                                          : NativePalette::textPrimary().resolve());
        if (colours != palette()) {
            setPalette(colours);
        }
        QLabel::paintEvent(event);
    }

private:
    bool secondary_;
};

// The magnifier of the header, 20 × 20 in the secondary text colour.
class Magnifier final : public QWidget {
public:
    explicit Magnifier(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(NativePalette::textSecondary().resolve(), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawEllipse(QRectF(2, 2, 12.5, 12.5));
        painter.drawLine(QPointF(13, 13), QPointF(18, 18));
    }
};

// The round help button of the footer.
class HelpButton final : public QPushButton {
public:
    explicit HelpButton(QWidget* parent = nullptr)
        : QPushButton(parent) {
        setObjectName(QStringLiteral("quickSearchHelp"));
        setAccessibleName(QStringLiteral("Search modes and keyboard help"));
        setToolTip(QStringLiteral("Search modes, keyboard shortcuts and dragging"));
        setFixedSize(28, 28);
        setFlat(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor tone = NativePalette::textSecondary().resolve();
        painter.setPen(QPen(tone, 1.5));
        painter.drawEllipse(QRectF(6.75, 6.75, 14.5, 14.5));
        painter.setFont(systemFont(11, QFont::DemiBold));
        painter.drawText(QRectF(6, 6, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    }
};

QWidget* hintGroup(QWidget* first, QWidget* second, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(first, 0, Qt::AlignVCenter);
    row->addWidget(second, 0, Qt::AlignVCenter);
    return group;
}

} // namespace

NativeQuickSearchKindControl::NativeQuickSearchKindControl(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quickSearchResultKind"));
    setAccessibleName(QStringLiteral("Search results"));
    const QFontMetricsF metrics(systemFont(12, QFont::DemiBold));
    segments_ = KindSegments::fromTextWidths(metrics.horizontalAdvance(QStringLiteral("Meaning")),
                                             metrics.horizontalAdvance(QStringLiteral("Name")));
    setFixedSize(sizeHint());
    setToolTip(QStringLiteral("Show matches by meaning and sound"));
    morphSelection();
}

QSize NativeQuickSearchKindControl::sizeHint() const {
    return {static_cast<int>(std::ceil(segments_.width())), static_cast<int>(KindSegments::height())};
}

void NativeQuickSearchKindControl::setSelectedSegment(int segment) {
    selected_ = segment > 0 ? 1 : 0;
    morphSelection();
    update();
}

void NativeQuickSearchKindControl::choose(int segment) {
    selected_ = segment > 0 ? 1 : 0;
    morphSelection();
    update();
    callStored(onChange, selected_ == 1);
}

void NativeQuickSearchKindControl::morphSelection() {
    if (well_.update(segments_.selectionRect(selected_)) == KindWell::Change::morph) {
        ++wellMoves_;
    }
}

void NativeQuickSearchKindControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        choose(event->position().x() >= 2 + segments_.widths[0] ? 1 : 0);
    }
}

void NativeQuickSearchKindControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    const bool dark = NativePalette::currentAppearance().dark;
    painter.fillPath(track, dark ? QColor(0x2E, 0x2E, 0x31) : QColor(255, 255, 255));
    painter.setPen(QPen(footerDividerColour(), 1));
    painter.drawPath(track);
    if (const auto& r = well_.rect()) {
        // The segment rectangles are symmetric in height, so y-up and y-down agree.
        QPainterPath well;
        well.addRoundedRect(QRectF(r->x, r->y, r->width, r->height), 6, 6);
        painter.fillPath(well, NativePalette::accent().resolve());
    }
    painter.setFont(systemFont(12, QFont::DemiBold));
    const QString captions[2] = {QStringLiteral("Meaning"), QStringLiteral("Name")};
    for (int i = 0; i < 2; ++i) {
        const UpFrame r = segments_.selectionRect(i);
        painter.setPen(i == selected_ ? QColor(Qt::white) : NativePalette::textSecondary().resolve());
        painter.drawText(QRectF(r.x, (height() - 16) / 2.0, r.width, 16), Qt::AlignCenter, captions[i]);
    }
}

NativeQuickSearchCard::NativeQuickSearchCard(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("quickSearchCard"));
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    // Header: magnifier, field and shortcut chip, 62 high, insets 22 and 18.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("quickSearchInputSurface"));
    header->setFixedHeight(static_cast<int>(kHeaderHeight));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 0, 18, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(new Magnifier(header), 0, Qt::AlignVCenter);
    scopeChip_ = new NativeQuickKeycap(QString(), header);
    scopeChip_->setObjectName(QStringLiteral("quickSearchScope"));
    scopeChip_->hide();
    headerRow->addWidget(scopeChip_, 0, Qt::AlignVCenter);
    field_ = new NativeQuickField();
    field_->setParent(header);
    headerRow->addWidget(field_, 1, Qt::AlignVCenter);
    shortcutChip_ = new NativeQuickKeycap(QString(), header);
    headerRow->addWidget(shortcutChip_, 0, Qt::AlignVCenter);
    body->addWidget(header);
    body->addWidget(new FillStrip([] { return NativePalette::hairline().resolve(); }, 1, this));

    listArea_ = new QWidget(this);
    listArea_->setObjectName(QStringLiteral("quickSearchResults"));
    listArea_->setFixedHeight(0);
    listArea_->hide();
    body->addWidget(listArea_);

    emptyBox_ = new QWidget(this);
    emptyBox_->setFixedHeight(static_cast<int>(kEmptyHeight));
    auto* emptyRow = new QVBoxLayout(emptyBox_);
    emptyRow->setContentsMargins(24, 0, 24, 0);
    empty_ = new ToneLabel(QString(), 13, true, emptyBox_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    emptyRow->addWidget(empty_);
    body->addWidget(emptyBox_);

    // The notice bar: the text beside "Got it".
    noticeBar_ = new QWidget(this);
    noticeBar_->setObjectName(QStringLiteral("quickSearchNotice"));
    auto* noticeRow = new QHBoxLayout(noticeBar_);
    noticeRow->setContentsMargins(static_cast<int>(kNoticeInsetLeft), 8, static_cast<int>(kNoticeInsetRight),
                                  8);
    noticeRow->setSpacing(static_cast<int>(kNoticeSpacing));
    noticeLabel_ = new ToneLabel(QString(), 12, false, noticeBar_);
    noticeLabel_->setWordWrap(true);
    noticeLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    noticeButton_ = new NativeButton(QStringLiteral("Got it"), std::nullopt, [this] {
        callStored(onDismissNotice);
    });
    noticeButton_->setParent(noticeBar_);
    noticeButton_->setFocusPolicy(Qt::NoFocus);
    noticeRow->addWidget(new NativeQuickNoticeIcon(noticeBar_), 0, Qt::AlignVCenter);
    noticeRow->addWidget(noticeLabel_, 1);
    noticeRow->addWidget(noticeButton_, 0, Qt::AlignVCenter);
    noticeBar_->setFixedHeight(0);
    noticeBar_->hide();
    body->addWidget(noticeBar_);

    body->addWidget(new FillStrip(footerDividerColour, 1, this));

    // Footer: key hints, the kind control, Auto-play and help; 40 high, insets 22 and 16.
    auto* footer = new QWidget(this);
    footer->setFixedHeight(static_cast<int>(kFooterHeight));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(22, 0, 16, 0);
    footerRow->setSpacing(8);
    footer_.browseHint = new ToneLabel(QStringLiteral("Browse"), 12, true);
    footer_.browse = hintGroup(new NativeQuickKeycap(QStringLiteral("\u2191\u2193"), footer), footer_.browseHint, footer);
    footerRow->addWidget(footer_.browse);
    footer_.playHint = new ToneLabel(QStringLiteral("Play"), 12, true);
    footer_.play = hintGroup(new NativeQuickKeycap(QStringLiteral("\u21A9"), footer), footer_.playHint, footer);
    footerRow->addWidget(footer_.play);
    footer_.sendHint = new ToneLabel(QStringLiteral("Direct Drop"), 12, true);
    footer_.send = hintGroup(new NativeQuickKeycap(QStringLiteral("Ctrl+\u21A9"), footer), footer_.sendHint, footer);
    footerRow->addWidget(footer_.send);
    footer_.selectionHint = new ToneLabel(QString(), 12, true, footer);
    footer_.selectionHint->setObjectName(QStringLiteral("quickSearchSelectionHint"));
    footer_.selectionHint->hide();
    footerRow->addWidget(footer_.selectionHint, 0, Qt::AlignVCenter);
    dropTrigger_ = footer_.send;
    searchKind_ = new NativeQuickSearchKindControl(footer);
    footerRow->addWidget(searchKind_, 0, Qt::AlignVCenter);
    footerRow->addStretch(1);
    autoplaySwitch_ = new NativeSwitch(false, {}, footer);
    autoplaySwitch_->setObjectName(QStringLiteral("quickSearchAutoplay"));
    autoplaySwitch_->setAccessibleName(QStringLiteral("Auto-play"));
    autoplaySwitch_->setToolTip(QStringLiteral("Play each sound as you move through the results"));
    // The field keeps the keyboard while the panel shows.
    autoplaySwitch_->setFocusPolicy(Qt::NoFocus);
    footer_.autoplay = hintGroup(new ToneLabel(QStringLiteral("Auto-play"), 12, true), autoplaySwitch_, footer);
    footerRow->addWidget(footer_.autoplay);
    footer_.help = new HelpButton(footer);
    footerRow->addWidget(footer_.help, 0, Qt::AlignVCenter);
    body->addWidget(footer);
    dropAnchor_ = footer;
}

QAbstractButton& NativeQuickSearchCard::noticeButton() const {
    return *noticeButton_;
}

void NativeQuickSearchCard::setEmptyText(const QString& text) {
    empty_->setText(text);
}

double NativeQuickSearchCard::setNotice(const std::optional<QString>& text) {
    if (!text) {
        noticeLabel_->clear();
        notice_ = 0;
    } else {
        noticeLabel_->setText(*text);
        // The label is given exactly the width its text is measured at, so the bar is as tall as the
        // lines the label draws.
        const int width = static_cast<int>(std::floor(noticeLabelWidth(noticeButton_->sizeHint().width())));
        noticeLabel_->setFixedWidth(width);
        notice_ = noticeHeight(true, noticeLabel_->heightForWidth(width));
    }
    noticeBar_->setFixedHeight(static_cast<int>(notice_));
    noticeBar_->setVisible(notice_ > 0);
    return notice_;
}

void NativeQuickSearchCard::setListHeight(double list) {
    list_ = list;
    listArea_->setFixedHeight(static_cast<int>(list));
    listArea_->setVisible(list > 0);
    emptyBox_->setVisible(list <= 0);
}

void NativeQuickSearchCard::setVoiceBar(QWidget* bar) {
    voiceBar_ = bar;
    bar->setParent(this);
    bar->hide();
    // After the header and its hairline.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, bar);
}

double NativeQuickSearchCard::cardHeight() const {
    const double voiceBar = voiceBar_ != nullptr && !voiceBar_->isHidden() ? voiceBar_->height() : 0;
    return QuickSearchLayout::cardHeight(list_, list_ > 0 ? 0 : kEmptyHeight, notice_ + voiceBar);
}

} // namespace zav
