/*
 * Builds the small widgets of an AI panel from custom painting and plain layouts. In the painted
 * ones a setter stores a value and asks for a repaint, and the paint method resolves the colours
 * at that moment, so they follow the current appearance. The composite ones lay out labels and
 * icons and finish by tagging themselves through makeAIAccessibleEntry, whose properties the
 * accessibility factory reads later. Two things are shared by the whole process: the one-time
 * installation of that factory and the count of entries animated in this turn of the event loop.
 */
#include "ai/views/NativeAISmallViews.h"

#include "controls/motion/NativeMotionPolicy.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/StudioGlyphs.h"
#include "studio/views/StudioViewUtilities.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cassert>

namespace zav {
namespace {

// These names are the contract between makeAIAccessibleEntry, which writes the properties, and the
// factory and AIEntryAccessible, which read them back.
constexpr char kEntryRoleProperty[] = "zavAIEntryRole";
constexpr char kEntryKeepsChildrenProperty[] = "zavAIEntryKeepsChildren";

// One element for assistive technology: its role and name, its parts silent unless it keeps them.
class AIEntryAccessible final : public QAccessibleWidget {
public:
    AIEntryAccessible(QWidget& widget, QAccessible::Role role)
        : QAccessibleWidget(&widget, role) {}
    // The three child queries must agree: a silent entry reports 0 children, a null child and
    // index -1, whatever labels and icons it holds. Changing one alone would give assistive
    // technology a tree that contradicts itself.
    int childCount() const override { return keepsChildren() ? QAccessibleWidget::childCount() : 0; }
    QAccessibleInterface* child(int index) const override {
        return keepsChildren() ? QAccessibleWidget::child(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return keepsChildren() ? QAccessibleWidget::indexOfChild(child) : -1;
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }

private:
    bool keepsChildren() const { return widget()->property(kEntryKeepsChildrenProperty).toBool(); }
};

// Returning null for a non-widget or an untagged widget leaves the object to Qt's other ways of
// making an interface. The test is for a valid property, not a nonzero one, so a role of value 0
// still counts as tagged.
QAccessibleInterface* aiEntryAccessibleFactory(const QString& className, QObject* object) {
    (void)className;
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    const QVariant role = widget->property(kEntryRoleProperty);
    if (!role.isValid()) {
        return nullptr;
    }
    return new AIEntryAccessible(*widget, static_cast<QAccessible::Role>(role.toInt()));
}

// An icon of `size` drawn in `colour` (the design system's symbol, tinted).
class AIIcon final : public QWidget {
public:
    AIIcon(QString symbol, DynamicColour colour, int size, int slot, QWidget* parent = nullptr)
        : QWidget(parent)
        , symbol_(std::move(symbol))
        , colour_(std::move(colour))
        , size_(size) {
        setFixedSize(slot, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString& symbol() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the symbol in its slot: with a size of 14 and a slot of 16, the box starts at x
        // = (16 - 14) / 2 = 1 and y = 0.
        const QRectF box((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
        drawTintedSymbol(painter, symbol_, colour_.resolve(), box);
    }

private:
    QString symbol_;
    DynamicColour colour_;
    int size_;
};

} // namespace

const DynamicColour& aiLauncherFill() {
    static const DynamicColour colour(
        [](const Appearance& appearance) { return appearance.dark ? QColor("#3A3A3E") : QColor(Qt::white); });
    return colour;
}

const DynamicColour& aiQuietFill() {
    static const DynamicColour colour([](const Appearance& appearance) {
        // Both fills are translucent: alpha 20 of 255 is about 8 percent white, 13 of 255 about 5
        // percent black. The visible colour therefore depends on what lies behind.
        return appearance.dark ? QColor(255, 255, 255, 20) : QColor(0, 0, 0, 13);
    });
    return colour;
}

const DynamicColour& aiFieldFill() {
    return NativePalette::inputFill();
}

const DynamicColour& aiAttention() {
    static const DynamicColour colour(
        [](const Appearance& appearance) { return appearance.dark ? QColor("#FF9F0A") : QColor("#FF9500"); });
    return colour;
}

const DynamicColour& aiToneColour(AIPanelTone tone) {
    // There is no default label, so a compiler can warn when a tone is added without a case. The
    // return after the switch covers a value outside the enumeration and gives the same colour as
    // off.
    switch (tone) {
    case AIPanelTone::off:
        return NativePalette::textSecondary();
    case AIPanelTone::ready:
        return NativePalette::success();
    case AIPanelTone::working:
        return NativePalette::accent();
    case AIPanelTone::attention:
        return aiAttention();
    }
    return NativePalette::textSecondary();
}

NativeLabel* makeAILabel(const QString& text, int size, bool semibold, bool secondary, QWidget* parent) {
    auto* label = new NativeLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(size, semibold ? QFont::DemiBold : QFont::Normal));
    label->setTextColour(secondary ? NativePalette::textSecondary() : NativePalette::textPrimary());
    label->setLineBreakMode(LineBreakMode::wordWrap);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// The budget is shared by the entries of the whole process. If 20 visible entries arrive in one
// turn, the first 8 animate and the other 12 simply appear. An entry that is not visible uses up
// none of the budget.
void animateAIEntry(QWidget& entry) {
    constexpr int kAnimatedPerTurn = 8;
    static int animated = 0;
    if (!entry.isVisible() || animated >= kAnimatedPerTurn) {
        return;
    }
    // The first animated entry of a turn arms the reset, and the zero timer fires once control is
    // back in the event loop. Without it, nothing would animate after the eighth entry.
    if (animated++ == 0) {
        QTimer::singleShot(0, [] { animated = 0; });
    }
    animateAppear({&entry}, 0.03);
}

void makeAIAccessibleEntry(QWidget& entry, int role, const QString& label, bool keepChildren) {
    // A static's initialiser runs once, so the factory is installed with the first entry and not
    // again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&aiEntryAccessibleFactory);
        return true;
    }();
    (void)installed;
    // The properties come before the name, because a name change can make Qt ask for the widget's
    // accessibility interface, and Qt keeps the one it gets. An interface built without the role
    // would stay generic.
    entry.setProperty(kEntryRoleProperty, role);
    entry.setProperty(kEntryKeepsChildrenProperty, keepChildren);
    entry.setAccessibleName(label);
}

// ---- Mark

NativeAIMark::NativeAIMark(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(32, 32);
}

void NativeAIMark::setInitials(const QString& initials) {
    initials_ = initials;
    update();
}

int NativeAIMark::initialsPointSize() const {
    // Counts code points, not UTF-16 units: a single symbol stored as a surrogate pair has size 2
    // as a QString but counts as 1 here and gets 13. "AI" counts as 2 and gets 11.
    return initials_.toUcs4().size() <= 1 ? 13 : 11;
}

void NativeAIMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the outline whole: the oval runs from 0.5 to 31.5, so the pen of
    // width 1, centred on its edge, covers 0 to 1 on the left instead of being cut in half.
    const QRectF oval = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(aiQuietFill().resolve());
    painter.setPen(QPen(NativePalette::hairline().resolve(), 1));
    painter.drawEllipse(oval);
    if (initials_.isEmpty()) {
        return;
    }
    painter.setFont(systemFont(initialsPointSize(), QFont::DemiBold));
    painter.setPen(NativePalette::textPrimary().resolve());
    painter.drawText(rect(), Qt::AlignCenter, initials_);
}

// ---- Dot

NativeAIDot::NativeAIDot(QWidget* parent)
    : QWidget(parent) {
    setFixedSize(7, 7);
}

void NativeAIDot::setTone(AIPanelTone tone) {
    tone_ = tone;
    update();
}

void NativeAIDot::setPulsing(bool pulsing) {
    // A repeated value must not reach applyPulse, which would throw a running animation back to
    // full opacity.
    if (pulsing == pulsing_) {
        return;
    }
    pulsing_ = pulsing;
    applyPulse();
}

// pulsing_ is the wish, this is the fact: a dot asked to pulse does not breathe when full motion
// is not allowed or after hideEvent has stopped it.
bool NativeAIDot::breathing() const {
    return breathe_ && breathe_->state() == QAbstractAnimation::Running;
}

// Rebuilds the pulse from nothing, for setPulsing on a change and for showEvent. Motion permission
// is asked on each call, so a changed setting takes effect the next time the dot is shown or its
// pulsing is switched.
void NativeAIDot::applyPulse() {
    if (breathe_) {
        breathe_->stop();
        delete breathe_;
    }
    opacity_ = 1;
    update();
    if (!pulsing_ || !allowsFullMotion(this)) {
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(1.0);
    animation->setEndValue(0.35);
    animation->setDuration(600);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setLoopCount(-1);
    // Reversing each time: breathe out, then in.
    QObject::connect(animation, &QVariantAnimation::currentLoopChanged, animation, [animation](int loop) {
        animation->setDirection(loop % 2 == 0 ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    });
    QObject::connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        opacity_ = value.toDouble();
        update();
    });
    breathe_ = animation;
    animation->start();
}

void NativeAIDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyPulse();
}

// Stops the repaints of an unseen dot but leaves pulsing_ as it was, so that showEvent can start
// the breathing again.
void NativeAIDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (breathe_) {
        breathe_->stop();
    }
}

void NativeAIDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(aiToneColour(tone_).resolve());
    painter.drawEllipse(QRectF(rect()));
}

