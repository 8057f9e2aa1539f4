/*
 * Shows a window-modal sheet that lets a person choose how their AI works, copy the command or
 * setup text for it, and turn the connection on or off. open() creates the one current sheet,
 * buildContent lays it out once from the stored state, and the buttons call back into the sheet.
 * Turning on goes through a confirmation laid over the content, whose Allow button wakes after a
 * countdown; allow() then stores the setting and starts the server. Every way out ends in
 * endSheet, which runs the stored completion. The panel's returnButton and escapeButton must be
 * kept in step with whichever layer is on top.
 */
#include "ai/views/NativeConnectAISheet.h"

#include "ai/StudioAIEnablement.h"
#include "ai/StudioMCPExchange.h"
#include "ai/StudioMCPServer.h"
#include "controls/buttons/NativeButton.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "platform/BundleInfo.h"
#include "platform/MainQueue.h"
#include "platform/StoredCallback.h"
#include "storage/app/NativeFeedback.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace zav {

namespace {

constexpr int kConnectAISheetWidth = 520;

// Returns a reference, so callers assign through it to register or clear the sheet. The pointer
// does not own the sheet, and the constructor does not set it: open() does.
NativeConnectAISheet*& currentConnectAISheet() {
    static NativeConnectAISheet* sheet = nullptr;
    return sheet;
}

const DynamicColour& connectAIRaisedBackground() {
    static const DynamicColour colour(
        [](const Appearance& appearance) { return appearance.dark ? QColor("#27272A") : QColor(Qt::white); });
    return colour;
}

const DynamicColour& connectAIInsetFill() {
    static const DynamicColour colour(
        [](const Appearance& appearance) { return appearance.dark ? QColor("#151517") : QColor("#EFEFF3"); });
    return colour;
}

// A wrapping label in the type scale, primary or secondary, that gives way in width.
NativeLabel* connectAILabel(const QString& text, TextStyle style, bool secondary) {
    // release() gives up ownership, so the caller must hand the label to a layout or a parent.
    return makeWrappingLabel(text, style, secondary).release();
}

// The translucent cover of the confirmation: the sheet's own background, mostly opaque.
class ConnectAICover final : public QWidget {
public:
    explicit ConnectAICover(QWidget* parent)
        : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), withAlpha(NativePalette::windowBackground().resolve(), 0.86));
    }
};

} // namespace

// ---- The panel ------------------------------------------------------------------------------------

NativeConnectAIPanel::NativeConnectAIPanel(QWidget* parent)
    : QDialog(parent, Qt::Sheet) {
    setWindowModality(Qt::WindowModal);
    setObjectName(QStringLiteral("connectAISheet"));
}

// Activating the layout first brings its hints up to date. The height is then asked for at the
// real width, since wrapped text grows taller as it gets narrower, and is not allowed below the
// layout's minimum. Without a layout the size is left alone.
void NativeConnectAIPanel::fitContent() {
    // The panel takes its content's fitting size: wrapping texts are measured at the sheet's width.
    QLayout* pin = layout();
    if (pin == nullptr) {
        return;
    }
    pin->activate();
    const int width = pin->sizeHint().width();
    const int height = pin->hasHeightForWidth() ? pin->totalHeightForWidth(width) : pin->sizeHint().height();
    setFixedSize(width, std::max(height, pin->totalMinimumSize().height()));
}

void NativeConnectAIPanel::showEvent(QShowEvent* event) {
    fitContent();
    QDialog::showEvent(event);
}

