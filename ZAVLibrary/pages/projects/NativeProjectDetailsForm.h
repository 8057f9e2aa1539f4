#pragma once

#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/layout/NativeContentScrollView.h"

#include <QTextEdit>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>

class QDateEdit;
class QLineEdit;

// The project details form shown in the details dialog: name, description, a card with client, tags,
// colour, status and deadline, notes and reference links. It validates and stores nothing; the editor
// reads the values back. Main thread only.
namespace zav {

class NativeCheck;
class NativePopup;

// A plain-text view that draws `placeholder` in the secondary text colour while it is empty.
class NativePlaceholderTextView final : public QTextEdit {
public:
    explicit NativePlaceholderTextView(QWidget* parent = nullptr);
    QString placeholder;

    // The height of the laid-out text for its present wrap width, insets included.
    double textHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A multi-line text box that grows with its text between `minimumHeight` and `maximumHeight` and
// scrolls beyond; it reports each change of its height by more than half a pixel once.
class NativeProjectTextBox final : public NativeContentScrollView {
public:
    static constexpr double kHorizontalInset = 11.5;
    static constexpr double kVerticalInset = 9;

    NativeProjectTextBox(const QString& text, const QString& label, const QString& placeholder,
                         double minimumHeight, double maximumHeight, QWidget* parent = nullptr);

    NativePlaceholderTextView& text() const { return *text_; }
    double minimumHeight() const { return minimumHeight_; }
    double maximumHeight() const { return maximumHeight_; }
    double lastHeight() const { return lastHeight_; }
    double laidOutWidth() const { return laidOutWidth_; }
    std::function<void()> onHeightChange;

    // The height the box wants for its text at its present width.
    double wantedHeight() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void textDidChange();
    void layoutText();
    void applyColours();

    QWidget* frame_; // the rounded fill and border, beneath the transparent text
    NativePlaceholderTextView* text_;
    double minimumHeight_;
    double maximumHeight_;
    double lastHeight_ = 0;
    double laidOutWidth_ = 0;
};

// Whether the project has a deadline (a check box) and which day (a date field, a week ahead when it
// has none). 32 high.
class NativeDeadlineField final : public QWidget {
public:
    explicit NativeDeadlineField(const std::optional<std::string>& deadline, QWidget* parent = nullptr);

    NativeCheck& enabledCheck() const { return *enabled_; }
    QDateEdit& picker() const { return *picker_; }
    // "yyyy-MM-dd" of the picked day when the check box is on, else none.
    std::optional<std::string> deadlineText() const;
    void toggled();

protected:
    bool event(QEvent* event) override;

private:
    void applyColours();

    NativeCheck* enabled_;
    QDateEdit* picker_;
};

class NativeProjectDetailsForm final : public QWidget, public NativeHeightReportingForm {
public:
    // `texts` by key ("name", "author", "tags", "description", "notes", "urls"; missing ones are
    // empty). The popups and the deadline field become the form's children.
    NativeProjectDetailsForm(const std::map<std::string, QString>& texts, NativePopup& colourPopup,
                             NativePopup* statusPopup, NativeDeadlineField* deadline, QWidget* parent = nullptr);

    // The box's text for a box key, else the field's text, else empty.
    QString text(const std::string& key) const;
    const std::map<std::string, QLineEdit*>& fields() const { return fields_; }
    const std::map<std::string, NativeProjectTextBox*>& textBoxes() const { return textBoxes_; }
    // The rows of the details card, in order.
    const std::vector<QWidget*>& cardRows() const { return cardRows_; }
    QWidget& card() const { return *card_; }

    QSize fittingSize() const override;
    QSize sizeHint() const override { return fittingSize(); }

private:
    std::map<std::string, QLineEdit*> fields_;
    std::map<std::string, NativeProjectTextBox*> textBoxes_;
    std::vector<QWidget*> cardRows_;
    QWidget* card_ = nullptr;
};

} // namespace zav
