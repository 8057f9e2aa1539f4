#pragma once

#include "quicksearch/NativeHotKey.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

// The small control in which the person records the quick search shortcut: click it (or press Space
// or Return on it), press the new combination, and it accepts it or reports why not. It knows nothing
// of storage or registration; its owner gives it the current shortcut and acts on its callbacks.
// Main thread only.
namespace zav {

// The combination of a key press (the key by its position: the X11 key code where the platform
// gives one, else Qt's key); none for a key our table does not know. Keypad and lock states are ignored.
std::optional<NativeHotKey> hotKeyFromEvent(const QKeyEvent& event);

class NativeShortcutRecorder final : public QWidget {
    Q_OBJECT

public:
    explicit NativeShortcutRecorder(const NativeHotKey& shortcut, QWidget* parent = nullptr);
    ~NativeShortcutRecorder() override;

    const NativeHotKey& shortcut() const { return shortcut_; }
    void setShortcut(const NativeHotKey& shortcut);
    bool isRecording() const { return recording_; }

    void startRecording();
    void cancelRecording();
    // Sets the label's text and colour and the accessible value, and repaints.
    void refreshLabel();

    QString labelText() const { return labelText_; }
    QColor labelColour() const;
    // "Recording" while recording, else the spelled-out shortcut.
    QString accessibleValue() const;

    std::function<void(const NativeHotKey&)> onChange;
    std::function<void(bool)> onRecording;
    std::function<void(std::optional<NativeHotKey::Problem>)> onProblem;
    // The desktop's beep (tests count it).
    std::function<void()> beep;

    QSize sizeHint() const override { return {150, 32}; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void recordKey(const QKeyEvent& event);

    NativeHotKey shortcut_;
    bool recording_ = false;
    QString labelText_;
};

} // namespace zav
