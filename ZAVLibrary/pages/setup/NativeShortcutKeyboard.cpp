/*
 * Turns key events into a drawing of a keyboard corner whose shortcut keys light up.
 * inputFromEvent reduces a Qt event to plain flags, heldAfter derives the new held set from them
 * and the old one, and trackEvent stores that set and repaints if it differs. paintEvent decides
 * through isLit, which combines targets_, held_ and recognized_, so a change to these shows only
 * once redraw has been called. The spoken label depends on targets_ and recognized_ alone, so the
 * methods that change either also call updateAccessibility.
 */
#include "pages/setup/NativeShortcutKeyboard.h"

#include "controls/motion/NativeLayer.h"
#include "design/DynamicColour.h"
#include "design/NativePalette.h"
#include "design/ShapeGeometry.h"
#include "design/SystemAccessibility.h"
#include "design/TypeScale.h"
#include "quicksearch/NativeHotKey.h"
#include "quicksearch/NativeShortcutRecorder.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace zav {
namespace {

using Key = NativeShortcutKeyboard::Key;
using Kind = Key::Kind;

// Rows start 64 apart (14, 78, 142), which leaves gaps of 8; the last row ends at 198, 14 above
// the 212 of sizeHint.
constexpr double kKeyHeight = 56;

// The picture for assistive technology: one image named after the shortcut's keys.
class KeyboardAccessible final : public QAccessibleWidget {
public:
    explicit KeyboardAccessible(NativeShortcutKeyboard& keyboard)
        : QAccessibleWidget(&keyboard, QAccessible::Graphic) {}

    // The name is built from the keyboard's current state at each query; the other text kinds come
    // from the base class.
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return static_cast<NativeShortcutKeyboard*>(widget())->accessibilityLabel();
        }
        return QAccessibleWidget::text(kind);
    }
};

// Qt offers this factory other classes too, so null means "not mine" and lets the next factory
// try. The string has to match the meta-object's class name, namespace included.
QAccessibleInterface* keyboardAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("zav::NativeShortcutKeyboard")) {
        return nullptr;
    }
    auto* keyboard = qobject_cast<NativeShortcutKeyboard*>(object);
    return keyboard != nullptr ? new KeyboardAccessible(*keyboard) : nullptr;
}

// Frames may reach past the widget: x starts at -44 on the left and the space bar ends at 570,
// beyond the preferred width of 460. paintEvent clips them to the plate, which gives the cropped
// look.
std::vector<NativeShortcutKeyboard::Cap> makeLayout() {
    std::vector<NativeShortcutKeyboard::Cap> caps;
    const auto add = [&caps](Key key, double x, double y, double width) {
        caps.push_back({std::move(key), QRectF(x, y, width, kKeyHeight)});
    };
    add(Key::of(Kind::caps), -44, 14, 96);
    const char* first[] = {"A", "S", "D", "F", "G", "H"};
    for (int i = 0; i < 6; ++i) {
        // The step of 66 is a key of 58 plus a gap of 8. Caps ends at -44 + 96 = 52, so "A" begins
        // at 60 and "H" at 60 + 66 * 5 = 390.
        add(Key::letterKey(first[i]), 60 + 66 * i, 14, 58);
    }
    add(Key::of(Kind::shift), -44, 78, 128);
    const char* second[] = {"Z", "X", "C", "V", "B"};
    for (int i = 0; i < 5; ++i) {
        add(Key::letterKey(second[i]), 92 + 66 * i, 78, 58);
    }
    add(Key::of(Kind::fn), -30, 142, 58);
    add(Key::of(Kind::control), 36, 142, 58);
    add(Key::of(Kind::option), 102, 142, 58);
    add(Key::of(Kind::command), 168, 142, 74);
    add(Key::of(Kind::space), 250, 142, 320);
    return caps;
}

// The glyph and word of a modifier key; empty for the others.
std::pair<QString, QString> keyLabel(Kind kind) {
    switch (kind) {
    case Kind::shift:
        return {QStringLiteral("⇧"), QStringLiteral("shift")};
    case Kind::control:
        return {QStringLiteral("⌃"), QStringLiteral("control")};
    case Kind::option:
        return {QStringLiteral("⌥"), QStringLiteral("alt")}; // the key Linux keyboards label Alt
    case Kind::command:
        return {QStringLiteral("⌘"), QStringLiteral("command")};
    default:
        return {};
    }
}

// Space has no name here on purpose: accessibilityLabel skips empty names and adds "Space" itself
// at the end.
QString spokenName(Kind kind) {
    switch (kind) {
    case Kind::control:
        return QStringLiteral("Control");
    case Kind::option:
        return QStringLiteral("Alt");
    case Kind::command:
        return QStringLiteral("Command");
    case Kind::shift:
        return QStringLiteral("Shift");
    default:
        return {};
    }
}

