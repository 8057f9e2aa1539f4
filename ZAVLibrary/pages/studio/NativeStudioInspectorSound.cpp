// The inspector's sound section brought to life: what its sliders read and write, the Texture, Look,
// Reverse and Beat controls, the variation strip with its tiles, the empty state and the summary line,
// all following the session's changes.
#include "pages/studio/NativeStudioController.h"

#include "composition/engine/StudioRenderer.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/session/StudioChange.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/StudioSignalRoutines.h"
#include "studio/session/StudioTilePeaks.h"
#include "studio/session/viewmodels/StudioLengthSlider.h"
#include "studio/session/viewmodels/StudioSoundCharacter.h"
#include "studio/session/viewmodels/StudioSoundSliders.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSlider.h"
#include "studio/views/NativeStudioTile.h"
#include "studio/views/StudioFlyAnimation.h"
#include "studio/views/StudioViewUtilities.h"
#include "studio/views/canvas/NativeStudioCanvas.h"

#include <QBoxLayout>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zav {
namespace {

// Shared by the tempo row, the variation strip and its tiles, so that all three come in at the
// same pace.
constexpr double kStudioSoundAppearStep = 0.03;
// The one menu the Look pill shows, filled afresh each time.
QMenu& studioLookMenuHost(QWidget& anchor) {
    // The menu is found again by its object name among the anchor's direct children, so it is
    // built once per pill and dies with it. Changing the name here but not in setObjectName below
    // would add a new menu on each click.
    auto* menu = anchor.findChild<QMenu*>(QStringLiteral("studioLookMenu"), Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
        menu = new QMenu(&anchor);
        menu->setObjectName(QStringLiteral("studioLookMenu"));
        menu->setFont(systemFont(13));
        menu->setTitle(QStringLiteral("Look"));
    }
    // Last time's actions go, and with them the callbacks they held. The caller gets an empty menu
    // and has to fill it.
    menu->clear();
    return *menu;
}

} // namespace

// Gives the value text for the two sliders whose label is a time. For any other slider the result
// is an empty std::function, so a caller must test it before calling it.
std::function<QString(double)> NativeStudioController::soundSectionFormat(StudioInspectorSlider which) {
    // Both read the selected sound, whatever the slider's position.
    switch (which) {
    case StudioInspectorSlider::startAt:
        return [this](double) {
            // The layer is looked up on each call, not captured, so the text follows the
            // selection. With nothing selected the start reads as 0.
            const auto layer = session_->selectedLayer();
            return QString::fromStdString(editor_->units.formatTime(layer ? layer->sound.trimStart : 0, true));
        };
    case StudioInspectorSlider::length:
        return [this](double) {
            const auto layer = session_->selectedLayer();
            // With no selection the length of a default sound stands in, so the label still has a
            // time to show.
            const double length = layer ? layer->sound.length : StudioSound::makeDefault().length;
            return QString::fromStdString(editor_->units.formatTime(length, false));
        };
    default:
        return {};
    }
}

