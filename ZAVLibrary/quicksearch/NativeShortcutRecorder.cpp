/*
 * Turns key presses into a validated shortcut, with `recording_` as the state that the label,
 * colours, border, key handling and accessible value all depend on. A mouse press, or Space or
 * Return on the focused control, starts recording; `recordKey` then converts and checks each key
 * press. An accepted combination, Escape, another mouse press or loss of focus ends it, while a
 * rejected or unknown key leaves it running. Every change of `recording_` or the shortcut must be
 * followed by `refreshLabel`, since the label text is stored.
 */
#include "quicksearch/NativeShortcutRecorder.h"

#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "platform/StoredCallback.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

#include <array>
#include <utility>

namespace zav {
namespace {

// Qt's keys and the evdev codes of the same keys, for events without a native key code.
constexpr std::array<std::pair<int, std::uint32_t>, 78> kQtKeys = {{
    {Qt::Key_A, 30},
    {Qt::Key_B, 48},
    {Qt::Key_C, 46},
    {Qt::Key_D, 32},
    {Qt::Key_E, 18},
    {Qt::Key_F, 33},
    {Qt::Key_G, 34},
    {Qt::Key_H, 35},
    {Qt::Key_I, 23},
    {Qt::Key_J, 36},
    {Qt::Key_K, 37},
    {Qt::Key_L, 38},
    {Qt::Key_M, 50},
    {Qt::Key_N, 49},
    {Qt::Key_O, 24},
    {Qt::Key_P, 25},
    {Qt::Key_Q, 16},
    {Qt::Key_R, 19},
    {Qt::Key_S, 31},
    {Qt::Key_T, 20},
    {Qt::Key_U, 22},
    {Qt::Key_V, 47},
    {Qt::Key_W, 17},
    {Qt::Key_X, 45},
    {Qt::Key_Y, 21},
    {Qt::Key_Z, 44},
    {Qt::Key_1, 2},
    {Qt::Key_2, 3},
    {Qt::Key_3, 4},
    {Qt::Key_4, 5},
    {Qt::Key_5, 6},
    {Qt::Key_6, 7},
    {Qt::Key_7, 8},
    {Qt::Key_8, 9},
    {Qt::Key_9, 10},
    {Qt::Key_0, 11},
    {Qt::Key_Minus, 12},
    {Qt::Key_Equal, 13},
    {Qt::Key_BracketLeft, 26},
    {Qt::Key_BracketRight, 27},
    {Qt::Key_Semicolon, 39},
    {Qt::Key_Apostrophe, 40},
    {Qt::Key_QuoteLeft, 41},
    {Qt::Key_Backslash, 43},
    {Qt::Key_Comma, 51},
    {Qt::Key_Period, 52},
    {Qt::Key_Slash, 53},
    {Qt::Key_Space, 57},
    {Qt::Key_Return, 28},
    {Qt::Key_Enter, 28},
    {Qt::Key_Tab, 15},
    {Qt::Key_Backtab, 15},
    {Qt::Key_Backspace, 14},
    {Qt::Key_Delete, 111},
    {Qt::Key_Escape, 1},
    {Qt::Key_Left, 105},
    {Qt::Key_Right, 106},
    {Qt::Key_Up, 103},
    {Qt::Key_Down, 108},
    {Qt::Key_Home, 102},
    {Qt::Key_End, 107},
    {Qt::Key_PageUp, 104},
    {Qt::Key_PageDown, 109},
    {Qt::Key_Insert, 110},
    {Qt::Key_F1, 59},
    {Qt::Key_F2, 60},
    {Qt::Key_F3, 61},
    {Qt::Key_F4, 62},
    {Qt::Key_F5, 63},
    {Qt::Key_F6, 64},
    {Qt::Key_F7, 65},
    {Qt::Key_F8, 66},
    {Qt::Key_F9, 67},
    {Qt::Key_F10, 68},
    {Qt::Key_F11, 87},
    {Qt::Key_F12, 88},
    {Qt::Key_F13, 183},
    {Qt::Key_F14, 184},
}};

std::optional<std::uint32_t> evdevOfQtKey(int key) {
    // Both numberings run without gaps from F15 to F20, so these codes are computed: F17 gives 185
    // + 2 = 187. F13 and F14 are in the table.
    if (key >= Qt::Key_F15 && key <= Qt::Key_F20) {
        return 185 + static_cast<std::uint32_t>(key - Qt::Key_F15);
    }
    // Several Qt keys may share a code: Return and Enter both give 28, and Tab and Backtab both
    // give 15, because Qt reports Shift+Tab as Backtab.
    for (const auto& [qtKey, evdev] : kQtKeys) {
        if (qtKey == key) {
            return evdev;
        }
    }
    return std::nullopt;
}

// The recorder to assistive technology: one button whose value is the shortcut or "Recording", and
// whose press starts recording.
class RecorderAccessible final : public QAccessibleWidget {
public:
    explicit RecorderAccessible(NativeShortcutRecorder* recorder)
        : QAccessibleWidget(recorder, QAccessible::Button, QStringLiteral("Quick search shortcut")) {}