// A soft shadow under a shape: a few widening copies at falling opacity (`blur` wide, moved by `dy`).
void paintSoftShadow(QPainter& painter, const QRectF& frame, double radius, const QColor& colour, double blur,
                     double dy) {
    constexpr int kSteps = 4;
    painter.setPen(Qt::NoPen);
    // With blur 14 the copies grow by 14, 10.5, 7 and 3.5. Each has a fifth of the alpha, so 0.55
    // becomes 0.11 a copy and they add up to about 0.37 where all four overlap, thinning outwards.
    for (int step = kSteps; step >= 1; --step) {
        const double grow = blur * step / kSteps;
        painter.setBrush(withAlpha(colour, colour.alphaF() / (kSteps + 1)));
        painter.drawPath(continuousCornerPath(frame.translated(0, dy).adjusted(-grow, -grow, grow, grow),
                                              radius + grow));
    }
}

} // namespace

NativeShortcutKeyboard::KeyEventInput NativeShortcutKeyboard::inputFromEvent(const QKeyEvent& event) {
    KeyEventInput input;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    input.control = modifiers.testFlag(Qt::ControlModifier);
    input.option = modifiers.testFlag(Qt::AltModifier);
    input.command = modifiers.testFlag(Qt::MetaModifier);
    input.shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool press = event.type() == QEvent::KeyPress;
    // A modifier key's own press or release: the held state after it.
    bool* modifier = nullptr;
    // The key's own flag is taken from the event type, because Qt's modifiers() may not reflect
    // that key reliably. Releasing Alt while Ctrl is held gives control true and option false,
    // whatever AltModifier says.
    switch (event.key()) {
    case Qt::Key_Control:
        modifier = &input.control;
        break;
    case Qt::Key_Alt:
        modifier = &input.option;
        break;
    // The Super keys can arrive under any of these three codes, so all of them count as command.
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        modifier = &input.command;
        break;
    case Qt::Key_Shift:
        modifier = &input.shift;
        break;
    default:
        break;
    }
    if (modifier != nullptr) {
        *modifier = press;
        input.kind = KeyEventInput::Kind::modifiersChanged;
        return input;
    }
    input.kind = press ? KeyEventInput::Kind::keyDown : KeyEventInput::Kind::keyUp;
    // Only a press is looked up. A keyUp leaves space false, and heldAfter doesn't read the flag
    // for that kind.
    if (press) {
        const std::optional<NativeHotKey> key = hotKeyFromEvent(event);
        input.space = key && key->keyCode == NativeHotKey::kSpaceKey;
    }
    return input;
}

// Starts with Option and Space as targets until setTargets is called.
NativeShortcutKeyboard::NativeShortcutKeyboard(QWidget* parent)
    : QWidget(parent)
    , targets_{Key::of(Kind::option), Key::of(Kind::space)}
    , caps_(layout()) {
    // The static initialiser runs once per process, so further keyboards don't install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&keyboardAccessibleFactory);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("setupShortcutKeyboard"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Layer-backed, so held keys can cross-fade.
    NativeLayer::of(*this);
    // The accessible name is still empty here, so this first call sets it and labelChanges()
    // starts at 1.
    updateAccessibility();
}

NativeShortcutKeyboard::~NativeShortcutKeyboard() = default;

// Bits other than these four are ignored: 0x1800 gives control, option and Space, and 0 gives
// Space alone.
NativeShortcutKeyboard::Keys NativeShortcutKeyboard::targetKeys(std::uint32_t modifiers) {
    Keys keys{Key::of(Kind::space)};
    if ((modifiers & NativeHotKey::kOption) != 0) {
        keys.insert(Key::of(Kind::option));
    }
    if ((modifiers & NativeHotKey::kControl) != 0) {
        keys.insert(Key::of(Kind::control));
    }
    if ((modifiers & NativeHotKey::kCommand) != 0) {
        keys.insert(Key::of(Kind::command));
    }
    if ((modifiers & NativeHotKey::kShift) != 0) {
        keys.insert(Key::of(Kind::shift));
    }
    return keys;
}