// Connects the sliders to the session: setParse turns typed text into a slider value, and
// setOnChange passes a new value to a session setter. The handlers hold the controller through a
// QPointer, which turns null when the controller is destroyed, so a late callback does nothing.
void NativeStudioController::wireSoundSection() {
    StudioEditorWidgets& e = *editor_;
    QPointer<NativeStudioController> self(this);
    using S = StudioInspectorSlider;
    // Gives the slider an object name only when it has none, so a name set elsewhere stays. It
    // returns null for a slider that doesn't exist, and the if around each use then skips the
    // wiring.
    const auto named = [&](S which, const QString& name) {
        NativeStudioSlider* slider = e.slider(which);
        if (slider != nullptr && slider->objectName().isEmpty()) {
            slider->setObjectName(name);
        }
        return slider;
    };
    // Builds a slider callback from a session setter, so one helper serves them all. With
    // setTempo, for example, moving the slider ends in session_->setTempo(value, final), both
    // arguments passed on unchanged.
    const auto onChange = [self](void (StudioSession::*change)(double, bool)) {
        return [self, change](double value, bool final) {
            if (self) {
                (self->session_.get()->*change)(value, final);
            }
        };
    };
    if (NativeStudioSlider* pitch = named(S::pitch, QStringLiteral("studioVoicePitch"))) {
        pitch->setParse([](const QString& text) { return readStudioVoicePitch(text.toStdString()); });
        pitch->setOnChange(onChange(&StudioSession::setVoicePitch));
    }
    if (NativeStudioSlider* trim = named(S::startAt, QStringLiteral("studioStartAt"))) {
        trim->setOnChange(onChange(&StudioSession::setTrimStart));
    }
    if (NativeStudioSlider* tempo = named(S::tempo, QStringLiteral("studioTempo"))) {
        tempo->setParse([](const QString& text) { return readStudioTempo(text.toStdString()); });
        tempo->setOnChange(onChange(&StudioSession::setTempo));
    }
    if (NativeStudioSlider* bars = named(S::bars, QStringLiteral("studioBars"))) {
        bars->setParse([](const QString& text) { return readStudioBars(text.toStdString()); });
        bars->setOnChange(onChange(&StudioSession::setBars));
    }
    if (NativeStudioSlider* length = e.slider(S::length)) {
        // This slider works in positions, not seconds, so typed text takes two steps: text to
        // seconds in the document's units, then seconds to a position. Both steps use the same
        // longest length, read at the moment of typing because it can change. Text that can't be
        // read gives nullopt.
        length->setParse([self](const QString& text) -> std::optional<double> {
            if (!self) {
                return std::nullopt;
            }
            const double longest = self->session_->longestSoundLength();
            const auto seconds =
                StudioLengthSlider::parse(text.toStdString(), self->session_->document().unitsRate, longest);
            return seconds ? std::optional(StudioLengthSlider::positionOf(*seconds, longest)) : std::nullopt;
        });
        length->setResetValue([self]() -> std::optional<double> {
            return self ? self->session_->soundLengthReset() : std::nullopt;
        });
        // The setter takes a position too, matching what the parser returns. A setter that expects
        // seconds would be wrong here.
        length->setOnChange(onChange(&StudioSession::setSoundLengthPosition));
    }
    // fillVariationRow does nothing while the row has no layout, so the layout has to exist before
    // the first fill. The null check keeps an existing layout, since a widget can hold only one.
    if (e.variationRow && e.variationRow->layout() == nullptr) {
        auto* row = new QHBoxLayout(e.variationRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
    }
    session_->observe(life_, [self](const StudioChange& change) {
        if (self) {
            self->applySoundSectionChange(change);
        }
    });
    // Shows the current state at once, because the observer above only hears of changes from now
    // on.
    refreshSoundSection();
}

// Maps each kind of session change to the smallest refresh that covers it. Kinds not listed leave
// the section as it is.
void NativeStudioController::applySoundSectionChange(const StudioChange& change) {
    using K = StudioChange::Kind;
    StudioEditorWidgets& e = *editor_;
    switch (change.kind) {
    // The session has already closed the strip, so only the widgets follow: the strip fades if it
    // is still showing and the pill goes off. Calling toggleVariationStrip here would flip the
    // session's state again.
    case K::variationsClosed:
        if (e.variationStrip && !e.variationStrip->isHidden()) {
            animateDisappear(*e.variationStrip);
        }
        if (NativeStudioPill* pill = e.pill(StudioToolbarPill::variations)) {
            pill->setOn(false);
        }
        break;
    case K::variations:
        // A hidden strip is skipped, since toggleVariationStrip fills the row when it opens. The
        // new set is made before the row is filled from it, and the tiles are swapped without
        // animation.
        if (session_->soundShaping().variationsShown) {
            session_->refreshVariationSet();
            fillVariationRow(false);
        }
        break;
    case K::mixed:
        // The empty state draws an overview of the whole mix, so a change to the mix matters here
        // only while no layer is selected.
        if (!session_->selectedLayer()) {
            refreshInspectorHeader();
        }
        break;
    case K::opened:
    case K::selection:
        refreshInspector(true);
        break;
    case K::inspector:
        // The change itself says whether the canvas has to be redrawn as well, while a new
        // selection or document always redraws it.
        refreshInspector(change.toCanvas);
        break;
    default:
        break;
    }
}

// ---- Refreshes

void NativeStudioController::refreshSoundSection() {
    refreshInspector(true);
}

// Puts the whole inspector into its state for no selection, not just a header: the canvas shows
// the mix, the controls and legends are hidden, and the empty text appears. It only hides and
// disables, so whatever shows a layer afterwards must turn these parts back on.
void NativeStudioController::refreshInspectorHeader() {
    StudioEditorWidgets& e = *editor_;
    const StudioMix& mix = session_->mix();
    if (canvas_) {
        canvas_->setOverview(true);
        canvas_->setTint(NativePalette::accent());
        canvas_->setSound(studioOverviewSound(mix));
        canvas_->updateAccessibility();
        // Start, clip range, cuts, samples and other sounds go back to neutral values, so that
        // nothing of a sound shown earlier stays on top of the overview.
        canvas_->setStartTime(0);
        canvas_->setClipIn(0);
        canvas_->setClipOut(1);
        canvas_->setCuts({});
        canvas_->setSamples(std::vector<float>{});
        canvas_->setUnits(e.units);
        canvas_->setCue(session_->document().cue);
        canvas_->setMarkers(mix.markers);
        canvas_->setOthers({});
    }
    for (QWidget* hidden : std::initializer_list<QWidget*>{e.controlsCard.data(), e.inspectorBar.data()}) {
        if (hidden != nullptr) {
            hidden->hide();
        }
    }
    if (e.inspectorEmpty) {
        e.inspectorEmpty->setText(QString::fromUtf8(kStudioInspectorEmptyText));
        e.inspectorEmpty->show();
    }
    if (e.layerTitle) {
        e.layerTitle->setText({});
    }
    for (QWidget* legend : e.legendRows) {
        if (legend != nullptr) {
            legend->hide();
        }
    }
    if (NativeStudioPill* solo = e.barPill(StudioBarPill::soloView)) {
        solo->hide();
    }
    // These pills are disabled because there is no selected sound for them to work on.
    for (StudioToolbarPill which : {StudioToolbarPill::tryAnother, StudioToolbarPill::variations,
                                    StudioToolbarPill::denoise, StudioToolbarPill::isolateVoice,
                                    StudioToolbarPill::isolateSounds, StudioToolbarPill::cleanUp}) {
        if (NativeStudioPill* pill = e.pill(which)) {
            pill->setEnabled(false);
        }
    }
    applyPlayhead();
}

// Does nothing while the line is hidden, so the text can be out of date then. Code that shows the
// line has to call this after showing it, not before.
void NativeStudioController::refreshOutputSummary() {
    StudioEditorWidgets& e = *editor_;
    if (!e.details || e.details->isHidden()) {
        return;
    }
    const auto layer = session_->selectedLayer();
    const std::optional<StudioSound> sound = layer ? std::optional(layer->sound) : std::nullopt;
    e.details->setText(QString::fromStdString(studioOutputSummary(sound, session_->document().unitsRate)));
}

// Uses the same units rate and longest length as the length slider's parser, so the ticks and a
// typed length sit on the same scale.
std::vector<double> NativeStudioController::lengthSliderTicks() const {
    return StudioLengthSlider::ticks(session_->document().unitsRate, session_->longestSoundLength());
}

// ---- Handlers

void NativeStudioController::setTexture() {
    if (editor_->texture) {
        // An index of -1, for no segment chosen, is raised to 0 and so means the first texture.
        // Without the clamp, the cast to an unsigned type would turn -1 into a huge index.
        session_->setTexture(static_cast<std::size_t>(std::max(editor_->texture->selectedIndex(), 0)));
    }
}

void NativeStudioController::showLookMenu() {
    NativeStudioPill* pill = editor_->lookPopup;
    if (pill == nullptr) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    const auto layer = session_->selectedLayer();
    QMenu& menu = studioLookMenuHost(*pill);
    // The model is built from the selected layer at each opening, so the marked look is the
    // current one. With no layer it gets nullopt instead of a look.
    appendStudioMenu(menu, studioLookMenu(layer ? std::optional(layer->sound.look) : std::nullopt,
                                          [self](StudioSound::Look look) {
                                              if (self) {
                                                  self->session_->setLook(look);
                                              }
                                          }));
    presentActionsMenu(menu, *pill, {}, true, NativeInputOrigin::pointer);
}

void NativeStudioController::toggleReverse() {
    session_->toggleReverse();
}

void NativeStudioController::toggleBeat() {
    // The tempo row is animated only when the session reports true after the toggle. The false
    // case changes no widget here.
    if (session_->toggleBeat() && editor_->tempoRow) {
        animateAppear({editor_->tempoRow}, kStudioSoundAppearStep);
    }
}

// The session flips its state first, and its answer drives both the pill and the strip, so the
// three can't disagree. The pill is set even when there is no strip to show.
void NativeStudioController::toggleVariationStrip() {
    StudioEditorWidgets& e = *editor_;
    const bool shown = session_->toggleVariationStrip();
    if (NativeStudioPill* pill = e.pill(StudioToolbarPill::variations)) {
        pill->setOn(shown);
    }
    if (!e.variationStrip) {
        return;
    }
    if (shown) {
        // The tiles are made before the strip is shown, so it never appears with an old row. They
        // get no animation of their own because the strip is about to animate as a whole.
        fillVariationRow(false);
        e.variationStrip->show();
        animateAppear({e.variationStrip}, kStudioSoundAppearStep);
    } else {
        animateDisappear(*e.variationStrip);
    }
}

// Makes a new set on request. Unlike the refresh for a session change, the new tiles animate in.
void NativeStudioController::refreshVariationSet() {
    session_->refreshVariationSet();
    fillVariationRow(true);
}

// Rebuilds the row from the session's current variations and starts one background render per tile
// for its waveform. The tiles can be used at once, and the peaks arrive later.
void NativeStudioController::fillVariationRow(bool appear) {
    StudioEditorWidgets& e = *editor_;
    if (!e.variationRow || e.variationRow->layout() == nullptr) {
        return;
    }
    // Deleting a tile also takes it out of the layout. A tile that is already gone reads as null,
    // and deleting null does nothing.
    for (const QPointer<NativeStudioTile>& tile : e.variationTiles) {
        delete tile.data();
    }
    e.variationTiles.clear();
    const auto& variations = session_->soundShaping().variations;
    QPointer<NativeStudioController> self(this);
    std::vector<QWidget*> added;
    // Each fill gets its own number, which its render jobs carry. If row 1 is replaced by row 2
    // while rendering, a job from row 1 finds 2 in variationRow_ and drops its peaks instead of
    // drawing them on a new tile at the same index.
    const std::uint64_t row = ++variationRow_;
    for (std::size_t i = 0; i < variations.size(); ++i) {
        const QString title = QStringLiteral("Variation %1").arg(i + 1);
        auto* tile = new NativeStudioTile(variations[i], title);
        tile->setObjectName(QStringLiteral("studioVariation-%1").arg(i + 1));
        tile->setCompact(true);
        tile->setToolTip(QStringLiteral("Use ") + title);
        tile->setReleased(false);
        // The tile keeps its own copy of the sound, so a click picks what the tile shows even if
        // the session's list has been replaced.
        tile->setOnOpen([self, sound = variations[i]] {
            if (self) {
                self->session_->pickVariation(sound);
            }
        });
        e.variationRow->layout()->addWidget(tile);
        e.variationTiles.emplace_back(tile);
        added.push_back(tile);
        // Variations differ in their render, not in their loudness curve: each tile draws its own
        // render's peaks, made in the background.
        MainQueue& main = services_.mainQueue;
        // The job renders its own copy of the sound and reaches the main queue through a reference
        // taken beforehand. It carries this but doesn't use it in the background: all access to
        // the controller waits for the main queue.
        services_.background.execute([life = std::weak_ptr<const void>(life_), this, &main, row, i,
                                      sound = variations[i]] {
            const StudioRenderer::Output output = StudioRenderer::render(sound);
            std::vector<float> peaks;
            if (!output.left.empty()) {
                peaks = stereoPeaks(output.left, output.right, 0, StudioTilePeaks::kColumns);
            }
            main.execute([life, this, row, i, peaks = std::move(peaks)]() mutable {
                // The life check must come first, because variationRow_ belongs to the controller
                // and can't be read once that is gone. Empty peaks, from a render with no samples,
                // leave the tile as it was.
                if (life.expired() || row != variationRow_ || peaks.empty()) {
                    return;
                }
                const auto& tiles = editor_->variationTiles;
                if (i < tiles.size() && tiles[i]) {
                    tiles[i]->setPeaks(std::move(peaks));
                }
            });
        });
    }
    if (appear) {
        animateAppear(added, kStudioSoundAppearStep);
    }
}

} // namespace zav
