/*
 * Lays out and measures a permission row by hand, without a Qt layout. The hidden flag of the
 * explanation label is the open state: toggleWhy flips it, and the disclosure button, the row's
 * height and the placement follow from it. columnHeight adds up the same heights and gaps that
 * place() stacks, so a change to one needs the same change in the other. The disclosure button
 * paints its own title and chevron and reports its state to assistive technology.
 */
#include "pages/settings/NativeSetupPermissionRow.h"

#include "controls/motion/LayoutMorph.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "controls/text/NativeLabel.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zav {
namespace {

const QString kWhyTitle = QStringLiteral("Why it’s needed");
constexpr int kChevronSize = 10;
constexpr int kChevronGap = 4;
constexpr int kIconSize = 18;

// The disclosure for assistive technology: a button named "Why it’s needed" whose value is its state.
class WhyButtonAccessible final : public QAccessibleWidget {
public:
    explicit WhyButtonAccessible(NativeSetupWhyButton& button)
        : QAccessibleWidget(&button, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return kWhyTitle;
        }
        if (kind == QAccessible::Value) {
            return static_cast<NativeSetupWhyButton*>(widget())->accessibleValue();
        }
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            static_cast<NativeSetupWhyButton*>(widget())->click();
        }
    }
};

QAccessibleInterface* whyButtonAccessibleFactory(const QString& className, QObject* object) {
    // Qt offers the factory objects of other classes too; a null result leaves them to the other
    // factories.
    if (className != QLatin1String("zav::NativeSetupWhyButton")) {
        return nullptr;
    }
    auto* button = qobject_cast<NativeSetupWhyButton*>(object);
    return button != nullptr ? new WhyButtonAccessible(*button) : nullptr;
}

// The icon: the symbol tinted with the secondary text colour, 18 × 18, repainted in each appearance.
class PermissionIcon final : public QWidget {
public:
    PermissionIcon(const QString& symbolName, QWidget* parent)
        : QWidget(parent)
        , image_(symbolImage(symbolName)) {
        setFixedSize(kIconSize, kIconSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawIcon(painter, QRectF(rect()), drawTintedImage(image_, NativePalette::textSecondary().resolve()));
    }

private:
    QImage image_;
};

} // namespace

NativeSetupWhyButton::NativeSetupWhyButton(QWidget* parent)
    : QAbstractButton(parent) {
    // A function-local static, so the factory is installed once for the process, when the first
    // button is built.
    static const bool installed = [] {
        QAccessible::installFactory(&whyButtonAccessibleFactory);
        return true;
    }();
    (void)installed;
    setText(kWhyTitle);
    setFont(systemFont(12, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("setupPermissionWhy"));
}

void NativeSetupWhyButton::setOpen(bool open) {
    if (open_ == open) {
        return;
    }
    open_ = open;
    // The new state is stored before the event is built, so the event carries the new value.
    QAccessibleValueChangeEvent value(this, accessibleValue());
    QAccessible::updateAccessibility(&value);
    QAbstractButton::update();
}

QString NativeSetupWhyButton::chevronSymbol() const {
    return open_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
}

QSize NativeSetupWhyButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // The width is rounded up just as in paintEvent, so the chevron ends at the right edge: a
    // title 95.3 wide gives 96 + 4 + 10 = 110.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(kWhyTitle))) + kChevronGap + kChevronSize,
            static_cast<int>(std::ceil(metrics.height()))};
}

void NativeSetupWhyButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = NativePalette::textSecondary().resolve();
    painter.setFont(font());
    painter.setPen(colour);
    const QFontMetricsF metrics(font());
    const double textWidth = std::ceil(metrics.horizontalAdvance(kWhyTitle));
    painter.drawText(QRectF(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, kWhyTitle);
    const QRectF chevron(textWidth + kChevronGap, (height() - kChevronSize) / 2.0, kChevronSize, kChevronSize);
    drawIcon(painter, chevron, drawTintedImage(symbolImage(chevronSymbol()), colour));
}