// Modifiers are rebuilt from the event's flags each time, so a release that was never seen is
// corrected by the next event.
NativeShortcutKeyboard::Keys NativeShortcutKeyboard::heldAfter(const KeyEventInput& event, const Keys& before) {
    Keys held;
    if (event.option) {
        held.insert(Key::of(Kind::option));
    }
    if (event.control) {
        held.insert(Key::of(Kind::control));
    }
    if (event.command) {
        held.insert(Key::of(Kind::command));
    }
    if (event.shift) {
        held.insert(Key::of(Kind::shift));
    }
    const Key space = Key::of(Kind::space);
    // Space has no modifier flag, so its state is carried over from `before` until a keyUp. Alt
    // down, Space down, Alt up, Space up gives {option}, {option, space}, {space}, {}.
    if (event.kind == KeyEventInput::Kind::keyDown && event.space) {
        held.insert(space);
    } else if (event.kind != KeyEventInput::Kind::keyUp && before.contains(space)) {
        held.insert(space);
    }
    return held;
}

const std::vector<NativeShortcutKeyboard::Cap>& NativeShortcutKeyboard::layout() {
    static const std::vector<Cap> caps = makeLayout();
    return caps;
}

// held_ and recognized_ stay as they are, so after markRecognized the new targets are lit at once
// unless reset is called.
void NativeShortcutKeyboard::setTargets(Keys targets) {
    if (targets == targets_) {
        return;
    }
    targets_ = std::move(targets);
    updateAccessibility();
    redraw();
}

void NativeShortcutKeyboard::markRecognized() {
    if (recognized_) {
        return;
    }
    recognized_ = true;
    // The transition has to be on the layer before the repaint is requested, so that the new
    // drawing is the one that fades in.
    fadeKeys();
    redraw();
    updateAccessibility();
}

// Keeps the targets and adds no fade. It redraws even when nothing was held or recognised.
void NativeShortcutKeyboard::reset() {
    recognized_ = false;
    held_.clear();
    redraw();
    updateAccessibility();
}

void NativeShortcutKeyboard::trackEvent(const KeyEventInput& event) {
    Keys held = heldAfter(event, held_);
    // The whole held set is compared, so holding a key that is no target still repaints although
    // isLit leaves that key unlit.
    if (held == held_) {
        return;
    }
    held_ = std::move(held);
    fadeKeys();
    redraw();
}

void NativeShortcutKeyboard::trackEvent(const QKeyEvent& event) {
    trackEvent(inputFromEvent(event));
}

// Qt can deliver one press to the window and then to a widget in it. Tracking both does no harm,
// as the second yields the same held set and trackEvent returns early.
bool NativeShortcutKeyboard::trackEventFor(const QObject* receiver, const QKeyEvent& event) {
    bool ours = false;
    if (const auto* widget = qobject_cast<const QWidget*>(receiver)) {
        ours = widget->window() == window();
    } else if (const auto* handle = qobject_cast<const QWindow*>(receiver)) {
        // windowHandle() is null before the native window exists; `handle` isn't null here, so
        // that case counts as not ours.
        ours = handle == window()->windowHandle();
    }
    if (!ours) {
        return false;
    }
    trackEvent(event);
    return true;
}

QString NativeShortcutKeyboard::accessibilityLabel() const {
    QStringList names;
    for (const Key& key : targets_) {
        const QString name = spokenName(key.kind);
        if (!name.isEmpty()) {
            names.push_back(name);
        }
    }
    // The set is ordered by the enum, shift first, so the names are sorted for a stable reading:
    // "Alt and Shift and Space". Space is added afterwards to stay last.
    std::sort(names.begin(), names.end());
    names.push_back(QStringLiteral("Space"));
    QString label = QStringLiteral("Keyboard showing the Quick search shortcut, ") + names.join(QStringLiteral(" and "));
    if (recognized_) {
        label += QStringLiteral(". Pressed.");
    }
    return label;
}

void NativeShortcutKeyboard::updateAccessibility() {
    const QString label = accessibilityLabel();
    // Setting the name notifies assistive technology, so an unchanged label is not set again.
    if (label == accessibleName()) {
        return;
    }
    ++labelChanges_;
    setAccessibleName(label);
}

void NativeShortcutKeyboard::fadeKeys() {
    if (SystemAccessibility::shared().reduceMotion()) {
        return;
    }
    // Without a layer there is no fade, and the next drawing simply replaces the old one.
    if (NativeLayer* layer = NativeLayer::existing(*this)) {
        layer->addFadeTransition(0.12, QEasingCurve(QEasingCurve::Linear));
    }
}

bool NativeShortcutKeyboard::isLit(const Key& key) const {
    return targets_.contains(key) && (recognized_ || held_.contains(key));
}

void NativeShortcutKeyboard::redraw() {
    // Counts requests, not paints, since Qt may merge several update() calls into one paintEvent.
    ++redraws_;
    update();
}

