// The player dock: its panel and controls, the full and per-tick refreshes, showing and hiding, and the
// commands behind the panel's controls (seek, region, save region, channel, Sound FX, tag, send).

#include "shell/WorkspacePlayer.h"

#include "controls/buttons/NativeButton.h"
#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativeMenuButton.h"
#include "controls/buttons/NativePopup.h"
#include "controls/buttons/NativeSlider.h"
#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "controls/layout/LayoutKit.h"
#include "controls/layout/NativeActionBar.h"
#include "controls/layout/NativeControlCluster.h"
#include "controls/layout/NativeStackView.h"
#include "controls/motion/NativeMotionPolicy.h"
#include "controls/text/NativeLabel.h"
#include "controls/waveform/NativeWaveformView.h"
#include "controls/waveform/PlaybackTime.h"
#include "delivery/views/EditorDestinationButton.h"
#include "delivery/views/EditorDestinationIcons.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "platform/Task.h"
#include "player/views/NativePlayerSendButton.h"
#include "player/views/SoundFXPanel.h"
#include "shell/NativeWindowController.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/app/NativeFeedback.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace zav {

// ---- Rules -----------------------------------------------------------------------------------------

QStringList playerChannelTitles(std::int64_t channelCount) {
    // Entry 0 stands for all channels, so entry n means zero-based channel n - 1 in the rest of
    // the player code. A count of 0 or 1 leaves this single title, and refreshPlayer then disables
    // the popup because it needs at least two.
    QStringList titles = {QStringLiteral("All channels")};
    if (channelCount == 2) {
        titles << QStringLiteral("Left") << QStringLiteral("Right");
    } else if (channelCount > 2) {
        // More than two channels get numbers instead of sides. A count of 6 gives seven titles,
        // "All channels" and then "Channel 1" to "Channel 6".
        for (std::int64_t n = 1; n <= channelCount; ++n) {
            titles << QStringLiteral("Channel ") + QString::number(n);
        }
    }
    return titles;
}

// Builds the second line of the panel. Pool "Drums", file "kick.wav" and tag "punchy" give "Drums
// · WAV · punchy".
QString transportDetailText(const QString& poolName, const QString& fileName,
                            const std::vector<std::string>& tags) {
    QStringList parts;
    parts << poolName;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A name without a dot, or one that ends in a dot, yields an empty part here, which is dropped
    // below.
    parts << (dot >= 0 ? fileName.mid(dot + 1).toUpper() : QString());
    for (const std::string& tag : tags) {
        parts << QString::fromStdString(tag);
    }
    // Empty parts go before the join; a missing pool name, extension or tag text would otherwise
    // leave two separators side by side.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(" · "));
}

QString transportTimeText(double position, double duration) {
    return QString::fromStdString(formatPlaybackTime(position)) + QStringLiteral(" / ") +
           QString::fromStdString(formatPlaybackTime(duration));
}

// Suggests a name for the save dialog by cutting at the last dot: "kick.final.wav" becomes
// "kick.final-region.wav". The test is dot > 0, so a name whose sole dot is its first character
// stays whole instead of shrinking to nothing.
QString regionFileName(const QString& displayName) {
    const qsizetype dot = displayName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? displayName.left(dot) : displayName;
    return stem + QStringLiteral("-region.wav");
}

// Decides whether the send button must shrink. The 24 is the panel layout's left and right margins
// of 12 each. With threshold 500 and full width 120 the content needs 620, so a panel of 644 still
// shows the full button and one of 643 does not.
bool sendButtonIsCompact(int panelWidth, int threshold, int fullWidth) {
    return std::max(panelWidth - 24, 0) < threshold + fullWidth;
}

// Maps an editor ID to its two-letter badge. The match is exact and case-sensitive, and an ID
// outside this list gives an empty string.
QString editorBadge(const QString& editorID) {
    if (editorID == QStringLiteral("after-effects")) {
        return QStringLiteral("Ae");
    }
    if (editorID == QStringLiteral("premiere")) {
        return QStringLiteral("Pr");
    }
    if (editorID == QStringLiteral("final-cut")) {
        return QStringLiteral("Fc");
    }
    if (editorID == QStringLiteral("capcut")) {
        return QStringLiteral("Cc");
    }
    if (editorID == QStringLiteral("resolve")) {
        return QStringLiteral("Dr");
    }
    return QString();
}

// ---- Views -----------------------------------------------------------------------------------------

NativePlayerSurface::NativePlayerSurface(QWidget* parent)
    : NativeSurface(PaletteRole::fixed, NativePalette::surfaceFill(), 24, true, false, parent) {
    setObjectName(QStringLiteral("playerPanel"));
}

// The prepareWidth hook is empty until makePlayerPanel sets it, hence the check. It gets the new
// width after the base class has handled the resize, and uses it to switch the send button between
// compact and full.
void NativePlayerSurface::resizeEvent(QResizeEvent* event) {
    NativeSurface::resizeEvent(event);
    if (prepareWidth) {
        prepareWidth(width());
    }
}

void NativePlayerSurface::paintEvent(QPaintEvent* event) {
    NativeSurface::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = NativePalette::separator().resolve();
    // Scales the separator's own alpha instead of replacing it, so an alpha of 0.2 becomes 0.13
    // and a translucent palette colour stays translucent.
    border.setAlphaF(border.alphaF() * 0.65);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1-wide pen inside the widget's edge pixels; drawn on the
    // bare rect, half of the stroke would fall outside and be clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
}

