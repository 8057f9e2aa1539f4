#pragma once

#include <QLineEdit>

#include <functional>

// The text field a Studio slider or value field opens over its value while a number is typed: Return
// or the focus leaving applies the text (`onCommit`), Escape ends without applying (`onCancel`). Each
// fires at most once; the owner removes the editor in either. Main thread only.
namespace zav {

class StudioInlineEditor final : public QLineEdit {
    Q_OBJECT

public:
    StudioInlineEditor(const QString& text, const QFont& font, QWidget& owner);

    // Opens an editor over `frame` of `owner` holding `text`, focused with all of it selected.
    static StudioInlineEditor* open(QWidget& owner, const QString& text, const QFont& font, const QRect& frame,
                                    std::function<void()> onCommit, std::function<void()> onCancel);
    // Ends the editor: no callback runs any more; it goes at the next turn of the event loop.
    void dismiss();

    std::function<void()> onCommit;
    std::function<void()> onCancel;

    // Applies as Return would.
    void commit();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool ended_ = false;
};

} // namespace zav