    // The value is read from the recorder on each query, so it follows recording without any copy
    // here.
    QString text(QAccessible::Text type) const override {
        auto* recorder = static_cast<NativeShortcutRecorder*>(widget());
        switch (type) {
        case QAccessible::Name:
            return QStringLiteral("Quick search shortcut");
        case QAccessible::Value:
            return recorder->accessibleValue();
        default:
            return QAccessibleWidget::text(type);
        }
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // Unlike a mouse press, this one does not toggle: pressing again while recording starts
    // recording anew.
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            static_cast<NativeShortcutRecorder*>(widget())->startRecording();
        }
    }
};

// The class name decides the cast, so it must match the class with its namespace.
QAccessibleInterface* recorderAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("zav::NativeShortcutRecorder") && object && object->isWidgetType()) {
        return new RecorderAccessible(static_cast<NativeShortcutRecorder*>(object));
    }
    return nullptr;
}

QFont labelFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

std::optional<NativeHotKey> hotKeyFromEvent(const QKeyEvent& event) {
    // Releases and shortcut overrides also arrive as key events; they yield nothing, so one
    // keystroke cannot count twice.
    if (event.type() != QEvent::KeyPress) {
        return std::nullopt;
    }
    std::optional<std::uint32_t> evdev;
    // On X11 the native code is the key's position (evdev code + 8), whatever the layout types there.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && event.nativeScanCode() > 8) {
        // A native code of 38 gives 30, the code listed for A. The test for more than 8 keeps the
        // unsigned subtraction from wrapping and sends events without a usable code to the table.
        evdev = event.nativeScanCode() - 8;
    } else {
        // This path goes by what the layout produced, not by position, so a symbol missing from
        // the table, such as an exclamation mark, gives no combination.
        evdev = evdevOfQtKey(event.key());
    }
    if (!evdev) {
        return std::nullopt;
    }
    const Qt::KeyboardModifiers held = event.modifiers();
    // The order is Control, Alt, Shift, Meta. All four expressions have the same type, so a swap
    // would compile without complaint.
    return NativeHotKey::fromKey(*evdev, held & Qt::ControlModifier, held & Qt::AltModifier,
                                 held & Qt::ShiftModifier, held & Qt::MetaModifier);
}

NativeShortcutRecorder::NativeShortcutRecorder(const NativeHotKey& shortcut, QWidget* parent)
    : QWidget(parent)
    , shortcut_(shortcut) {
    beep = [] { QApplication::beep(); };
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(recorderAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFixedSize(150, 32);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Quick search shortcut"));
    refreshLabel();
}

NativeShortcutRecorder::~NativeShortcutRecorder() = default;

// Does not call `onChange`, so an owner can set a stored shortcut without getting it back as a
// change. During recording the prompt stays, and the new shortcut appears once recording is
// cancelled.
void NativeShortcutRecorder::setShortcut(const NativeHotKey& shortcut) {
    shortcut_ = shortcut;
    refreshLabel();
}

QColor NativeShortcutRecorder::labelColour() const {
    return recording_ ? NativePalette::textSecondary().resolve() : NativePalette::textPrimary().resolve();
}

QString NativeShortcutRecorder::accessibleValue() const {
    return recording_ ? QStringLiteral("Recording") : QString::fromStdString(shortcut_.spelledOut());
}

void NativeShortcutRecorder::refreshLabel() {
    labelText_ = recording_ ? QStringLiteral("Type a shortcut…") : QString::fromStdString(shortcut_.desktopText());
    setAccessibleDescription(accessibleValue());
    // Setting the description does not announce a new value, so assistive technology gets an
    // explicit value change, built only while it is in use.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, accessibleValue());
        QAccessible::updateAccessibility(&change);
    }
    update();
}

