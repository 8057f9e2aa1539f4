/*
 * Builds the sound effects window and the controls that fill it, and keeps those controls in step
 * with a controller. Input travels one way: a slider, check, popup, button or waveform drag calls
 * a controller method through a weak pointer. State comes back the other way: the sync and show
 * methods read the controller's current values and write them into the widgets. The constructor of
 * the contents must therefore create the widgets before it runs its first sync, and the sliders
 * and value labels share one index, the control's enum value. The window itself only handles Esc,
 * closing and its background, and leaves decisions to its two callbacks.
 */
#include "player/views/NativeFXPanel.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeContentScrollView.h"
#include "controls/motion/NativeLoadingView.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "design/ColourHelpers.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace zav {

using Control = NativeFXController::Control;

// ---- The window ------------------------------------------------------------------------------------

NativeFXPanel::NativeFXPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Sound FX"));
    // Closing the window also destroys it, so a pointer to the panel that is kept past a close
    // needs to be a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("soundFXPanel"));
}

// A repaint is enough here because the background colour is resolved anew in each paint; no colour
// is cached that would have to be refreshed.
void NativeFXPanel::setAppearance(std::optional<Appearance> appearance) {
    appearance_ = appearance;
    update();
}

// An appearance set on the panel wins. Without one the palette is asked at the time of the call,
// so a later change of the application's appearance shows at the next paint.
Appearance NativeFXPanel::effectiveAppearance() const {
    return appearance_.value_or(NativePalette::currentAppearance());
}

void NativeFXPanel::keyPressEvent(QKeyEvent* event) {
    // Without an `onCancel` callback Esc falls through to the default handling, like the other
    // keys.
    if (event->key() == Qt::Key_Escape && onCancel) {
        // The callback is copied before it runs, so the function object stays alive even if the
        // call clears or replaces `onCancel`. Nothing after the call touches the panel's members,
        // only the event.
        const auto cancel = onCancel;
        cancel();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// `onClose` runs while the panel still exists, because deletion on close happens after this
// handler. The base class is called afterwards on the same object, so the callback must not delete
// the panel directly.
void NativeFXPanel::closeEvent(QCloseEvent* event) {
    if (onClose) {
        const auto close = onClose;
        close();
    }
    QWidget::closeEvent(event);
}

void NativeFXPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), adaptiveHexColour("EFEFF3", "151517").resolve(effectiveAppearance()));
}

// ---- The controls ----------------------------------------------------------------------------------