// Return, Enter and Escape are accepted even when their button is missing, disabled or hidden, so
// QDialog's own handling does not run for them. With no escapeButton set, the Escape key does
// nothing, while closing the window still goes through reject().
void NativeConnectAIPanel::keyPressEvent(QKeyEvent* event) {
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn || event->key() == Qt::Key_Escape) {
        const QPointer<NativeButton> button = isReturn ? returnButton : escapeButton;
        if (button && button->isEnabled() && button->isVisible()) {
            button->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The base class is not called, so the panel stays open unless a handler hides it. A disabled
// Escape button blocks closing altogether.
void NativeConnectAIPanel::reject() {
    // Closing the window counts as the Escape button; without one, as Done.
    if (escapeButton) {
        if (escapeButton->isEnabled()) {
            escapeButton->click();
        }
    } else if (onClose) {
        // The copy keeps the callable alive even if the call clears or replaces onClose.
        auto close = onClose;
        close();
    }
}

// ---- The sheet ------------------------------------------------------------------------------------

NativeConnectAISheet::NativeConnectAISheet(Services services, std::function<void()> onChange)
    : services_(services)
    , onChange_(std::move(onChange))
    , panel_(new NativeConnectAIPanel(nullptr)) {
    // The window manager shows the program's name, as on its alerts, not the process name.
    panel_->setWindowTitle(alertPanelTitle(mainBundleInfo().contains("ZAVComparisonBuild")));
    guided_ = new QRadioButton(QStringLiteral("Guided (recommended)"));
    free_ = new QRadioButton(QStringLiteral("Free"));
    buildContent();
}

NativeConnectAISheet::~NativeConnectAISheet() {
    ++countdownGeneration_;
    delete panel_.data();
    // Deletion is deferred after the sheet has ended, so another sheet may have become current by
    // now. The pointer is cleared just when it still names this one.
    if (currentConnectAISheet() == this) {
        currentConnectAISheet() = nullptr;
    }
}

NativeConnectAISheet* NativeConnectAISheet::current() {
    return currentConnectAISheet();
}

// With no window, or with a sheet already open, the call does nothing and onChange is dropped.
void NativeConnectAISheet::open(QWidget* window, Services services, std::function<void()> onChange) {
    if (window == nullptr || currentConnectAISheet() != nullptr) {
        return;
    }
    auto* sheet = new NativeConnectAISheet(services, std::move(onChange));
    currentConnectAISheet() = sheet;
    // setParent hides the widget it moves, so show() has to come after it.
    sheet->panel_->setParent(window->window(), Qt::Sheet);
    sheet->panel_->setWindowModality(Qt::WindowModal);
    // The completion: the sheet is no longer current, and goes once its own handler has returned.
    sheet->didEnd_ = [sheet] {
        if (currentConnectAISheet() == sheet) {
            currentConnectAISheet() = nullptr;
        }
        // Deferred because this can run inside the click of a button that belongs to the panel,
        // and the destructor deletes the panel with its buttons.
        sheet->deleteLater();
    };
    sheet->panel_->show();
}

QString NativeConnectAISheet::title() const {
    return title_->text();
}

QString NativeConnectAISheet::commandText() const {
    return command_->text();
}

// The titles and buttons depend on `enabled` as it is now and are not rebuilt later. That holds
// because turning on or off successfully also ends the sheet.
void NativeConnectAISheet::buildContent() {
    const nlohmann::json& state = services_.model.state();
    const bool enabled = isStudioAIEnabled(state);
    const bool free = isStudioAIFreeChosen(state);
    guided_->setChecked(!free);
    free_->setChecked(free);
    for (QRadioButton* radio : {guided_, free_}) {
        // The pair is kept exclusive by selectMode instead. Without auto-exclusion, a click on the
        // radio that is already checked unchecks it for a moment, and selectMode checks it again.
        radio->setAutoExclusive(false);
        radio->setFont(fontForTextStyle(TextStyle::body));
        QPalette palette = radio->palette();
        palette.setColor(QPalette::WindowText, NativePalette::textPrimary().resolve());
        radio->setPalette(palette);
        QPointer<NativeConnectAISheet> self(this);
        // clicked is not emitted by setChecked, so the calls above and those in selectMode do not
        // write the mode again.
        connect(radio, &QRadioButton::clicked, this, [self, radio] {
            if (self) {
                self->selectMode(radio);
            }
        });
    }

    auto* surface = new NativeSurface(NativeSurface::PaletteRole::fixed, connectAIRaisedBackground(), 0, false,
                                      false, panel_.data());
    auto* pin = new QVBoxLayout(panel_.data());
    pin->setContentsMargins(0, 0, 0, 0);
    // The surface must stay the first item of this layout: showConfirmation takes item 0 as the
    // widget to cover.
    pin->addWidget(surface);
    surface->setFixedWidth(kConnectAISheetWidth);

    auto* stack = new QVBoxLayout(surface);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(0);
    const int rowWidth = kConnectAISheetWidth - 48;
    // The stack's own spacing is 0, so the gap below a row is given here. A full-width row is
    // fixed at 520 - 48 = 472, which lets wrapping texts be measured at their final width.
    const auto add = [&](QWidget* row, int spaceAfter, bool fullWidth) {
        if (fullWidth) {
            row->setFixedWidth(rowWidth);
        }
        stack->addWidget(row, 0, Qt::AlignLeft);
        if (spaceAfter > 0) {
            stack->addSpacing(spaceAfter);
        }
    };

    title_ = connectAILabel(enabled ? QStringLiteral("Your AI is connected") : QStringLiteral("Connect your AI"),
                            TextStyle::title2, false);
    add(title_, 12, false);
    add(connectAILabel(QStringLiteral("Let the AI app you already use make sounds in Studio, with Studio's own "
                                      "blocks, instruments and notes and your sound library, and with your "
                                      "reference video to watch. ZAV Vorlek doesn't include or sell an AI. "
                                      "Everything it makes stays editable, and each change can be undone."),
                       TextStyle::body, true),
        16, true);

    // The mode choice: captions line up with the radio buttons' titles.
    auto* modes = new QWidget();
    auto* modeStack = new QVBoxLayout(modes);
    modeStack->setContentsMargins(0, 0, 0, 0);
    modeStack->setSpacing(6);
    modeStack->addWidget(connectAILabel(QStringLiteral("How your AI works"), TextStyle::headline, false));
    QStyleOptionButton option;
    option.initFrom(guided_);
    option.rect = QRect(0, 0, 300, 20);
    // Asks the style where a radio button's title begins, as this differs between platforms. Just
    // the left edge is used, so the 300 by 20 rectangle is a mere working size. If the title began
    // at 20, the captions would start there and be 472 - 20 = 452 wide.
    const int titleInset = guided_->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, guided_).left();
    const auto caption = [&](const QString& text) {
        auto* inset = new QHBoxLayout();
        inset->setContentsMargins(0, 0, 0, 0);
        inset->setSpacing(0);
        inset->addSpacing(titleInset);
        NativeLabel* label = connectAILabel(text, TextStyle::caption1, true);
        // Its width is known here, and so its height (nested layouts measure a wrapping label short).
        const int width = rowWidth - titleInset;
        label->setFixedSize(width, label->heightForWidth(width));
        inset->addWidget(label);
        return inset;
    };
    modeStack->addWidget(guided_);
    modeStack->addLayout(caption(QStringLiteral("ZAV Vorlek tells your AI how to work here, as an experienced sound "
                                                "designer: read the video first, ask when unsure, build with "
                                                "Studio's tools.")));
    modeStack->addWidget(free_);
    modeStack->addLayout(
        caption(QStringLiteral("Your AI gets the tools with plain descriptions only and works from your own prompts.")));
    add(modes, 16, true);

    add(connectAILabel(QStringLiteral("In your AI app"), TextStyle::headline, false), 12, false);
    add(connectAILabel(QStringLiteral("Add an MCP server (it may be called a connector or a tool) that runs this "
                                      "command, or paste the setup text where it asks for JSON. Keep ZAV Vorlek "
                                      "open while it works."),
                       TextStyle::caption1, true),
        12, true);

    auto* commandBox = new NativeSurface(NativeSurface::PaletteRole::fixed, connectAIInsetFill(), 10, false, false);
    auto* commandInset = new QVBoxLayout(commandBox);
    commandInset->setContentsMargins(14, 18, 14, 18);
    command_ = new NativeLabel(QString::fromStdString(studioAICommandLine(studioAIExecutablePath())));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    mono.setWeight(QFont::Normal);
    command_->setFont(mono);
    command_->setTextColour(NativePalette::textPrimary());
    // Only blanks break it: a line never starts inside "--mcp" or a hyphenated name. A path too long for
    // three lines shows whole in the tool tip (and is copied whole by "Copy Command").
    command_->setLineBreakMode(LineBreakMode::spaceWrap);
    command_->setMaximumNumberOfLines(3);
    command_->setToolTip(command_->text());
    command_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    commandInset->addWidget(command_);
    add(commandBox, 12, true);

    QPointer<NativeConnectAISheet> self(this);
    copyCommand_ = new NativeButton(QStringLiteral("Copy Command"), QStringLiteral("doc.on.doc"), [self] {
        if (self) {
            self->copyCommand();
        }
    });
    copySetup_ = new NativeButton(QStringLiteral("Copy Setup Text"), QStringLiteral("doc.on.doc"), [self] {
        if (self) {
            self->copySetupText();
        }
    });
    add(new NativeActionBar({copyCommand_, copySetup_}, 8), 24, true);

    auto* bottom = new QWidget();
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    // dismissConfirmation compares the titles of this button and of primary_ with these very
    // texts, so a change of wording has to be made in both places.
    close_ = new NativeButton(enabled ? QStringLiteral("Done") : QStringLiteral("Not Now"), std::nullopt, [self] {
        if (self) {
            self->closeSheet();
        }
    });
    if (enabled) {
        primary_ = new NativeButton(QStringLiteral("Turn Off"), std::nullopt, [self] {
            if (self) {
                self->turnOff();
            }
        });
        // When connected, Return presses Done. No escapeButton is set, so closing the window
        // reaches closeSheet through onClose.
        panel_->returnButton = close_;
        panel_->onClose = [self] {
            if (self) {
                self->closeSheet();
            }
        };
    } else {
        primary_ = new NativeButton(QStringLiteral("Allow Your AI…"), std::nullopt, [self] {
            if (self) {
                self->showConfirmation();
            }
        });
        primary_->setTreatment(ButtonTreatment::primary);
        panel_->returnButton = primary_;
        panel_->escapeButton = close_;
    }
    close_->setObjectName(QStringLiteral("connectAIClose"));
    primary_->setObjectName(QStringLiteral("connectAIPrimary"));
    row->addWidget(close_, 0, Qt::AlignVCenter);
    row->addWidget(primary_, 0, Qt::AlignVCenter);
    add(bottom, 0, true);

    // These are the controls switched off under the confirmation. A new button or radio on the
    // sheet belongs here too, and none may be null.
    sheetControls_ = {guided_, free_, copyCommand_, copySetup_, close_, primary_};
    panel_->fitContent();
}

// The choice is stored at once, both in the model's state and in the server's folder, without
// waiting for the AI to be allowed.
void NativeConnectAISheet::selectMode(QRadioButton* sender) {
    guided_->setChecked(sender == guided_);
    free_->setChecked(sender == free_);
    const std::string mode = sender == free_ ? "free" : "guided";
    services_.model.setStateValue(std::string(kStudioAIModeKey), mode);
    writeStudioMCPMode(services_.server.folder(), mode);
}

void NativeConnectAISheet::copyWithFeedback(const QString& text, NativeButton& button) {
    QApplication::clipboard()->setText(text);
    NativeFeedback::play(NativeFeedback::Sound::confirm);
    const QString remembered = button.title();
    button.setTitle(QStringLiteral("Copied"));
    // The sheet may be closed within the 1.5 seconds; the guarded pointer is then null and the
    // timer does nothing.
    QPointer<NativeButton> target(&button);
    services_.mainQueue.after(MainQueue::Seconds(1.5), [target, remembered] {
        if (target) {
            target->setTitle(remembered);
        }
    });
}

// The command is built anew and not read from the label, which can cut off a long path after three
// lines.
void NativeConnectAISheet::copyCommand() {
    copyWithFeedback(QString::fromStdString(studioAICommandLine(studioAIExecutablePath())), *copyCommand_);
}

void NativeConnectAISheet::copySetupText() {
    copyWithFeedback(QString::fromStdString(studioAISetupText(studioAIExecutablePath())), *copySetup_);
}

// Raising the generation first makes a pending countdown step return without effect. didEnd_ is
// moved out and cleared before it runs, so a second call finds it empty and the completion runs
// once.
void NativeConnectAISheet::endSheet() {
    ++countdownGeneration_;
    panel_->hide();
    if (didEnd_) {
        auto didEnd = std::move(didEnd_);
        didEnd_ = nullptr;
        didEnd();
    }
}

void NativeConnectAISheet::closeSheet() {
    endSheet();
}

// The setting is stored and the server stopped before onChange_ runs, so its receiver finds the
// new state in place.
void NativeConnectAISheet::turnOff() {
    services_.model.setStateValue(std::string(kStudioAIEnabledKey), false);
    services_.server.stop();
    callStored(onChange_);
    endSheet();
}

void NativeConnectAISheet::setSheetControlsEnabled(bool enabled) {
    for (QWidget* control : sheetControls_) {
        control->setEnabled(enabled);
    }
}

void NativeConnectAISheet::showConfirmation() {
    if (confirmLayer_) {
        return;
    }
    QWidget* content = panel_->layout() && panel_->layout()->count() > 0 ? panel_->layout()->itemAt(0)->widget() : nullptr;
    if (content == nullptr) {
        return;
    }
    // The cover is a child of the surface but in no layout, so its geometry is set by hand. Once
    // is enough, as the panel has a fixed size.
    auto* cover = new ConnectAICover(content);
    cover->setObjectName(QStringLiteral("connectAIConfirmation"));
    cover->setGeometry(content->rect());
    confirmLayer_ = cover;

    auto* card = new NativeSurface(NativeSurface::PaletteRole::fixed, connectAIRaisedBackground(), 34, false, false);
    auto* coverLayout = new QVBoxLayout(cover);
    coverLayout->setContentsMargins(24, 0, 24, 0);
    coverLayout->addStretch(1);
    coverLayout->addWidget(card);
    coverLayout->addStretch(1);

    auto* stack = new QVBoxLayout(card);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(12);
    auto* heading = new NativeLabel(QStringLiteral("Allow your AI to work in Studio?"));
    heading->setFont(fontForTextStyle(TextStyle::title3));
    heading->setTextColour(NativePalette::textPrimary());
    stack->addWidget(heading, 0, Qt::AlignLeft);
    NativeLabel* body = connectAILabel(
        QStringLiteral("Your AI app will be able to read and change the open Studio sound, look at its reference "
                       "video and search your sound library while ZAV Vorlek is open. It can't see other files or "
                       "apps. You can undo its changes, and turn this off at any time in Studio or in Settings."),
        TextStyle::body, false);
    stack->addWidget(body);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    auto* countdown = new NativeLabel(QString());
    countdown->setFont(fontForTextStyle(TextStyle::caption1));
    countdown->setTextColour(NativePalette::textSecondary());
    countdown->setObjectName(QStringLiteral("connectAICountdown"));
    countdownLabel_ = countdown;
    row->addWidget(countdown, 0, Qt::AlignVCenter);
    row->addStretch(1);
    QPointer<NativeConnectAISheet> self(this);
    auto* cancel = new NativeButton(QStringLiteral("Cancel"), std::nullopt, [self] {
        if (self) {
            self->dismissConfirmation();
        }
    });
    auto* allowButton = new NativeButton(QStringLiteral("Allow"), std::nullopt, [self] {
        if (self) {
            self->allow();
        }
    });
    allowButton->setTreatment(ButtonTreatment::primary);
    allowButton->setEnabled(false);
    auto* dim = new QGraphicsOpacityEffect(allowButton);
    dim->setOpacity(0.45);
    allowButton->setGraphicsEffect(dim);
    cancelButton_ = cancel;
    allowButton_ = allowButton;
    row->addWidget(cancel, 0, Qt::AlignVCenter);
    row->addWidget(allowButton, 0, Qt::AlignVCenter);
    stack->addLayout(row);

    // The cover stops the mouse, but keyboard focus could still reach the controls beneath it, so
    // they are disabled as well.
    setSheetControlsEnabled(false);
    panel_->returnButton = nullptr; // Return does nothing while the confirmation counts down
    panel_->escapeButton = cancel;

    auto* fade = new QGraphicsOpacityEffect(cover);
    fade->setOpacity(0);
    cover->setGraphicsEffect(fade);
    cover->show();
    cover->raise();
    auto* animation = new QPropertyAnimation(fade, "opacity", cover);
    animation->setDuration(250);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // Faded in, the cover drops its effect: effects inside effects do not draw (the dimmed Allow).
    QPointer<QWidget> faded(cover);
    connect(animation, &QPropertyAnimation::finished, cover, [faded] {
        if (faded) {
            // Replacing a graphics effect deletes the old one, so `fade` must not be used after
            // this. The same goes for the dimming of Allow in countdownStep.
            faded->setGraphicsEffect(nullptr);
        }
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);

    // Each confirmation gets its own number. If one started as 5, Cancel makes it 6 and opening
    // again 7; a step still waiting with 5 then returns at the check and cannot shorten the new
    // countdown.
    ++countdownGeneration_;
    countdownStep(3, countdownGeneration_);
}

// Started with 3, it shows 3, 2 and 1 for a second each, and the call with 0 clears the text and
// enables Allow about three seconds after the start. Each step schedules the next, so one failed
// check ends the chain.
void NativeConnectAISheet::countdownStep(int remaining, int generation) {
    if (!confirmLayer_ || generation != countdownGeneration_) {
        return;
    }
    if (remaining > 0) {
        countdownLabel_->setText(QStringLiteral("Allow in %1…").arg(remaining));
        QPointer<NativeConnectAISheet> self(this);
        services_.mainQueue.after(MainQueue::Seconds(1.0), [self, remaining, generation] {
            if (self) {
                self->countdownStep(remaining - 1, generation);
            }
        });
        return;
    }
    countdownLabel_->setText(QString());
    allowButton_->setEnabled(true);
    allowButton_->setGraphicsEffect(nullptr);
    // From here on Return presses Allow; earlier it had no button to press.
    panel_->returnButton = allowButton_;
}

// Also works when no confirmation is up. The cover is deleted later because the Cancel button
// inside it may be the one calling, but confirmLayer_ is cleared at once so that showConfirmation
// can open a new one.
void NativeConnectAISheet::dismissConfirmation() {
    ++countdownGeneration_;
    if (confirmLayer_) {
        confirmLayer_->hide();
        confirmLayer_->deleteLater();
        confirmLayer_ = nullptr;
    }
    setSheetControlsEnabled(true);
    // Both keys pointed at buttons of the cover, which is going away, so they return to the
    // sheet's own. "Not Now" marks the state that is not yet connected, where Escape closes the
    // sheet and Return opens the confirmation.
    panel_->escapeButton = close_->title() == QStringLiteral("Not Now") ? close_ : nullptr;
    if (primary_->title() == QStringLiteral("Allow Your AI…")) {
        panel_->returnButton = primary_;
    }
}

// The setting and the mode are written before the server is started. If start() fails, the setting
// is taken back to false and the confirmation is removed before the alert appears; the sheet stays
// open for another try, and onChange_ is not called.
void NativeConnectAISheet::allow() {
    services_.model.setStateValue(std::string(kStudioAIEnabledKey), true);
    writeStudioMCPMode(services_.server.folder(), storedStudioAIMode(services_.model.state()));
    if (services_.server.start()) {
        NativeFeedback::play(NativeFeedback::Sound::confirm);
        callStored(onChange_);
        endSheet();
        return;
    }
    services_.model.setStateValue(std::string(kStudioAIEnabledKey), false);
    dismissConfirmation();
    NativeAlert alert;
    alert.messageText = QStringLiteral("Your AI can't connect yet");
    alert.informativeText = QStringLiteral("ZAV Vorlek couldn't open its private connection on this computer. Quit "
                                           "and reopen the app, then try again.");
    alert.addButton(QStringLiteral("OK"));
    // A handler supplied in the services takes the place of the standard alert.
    if (services_.alert) {
        services_.alert(alert);
    } else {
        presentAlert(alert);
    }
}

} // namespace zav
