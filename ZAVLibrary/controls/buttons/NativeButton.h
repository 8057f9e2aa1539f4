#pragma once

#include "controls/buttons/NativeActionIcon.h"
#include "controls/layout/NativeAlignmentInsets.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "design/DynamicColour.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/ShapeGeometry.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace zav {
class NativeHoverTracker;
}

// The button of almost every screen: dialog and toolbar buttons, icon buttons, the sidebar's navigation
// rows, the play button, cluster segments and the voice and brand buttons. One value, the treatment,
// chooses the look. Every treatment but `standard` paints its own background, icon and title and shows
// hover and press with a translucent overlay whose opacity fades; a title change cross-fades the old
// title out over the new one. The rules (sizes, radii, colours, overlay opacity, content placement) are
// plain functions below; the widget only draws what they give. Main thread only.
namespace zav {

enum class ButtonTreatment : std::uint8_t {
    standard,
    quiet,
    utility,
    subtle,
    sidebarAction,
    primary,
    destructive,
    voice,
    navigation,
    play,
    cluster,
    brand,
};

enum class ButtonImagePosition { leading, trailing, imageOnly };

// The state the look of a button depends on.
struct ButtonLook {
    ButtonTreatment treatment = ButtonTreatment::quiet;
    bool enabled = true;
    bool active = false;
    bool pill = false;
    std::optional<DynamicColour> pillFill;
    bool accentsSelection = false;
    bool clusterDrawsSelection = false; // the enclosing cluster draws the selection (a change handler is set)
    bool secondaryNavigation = false;
    bool emphasized = false;
    bool hovered = false;
    bool hasTitle = false;
    bool hasImage = false;
};

// The radius other views shape things around the button with: 10 for `standard`, `primary`,
// `destructive`, `voice` and `brand`, and for `quiet` unless it is icon-only without a pill fill; half
// the height for `play`; 8 for an active `cluster`; none otherwise. `pill` gives half the height.
std::optional<qreal> buttonCornerRadius(const ButtonLook& look, qreal height);

// The radius the background is drawn with: half the height for `play` or `pill`, 8 for `cluster`, else 10.
qreal buttonDrawingRadius(const ButtonLook& look, qreal height);

// The opacity the overlay moves to: 0 unless enabled and not `standard` or `navigation`; then 1 while
// pressed, 0.45 while hovered, else 0.
qreal buttonFeedbackTarget(const ButtonLook& look, bool pressed, bool hovered);

// The overlay colour: `textOnPrimary` at alpha 0.1 on the solid and gradient treatments (`primary`,
// `voice`, `play`, `brand`), `textPrimary` at alpha 0.06 on every other.
QColor buttonFeedbackFill(ButtonTreatment treatment, const Appearance& appearance);

// The preferred size: 32 high and max(32, ⌈title width⌉ + 28 without an image, + 48 with an image and a
// title, + 0 for an image alone) wide; `navigation` title width + 48 by 32 (unrounded); `play` 40 by 40.
// `standard` uses the system's size and is not covered here.
QSizeF buttonPreferredSize(ButtonTreatment treatment, qreal titleWidth, bool hasTitle, bool hasImage);

// What the background of a self-drawn treatment is made of.
struct ButtonBackground {
    std::optional<QColor> fill;
    std::vector<QColor> gradient; // a linear gradient inside the shape, when not empty
    qreal gradientAngle = 0;      // degrees, counter-clockwise from the x axis (y up)
    std::optional<QColor> stroke; // 1 wide
    qreal strokeInset = 0;        // the stroke follows the bounds inset by this
    qreal strokeRadiusDelta = 0;  // added to the drawing radius for the stroke
    qreal alpha = 1;              // applied to fill and stroke (disabled gradients)
};
ButtonBackground buttonBackground(const ButtonLook& look, const Appearance& appearance,
                                  const QColor& systemAccent);

// The title colour of a self-drawn treatment other than `navigation`.
QColor buttonTitleColour(const ButtonLook& look, const Appearance& appearance);

// The colours and fill of a navigation row.
struct NavigationRowLook {
    std::optional<QColor> fill;
    std::optional<QColor> stroke; // white at 0.18 on the accent fill
    QColor title;
    QColor icon;
};
NavigationRowLook navigationRowLook(const ButtonLook& look, const Appearance& appearance,
                                    const QColor& systemAccent, NativePalette::Colours colours);

// The four-pointed sparkle after a navigation title: a closed path of four cubic curves inside a 9 × 9
// box centred on `centre`.
QPainterPath sparklePath(QPointF centre);

// Where the icon and the title go inside a button, centring the visible ink as a group.
struct ButtonContentInput {
    QSizeF buttonSize;
    QSizeF titleSize; // measured with the drawing font
    QRectF titleInk;  // the title's ink rectangle (tight bounds); empty when there is no title
    bool hasImage = false;
    bool hasTitle = false;
    ButtonImagePosition imagePosition = ButtonImagePosition::leading;
    bool sidebarAction = false;
    InkInsets iconInk; // transparent margins of the image drawn at 16 × 16
};
struct ButtonContentLayout {
    QRectF icon;
    QRectF title;
};
ButtonContentLayout buttonContentLayout(const ButtonContentInput& input);

// Aligning a button by its ink: the width its layout sees and the insets of its alignment rectangle.
// With `iconInset` above 0 that inset on all sides; else with `alignsByInk` the slack
// s = max(0, (preferred width − ink width) / 2) comes off the right (and off the left unless only the
// trailing side is trimmed), and the width is the ink width plus s when only the trailing side is trimmed.
struct ButtonInkAlignment {
    qreal width = 0;
    QMarginsF insets;
};
ButtonInkAlignment buttonInkAlignment(qreal preferredWidth, qreal inkWidth, bool alignsByInk,
                                      bool inkTrailingOnly, qreal iconInset);

// The control whose action ran most recently (none at start); held weakly.
QWidget* lastInvokedControl();
void setLastInvokedControl(QWidget* control);

// The control the open app-drawn menu was opened from (none while no menu is open; held weakly). At most
// one such menu is open at a time; the control that anchors it draws no keyboard focus ring meanwhile.
QWidget* openMenuAnchor();
void setOpenMenuAnchor(QWidget* anchor);

// The title drawn by a button, with at most one outgoing copy of the previous title fading out above it.
class NativeButtonTextView final : public QWidget {
    Q_OBJECT

public:
    explicit NativeButtonTextView(QWidget* parent = nullptr);