namespace {

// Common width of sections and cells, and part of a sum that has to hold: four sections of 148
// with three gaps of 24 make 664, and the surface's inset of 16 on both sides brings that to 696,
// which is `kBodyWidth`. Changing one of these numbers means changing the others.
constexpr int kCellWidth = 148;

// The label is created without a parent, as are the widgets of the helpers below. Ownership passes
// to the parent widget when a layout takes it in.
NativeLabel* rowLabel(const QString& text) {
    auto* label = new NativeLabel(text);
    label->setFont(systemFont(12, QFont::Medium));
    label->setTextColour(NativePalette::textPrimary());
    label->setMaximumNumberOfLines(1);
    label->setLineBreakMode(LineBreakMode::truncateTail);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

NativeLabel* makeValueLabel(Qt::Alignment alignment) {
    auto* label = new NativeLabel();
    QFont font = systemFont(11, QFont::Medium);
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    label->setTextColour(NativePalette::textSecondary());
    label->setMaximumNumberOfLines(1);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// The initial state is given at construction, and the handler is moved into the check. Later state
// changes come from `syncControls`.
NativeCheck* check(const QString& title, bool on, NativeCheck::Handler handler) {
    auto* box = new NativeCheck(title, on ? CheckState::on : CheckState::off, std::move(handler));
    box->setFont(systemFont(12, QFont::Medium));
    return box;
}

// Only the second half of each choice, its title, goes into the menu. The order is kept, so the
// index of the selected item is also the index into `choices`, and that index is what the
// controller receives and returns. A width of 0 leaves the popup without a fixed width.
NativePopup* popup(const std::vector<NativeFXController::Choice>& choices, int width) {
    auto* menu = new NativePopup();
    QStringList titles;
    for (const auto& choice : choices) {
        titles << choice.second;
    }
    menu->addItems(titles);
    menu->setCompact(true);
    menu->setFont(systemFont(12, QFont::Medium));
    menu->setFixedHeight(20);
    if (width > 0) {
        menu->setFixedWidth(width);
    }
    return menu;
}

// A control cell: the top line (label or check, value text) over the control.
QWidget* cell(QWidget* label, NativeLabel* value, QWidget* control) {
    auto* box = new QWidget();
    // The cell keeps its size even when parts are left out, so rows line up across neighbouring
    // sections. The top line of 18, the gap of 4 and the control of 18 use 40 of the 42 pixels,
    // and the final stretch takes the rest. `label`, `value` and `control` may each be null.
    box->setFixedSize(kCellWidth, 42);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QWidget();
    top->setFixedSize(kCellWidth, 18);
    auto* line = new QHBoxLayout(top);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    if (label) {
        line->addWidget(label, 0, Qt::AlignVCenter);
    }
    // The stretch pushes the value text to the right edge, and keeps the label at the left when
    // there is no value.
    line->addStretch(1);
    if (value) {
        line->addWidget(value, 0, Qt::AlignVCenter);
    }
    column->addWidget(top);
    if (control) {
        // This overrides a size the control was given earlier: the channels popup arrives 20 high
        // and leaves 18 high and 148 wide.
        control->setFixedSize(kCellWidth, 18);
        column->addWidget(control);
    }
    column->addStretch(1);
    return box;
}

// Stacks a header line over the cells. `accessory` may be null; otherwise it sits at the right of
// the heading and has to fit into the header's 148 by 22, as the room popup does with 104 by 20.
QWidget* section(const QString& title, QWidget* accessory, const std::vector<QWidget*>& cells) {
    auto* box = new QWidget();
    box->setFixedWidth(kCellWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* header = new QWidget();
    header->setFixedSize(kCellWidth, 22);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* heading = new NativeLabel(title);
    heading->setFont(systemFont(12, QFont::Medium));
    heading->setTextColour(NativePalette::textSecondary());
    heading->setMaximumNumberOfLines(1);
    heading->setLineBreakMode(LineBreakMode::clip);
    line->addWidget(heading, 0, Qt::AlignVCenter);
    line->addStretch(1);
    if (accessory) {
        line->addWidget(accessory, 0, Qt::AlignVCenter);
    }
    column->addWidget(header);
    for (QWidget* item : cells) {
        column->addWidget(item);
    }
    // Takes up spare height below the last cell, so that the cells stay at the top if the section
    // is made taller than it needs.
    column->addStretch(1);
    return box;
}

// Wraps `content` in a filled surface that becomes its parent. The inset counts towards the total
// width, so the content has twice `inset` less room than the surface.
QWidget* inSurface(QWidget* content, const DynamicColour& fill, int inset, bool bordered) {
    auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, fill, 16, false, false);
    if (bordered) {
        surface->setBorderColour(NativePalette::cardBorder());
    }
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(content);
    return surface;
}

} // namespace

NativeFXPanelContents::NativeFXPanelContents(NativeFXController& controller, MainQueue& queue,
                                             QWidget* parent)
    : QWidget(parent)
    , controller_(&controller) {
    // A guarded pointer that turns null when the controller is destroyed. The closures below copy
    // it, so a widget that outlives the controller does nothing when it is used.
    const QPointer<NativeFXController> self(&controller);
    const NativeFXSettings& settings = controller.settings();
    // Every handler holds the controller weakly.
    const auto onValue = [self](void (NativeFXController::*handler)(double)) {
        // Turns a controller method into a callback of the kind the slider takes. The method
        // pointer and the guarded pointer are copied into the inner lambda, which lives on in the
        // widget after this constructor has returned.
        return [self, handler](double value) {
            if (self) {
                (self.data()->*handler)(value);
            }
        };
    };
    const auto onCheck = [self](void (NativeFXController::*handler)(bool)) {
        return [self, handler](bool on) {
            if (self) {
                (self.data()->*handler)(on);
            }
        };
    };
    const auto onPress = [self](void (NativeFXController::*handler)()) {
        return [self, handler] {
            if (self) {
                (self.data()->*handler)();
            }
        };
    };
    // Creates a slider with its value label and registers both under the control's index. It has
    // to run before `valueLabel(control)` is used for that control, since the accessor
    // dereferences the slot unchecked. The lambda captures the constructor's locals by reference
    // and is only for use in here, while the closures it hands to the slider copy what they need.
    const auto makeSlider = [&](Control control, double minimum, double maximum, double value,
                                void (NativeFXController::*handler)(double), const QString& accessibility) {
        auto* slider = new NativeSlider(minimum, maximum, value, onValue(handler));
        slider->setFixedHeight(18);
        // The number passed in is ignored, and the controller supplies the spoken text. An empty
        // text is turned into no value, as is a controller that is gone.
        slider->setAccessibilityValueFormatter([self, control](double) -> std::optional<QString> {
            if (!self) {
                return std::nullopt;
            }
            const QString text = self->accessibilityValue(control);
            return text.isEmpty() ? std::nullopt : std::optional(text);
        });
        // A name is given only where no row label is linked to the slider, as when a check or the
        // room popup heads the cell. The others get their title through `linked`.
        if (!accessibility.isEmpty()) {
            slider->setAccessibleName(accessibility);
        }
        sliders_[static_cast<std::size_t>(control)] = slider;
        auto* label = makeValueLabel(Qt::AlignRight);
        valueLabels_[static_cast<std::size_t>(control)] = label;
        return slider;
    };
    const auto linked = [](const QString& text, QWidget* control) {
        NativeLabel* label = rowLabel(text);
        linkAccessibilityTitle(*label, *control);
        return label;
    };

    // Playback.
    auto* pitch = makeSlider(Control::pitch, -12, 12, settings.pitch, &NativeFXController::setPitch, {});
    pitch->setToolTip(QStringLiteral("Semitones, from −12 to +12"));
    // The slider works in powers of two, so equal distances are equal ratios: a speed of 0.5 sits
    // at -1, 1 at 0 and 2 at +1. A speed of 0 or less is shown as 1, because its logarithm would
    // not be a finite number. `setSpeed` is wired to the slider directly, so it has to expect the
    // exponent and not the factor.
    auto* speed = makeSlider(Control::speed, -1, 1, std::log2(settings.speed > 0 ? settings.speed : 1),
                             &NativeFXController::setSpeed, {});
    speed->setToolTip(QStringLiteral("From half to double speed; the pitch stays the same"));
    reverse_ = check(QStringLiteral("Reverse"), settings.reverse, onCheck(&NativeFXController::setReverse));
    QWidget* playback =
        section(QStringLiteral("Playback"), nullptr,
                {cell(linked(QStringLiteral("Pitch"), pitch), &valueLabel(Control::pitch), pitch),
                 cell(linked(QStringLiteral("Speed"), speed), &valueLabel(Control::speed), speed),
                 cell(reverse_, nullptr, nullptr)});

    // Level.
    auto* gain = makeSlider(Control::gain, -24, 12, settings.gainDb, &NativeFXController::setGain, {});
    normalize_ =
        check(QStringLiteral("Normalize"), settings.normalize, onCheck(&NativeFXController::setNormalize));
    normalize_->setToolTip(QStringLiteral("Bring the loudest moment to this level"));
    auto* peak = makeSlider(Control::peakLevel, -12, 0, settings.peakDb, &NativeFXController::setPeakLevel,
                            QStringLiteral("Peak level"));
    fade_ = check(QStringLiteral("Fade edges"), settings.fade, onCheck(&NativeFXController::setFade));
    auto* fadeLength = makeSlider(Control::fadeLength, 1, 100, settings.fadeMs,
                                  &NativeFXController::setFadeLength, QStringLiteral("Fade length"));
    QWidget* level = section(QStringLiteral("Level"), nullptr,
                             {cell(linked(QStringLiteral("Gain"), gain), &valueLabel(Control::gain), gain),
                              cell(normalize_, &valueLabel(Control::peakLevel), peak),
                              cell(fade_, &valueLabel(Control::fadeLength), fadeLength)});

    // Tone.
    auto* lowCut = makeSlider(Control::lowCut, 0, 1000, settings.lowCut, &NativeFXController::setLowCut, {});
    // A stored high cut of 0 or less has no place on a scale that starts at 1000, so the slider
    // shows it at its upper end, 20000. `syncControls` applies the same rule, and the two must
    // agree.
    auto* highCut = makeSlider(Control::highCut, 1000, 20000, settings.highCut > 0 ? settings.highCut : 20000,
                               &NativeFXController::setHighCut, {});
    channels_ = popup(NativeFXController::channelChoices(), 0);
    channels_->setObjectName(QStringLiteral("fxChannels"));
    // The popup reports itself, and its selected index is passed on. That works because the items
    // were added in the order of `channelChoices()`.
    channels_->setHandler([self](NativePopup& menu) {
        if (self) {
            self->setChannels(menu.indexOfSelectedItem());
        }
    });
    QWidget* tone =
        section(QStringLiteral("Tone"), nullptr,
                {cell(linked(QStringLiteral("Low cut"), lowCut), &valueLabel(Control::lowCut), lowCut),
                 cell(linked(QStringLiteral("High cut"), highCut), &valueLabel(Control::highCut), highCut),
                 cell(linked(QStringLiteral("Channels"), channels_), nullptr, channels_)});

    // Space.
    room_ = popup(NativeFXController::roomChoices(), 104);
    room_->setObjectName(QStringLiteral("fxRoom"));
    room_->setAccessibleName(QStringLiteral("Room"));
    room_->setHandler([self](NativePopup& menu) {
        if (self) {
            self->setRoom(menu.indexOfSelectedItem());
        }
    });
    auto* roomAmount = makeSlider(Control::roomAmount, 0, 100, settings.roomMix,
                                  &NativeFXController::setRoomAmount, QStringLiteral("Room amount"));
    echo_ = check(QStringLiteral("Echo"), settings.echo, onCheck(&NativeFXController::setEcho));
    auto* echoTime = makeSlider(Control::echoTime, 0.05, 1, settings.echoTime,
                                &NativeFXController::setEchoTime, QStringLiteral("Echo time"));
    auto* repeats =
        makeSlider(Control::repeats, 0, 90, settings.echoFeedback, &NativeFXController::setRepeats, {});
    QWidget* space =
        section(QStringLiteral("Space"), room_,
                {cell(rowLabel(QStringLiteral("Room")), &valueLabel(Control::roomAmount), roomAmount),
                 cell(echo_, &valueLabel(Control::echoTime), echoTime),
                 cell(linked(QStringLiteral("Repeats"), repeats), &valueLabel(Control::repeats), repeats)});

    auto* rack = new NativeActionBar({playback, level, tone, space}, 24);
    rack->setObjectName(QStringLiteral("fxRack"));
    QWidget* rackSurface = inSurface(rack, adaptiveHexColour("FFFFFF", "27272A"), 16, true);

    // The waveform and the region bar.
    waveform_ = new NativeWaveformView(queue);
    // The peaks are read once, for the sound that is the controller's target at this point. The
    // show methods update the region but not the peaks.
    waveform_->setPeak(controller.model().peaks(controller.target().id));
    waveform_->setAllowsRegionSelection(true);
    waveform_->setAccent(NativePalette::accent());
    waveform_->setFixedHeight(44);
    waveform_->setAccessibleName(QStringLiteral("Region on the waveform"));
    // Translates between the waveform's region type and the controller's. An empty optional is
    // passed on as well, so the controller also hears when no region is left.
    waveform_->setOnRegion([self](std::optional<WaveformRegion> region) {
        if (self) {
            self->waveformRegionChanged(region ? std::optional(SoundRegion{region->lower, region->upper})
                                               : std::nullopt);
        }
    });
    QWidget* waveSurface = inSurface(waveform_, adaptiveHexColour("E6E6EB", "232326"), 6, false);

    const auto regionField = [&](Control control, const QString& title, const QString& accessibility,
                                 bool start) {
        // The upper limit is taken from the controller once, here. `showRegion` later moves only
        // the values, so the range holds for the life of the slider. The `start` flag is copied
        // into the callback and tells the controller which edge was moved.
        auto* slider = new NativeSlider(0, controller.regionMaximum(),
                                        start ? controller.startValue() : controller.endValue(),
                                        [self, start](double value) {
                                            if (self) {
                                                self->regionSliderChanged(start, value);
                                            }
                                        });
        slider->setAccessibleName(accessibility);
        slider->setFixedSize(84, 18);
        slider->setAccessibilityValueFormatter([self, control](double) -> std::optional<QString> {
            return self ? std::optional(self->accessibilityValue(control)) : std::nullopt;
        });
        // Start and end fill the last two of the twelve slots; the ten sliders of the rack take
        // the others. A new control needs a larger array, and both of its slots filled, before
        // `syncControls` runs.
        sliders_[static_cast<std::size_t>(control)] = slider;
        auto* value = makeValueLabel(Qt::AlignLeft);
        // A fixed width keeps the fields and buttons beside it from shifting as the text changes
        // length during a drag.
        value->setFixedWidth(54);
        valueLabels_[static_cast<std::size_t>(control)] = value;
        auto* field = new QWidget();
        field->setFixedHeight(32);
        auto* line = new QHBoxLayout(field);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(rowLabel(title), 0, Qt::AlignVCenter);
        line->addWidget(slider, 0, Qt::AlignVCenter);
        line->addWidget(value, 0, Qt::AlignVCenter);
        return field;
    };
    QWidget* startField =
        regionField(Control::start, QStringLiteral("Start"), QStringLiteral("Region start"), true);
    QWidget* endField = regionField(Control::end, QStringLiteral("End"), QStringLiteral("Region end"), false);
    snap_ = new NativeButton(QStringLiteral("Snap to zero"), QStringLiteral("waveform"),
                             onPress(&NativeFXController::snapToZero));
    snap_->setToolTip(QStringLiteral("Expand the region to the nearest zero crossings (within 50 ms)"));
    snap_->setAccessibleName(QStringLiteral("Expand to zero crossings"));
    clearRegion_ = new NativeButton(QStringLiteral("Clear region"), QStringLiteral("xmark"),
                                    onPress(&NativeFXController::clearRegion));
    auto* regionBar =
        new NativeActionBar({startField, endField, new NativeFlexibleGap(), snap_, clearRegion_}, 12);

    body_ = new QWidget();
    auto* bodyStack = new QVBoxLayout(body_);
    bodyStack->setContentsMargins(0, 0, 0, 0);
    bodyStack->setSpacing(8);
    bodyStack->addWidget(waveSurface);
    bodyStack->addWidget(regionBar);
    bodyStack->addSpacing(4); // 12 after the region bar
    bodyStack->addWidget(rackSurface);
    std::unique_ptr<NativeContentScrollView> scroll = makeVerticalScrollView(*body_);
    scroll->setEdgeFade(0);
    // Lets the window be shorter than the body needs: the scroll view can shrink to 100 and the
    // body then scrolls, while header and footer stay in view.
    scroll->setMinimumHeight(100);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // From here until the main layout takes the scroll view in, nothing owns it; `addWidget` below
    // makes it a child of this widget.
    scroll_ = scroll.release();

    // Header.
    title_ = new NativeLabel(QStringLiteral("Sound FX"));
    title_->setFont(systemFont(15, QFont::DemiBold));
    title_->setTextColour(NativePalette::textPrimary());
    title_->setToolTip(QString::fromStdString(controller.model().displayName(controller.target())));
    close_ = new NativeButton(QString(), QStringLiteral("xmark"), onPress(&NativeFXController::dismiss));
    close_->setTreatment(ButtonTreatment::quiet);
    close_->setToolTip(QStringLiteral("Close Sound FX (Esc)"));
    close_->setAccessibleName(QStringLiteral("Close Sound FX"));
    close_->setFixedSize(28, 28);
    auto* header = new QWidget();
    header->setFixedHeight(28);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(16);
    headerLine->addWidget(title_, 1, Qt::AlignVCenter);
    headerLine->addWidget(close_, 0, Qt::AlignVCenter);

    // Footer.
    message_ = new NativeLabel();
    message_->setFont(fontForTextStyle(TextStyle::caption1));
    message_->setMaximumNumberOfLines(1);
    message_->setLineBreakMode(LineBreakMode::truncateTail);
    message_->setObjectName(QStringLiteral("fxPreviewStatus"));
    message_->setAccessibleName(QStringLiteral("FX preview status"));
    // The text's own width is ignored, so a long status message cannot push the row wider; it is
    // cut off at the end instead.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    reset_ = new NativeButton(QStringLiteral("Reset all"), QStringLiteral("arrow.clockwise"),
                              onPress(&NativeFXController::resetAll));
    reset_->setToolTip(QStringLiteral("Return every control to its original value"));
    reset_->setObjectName(QStringLiteral("fxResetAll"));
    save_ = new NativeButton(QStringLiteral("Save variation…"), QStringLiteral("square.and.arrow.down"),
                             onPress(&NativeFXController::saveVariation));
    bypass_ = new NativeButton(QStringLiteral("Bypass"), QStringLiteral("minus.circle"),
                               onPress(&NativeFXController::toggleBypass));
    bypass_->setToolTip(QStringLiteral("Hear the sound without effects"));
    bypass_->setTreatment(ButtonTreatment::quiet);
    preview_ = new NativeButton(QStringLiteral("Preview"), QStringLiteral("play.fill"),
                                onPress(&NativeFXController::preview));
    preview_->setTreatment(ButtonTreatment::primary);
    // The status line takes what the buttons leave of the row, so that the footer stays one row.
    int buttons = 5 * 8 + 1;
    for (const NativeButton* button : {reset_, save_, bypass_, preview_}) {
        buttons += button->sizeHint().width();
    }
    message_->setFixedWidth(std::max(0, kBodyWidth - buttons));
    auto* footer =
        new NativeActionBar({message_, new NativeFlexibleGap(), reset_, save_, bypass_, preview_}, 8);

    auto* main = new QVBoxLayout(this);
    // These margins join the body width to the full width: 696 + 16 + 16 = 728, which is `kWidth`.
    main->setContentsMargins(16, 16, 16, 16);
    main->setSpacing(12);
    main->addWidget(header);
    // The scroll view is the only item with a stretch factor, so extra window height goes to it.
    main->addWidget(scroll_, 1);
    main->addWidget(footer);

    // Not added to the layout, so it takes no room there, and it starts hidden. It gets its state
    // from `showPreviewFeedback`, which is not part of the first sync below.
    feedback_ = new NativeLoadingView(NativeLoadingStyle::rows, queue, this);
    feedback_->hide();

    // Has to come after the widgets exist, because the sync dereferences sliders, checks and
    // popups without testing them. Message and bypass state are not covered by it and need their
    // own calls.
    syncControls();
    showMessage();
    showBypass();
}

int NativeFXPanelContents::fittingHeight() {
    // Brings the layout up to date first, so that the heights asked for below reflect recent
    // changes to the contents.
    body_->layout()->activate();
    // -1 stands for a layout whose height does not depend on its width; the size hint is used
    // then.
    const int forWidth =
        body_->layout()->hasHeightForWidth() ? body_->layout()->heightForWidth(kBodyWidth) : -1;
    const int fitting = forWidth >= 0 ? forWidth : body_->sizeHint().height();
    // Adds what surrounds the body. The two margins of 16, the header of 28 and the two gaps of 12
    // make 84, which leaves 32 of the 116 for the footer. A body of 400 gives 516. Changes to the
    // main layout's margins, spacing or header height have to be carried over to this number.
    return static_cast<int>(std::ceil(fitting + 116.0));
}

// Writes the controller's whole settings into the widgets, for changes that may touch many
// controls at once. Conversions must mirror those in the constructor, or a control would jump at
// the first sync.
void NativeFXPanelContents::syncControls() {
    if (!controller_) {
        return;
    }
    const NativeFXController& c = *controller_;
    const NativeFXSettings& s = c.settings();
    slider(Control::pitch).setDoubleValue(s.pitch);
    reverse_->setState(s.reverse ? CheckState::on : CheckState::off);
    fade_->setState(s.fade ? CheckState::on : CheckState::off);
    normalize_->setState(s.normalize ? CheckState::on : CheckState::off);
    slider(Control::fadeLength).setDoubleValue(s.fadeMs);
    slider(Control::peakLevel).setDoubleValue(s.peakDb);
    channels_->selectItem(c.selectedChannelIndex());
    // The controls that depend on others.
    slider(Control::gain).setDoubleValue(s.gainDb);
    slider(Control::speed).setDoubleValue(std::log2(s.speed > 0 ? s.speed : 1));
    slider(Control::lowCut).setDoubleValue(s.lowCut);
    slider(Control::highCut).setDoubleValue(s.highCut > 0 ? s.highCut : 20000);
    room_->selectItem(c.selectedRoomIndex());
    slider(Control::roomAmount).setDoubleValue(s.roomMix);
    echo_->setState(s.echo ? CheckState::on : CheckState::off);
    slider(Control::echoTime).setDoubleValue(s.echoTime);
    slider(Control::repeats).setDoubleValue(s.echoFeedback);
    showRoomAmountEnabled();
    // Runs over the array's indices as control values, which relies on the enum counting up from 0
    // without gaps. Start and end are included here and are written once more by `showRegion`.
    for (std::size_t i = 0; i < valueLabels_.size(); ++i) {
        showValueText(static_cast<Control>(i));
    }
    showRegion();
    reverse_->update();
    fade_->update();
    normalize_->update();
}

void NativeFXPanelContents::showValueText(Control control) {
    // A slot without a label is skipped, so this can be called for a control that has not been
    // built yet. `slider()` offers no such check.
    if (controller_ && valueLabels_[static_cast<std::size_t>(control)]) {
        valueLabel(control).setText(controller_->valueText(control));
    }
}

void NativeFXPanelContents::showRegion() {
    if (!controller_ || !waveform_) {
        return;
    }
    slider(Control::start).setDoubleValue(controller_->startValue());
    slider(Control::end).setDoubleValue(controller_->endValue());
    const auto& region = controller_->waveformRegion();
    const std::optional<WaveformRegion> wanted =
        region ? std::optional(WaveformRegion{region->lower, region->upper}) : std::nullopt;
    // The waveform is set only when its region differs. After a drag on the waveform whose region
    // the controller kept as it was, the two are equal and the region is not written back into the
    // widget that reported it.
    if (waveform_->region() != wanted) {
        waveform_->setRegion(wanted);
    }
    showValueText(Control::start);
    showValueText(Control::end);
}

// Only the amount slider is switched; the room popup stays usable, so a different room can still
// be chosen while the amount is disabled.
void NativeFXPanelContents::showRoomAmountEnabled() {
    if (controller_) {
        slider(Control::roomAmount).setEnabled(controller_->roomAmountEnabled());
    }
}

void NativeFXPanelContents::showMessage() {
    if (controller_ && message_) {
        // Text and colour are set together, so that a new message never keeps the colour of the
        // one before.
        message_->setText(controller_->message());
        message_->setTextColour(controller_->messageColour());
    }
}

void NativeFXPanelContents::showPreviewFeedback() {
    if (controller_ && feedback_) {
        feedback_->setState(controller_->previewFeedback(), NativeFXController::kPresentationDelay);
    }
}

void NativeFXPanelContents::showBypass() {
    if (controller_ && bypass_) {
        bypass_->setActive(controller_->bypassed());
        // The button stands out while effects are bypassed and goes back to the quiet look it was
        // built with once they are heard again.
        bypass_->setTreatment(controller_->bypassed() ? ButtonTreatment::primary : ButtonTreatment::quiet);
    }
}

} // namespace zav