NativeSetupPermissionRow::NativeSetupPermissionRow(const QString& symbolName, const QString& title,
                                                   const QString& body, const QString& explanation,
                                                   QWidget* accessory, QWidget* parent)
    : QWidget(parent)
    , accessory_(accessory != nullptr ? accessory : new QWidget) {
    whyButton_ = new NativeSetupWhyButton(this);
    // The smart pointer lets go of the label here and setParent makes the row its owner; the other
    // labels are handed over the same way.
    body_ = makeWrappingLabel(body, TextStyle::body, true).release();
    body_->setParent(this);
    whyLabel_ = makeWrappingLabel(explanation, TextStyle::caption1, true).release();
    whyLabel_->setParent(this);
    whyLabel_->setObjectName(QStringLiteral("setupPermissionExplanation"));
    icon_ = new PermissionIcon(symbolName, this);
    title_ = makeWrappingLabel(title, TextStyle::headline, false).release();
    title_->setParent(this);
    title_->setFont(systemFont(13, QFont::DemiBold));
    // An explicit hide, because Qt would otherwise show the label together with the row. It comes
    // before updateWhyButton, which reads this flag.
    whyLabel_->hide();
    connect(whyButton_, &QAbstractButton::clicked, this, [this] { toggleWhy(); });
    updateWhyButton();
    accessory_->setParent(this);
    if (auto* field = qobject_cast<QLineEdit*>(accessory_)) {
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // An accessory that takes the focus is announced with the row's title, since the title is a
    // separate label.
    if (accessory_->focusPolicy() != Qt::NoFocus) {
        accessory_->setAccessibleName(title);
    }
    // Qt makes a widget invisible when its parent changes, so an accessory that was already
    // showing has to be shown again.
    accessory_->show();
    setObjectName(QStringLiteral("setupPermissionRow"));
}

NativeSetupPermissionRow::~NativeSetupPermissionRow() = default;

void NativeSetupPermissionRow::toggleWhy() {
    // Tests isHidden rather than isVisible, which is also false while the row itself is off
    // screen. The flag flips first because the steps after it read it. place() is called directly
    // since a row whose height stays the same gets no resize event.
    const auto change = [this] {
        whyLabel_->setVisible(whyLabel_->isHidden());
        updateWhyButton();
        updateGeometry();
        place();
    };
    // In a window on screen the window's layout moves to its new place over 0.2 s; under Reduce Motion
    // or off screen it changes at once.
    QWidget* content = window();
    if (isVisible() && content != this && !SystemAccessibility::shared().reduceMotion()) {
        NativeMotionPolicy policy = NativeMotionPolicy::resolve(this, NativeMotionKind::layout);
        if (policy.mode == NativeMotionPolicy::Mode::full) {
            policy.duration = 0.2;
            animateLayoutChange(*content, policy, change);
            return;
        }
    }
    // Also reached when the row is its own window or the policy's mode is not full. The change
    // runs once on either path; a second run would close the explanation again.
    change();
}

void NativeSetupPermissionRow::updateWhyButton() {
    whyButton_->setOpen(!whyLabel_->isHidden());
}

int NativeSetupPermissionRow::columnHeight(int width) const {
    const int column = std::max(0, width - kColumnLeading - kColumnTrailing);
    // With a title 16, a body 32 and a button 15 high, the closed column is 16 + 2 + 32 + 4 + 15 =
    // 69. An open explanation 28 high makes it 69 + 4 + 28 = 101.
    int height = title_->heightForWidth(column) + 2 + body_->heightForWidth(column) + 4 +
                 whyButton_->sizeHint().height();
    if (!whyLabel_->isHidden()) {
        height += 4 + whyLabel_->heightForWidth(column);
    }
    return height;
}

int NativeSetupPermissionRow::heightForWidth(int width) const {
    const QSize accessory = accessory_->sizeHint();
    // The tallest of column, accessory and icon decides, each with its own top inset and 16 below.
    // A column of 69 gives 101, an accessory 24 high gives 54 and the icon gives 51, so the row is
    // 101 high.
    return std::max({16 + columnHeight(width) + 16, 14 + accessory.height() + 16, 17 + kIconSize + 16});
}

QSize NativeSetupPermissionRow::sizeHint() const {
    constexpr int kWidth = 520;
    return {kWidth, heightForWidth(kWidth)};
}

QSize NativeSetupPermissionRow::minimumSizeHint() const {
    // Leaves exactly 120 for the text column once both side insets are taken off.
    constexpr int kWidth = kColumnLeading + kColumnTrailing + 120;
    return {kWidth, heightForWidth(kWidth)};
}

void NativeSetupPermissionRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Runs on each resize and each toggle, and works from the row's present size.
void NativeSetupPermissionRow::place() {
    const int column = std::max(0, width() - kColumnLeading - kColumnTrailing);
    icon_->move(16, 17);
    int y = 16;
    const auto stack = [&y, column](QWidget& view, int height, int after) {
        view.setGeometry(kColumnLeading, y, column, height);
        y += height + after;
    };
    stack(*title_, title_->heightForWidth(column), 2);
    stack(*body_, body_->heightForWidth(column), 4);
    const QSize why = whyButton_->sizeHint();
    // As wide as its own content rather than the column, so a click in the empty space beside it
    // does not toggle the explanation.
    whyButton_->setGeometry(kColumnLeading, y, std::min(why.width(), column), why.height());
    y += why.height() + 4;
    // A hidden explanation keeps its old geometry; toggleWhy shows it before calling place(), so
    // it is positioned on opening.
    if (!whyLabel_->isHidden()) {
        stack(*whyLabel_, whyLabel_->heightForWidth(column), 0);
    }
    const QSize accessory = accessory_->sizeHint();
    // A wide accessory is cut to 120 and keeps its right edge 16 from the row's: in a row 520
    // wide, one that asks for 200 starts at 520 - 16 - 120 = 384.
    const int accessoryWidth = std::min(accessory.width(), 120);
    // In a row squeezed below its wanted height the accessory shrinks to keep 14 above and 16
    // below; a row 40 high leaves it 10, and one under 30 leaves 0 instead of a negative height.
    const int accessoryHeight = std::min(accessory.height(), std::max(0, height() - 14 - 16));
    accessory_->setGeometry(width() - 16 - accessoryWidth, 14, accessoryWidth, accessoryHeight);
}

} // namespace zav