NativePlayerDock::NativePlayerDock(NativePlayerSurface* transport, QWidget* parent)
    : QWidget(parent)
    , transport_(transport) {
    setObjectName(QStringLiteral("audioPlayer"));
    // Makes the panel a child of the dock, so Qt deletes it with the dock and the dock's bounds
    // clip it.
    transport_->setParent(this);
    // The dock starts collapsed, matching a player that is not visible yet; setPlayerExpanded
    // gives it height later.
    setFixedHeight(0);
}

void NativePlayerDock::setHeightConstant(int height) {
    // height_ is stored before setFixedHeight because that call can trigger resizeEvent at once.
    // There height_ already equals the new value, so the follow-up height adjustment stops instead
    // of calling back again.
    height_ = height;
    setFixedHeight(height);
}

// Height the panel needs at the dock's current width, so the width must be right before this is
// called. heightForWidth returns -1 for a layout whose height does not depend on width, and then
// the size hint is used. The max keeps a dock without width from asking for width 0.
int NativePlayerDock::fittingHeight() const {
    return transport_->layout() ? transport_->layout()->heightForWidth(std::max(width(), 1)) > 0
                                      ? transport_->layout()->heightForWidth(std::max(width(), 1))
                                      : transport_->sizeHint().height()
                                : transport_->sizeHint().height();
}

void NativePlayerDock::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The panel keeps its own height, pinned to the bottom; the dock clips it while it grows or shrinks.
    const int panelHeight = fittingHeight();
    // With a panel of 120 and a dock currently 50 high, y is -70 and the lower 50 pixels of the
    // panel show.
    transport_->setGeometry(0, height() - panelHeight, width(), panelHeight);
    // An open dock follows its panel when the needed height changes with the width. A collapsed
    // dock must not reopen here, and during an animation this would jump straight to the full
    // height, so both cases are excluded.
    if (expanded_ && std::abs(height_ - panelHeight) > 0 && !property("animatingHeight").toBool()) {
        setHeightConstant(panelHeight);
    }
}