    const QString& value() const { return value_; }
    void setValue(const QString& value);
    // Places the title at `frame` in the parent's coordinates. The view itself covers the whole pixels
    // around it; the text keeps the frame's fractional position inside.
    void setFrame(const QRectF& frame);
    // Where the text is drawn, in the view's coordinates: the frame given last, else the whole view.
    QRectF textFrame() const { return textRect_.value_or(QRectF(rect())); }
    void setAttributes(const QFont& font, const QColor& colour);
    const QFont& textFont() const { return font_; }
    const QColor& textColour() const { return colour_; }

    // The copy of the previous title while it fades out; none otherwise.
    NativeButtonTextView* outgoing() const { return outgoing_.data(); }
    qreal opacity() const { return opacity_; }

    // Shows `newTitle`, fading `oldTitle` out above it (1 → 0) while this view fades in (0.35 → 1) over
    // the policy's duration; a previous outgoing copy is removed first. Immediate, or an empty view,
    // changes at once.
    void crossfade(const QString& oldTitle, const QString& newTitle, const NativeMotionPolicy& policy);

    // Ends a transition at once (also when the view leaves its window).
    void endTransition();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QString value_;
    std::optional<QRectF> textRect_;
    QFont font_;
    QColor colour_;
    qreal opacity_ = 1;
    QPointer<NativeButtonTextView> outgoing_;
    std::unique_ptr<QVariantAnimation> enter_;
    std::unique_ptr<QVariantAnimation> exit_;
};

class NativeButton : public QAbstractButton, public RoundedElement, public NativeAlignmentInsets {
    Q_OBJECT

public:
    using Handler = std::function<void()>;

    // A button with `title` and, when given, `image` (leading with a title, alone without), font
    // system 13 medium, running `handler` when clicked or activated with the keyboard.
    NativeButton(const QString& title, std::optional<QImage> image = std::nullopt, Handler handler = {},
                 QWidget* parent = nullptr);
    // The same with the icon of `symbolName` (`symbolImage`, described by the title).
    NativeButton(const QString& title, const QString& symbolName, Handler handler = {},
                 QWidget* parent = nullptr);
    ~NativeButton() override;

    ButtonTreatment treatment() const { return treatment_; }
    void setTreatment(ButtonTreatment treatment);

    QString title() const { return text(); }
    void setTitle(const QString& title);
    const std::optional<QImage>& image() const { return image_; }
    void setImage(std::optional<QImage> image);
    ButtonImagePosition imagePosition() const { return imagePosition_; }
    void setImagePosition(ButtonImagePosition position);

