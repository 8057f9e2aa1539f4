#pragma once

#include "design/ShapeGeometry.h"

#include <QFont>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The pieces every settings section is built from: a row pairing a title with its control, cards of
// rows with hairline rules between them, the information button of a row, the note under a card, and
// the scrolling page of cards. The measurements are plain functions below; the builders only apply
// them. Main thread only.
namespace zav {

class NativeContentScrollView;
class NativeInfoButton;
class NativeLabel;
class NativeOpticalLabel;
class NativePopup;
class NativeStackView;
class NativeSurface;

// The hairline between two rows of a card: 1 high, drawn from 12 to the width less 12 in `hairline`.
class NativeSettingsRule final : public QWidget {
public:
    explicit NativeSettingsRule(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The rectangle the rule fills in a view `width` wide (zero width below 24).
QRectF settingsRuleRect(qreal width);

// The plain view that absorbs a row's free width.
class NativeSettingsSpacer final : public QWidget {
public:
    explicit NativeSettingsSpacer(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {0, 0}; }
};

// Whether a view draws its own frame or bezel: editable or framed text fields (and others that fill
// their background), every other control, input surfaces, rounded surfaces with all corners rounded,
// and any view with such a view inside.
bool isFramedControl(const QWidget& view);

// A standard row's edge insets and least height.
struct SettingsRowInsets {
    QMarginsF insets;
    qreal minimumHeight = 56;
};

// Framed: 12 all round (12.5 leading for a check box standing alone), at least the control's height
// plus 24. Unframed: top and bottom optical for `titleFont` so its cap height and baseline sit
// symmetrically in 56, 12 at the sides. Never below 56.
SettingsRowInsets settingsRowInsets(bool framed, bool loneCheckBox, const QFont& titleFont, qreal controlHeight);

// The bottom inset of a note row, so that the note's last baseline sits 12 above the card's edge.
qreal noteRowBottomInset(const QFont& font);

// The page title's top inset that lines its cap height up with the sidebar buttons' titles (32 high,
// drawn in `buttonFont`); never below 0.
qreal settingsTitleTopInset(const QFont& buttonFont, const QFont& titleFont);

// The builders. Views passed in become children of what is returned.
struct NativeSettingsRows {
    static constexpr int kFixedControlWidth = 240;
    static constexpr int kMinimumRowHeight = 56;

    // A popup of `titles` showing item `selected`, with its accessible name and identifier when given.
    static std::unique_ptr<NativePopup> makePopup(std::span<const std::string_view> titles, int selected,
                                                  const QString& accessibleName, const QString& identifier);
    // A one-line title in the body style, never squeezed.
    static std::unique_ptr<NativeOpticalLabel> makeRowTitle(const QString& text);
    // Title, spacer and control (or, without a title, the control and a spacer). `fixedWidth`: the
    // control is 240 wide.
    static std::unique_ptr<NativeStackView> makeRow(std::unique_ptr<NativeLabel> title,
                                                    std::unique_ptr<QWidget> control, bool fixedWidth);
    // A title with a right-aligned value and an optional button at its trailing edge.
    static std::unique_ptr<NativeStackView> makeValueRow(const QString& title, std::unique_ptr<NativeLabel> value,
                                                         std::unique_ptr<QWidget> button);
    // A title over a two-line explanation, with the control at the trailing edge.
    static std::unique_ptr<NativeStackView> makeDescribedRow(const QString& title, const QString& explanation,
                                                             std::unique_ptr<QWidget> control);
    // One view across the row, inset 12 at the sides.
    static std::unique_ptr<NativeStackView> makeWideRow(std::unique_ptr<QWidget> view,
                                                        std::optional<QFont> font = std::nullopt);
    static std::unique_ptr<NativeStackView> makeFramedWideRow(std::unique_ptr<QWidget> view);
    // Adds an information button with `help` to `row` (beside the first line of a stacked row, before
    // the last spacer of a row's leading stack, else right after the title).
    static NativeInfoButton& attachInfoButton(const QString& help, NativeStackView& row);
    // The note made to stand under the rows of a card.
    static std::unique_ptr<QWidget> makeNoteRow(std::unique_ptr<NativeLabel> note);
    // A card of rows with rules between them; `help` goes on the last row, the note under the rows.
    static std::unique_ptr<NativeSurface> makeGroup(std::vector<std::unique_ptr<QWidget>> rows,
                                                    const QString& help = QString(),
                                                    std::unique_ptr<NativeLabel> note = nullptr);
    // The scrolling page of a section: its cards 24 apart.
    static std::unique_ptr<NativeContentScrollView> makePage(std::vector<std::unique_ptr<QWidget>> groups);
};

} // namespace zav