// Runs a modal save dialog and blocks until it closes. Cancelling gives nullopt, which saveRegion
// treats as a request to do nothing.
std::optional<std::filesystem::path> DialogRegionFilePicker::chooseRegionFile(QWidget* window,
                                                                              const QString& name) {
    QFileDialog dialog(window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(name);
    NativePalette::paintWindowBackground(dialog);
    // The empty-list check protects the front() call below, which needs at least one entry.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

// ---- The panel -------------------------------------------------------------------------------------

namespace {

// Shared look for the small icon buttons. They have no title, so the tip doubles as the accessible
// name; without it a screen reader would have nothing to read. The button has no parent yet and
// must be placed in a layout by the caller.
NativeButton* toolButton(const QString& symbol, const QString& tip, NativeButton::Handler handler) {
    auto* button = new NativeButton(QString(), symbol, std::move(handler));
    button->setTreatment(ButtonTreatment::quiet);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFixedWidth(32);
    return button;
}

} // namespace

// Wraps work on the controller for use as a widget callback. QPointer turns null when the
// controller is destroyed, so a late click does nothing instead of touching a dead object.
// Callbacks that take an argument cannot use this and repeat the same check themselves.
std::function<void()> NativeWindowController::weaklyDo(std::function<void(NativeWindowController&)> work) {
    QPointer<NativeWindowController> self(this);
    return [self, work = std::move(work)] {
        if (self) {
            work(*self);
        }
    };
}

// Creates the controls, connects them to the controller's commands and hands the set to
// playerParts_. The refresh methods return early until that is set. Texts and states given here
// are starting values that refreshPlayer and refreshTransport later replace.
NativePlayerSurface* NativeWindowController::makePlayerPanel() {
    auto parts = std::make_unique<PlayerPanelParts>();
    PlayerPanelParts& p = *parts;
    p.panel = new NativePlayerSurface();
    QPointer<NativeWindowController> self(this);

    p.play = new NativeButton(QString(), QStringLiteral("play.fill"),
                              weaklyDo([](NativeWindowController& c) { c.model_->togglePlayback(); }));
    p.play->setTreatment(ButtonTreatment::play);
    p.play->setObjectName(QStringLiteral("playerPlay"));
    p.play->setToolTip(QStringLiteral("Play or pause (Space)"));
    p.play->setAccessibleName(QStringLiteral("Play or pause"));
    p.play->setFixedSize(36, 36);

    p.loopButton = new NativeCheck(QStringLiteral("Loop"), model_->loop() ? CheckState::on : CheckState::off,
                                   [self](bool on) {
                                       if (self) {
                                           self->setLoop(on);
                                       }
                                   });
    p.loopButton->setFont(systemFont(13));

    p.volume = new NativeSlider(0, 1, model_->volume(), [self](double value) {
        if (self) {
            self->setPreviewVolume(value);
        }
    });
    p.volume->setToolTip(QStringLiteral("Preview volume"));
    p.volume->setFixedWidth(80);

    p.time = new NativeLabel(QStringLiteral("0:00"));
    p.time->setObjectName(QStringLiteral("playerTime"));
    QFont timeFont = systemFont(11);
    timeFont.setStyleHint(QFont::Monospace);
    p.time->setFont(timeFont);
    p.time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p.time->setMaximumNumberOfLines(1);
    p.time->setLineBreakMode(LineBreakMode::truncateTail);
    p.time->setTextColour(NativePalette::textSecondary());
    // A fixed width keeps the row still as the time text changes length; otherwise the waveform,
    // which takes the spare space, would resize while a sound plays.
    p.time->setFixedWidth(104);

    p.channels = new NativePopup();
    // Placeholder entries. refreshPlayer swaps in the titles that fit the channel count of the
    // peaks at hand.
    p.channels->addItems({QStringLiteral("All channels"), QStringLiteral("Left"), QStringLiteral("Right")});
    p.channels->setFixedWidth(126);
    p.channels->setObjectName(QStringLiteral("playerChannels"));
    p.channels->setHandler([self](NativePopup& menu) {
        if (self) {
            self->chooseChannel(menu.indexOfSelectedItem());
        }
    });

    // Sends to the model's default editor. The editor is looked up at click time in
    // sendFromPlayer, so the button needs no new handler when the default changes, just a new look
    // from configureSendButton.
    p.defaultSendButton =
        new NativePlayerSendButton(weaklyDo([](NativeWindowController& c) { c.sendFromPlayer(); }));
    configureSendButton(model_->defaultEditor(), *p.defaultSendButton);

    auto menu =
        makeEditorDestinationButton(QString(),
                                    {NativeEditorDestination::afterEffects, NativeEditorDestination::premiere,
                                     NativeEditorDestination::resolve, NativeEditorDestination::finalCut},
                                    [self](NativeEditorDestination destination) {
                                        // Choosing an entry sends at once to that destination;
                                        // there is no second confirming click.
                                        if (self) {
                                            self->sendToDestination(destination);
                                        }
                                    });
    // After release the smart pointer no longer deletes the button, so it depends on being placed
    // among the panel's widgets, which happens in the second cluster below.
    p.destinationMenu = menu.release();
    p.destinationMenu->setPopupPlacement(NativePopupPlacement::aboveInsideWindow);
    p.destinationMenu->setTreatment(ButtonTreatment::utility);
    p.destinationMenu->setObjectName(QStringLiteral("sendDestinationMenu"));
    p.destinationMenu->setToolTip(QStringLiteral("Choose Direct Drop destination"));
    p.destinationMenu->setAccessibleName(QStringLiteral("Choose Direct Drop destination"));
    p.destinationMenu->setFixedWidth(32);

    p.clearRegion = toolButton(QStringLiteral("xmark"), QStringLiteral("Clear region"),
                               weaklyDo([](NativeWindowController& c) { c.clearRegion(); }));
    p.clearRegion->setObjectName(QStringLiteral("playerClearRegion"));
    p.saveRegion = toolButton(QStringLiteral("scissors"), QStringLiteral("Save selected region"),
                              weaklyDo([](NativeWindowController& c) { c.saveRegion(); }));
    p.saveRegion->setObjectName(QStringLiteral("playerSaveRegion"));
    auto* fx = new NativeFXButton(weaklyDo([](NativeWindowController& c) { c.showSoundFX(); }));
    fx->setObjectName(QStringLiteral("playerSoundFX"));
    p.fxButton = fx;
    p.addTag = toolButton(QStringLiteral("tag"), QStringLiteral("Add a tag"),
                          weaklyDo([](NativeWindowController& c) { c.addTagFromPlayer(); }));
    p.addTag->setObjectName(QStringLiteral("playerAddTag"));

    auto* speaker = new QLabel();
    speaker->setFixedSize(16, 16);
    speaker->setPixmap(QPixmap::fromImage(
        drawTintedImage(symbolImage(QStringLiteral("speaker.wave.2"), QStringLiteral("Preview volume")),
                        NativePalette::textSecondary().resolve())));
    speaker->setScaledContents(true);
    speaker->setAccessibleName(QStringLiteral("Preview volume"));

    p.close = new NativeButton(QString(), QStringLiteral("xmark"),
                               weaklyDo([](NativeWindowController& c) { c.model_->stopPlayback(); }));
    p.close->setTreatment(ButtonTreatment::quiet);
    p.close->setToolTip(QStringLiteral("Close player and stop preview"));
    p.close->setAccessibleName(QStringLiteral("Close player"));
    p.close->setFixedSize(32, 32);

    p.titleLabel = new NativeLabel(QStringLiteral("Select a sound to preview"));
    p.titleLabel->setFont(systemFont(13, QFont::DemiBold));
    p.titleLabel->setTextColour(NativePalette::textPrimary());
    p.titleLabel->setMaximumNumberOfLines(1);
    p.titleLabel->setLineBreakMode(LineBreakMode::truncateTail);
    p.titleLabel->setObjectName(QStringLiteral("playerTitle"));
    p.transportDetail = new NativeLabel(QStringLiteral("Click a waveform to seek. Drag to select a region."));
    p.transportDetail->setFont(systemFont(11));
    p.transportDetail->setTextColour(NativePalette::textSecondary());
    p.transportDetail->setMaximumNumberOfLines(1);
    p.transportDetail->setLineBreakMode(LineBreakMode::truncateTail);
    p.transportDetail->setObjectName(QStringLiteral("playerDetail"));

    p.waveform = new NativeWaveformView(mainQueue_);
    p.waveform->setAccent(NativePalette::waveformInk());
    // The waveform reports seconds; seekFromWaveform decides whether that means seeking or
    // starting the current sound.
    p.waveform->setOnSeek([self](double seconds) {
        if (self) {
            self->seekFromWaveform(seconds);
        }
    });
    // A drag arrives as three callbacks: editing begins and suspends the preview, region changes
    // are applied, and the commit resumes. clearRegion makes the same suspend, set and resume
    // calls, so a change to this order belongs in both places.
    p.waveform->setOnRegionEditingBegan(
        weaklyDo([](NativeWindowController& c) { c.model_->suspendForRegionEditing(); }));
    p.waveform->setOnRegion([self](std::optional<WaveformRegion> region) {
        if (self) {
            // The waveform and the model use separate region types, so the bounds are copied over.
            // An empty value means that the region was removed and is passed on as such.
            self->setRegionFromWaveform(region ? std::optional(SoundRegion{region->lower, region->upper})
                                               : std::nullopt);
        }
    });
    p.waveform->setOnRegionCommitted(
        weaklyDo([](NativeWindowController& c) { c.model_->resumeAfterRegionEditing(); }));
    p.waveform->setAccessibleName(QStringLiteral("Playback waveform"));
    p.waveform->setMinimumWidth(120);
    p.waveform->setFixedHeight(44);
    p.waveform->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Second row: [loop, channels] [speaker, volume] … [save, clear, tag, FX] [destination] send.
    p.clusterA =
        new NativeControlCluster({{p.loopButton, p.channels}, {speaker, p.volume}}, nullptr, false, false);
    p.clusterB =
        new NativeControlCluster({{p.saveRegion, p.clearRegion, p.addTag, p.fxButton}, {p.destinationMenu}},
                                 p.defaultSendButton, false, false);
    p.defaultSendButton->setFixedHeight(28);
    // These actions need a library sound, and refreshPlayer enables or disables them as a group.
    // Play, loop, volume and close are left out because they also apply to an external preview.
    p.libraryPlayerActions = {p.saveRegion, p.clearRegion,       p.addTag,
                              p.fxButton,   p.defaultSendButton, p.destinationMenu};
    p.actionBar = new NativeActionBar({p.clusterA, new NativeFlexibleGap(), p.clusterB}, 8);

    auto* info = new QWidget();
    auto* infoStack = new QVBoxLayout(info);
    infoStack->setContentsMargins(0, 0, 0, 0);
    infoStack->setSpacing(4);
    infoStack->addWidget(p.titleLabel);
    infoStack->addWidget(p.transportDetail);
    info->setMinimumWidth(120);
    info->setMaximumWidth(240);
    info->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    info->setFixedWidth(180);

    auto* firstRow = new QWidget();
    firstRow->setObjectName(QStringLiteral("compactPlayerTransport"));
    auto* first = new QHBoxLayout(firstRow);
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(8);
    first->addWidget(p.play, 0, Qt::AlignVCenter);
    first->addWidget(info, 0, Qt::AlignVCenter);
    // Stretch 1 gives the waveform the width left over by the other items of the row, which have
    // stretch 0.
    first->addWidget(p.waveform, 1, Qt::AlignVCenter);
    first->addWidget(p.time, 0, Qt::AlignVCenter);
    first->addWidget(p.close, 0, Qt::AlignVCenter);

    auto* outer = new QVBoxLayout(p.panel);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(8);
    outer->addWidget(firstRow);
    outer->addWidget(p.actionBar);

    // The compact rule: the threshold is fixed when the panel is built.
    p.sendThreshold = p.clusterA->sizeHint().width() + p.clusterB->sizeHint().width() -
                      p.defaultSendButton->currentWidth() + 17;
    // Moving the unique_ptr below transfers ownership without moving the struct, so this pointer
    // stays good for the two callbacks. It lives as long as playerParts_, so the callbacks must
    // not run after that is replaced or reset.
    PlayerPanelParts* raw = parts.get();
    p.panel->prepareWidth = [raw](int width) {
        NativePlayerSendButton& send = *raw->defaultSendButton;
        const bool compact = sendButtonIsCompact(width, raw->sendThreshold, send.fullWidth());
        // Layout work is done just when setCompact returns true. The other resizes, such as those
        // in the middle of a window drag, cost one comparison.
        if (send.setCompact(compact)) {
            send.updateGeometry();
            // The bar's layout caches sizes, so it must be invalidated for the button's new width
            // to count.
            raw->actionBar->barLayout().invalidate();
            raw->actionBar->updateGeometry();
        }
    };
    // The button's width can change without a panel resize, for instance after a new destination,
    // so the bar and the panel are told to measure again.
    p.defaultSendButton->presentationChanged = [raw] {
        raw->actionBar->barLayout().invalidate();
        raw->panel->updateGeometry();
    };
    player_ = parts->panel;
    playerParts_ = std::move(parts);
    return player_;
}

void NativeWindowController::configureSendButton(NativeEditorDestination destination,
                                                 NativePlayerSendButton& button) {
    button.setDestination(destination);
}

// ---- Refreshing ------------------------------------------------------------------------------------

std::optional<QString> NativeWindowController::transportIdentity() const {
    // Names what the player shows, so that refreshTransport can notice a change. An external title
    // wins over the current library item, and its prefix keeps a title from being mistaken for an
    // item ID with the same text. Nothing loaded gives nullopt.
    const PreviewTransport& transport = model_->transport();
    if (transport.externalTitle()) {
        return QStringLiteral("external:") + QString::fromStdString(*transport.externalTitle());
    }
    if (const auto item = model_->currentItem()) {
        return QString::fromStdString(item->id);
    }
    return std::nullopt;
}

// Full refresh: titles, peaks, enabled states and the channel popup, ending with the per-tick
// part. Controls are written mostly after a comparison, so a refresh without changes causes little
// repainting.
void NativeWindowController::refreshPlayer() {
    if (!playerParts_) {
        return;
    }
    PlayerPanelParts& p = *playerParts_;
    // Done before the visibility check, so the send button follows the default editor even while
    // the dock is hidden.
    configureSendButton(model_->defaultEditor(), *p.defaultSendButton);
    updatePlayerVisibility();
    if (!playerVisible_) {
        return;
    }
    const PreviewTransport& transport = model_->transport();
    // During an external preview the library's current item counts as absent. That one value then
    // disables the library actions, region selection and the channel popup below.
    const std::optional<LibrarySnapshot::Item> current =
        transport.externalTitle() ? std::nullopt : model_->currentItem();
    transportInitialized_ = true;
    // The identity must be stored before refreshTransport runs at the end. That method calls
    // refreshPlayer whenever the stored identity differs, so with a stale value the two would call
    // each other without end.
    transportID_ = transportIdentity();

    QString title = QStringLiteral("Select a sound to preview");
    QString detail = QStringLiteral("Click a waveform to seek. Drag to select a region.");
    if (transport.externalTitle()) {
        title = QString::fromStdString(*transport.externalTitle());
        detail = QStringLiteral("Audio preview");
    } else if (current) {
        title = QString::fromStdString(model_->displayName(*current));
        const auto tags = model_->tagsBySound();
        const auto found = tags.find(current->id);
        detail = transportDetailText(QString::fromStdString(model_->poolName(model_->poolID(*current))),
                                     QString::fromStdString(current->file),
                                     found == tags.end() ? std::vector<std::string>() : found->second);
    }
    if (p.titleLabel->text() != title) {
        p.titleLabel->setText(title);
    }
    if (p.transportDetail->text() != detail) {
        p.transportDetail->setText(detail);
    }

    // Peaks of the loaded audio are preferred when the current sound is the one in the transport,
    // and the model's stored peaks serve otherwise. With neither, the waveform gets no peaks and
    // the channel count is 0.
    std::optional<PeakSnapshot> peaks;
    if (transport.externalTitle()) {
        peaks = transport.playbackPeak();
    } else if (current) {
        if (transport.playingID() == current->id && transport.playbackPeak()) {
            peaks = transport.playbackPeak();
        } else if (const auto found = model_->peaks().find(current->id); found != model_->peaks().end()) {
            peaks = found->second;
        }
    }
    // Read before the move in the next statement, which leaves peaks without reliable content.
    const std::int64_t channelCount = peaks ? peaks->c : 0;
    p.waveform->setPeak(std::move(peaks));

    for (QWidget* control : p.libraryPlayerActions) {
        if (control->isEnabled() != current.has_value()) {
            control->setEnabled(current.has_value());
        }
    }
    p.waveform->setPreparing(transport.waveformLoading());
    if (p.waveform->emptyMessage()) {
        p.waveform->setEmptyMessage(std::nullopt);
    }
    if (p.waveform->allowsRegionSelection() != current.has_value()) {
        p.waveform->setAllowsRegionSelection(current.has_value());
    }

    const QStringList titles = playerChannelTitles(channelCount);
    // Rebuilding the popup on each refresh would lose its selection, so it is refilled just when
    // the titles differ.
    if (QStringList(p.channels->itemTitles().begin(), p.channels->itemTitles().end()) != titles) {
        p.channels->removeAllItems();
        p.channels->addItems(titles);
    }
    const bool mono = current && model_->soundEdit(*current).first.channels == "mono";
    // Leaves out "All channels", so this is the number of single channels on offer. Stereo has
    // three titles and gives 2, which makes channels 0 and 1 valid.
    const int entries = static_cast<int>(titles.size()) - 1;
    // Drops a channel the new sound cannot offer. Channel 4 kept from a six-channel sound is reset
    // to all when a stereo sound follows, since 4 >= 2. A mono edit drops the choice as well.
    if (transport.channel() && (*transport.channel() >= entries || mono)) {
        model_->transport().setChannel(std::nullopt);
    }
    // Reads the channel after the reset above. The popup has "All channels" in front, so channel 1
    // selects entry 2, "Right" in a stereo sound.
    const int selected = transport.channel() ? *transport.channel() + 1 : 0;
    if (p.channels->indexOfSelectedItem() != selected) {
        p.channels->selectItem(selected);
        p.channels->update();
    }
    const bool channelsEnabled = titles.size() >= 2 && current && !mono;
    if (p.channels->isEnabled() != channelsEnabled) {
        p.channels->setEnabled(channelsEnabled);
    }
    refreshTransport();
}

// Light refresh for frequent calls during playback: position, region, play state, loop and time.
// It falls back to refreshPlayer when the thing being played has changed.
void NativeWindowController::refreshTransport() {
    if (!playerParts_) {
        return;
    }
    updatePlayerVisibility();
    if (!playerVisible_) {
        return;
    }
    const std::optional<QString> identity = transportIdentity();
    // A new identity means that titles, peaks and channels are out of date too. refreshPlayer ends
    // by calling this method again, so returning here skips nothing.
    if (!transportInitialized_ || identity != transportID_) {
        refreshPlayer();
        return;
    }
    PlayerPanelParts& p = *playerParts_;
    const PreviewTransport& transport = model_->transport();
    if (p.waveform->playsBackward() != model_->currentSoundIsReversed()) {
        p.waveform->setPlaysBackward(model_->currentSoundIsReversed());
    }
    if (p.waveform->animatesPlayback() != model_->isPlaying()) {
        p.waveform->setAnimatesPlayback(model_->isPlaying());
    }
    // The waveform takes the position within the source audio, while the time label further down
    // uses the playback position and duration.
    p.waveform->setPosition(model_->sourcePosition());
    const std::optional<WaveformRegion> region =
        transport.region()
            ? std::optional(WaveformRegion{transport.region()->lower, transport.region()->upper})
            : std::nullopt;
    if (p.waveform->region() != region) {
        p.waveform->setRegion(region);
    }
    // Clearing acts only on a region; without one the button says how to make one.
    const bool clears = region.has_value() && p.saveRegion->isEnabled();
    // refreshPlayer enables this button with the other library actions, and this step then narrows
    // that to sounds with a region. The save button's enabled state serves as the sign that a
    // library sound is present.
    if (p.clearRegion->isEnabled() != clears) {
        p.clearRegion->setEnabled(clears);
        p.clearRegion->setToolTip(clears ? QStringLiteral("Clear region")
                                         : QStringLiteral("Drag across the waveform to select a region first."));
    }
    // A pending position with playback wanted counts as playing, so the button keeps its pause
    // symbol while a seek settles. chooseChannel uses the same test.
    const bool playing =
        model_->isPlaying() || (transport.pendingSourcePosition() && transport.wantsPlayback());
    if (transportPlaying_ != playing) {
        transportPlaying_ = playing;
        p.play->setImage(symbolImage(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                                     QStringLiteral("Play or pause")));
        p.play->setProperty("playerSymbol",
                            playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    }
    const CheckState loop = model_->loop() ? CheckState::on : CheckState::off;
    if (p.loopButton->state() != loop) {
        p.loopButton->setState(loop);
    }
    const QString time = transportTimeText(model_->playbackPosition(), model_->playbackDuration());
    // Compares the formatted text, not the raw position, so ticks that give the same text leave
    // the label alone. The counter records how often it was really written.
    if (time != transportTime_) {
        transportTime_ = time;
        p.time->setText(time);
        p.time->setToolTip(time);
        ++transportTimeWrites_;
    }
}

void NativeWindowController::updatePlayerVisibility() {
    // The dock exists once wrapPageWithDock has run; earlier calls have nothing to show or hide.
    if (!dock_) {
        return;
    }
    const PreviewTransport& transport = model_->transport();
    // The player shows while a sound or an external preview is loaded, playing or paused, except
    // on the studio screen.
    const bool visible =
        (transport.playingID() || transport.externalTitle()) && screen_ != QStringLiteral("studio");
    // From here on the code handles a change of visibility, so repeated ticks neither restart the
    // animation nor reschedule the hide.
    if (visible == playerVisible_) {
        return;
    }
    playerVisible_ = visible;
    // A hide left from an earlier close must not fire into a later one. Close at 0 s, reopen at
    // 0.1 s, close at 0.2 s: the old task would hide the dock at 0.3 s, although the second
    // closing runs until 0.5 s.
    playerHideTask_.cancel();
    NativeMotionPolicy policy = NativeMotionPolicy::resolve(dockContainer_, visible ? NativeMotionKind::reveal
                                                                                    : NativeMotionKind::exit);
    if (policy.mode == NativeMotionPolicy::Mode::full) {
        policy.duration = 0.3;
    }
    // The dock has to be shown before it can grow; on closing it is still visible and this changes
    // nothing.
    dock_->show();
    setPlayerExpanded(visible, policy.mode != NativeMotionPolicy::Mode::immediate, policy.duration);
    if (!visible && policy.mode != NativeMotionPolicy::Mode::immediate) {
        QPointer<NativeWindowController> self(this);
        // Hiding waits for the closing animation to end. The checks on running cover a controller
        // or dock that is gone and a player that was opened again.
        playerHideTask_ = mainQueue_.after(MainQueue::Seconds(policy.duration), [self] {
            if (self && !self->playerVisible_ && self->dock_) {
                self->dock_->hide();
            }
        });
    }
}

void NativeWindowController::setPlayerExpanded(bool expanded, bool animated, double duration) {
    // Set first, because the resize below can reach the dock's resizeEvent, which reads the
    // expanded state.
    dock_->setExpanded(expanded);
    // A hidden dock may still have an old width, and fittingHeight depends on it. The 48 is the
    // dock row's two side margins of 24, so a container of 1000 gives a dock of 952.
    dock_->resize(dockContainer_->width() - 48, dock_->height());
    const int target = expanded ? dock_->fittingHeight() : 0;
    dockGap_->changeSize(0, expanded ? 24 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    dockBottom_->changeSize(0, expanded ? 24 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Stopping an animation midway does not emit finished, so the old target is never applied. The
    // animating flag may stay set, which is why both branches below write it.
    if (dockAnimation_) {
        dockAnimation_->stop();
        delete dockAnimation_.data();
    }
    if (animated && duration > 0 && allowsFullMotion(dockContainer_)) {
        auto* animation = new QVariantAnimation(this);
        // Starts from the present height, not from 0 or the full height. A dock closed when it has
        // grown to 70 shrinks from 70 without a jump.
        animation->setStartValue(dock_->heightConstant());
        animation->setEndValue(target);
        animation->setDuration(static_cast<int>(duration * 1000));
        animation->setEasingCurve(motionCurve(!expanded));
        QPointer<NativePlayerDock> dock = dock_;
        // Tells the dock's resizeEvent to leave the height alone while the animation drives it.
        dock_->setProperty("animatingHeight", true);
        connect(animation, &QVariantAnimation::valueChanged, this, [dock](const QVariant& value) {
            if (dock) {
                dock->setHeightConstant(value.toInt());
            }
        });
        connect(animation, &QVariantAnimation::finished, this, [dock, target] {
            if (dock) {
                // The flag is cleared before the final height is set, so resizeEvent may correct
                // the height again if the panel's needs changed meanwhile.
                dock->setProperty("animatingHeight", false);
                dock->setHeightConstant(target);
            }
        });
        dockAnimation_ = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        dock_->setProperty("animatingHeight", false);
        dock_->setHeightConstant(target);
        // Without animation the dock is hidden here. When animation was asked for but motion is
        // not allowed, the height drops at once and the task from updatePlayerVisibility hides the
        // dock later.
        if (!expanded && !animated) {
            dock_->hide();
        }
    }
    // Changing a spacer's size does not make its layout recalculate, so without this the new gaps
    // would not take effect.
    dockContainer_->layout()->invalidate();
}

void NativeWindowController::setLoop(bool on) {
    // Applies the choice to the running transport and also stores it as a state value; the button
    // itself is matched to the model in refreshTransport.
    model_->transport().setLoop(on);
    model_->setStateValue("native:loop", on);
}

void NativeWindowController::setPreviewVolume(double value) {
    model_->setVolume(static_cast<float>(value));
    // The stored setting goes through clampedVolumeSetting, while the model receives the slider
    // value as it is; the slider was created with the range 0 to 1.
    model_->setStateValue("native:volume", clampedVolumeSetting(value));
}

// ---- Commands --------------------------------------------------------------------------------------

std::vector<LibrarySnapshot::Item> NativeWindowController::soundsToSend() const {
    // A selection in the library wins over the sound in the player. With no selection the current
    // sound is sent, unless an external preview is loaded. The result can be empty.
    std::vector<LibrarySnapshot::Item> sounds = model_->selectedItems();
    if (sounds.empty()) {
        if (auto current = model_->currentItem(); current && !model_->transport().externalTitle()) {
            sounds.push_back(std::move(*current));
        }
    }
    return sounds;
}

void NativeWindowController::sendFromPlayer() {
    model_->sendToEditor(model_->defaultEditor(), soundsToSend(), std::nullopt);
}

void NativeWindowController::sendToDestination(NativeEditorDestination destination) {
    model_->sendToEditor(destination, soundsToSend(), std::nullopt);
}

std::optional<LibrarySnapshot::Item> NativeWindowController::playerSound() const {
    // The library sound that the panel's commands act on. An external preview has none, so those
    // commands stop early instead of acting on a current item that is not being heard.
    return model_->transport().externalTitle() ? std::nullopt : model_->currentItem();
}

void NativeWindowController::chooseChannel(int entry) {
    // Undoes the popup's offset: entry 2 becomes channel 1, while entry 0, or -1 for no selection,
    // becomes all channels.
    model_->transport().setChannel(entry <= 0 ? std::nullopt : std::optional(entry - 1));
    const auto current = playerSound();
    if (!current) {
        return;
    }
    const PreviewTransport& transport = model_->transport();
    const bool inPreview = transport.playingID() == current->id;
    // Worked out before playSound, which may change the very state being read here.
    const bool playing =
        model_->isPlaying() || (transport.pendingSourcePosition() && transport.wantsPlayback());
    // Plays the sound again so that the new channel is used. For a sound already in the preview
    // the current play state goes along; otherwise that argument stays empty.
    model_->playSound(*current, true, inPreview, std::nullopt,
                      inPreview ? std::optional(playing) : std::nullopt);
}

// A click has three outcomes: an external preview seeks, a current sound already in the transport
// seeks, and a current sound not yet loaded is started with the clicked position. With no sound at
// all the click is ignored.
void NativeWindowController::seekFromWaveform(double seconds) {
    const PreviewTransport& transport = model_->transport();
    if (transport.externalTitle()) {
        model_->seek(seconds);
        return;
    }
    const auto current = model_->currentItem();
    if (!current) {
        return;
    }
    if (transport.playingID() == current->id) {
        model_->seek(seconds);
        return;
    }
    model_->playSound(*current, true, false, seconds, std::nullopt);
}

void NativeWindowController::setRegionFromWaveform(std::optional<SoundRegion> region) {
    // Regions belong to library sounds, so one reported during an external preview is dropped.
    if (!playerSound()) {
        return;
    }
    model_->transport().setRegion(region);
    // The hook is optional and calling an empty one would throw. When set, it announces the region
    // change at once instead of leaving it to the next tick.
    if (model_->onTransport) {
        model_->onTransport();
    }
}

void NativeWindowController::clearRegion() {
    model_->suspendForRegionEditing();
    model_->transport().setRegion(std::nullopt);
    model_->resumeAfterRegionEditing();
}

void NativeWindowController::saveRegion() {
    const auto sound = playerSound();
    // Sound, region, edit settings and name are copied before the dialog opens. The dialog runs
    // its own event loop, so the selection may change while it is up, and the save still uses what
    // was chosen at the click.
    const std::optional<SoundRegion> region = model_->transport().region();
    // Besides a missing region this refuses an empty or reversed one: bounds 2.0 to 2.0 fail
    // because lower must be less than upper.
    if (!sound || !region || !(region->lower < region->upper)) {
        model_->postStatus("Drag across the waveform to select a region first.");
        refreshWorkspace();
        return;
    }
    const NativeFXSettings settings = model_->soundEdit(*sound).first;
    const QString name = regionFileName(QString::fromStdString(model_->displayName(*sound)));
    // With no picker installed the result is the same as a cancelled dialog.
    const auto file = regionPicker ? regionPicker->chooseRegionFile(window_.get(), name) : std::nullopt;
    if (!file) {
        return;
    }
    // A fresh ID per save lets several saves run side by side, each finishing its own activity.
    // The activity begins after the picker returns, so a cancelled dialog leaves none behind.
    const std::string activityID = "task:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    model_->activity().begin(activityID, "Saving region…", 0);
    // The task is kept in saveTasks_ because the save continues after this method returns.
    saveTasks_.push_back(spawn(mainQueue_, runRegionSave(QPointer<NativeWindowController>(this), *sound,
                                                         *region, settings, *file, activityID)));
}

// Parameters are taken by value because the coroutine goes on after the caller's locals are gone;
// references to them would dangle after the first suspension.
Task<void> NativeWindowController::runRegionSave(QPointer<NativeWindowController> self,
                                                 LibrarySnapshot::Item sound, SoundRegion region,
                                                 NativeFXSettings settings, std::filesystem::path file,
                                                 std::string activityID) {
    // The task holds the controller weakly: a closed workspace finishes nothing.
    if (!self) {
        co_return;
    }
    // Sharing ownership keeps the model alive across the await, even if the controller is
    // destroyed meanwhile.
    std::shared_ptr<NativeLibraryModel> model = self->model_;
    std::optional<Failure> failure;
    try {
        const std::filesystem::path copy =
            co_await model->exportAudio(sound, true, region, settings, std::string("Saved"));
        // Binary mode keeps the audio bytes unchanged on platforms that translate line endings.
        std::ifstream input(copy, std::ios::binary);
        if (!input) {
            throw Failure("The rendered region could not be read: " + copy.filename().string());
        }
        const std::string bytes{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
        // The chosen file is touched last, once the export has succeeded and its result has been
        // opened and read. A failed export therefore leaves an existing file at that place as it
        // was.
        writeFileAtomically(file, bytes);
    } catch (const Failure& error) {
        failure = error;
    } catch (const CancellationError&) {
        // Cancellation is neither success nor failure. Leaving here matters because failure is
        // still unset, and the code below would report the region as saved.
        co_return;
    } catch (const std::exception& error) {
        // Other standard exceptions are wrapped, so the reporting below deals with one error type.
        failure = Failure(error.what());
    }
    const auto& running = model->activity().activities();
    // The activity may have left the list while the export ran, so it is finished just when its ID
    // is still there.
    const bool known =
        std::any_of(running.begin(), running.end(),
                    [&](const NativeActivityCenter::Activity& a) { return a.id == activityID; });
    if (!failure) {
        const std::string message = "Saved region to " + file.filename().string();
        model->postStatus(message);
        if (known) {
            model->activity().finish(activityID, message, true);
        }
        // self is tested again because the controller may have gone during the await. The status
        // message and the activity belong to the model and are handled regardless.
        if (self) {
            // Taken after postStatus, so it covers the message just posted, and before
            // refreshWorkspace, so the refresh already finds it up to date.
            self->lastStatusRevision_ = model->statusRevision(); // the activity already shows it
            self->refreshWorkspace();
        }
    } else {
        if (known) {
            model->activity().finish(activityID, failure->what(), false);
        }
        if (self) {
            if (self->presentFailure) {
                self->presentFailure(*failure);
            }
        }
    }
}

void NativeWindowController::showSoundFX() {
    const auto sound = playerSound();
    // Needs a library sound, an installed panel and a built player, whose FX button is passed
    // along as the fourth argument.
    if (!sound || !soundFX || !playerParts_) {
        return;
    }
    soundFX->showPanel(*model_, *sound, *window_, *playerParts_->fxButton);
}

void NativeWindowController::addTagFromPlayer() {
    const auto sound = playerSound();
    if (!sound) {
        return;
    }
    // A cancelled prompt returns no value and adds no tag. askForText is called without a check,
    // so installChromeDefaults or another setup must have filled it first.
    if (const auto text = askForText(QStringLiteral("Add a tag"), QString())) {
        model_->addTag(text->toStdString(), {sound->id});
    }
}

} // namespace zav

namespace zav {

// Fills the hooks through which the controller reaches dialogs, file picking and the Sound FX
// panel. They are plain members, so a caller can replace one afterwards; this method overwrites
// whatever was set before it.
void NativeWindowController::installChromeDefaults() {
    askForText = [](const QString& message, const QString& initial) {
        return promptForText(message, initial);
    };
    askAlert = [](const NativeAlert& alert) { return presentAlert(alert); };
    presentFailure = [](const Failure& failure) { presentError(failure); };
    regionPicker = std::make_shared<DialogRegionFilePicker>();
    soundFX = std::make_shared<NativeSoundFXPanel>(mainQueue_);
}

QWidget* NativeWindowController::wrapPageWithDock(QWidget* pageHost) {
    // The page host over the dock: 24 from the page area's sides and bottom, 24 between them while shown.
    dockContainer_ = new QWidget();
    dockContainer_->setObjectName(QStringLiteral("pageWithPlayer"));
    // The column holds page, gap, dock row and bottom space. The page has the stretch, so it gives
    // up height as the dock grows and gets it back when the dock closes.
    auto* column = new QVBoxLayout(dockContainer_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pageHost->setParent(dockContainer_);
    column->addWidget(pageHost, 1);
    // Both spacers start at 0 so that a hidden player leaves no blank strip; setPlayerExpanded
    // switches them between 0 and 24.
    dockGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(dockGap_);
    auto* dockRow = new QHBoxLayout();
    // setPlayerExpanded subtracts these two margins as 48 when it sets the dock's width, so the
    // two places must change together.
    dockRow->setContentsMargins(24, 0, 24, 0);
    // Assigning dock_ is what lets updatePlayerVisibility work. makePlayerPanel has filled
    // playerParts_ by then, so the refresh methods find both in place.
    dock_ = new NativePlayerDock(makePlayerPanel());
    dock_->hide();
    dockRow->addWidget(dock_);
    column->addLayout(dockRow);
    auto* bottom = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(bottom);
    dockBottom_ = bottom;
    return dockContainer_;
}

} // namespace zav