    bool active() const { return active_; }
    void setActive(bool active);
    void setPill(bool pill);
    bool pill() const { return pill_; }
    void setPillFill(std::optional<DynamicColour> fill);
    void setAccentsSelection(bool on);
    void setClusterSelectionDidChange(Handler handler);
    void setSecondaryNavigation(bool on);
    void setEmphasized(bool on);
    void setBadgeText(std::optional<QString> text);
    void setShortcutHint(std::optional<QString> text);
    void setSignature(bool on);
    void setAnimatesTitleChanges(bool on) { animatesTitleChanges_ = on; }
    void setPreservesIconColours(bool on);
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Sets the tool tip, the accessible description and, for a button without a title, its name.
    void setHelp(const QString& text);
    // The menu a context click (or the context-menu key) opens at the button as the application's
    // command menu; not owned. Its `aboutToShow` is where its owner brings the items up to date.
    // Without one the event goes on to the button's parent.
    void setContextMenu(QMenu* menu) { contextMenu_ = menu; }
    QMenu* contextMenu() const { return contextMenu_.data(); }

    ButtonLook look() const;
    bool isPressed() const { return pressed_; }
    bool isHovered() const;
    // The overlay: the opacity shown now and the one it is moving to.
    qreal feedbackOpacity() const { return feedbackOpacity_; }
    qreal feedbackTarget() const { return feedbackTarget_; }
    // True only while the button has focus that it was given by the keyboard and no menu opened from
    // it is open.
    virtual bool showsKeyboardFocus() const;

    std::optional<qreal> cornerRadius() const { return buttonCornerRadius(look(), height()); }
    std::optional<qreal> roundedElementRadius() const override { return cornerRadius(); }
    QSizeF preferredSize() const;
    // The width of the title's ink, rounded up, plus 22 with an image and a title, 16 for an image alone.
    qreal inkWidth() const;
    void setAlignsByInk(bool on, bool trailingOnly = false);
    void setIconInset(qreal inset);
    QMarginsF alignmentRectInsets() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The image tinted in `colour` (cached per image and colour); the image itself when it keeps its
    // colours; none without an image.
    std::optional<QImage> tintedIcon(const QColor& colour);

    // Where the icon and title go for the present size and title; a derived button may place them
    // its own way.
    virtual ButtonContentLayout contentLayout() const;
    QFont buttonFont() const;

    NativeButtonTextView& titleView() { return *titleView_; }
    // The view showing the icon, placed and given its tinted image at every drawing.
    NativeActionIcon& actionIcon() { return *actionIcon_; }
    QRectF iconFrame() const { return actionIcon_->isHidden() ? QRectF() : QRectF(actionIcon_->geometry()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    bool event(QEvent* event) override;

private:
    void updateFeedback(bool animated);
    void hoverChanged(bool hovered);
    // Crossfades from the look drawn now to the next one, as the motion policy allows.
    void fadeStateChange();
    void invoke();
    void drawBackground(QPainter& painter);
    void drawNavigation(QPainter& painter);
    void placeContent(const QColor& titleColour, const QFont& font);
    void placeIcon(const QRectF& frame, const QColor& colour);
    void contentChanged();
    // Sets the title as QAbstractButton's text, which would read a lone "&" as a mnemonic: the button
    // draws it as written, so it takes no mnemonic shortcut and its accessible name keeps the "&".
    void takeTitle(const QString& title);

    ButtonTreatment treatment_ = ButtonTreatment::quiet;
    ButtonImagePosition imagePosition_ = ButtonImagePosition::leading;
    std::optional<QImage> image_;
    bool secondaryNavigation_ = false;
    bool emphasized_ = false;
    std::optional<QString> shortcutHint_;
    std::optional<QString> badgeText_;
    bool signature_ = false;
    bool accentsSelection_ = false;
    Handler clusterSelectionDidChange_;
    bool pill_ = false;
    std::optional<DynamicColour> pillFill_;
    bool active_ = false;
    NativeActionIcon* actionIcon_;    // a child widget
    NativeButtonTextView* titleView_; // a child widget
    bool animatesTitleChanges_ = true;
    bool contentReady_ = false;
    QString titleAccessibleName_; // the accessible name `takeTitle` gave, to tell it from one set by callers
    std::unique_ptr<NativeHoverTracker> tracker_;
    std::optional<bool> drawnHover_; // the hover to draw instead of the tracker's, for a snapshot
    bool pressed_ = false;
    qreal feedbackOpacity_ = 0;
    qreal feedbackTarget_ = 0;
    std::unique_ptr<QVariantAnimation> feedbackAnimation_;
    bool focusFromKeyboard_ = true;
    bool preservesIconColours_ = false;
    qint64 tintedSource_ = 0;
    QColor tintedColour_;
    std::optional<QImage> cachedIcon_;
    std::optional<std::pair<qint64, InkInsets>> iconInkCache_;
    bool alignsByInk_ = false;
    bool inkTrailingOnly_ = false;
    qreal iconInset_ = 0;
    Handler handler_;
    QPointer<QMenu> contextMenu_;
};

} // namespace zav
