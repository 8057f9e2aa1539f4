#pragma once

#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <set>
#include <string>
#include <variant>
#include <vector>

class QKeyEvent;

// The drawn close-up of a keyboard's lower-left corner on the shortcut page of first-run setup: the keys
// of the quick search shortcut are dark; each one held lights up in the accent colour, and once the
// shortcut was recognised all of them stay lit. Screen readers see one image named after the shortcut's
// keys. The letters are fixed (the person's layout is not asked). Main thread only.
namespace zav {

class NativeShortcutKeyboard final : public QWidget {
    Q_OBJECT

public:
    // The keys the picture knows.
    struct Key {
        enum class Kind { letter, shift, caps, fn, control, option, command, space };
        Kind kind = Kind::space;
        std::string letter; // for letters only

        static Key of(Kind kind) { return {kind, {}}; }
        static Key letterKey(std::string letter) { return {Kind::letter, std::move(letter)}; }
        friend bool operator==(const Key&, const Key&) = default;
        friend auto operator<=>(const Key&, const Key&) = default;
    };
    using Keys = std::set<Key>;

    // One drawn key: its frame in the view's top-down coordinates.
    struct Cap {
        Key key;
        QRectF frame;
    };

    // A keyboard event as the picture reads it: which kind, the four modifiers held, and for a key-down
    // whether the key was the space bar.
    struct KeyEventInput {
        enum class Kind { keyDown, keyUp, modifiersChanged };
        Kind kind = Kind::keyDown;
        bool control = false;
        bool option = false;
        bool command = false;
        bool shift = false;
        bool space = false;
    };
    // A Qt key event: Ctrl is control, Alt option, Super command; presses and releases of those four
    // keys are modifier changes; Space is found through the quick search shortcut's key table.
    static KeyEventInput inputFromEvent(const QKeyEvent& event);

    explicit NativeShortcutKeyboard(QWidget* parent = nullptr);
    ~NativeShortcutKeyboard() override;

    // The keycaps of a stored modifier mask: always Space, with option 0x800, control 0x1000, command
    // 0x100 and shift 0x200 as present.
    static Keys targetKeys(std::uint32_t modifiers);
    // The held keys after an event, from the ones held before.
    static Keys heldAfter(const KeyEventInput& event, const Keys& before);
    // The fixed layout, in drawing order.
    static const std::vector<Cap>& layout();

    const Keys& targets() const { return targets_; }
    const Keys& held() const { return held_; }
    bool recognized() const { return recognized_; }
    const std::vector<Cap>& caps() const { return caps_; }

    // A new set of shortcut keys: relabels and redraws only when it differs.
    void setTargets(Keys targets);
    // The shortcut fired: all its keys light up and stay lit, with a fade; once only until `reset`.
    void markRecognized();
    // A new shortcut was recorded: nothing recognised, nothing held, redrawn at once.
    void reset();
    // Follows the keys being held; redraws with a fade only when the held set changed.
    void trackEvent(const KeyEventInput& event);
    void trackEvent(const QKeyEvent& event);
    // An event a key monitor saw on its way to `receiver`: followed only when it goes to this keyboard's
    // own window (a widget in it or the window itself); whether it was.
    bool trackEventFor(const QObject* receiver, const QKeyEvent& event);

    // "Keyboard showing the Quick search shortcut, Option and Space", ". Pressed." once recognised.
    QString accessibilityLabel() const;
    void updateAccessibility();
    // Cross-fades the next drawing over 0.12 s unless the desktop asks for less motion.
    void fadeKeys();

    // Whether a key is lit now: a target, and recognised or held.
    bool isLit(const Key& key) const;
    int redrawRequests() const { return redraws_; }
    int labelChanges() const { return labelChanges_; }

    QSize sizeHint() const override { return {460, 212}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void redraw();

    Keys targets_;
    Keys held_;
    bool recognized_ = false;
    std::vector<Cap> caps_;
    int redraws_ = 0;
    int labelChanges_ = 0;
};

} // namespace zav