void NativeShortcutRecorder::startRecording() {
    // Focus comes first because key presses and the cancelling in `focusOutEvent` both depend on
    // it. The empty problem then clears a message left from an earlier attempt.
    setFocus(Qt::OtherFocusReason);
    callStored(onProblem, std::nullopt);
    recording_ = true;
    callStored(onRecording, true);
    refreshLabel();
}

// Leaves `shortcut_` as it was, so the label returns to the previous combination and `onChange` is
// not called.
void NativeShortcutRecorder::cancelRecording() {
    recording_ = false;
    callStored(onRecording, false);
    refreshLabel();
}

bool NativeShortcutRecorder::event(QEvent* event) {
    // While recording, combinations the window would take as shortcuts come here as key presses.
    if (event->type() == QEvent::ShortcutOverride && recording_ && hasFocus()) {
        // Accepting only claims the key; nothing is recorded yet. Qt then sends the same key as a
        // `KeyPress`, which reaches `recordKey`.
        event->accept();
        return true;
    }
    // The event still goes on to `QWidget` after the repaint is requested.
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        refreshLabel();
    }
    return QWidget::event(event);
}

void NativeShortcutRecorder::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousCornerPath(bounds, 10);
    painter.fillPath(shape, NativePalette::inputFill().resolve());
    const qreal width = recording_ ? 1.5 : 1.0;
    painter.strokePath(
        shape,
        QPen(recording_ ? NativePalette::positive().resolve() : NativePalette::separator().resolve(), width));
    painter.setFont(labelFont());
    painter.setPen(labelColour());
    const QRectF textRect = QRectF(rect()).adjusted(8, 0, -8, 0);
    // The inset of 8 on both sides leaves 150 - 16 = 134 for the text; a longer shortcut ends in
    // an ellipsis.
    const QString shown =
        painter.fontMetrics().elidedText(labelText_, Qt::ElideRight, static_cast<int>(textRect.width()));
    painter.drawText(textRect, Qt::AlignCenter, shown);
}

// Any mouse button toggles recording.
void NativeShortcutRecorder::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (recording_) {
        cancelRecording();
    } else {
        startRecording();
    }
}

void NativeShortcutRecorder::keyPressEvent(QKeyEvent* event) {
    if (!recording_) {
        // The key that starts recording is used up here and is not taken as the shortcut. Other
        // keys go to `QWidget`, so the surrounding window can still handle them.
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
            event->key() == Qt::Key_Enter) {
            startRecording();
            return;
        }
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    recordKey(*event);
}

void NativeShortcutRecorder::recordKey(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held = event.modifiers();
    // Escape alone or with Shift cancels. With Control, Alt or Meta held it goes on to be checked
    // like any other key.
    if (event.key() == Qt::Key_Escape &&
        !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        cancelRecording();
        return;
    }
    const std::optional<NativeHotKey> combination = hotKeyFromEvent(event);
    if (!combination) {
        return;
    }
    // A refused combination is reported with a beep, but recording continues and `shortcut_` keeps
    // its old value, so the person can try again at once.
    if (const auto problem = combination->validate()) {
        callStored(onProblem, problem);
        callStored(beep);
        return;
    }
    // The new state is complete before any callback runs, so a handler that reads `shortcut()` or
    // `isRecording()` sees the result. `onChange` comes last, and also fires when the same
    // combination was typed again.
    shortcut_ = *combination;
    recording_ = false;
    callStored(onRecording, false);
    refreshLabel();
    callStored(onProblem, std::nullopt);
    callStored(onChange, shortcut_);
}

// Without this the control would go on showing the prompt while the keys went elsewhere.
void NativeShortcutRecorder::focusOutEvent(QFocusEvent* event) {
    if (recording_) {
        cancelRecording();
    }
    QWidget::focusOutEvent(event);
}

} // namespace zav