// ---- Progress bar

NativeAIProgressBar::NativeAIProgressBar(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    makeAIAccessibleEntry(*this, QAccessible::ProgressBar, QStringLiteral("Plan progress"));
    setAccessibleDescription(QString::fromStdString(aiProgressText(0)));
}

// fraction_ is the target and changes at once, along with the accessible description; shown_ is
// what gets painted and follows over 300 ms. fraction() can therefore be ahead of the bar on
// screen.
void NativeAIProgressBar::setFraction(double fraction) {
    fraction_ = aiProgressFraction(fraction);
    setAccessibleDescription(QString::fromStdString(aiProgressText(fraction_)));
    if (!allowsFullMotion(this)) {
        shown_ = fraction_;
        update();
        return;
    }
    auto* move = new QVariantAnimation(this);
    move->setStartValue(shown_);
    move->setEndValue(fraction_);
    move->setDuration(300);
    move->setEasingCurve(motionCurve(false));
    QObject::connect(move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

void NativeAIProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(aiQuietFill().resolve());
    painter.drawRoundedRect(QRectF(rect()), 2, 2);
    if (shown_ > 0) {
        painter.setBrush(NativePalette::accent().resolve());
        // The filled part is a share of the width: 0.25 on a bar 100 wide gives 25. The radius of
        // 2 is half the height of 4, which rounds the ends fully.
        painter.drawRoundedRect(QRectF(0, 0, width() * shown_, height()), 2, 2);
    }
}

// ---- Step row

NativeAIStepRow::NativeAIStepRow(std::size_t number, const QString& text, const QString& status, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QWidget* slot = nullptr;
    // The status is matched as an exact string; any other value, an empty one included, falls to
    // the last branch and shows the step's number. The slot is 16 wide in each branch, so the
    // texts of the rows line up.
    if (status == QLatin1String("done")) {
        slot = new AIIcon(QStringLiteral("checkmark.circle"), NativePalette::success(), 14, 16, this);
    } else if (status == QLatin1String("skipped")) {
        slot = new AIIcon(QStringLiteral("minus.circle"), NativePalette::textSecondary(), 14, 16, this);
    } else if (status == QLatin1String("working")) {
        slot = new AIIcon(QStringLiteral("arrow.right"), NativePalette::accent(), 14, 16, this);
    } else {
        auto* digits = makeAILabel(QString::number(number), 11, false, true, this);
                digits->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        digits->setFixedWidth(16);
        digits->setContentsMargins(0, 0, 0, 0);
        slot = digits;
    }
    slot->setObjectName(QStringLiteral("aiStepSlot"));
    row->addWidget(slot, 0, Qt::AlignTop);
    const bool finished = status == QLatin1String("done") || status == QLatin1String("skipped");
    text_ = makeAILabel(text, 12, status == QLatin1String("working"), finished, this);
    text_->setMaximumNumberOfLines(2);
    row->addWidget(text_, 1);
    // The slot is silent to assistive technology, so the status has to be part of the name.
    makeAIAccessibleEntry(*this, QAccessible::StaticText,
                          QString::fromStdString(aiStepLabel(number, status.toStdString(), text.toStdString())));
}

// ---- Action group

NativeAIActionGroup::NativeAIActionGroup(const QString& title, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    header_ = new NativeStudioPill(title, QStringLiteral("chevron.down"), NativeStudioPill::Style::plain,
                                   [this] { toggle(); }, QAccessible::Button, title, this);
    header_->setTint(NativePalette::accent());
    header_->setSmall(true);
    header_->setAlignsInk(true, false);
    header_->setObjectName(QStringLiteral("aiGroupHeader"));
    column->addWidget(header_, 0, Qt::AlignLeft);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(4);
    column->addWidget(body_);
}

// Counts the rows present, at most 80, whereas count() also includes removed rows and lines that
// were not shown.
int NativeAIActionGroup::shownLines() const {
    return bodyLayout_->count();
}

void NativeAIActionGroup::toggle() {
    collapsed_ = !collapsed_;
    refreshHeader();
}

// Brings the header and the body in line with count_ and collapsed_. setCollapsed merely stores
// its flag, so this has to run afterwards for the change to appear. The title is read back from
// the pill and passed through aiGroupHeader again, so that function receives text it produced
// itself.
void NativeAIActionGroup::refreshHeader() {
    header_->setTitle(QString::fromStdString(aiGroupHeader(header_->title().toStdString(), count_)));
    header_->setSymbol(collapsed_ ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"));
    body_->setHidden(collapsed_);
}

void NativeAIActionGroup::addHiddenLines(std::size_t count) {
    // A burst of 200 lines can be entered as 120 hidden lines and 80 calls of addLine: the count
    // is then 200, with 80 rows present.
    if (count > 0) {
        count_ += count;
        refreshHeader();
    }
}

void NativeAIActionGroup::addLine(const QString& text, bool ok) {
    ++count_;
    auto* row = new QWidget(body_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* icon = ok ? new AIIcon(QStringLiteral("checkmark"), NativePalette::textSecondary(), 12, 14, row)
                    : new AIIcon(QStringLiteral("xmark.circle"), NativePalette::danger(), 12, 14, row);
    icon->setObjectName(ok ? QStringLiteral("aiLineDone") : QStringLiteral("aiLineFailed"));
    line->addWidget(icon, 0, Qt::AlignTop);
    line->addWidget(makeAILabel(text, 12, false, false, row), 1);
    makeAIAccessibleEntry(*row, QAccessible::StaticText, text);
    bodyLayout_->addWidget(row);
    // A turn of thousands of lines keeps only the newest on screen.
    while (bodyLayout_->count() > kShownLines) {
        // takeAt hands over the layout item and deletes neither it nor its widget, so both go
        // here, the widget first because it is reached through the item. When the 81st row comes
        // in, the first is removed and 80 remain.
        QLayoutItem* oldest = bodyLayout_->takeAt(0);
        delete oldest->widget();
        delete oldest;
    }
    animateAIEntry(*row);
    refreshHeader();
}

// ---- Sound card

NativeAISoundCard::NativeAISoundCard(const QString& title, std::function<void()> play, QWidget* parent)
    : NativeSurface(PaletteRole::fixed, aiQuietFill(), 14, false, false, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    row->addWidget(new AIIcon(QStringLiteral("waveform"), NativePalette::accent(), 16, 16, this), 0,
                   Qt::AlignVCenter);
    auto* label = makeAILabel(title, 12, false, false, this);
    label->setMaximumNumberOfLines(2);
    row->addWidget(label, 1);
    play_ = new NativeStudioPill(QStringLiteral("Play"), QStringLiteral("play.fill"), NativeStudioPill::Style::bordered,
                                 std::move(play), QAccessible::Button, QStringLiteral("Play"), this);
    play_->setTint(NativePalette::accent());
    play_->setSmall(true);
    play_->setObjectName(QStringLiteral("aiSoundCardPlay"));
    row->addWidget(play_, 0, Qt::AlignVCenter);
    // The card keeps its children, because the Play pill must stay reachable for assistive
    // technology.
    makeAIAccessibleEntry(*this, QAccessible::Grouping, title, true);
}

// ---- Bubble

NativeAIBubble::NativeAIBubble(const QString& text, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 0, 0, 0);
    column->setSpacing(4);
    auto* bubble = new NativeSurface(NativeSurface::PaletteRole::fixed, aiQuietFill(), 14, false, false, this);
    auto* inside = new QVBoxLayout(bubble);
    inside->setContentsMargins(10, 10, 10, 10);
    inside->addWidget(makeAILabel(text, 12, false, false, bubble));
    column->addWidget(bubble, 0, Qt::AlignRight);
    detailLabel_ = makeAILabel(QString(), 11, false, true, this);
    detailLabel_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    detailLabel_->setContentsMargins(0, 0, 4, 0);
    detailLabel_->setObjectName(QStringLiteral("aiBubbleDetail"));
    detailLabel_->hide();
    column->addWidget(detailLabel_);
    makeAIAccessibleEntry(*this, QAccessible::Grouping, QStringLiteral("You: ") + text);
}

// An empty detail hides the label, and a hidden widget takes no room in the layout, so the bubble
// loses the extra line and its spacing. The constructor starts in that same state.
void NativeAIBubble::setDetail(const QString& detail) {
    detail_ = detail;
    detailLabel_->setText(detail);
    detailLabel_->setHidden(detail.isEmpty());
}

} // namespace zav