bool NativeShortcutKeyboard::event(QEvent* event) {
    if (event->type() == NativePalette::appearanceChangeEvent()) {
        // Colours are read afresh in paintEvent, so a repaint is enough. It bypasses redraw and
        // leaves the request count alone.
        update();
    }
    return QWidget::event(event);
}

void NativeShortcutKeyboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool dark = NativePalette::currentAppearance().dark;
    const QColor accent = dark ? QColor("#4F7DFF") : QColor("#3D66E0");
    const QColor lightAccent = dark ? QColor("#8FB0FF") : QColor("#4F7DFF");

    // The half-pixel inset keeps the one-pixel outline, centred on this path, inside the widget.
    const QPainterPath plate = continuousCornerPath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20);
    painter.fillPath(plate, dark ? QColor("#29292C") : QColor("#DCDCE1"));
    painter.save();
    painter.setClipPath(plate);
    for (const Cap& cap : caps_) {
        const bool target = targets_.contains(cap.key);
        const bool lit = isLit(cap.key);
        const QPainterPath shape = continuousCornerPath(cap.frame, 9);
        // A lit key gets an even accent glow, 14 wide and not moved; the others get a tight dark
        // shadow dropped by 1.5.
        if (lit) {
            paintSoftShadow(painter, cap.frame, 9, withAlpha(accent, 0.55), 14, 0);
        } else {
            paintSoftShadow(painter, cap.frame, 9, withAlpha(QColor(Qt::black), dark ? 0.45 : 0.18), 2, 1.5);
        }
        // Lit is tested before target, as a lit key is also a target. An unlit target gets the
        // dark fill and, by the next test, no sheen.
        QColor fill = lit ? accent : target ? (dark ? QColor("#1B1B1D") : QColor("#2A2A2D"))
                                            : (dark ? QColor("#38383C") : QColor("#FAFAFB"));
        painter.fillPath(shape, fill);
        if (lit || !target) {
            QLinearGradient sheen(cap.frame.topLeft(), cap.frame.bottomLeft());
            if (lit) {
                sheen.setColorAt(0, withAlpha(lightAccent, 0.9));
                sheen.setColorAt(1, accent);
            } else {
                sheen.setColorAt(0, withAlpha(QColor(Qt::white), dark ? 0.05 : 0.6));
                sheen.setColorAt(1, withAlpha(QColor(Qt::white), 0));
            }
            painter.fillPath(shape, sheen);
        }
        const double outlineAlpha = lit ? 0.35 : dark ? 0.07 : 0.9;
        // Inset by half the pen width, with the radius cut from 9 to 8.5 to match, so the stroke
        // stays within the cap.
        painter.strokePath(continuousCornerPath(cap.frame.adjusted(0.5, 0.5, -0.5, -0.5), 8.5),
                           QPen(withAlpha(QColor(Qt::white), outlineAlpha), 1));

        const QColor label = (lit || target) ? QColor(Qt::white) : dark ? QColor("#9A9AA0") : QColor("#6E6E73");
        painter.setPen(label);
        if (cap.key.kind == Kind::letter) {
            painter.setFont(systemFont(19));
            painter.drawText(cap.frame, Qt::AlignCenter, QString::fromStdString(cap.key.letter));
            continue;
        }
        const auto [glyph, word] = keyLabel(cap.key.kind);
        // Caps, fn and the space bar have no label and stay blank.
        if (glyph.isEmpty()) {
            continue;
        }
        const QFont glyphFont = systemFont(14);
        const QFontMetricsF glyphMetrics(glyphFont);
        painter.setFont(glyphFont);
        const double glyphWidth = glyphMetrics.horizontalAdvance(glyph);
        // The glyph sits in the top right corner: on the option key, whose right edge is 160, a
        // glyph 12 wide starts at 160 - 12 - 8 = 140.
        painter.drawText(QRectF(cap.frame.right() - glyphWidth - 8, cap.frame.top() + 6, glyphWidth + 2,
                                glyphMetrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, glyph);
        const QFont wordFont = systemFont(11, QFont::Medium);
        const QFontMetricsF wordMetrics(wordFont);
        painter.setFont(wordFont);
        painter.drawText(QRectF(cap.frame.left(), cap.frame.bottom() - 7 - wordMetrics.height(), cap.frame.width(),
                                wordMetrics.height()),
                         Qt::AlignHCenter | Qt::AlignBottom, word);
    }
    // The clip has to go before the plate's outline is stroked, or its outer half would be cut
    // off. Drawn last, the outline also covers the cropped caps.
    painter.restore();
    painter.strokePath(plate, QPen(withAlpha(QColor(dark ? Qt::white : Qt::black), 0.06), 1));
}

} // namespace zav
