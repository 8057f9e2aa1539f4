// The editor's canvas: its callbacks into the session, the bar above it (legend, display tabs, solo
// view, hit field, time units, zoom), the bar's fit to narrow widths and the view-option menus.
#include "pages/studio/NativeStudioController.h"

#include "controls/layout/NativeStackView.h"
#include "controls/menus/NativeCommandMenu.h"
#include "controls/text/NativeLabel.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "pages/studio/StudioEditorWidgets.h"
#include "pages/studio/StudioPageViews.h"
#include "studio/session/StudioPageSession.h"
#include "studio/session/viewmodels/StudioHitField.h"
#include "studio/session/viewmodels/StudioVersionMenu.h"
#include "studio/views/NativeQuietTip.h"
#include "studio/views/NativeStudioLegendKey.h"
#include "studio/views/NativeStudioMenus.h"
#include "studio/views/NativeStudioPill.h"
#include "studio/views/NativeStudioSegmented.h"
#include "studio/views/NativeStudioSplitView.h"
#include "studio/views/NativeStudioValueField.h"
#include "studio/views/canvas/NativeStudioCanvas.h"
#include "studio/views/layers/StudioAddSourcePills.h"

#include <QBoxLayout>
#include <QMenu>
#include <QUrl>

#include <algorithm>
#include <array>
#include <filesystem>
#include <vector>

namespace zav {
namespace {

constexpr int kStudioCanvasMinimumHeight = 160;
// A fixed width keeps the neighbouring pills in place, and the bar's measured width unchanged,
// while the zoom text changes length.
constexpr int kStudioZoomLabelWidth = 40;
const QString kStudioCanvasMenuName = QStringLiteral("studioCanvasBarMenu");

// A legend row: the key and its word, centred on each other.
QWidget* studioLegendRow(NativeStudioLegendKey* key, const QString& word) {
    // The label is held to one line and a fixed width policy, so the row reports the full length
    // of its word when the bar is measured. Both unique pointers are released, and the caller must
    // give the returned row a parent.
    auto label = makeWrappingLabel(word, TextStyle::body, true);
    label->setFont(systemFont(11));
    makeSingleLine(*label);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto row = makeStack({key, label.release()}, false, 6);
    return row.release();
}

// The bar's natural width with what it shows now, as its own layout measures it.
double studioCanvasBarNaturalWidth(NativeStackView& bar) {
    // The layout caches its size hint. Pieces have just been shown or hidden when this is called,
    // so the cache is dropped to measure the present set and not the previous one.
    bar.stackLayout().invalidate();
    return bar.sizeHint().width();
}

// The one menu a bar pill shows, filled afresh each time.
QMenu& studioBarMenu(QWidget& anchor) {
    // The object name is the key by which an earlier menu is found again, so opening a pill's menu
    // repeatedly doesn't pile up menus under it. The pill owns the menu, and both go together.
    auto* menu = anchor.findChild<QMenu*>(kStudioCanvasMenuName, Qt::FindDirectChildrenOnly);
    if (menu == nullptr) {
        menu = new QMenu(&anchor);
        menu->setObjectName(kStudioCanvasMenuName);
        menu->setFont(systemFont(13));
        menu->setMinimumWidth(240);
    }
    // Clearing also deletes the actions the menu owns, so callers must not keep pointers to
    // actions from an earlier opening. The title set next is a default that a caller may replace
    // afterwards.
    menu->clear();
    menu->setTitle(QStringLiteral("View"));
    return *menu;
}

} // namespace

// Both editor_ and canvas_ must exist before this runs, as they are dereferenced without a check.
// The callbacks hand edits on to the session and keep no sound data of their own.
void NativeStudioController::wireEditorCanvas() {
    StudioEditorWidgets& e = *editor_;
    NativeStudioCanvas& canvas = *canvas_;
    canvas.setObjectName(QStringLiteral("studioCanvas"));
    canvas.setFocusPolicy(Qt::StrongFocus);
    // The canvas may call back after the controller is gone. The guarded pointer then reads as
    // null and the callback does nothing, where a captured this would dangle.
    QPointer<NativeStudioController> self(this);
    canvas.setOnChange([self](const StudioSound& sound, bool final) {
        if (self) {
            self->session_->updateSelectedLayer(sound, final, true);
        }
    });
    canvas.setOnCue([self](double seconds) {
        if (self) {
            self->session_->setCue(seconds);
        }
    });
    canvas.setOnHover([self](std::optional<double> seconds) {
        if (self) {
            self->session_->setHoverTime(seconds);
        }
    });
    canvas.setOnZoom([self] {
        if (self) {
            self->canvasZoomed();
        }
    });
    // A dragged clip edge: live while dragging, one step on release.
    canvas.setOnClip([self](bool final, double in, double out) {
        if (self) {
            self->session_->setClip(final, in, out);
        }
    });
    // Keep, Delete and Split over a time selection, and the markers the canvas edited.
    canvas.setOnCrop([self](double start, double end) {
        if (self) {
            self->session_->keepSelection(start, end);
        }
    });
    canvas.setOnCut([self](double start, double end) {
        if (self) {
            self->session_->deleteSelection(start, end);
        }
    });
    canvas.setOnSplit([self](double start, double end) {
        if (self) {
            self->session_->splitSelection(start, end);
        }
    });
    canvas.setOnMarkers([self](const std::vector<double>& markers) {
        if (self) {
            self->session_->setMarkers(markers);
        }
    });
    canvas.setOnDropFiles([self](const QList<QUrl>& urls, double seconds) {
        if (!self) {
            return;
        }
        std::vector<std::filesystem::path> files;
        for (const QUrl& url : urls) {
            // Dropped web addresses are skipped. A drop of two files and one web address passes on
            // two paths, and one with no local file adds nothing to the session.
            if (url.isLocalFile()) {
                files.emplace_back(url.toLocalFile().toStdString());
            }
        }
        if (!files.empty()) {
            Job<void> adding = self->session_->addFiles(std::move(files), seconds);
            static_cast<void>(adding);
        }
    });
    // Dropped blocks are offered once the sources column's blocks are installed here.

    // The empty canvas offers the ways to bring material in.
    StudioAddSourceActions actions;
    actions.record = [self] {
        if (self) {
            self->session_->toggleRecording(true);
        }
    };
    // This action, like the video one below, is set when the matching chooser service was
    // supplied; otherwise it stays empty.
    if (services_.chooseFiles) {
        actions.fromComputer = weakly(this, &NativeStudioController::addFilesFromComputer);
    }
    actions.library = [self] {
        if (self) {
            self->session_->addLibraryLayer();
        }
    };
    if (services_.chooseMovie) {
        actions.video = [self] {
            if (self) {
                self->chooseReferenceVideo();
            }
        };
    }
    actions.missingReason = "A reference video (adding one is not part of this build yet)";
    std::vector<NativeStudioPill*> pills;
    canvas.setEmptyActions(makeEmptyActions(actions, &pills));
    e.addSourcePills.assign(pills.begin(), pills.end());
    canvas.setMinimumHeight(kStudioCanvasMinimumHeight);
    canvas.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    e.canvasTip = std::make_unique<NativeQuietTip>(QString::fromUtf8(StudioEditorTexts::canvasTip), canvas);
}

// Creates the bar's controls, records them in editor_ for the later refresh and fit methods, and
// returns the host that holds them. The host has no parent yet, so the caller must place it. The
// canvas must already exist, because the stored display mode is applied to it here.
QWidget* NativeStudioController::buildCanvasBar() {
    StudioEditorWidgets& e = *editor_;
    QPointer<NativeStudioController> self(this);

    // Legend.
    auto* pitchKey = new NativeStudioLegendKey(true);
    e.pitchKey = pitchKey;
    QWidget* pitchRow = studioLegendRow(pitchKey, QStringLiteral("Pitch"));
    pitchRow->setToolTip(QString::fromUtf8(StudioEditorTexts::pitchLegendTip));
    pitchRow->setObjectName(QStringLiteral("studioLegendPitch"));
    QWidget* loudnessRow = studioLegendRow(new NativeStudioLegendKey(false), QStringLiteral("Loudness"));
    loudnessRow->setObjectName(QStringLiteral("studioLegendLoudness"));
    // fitCanvasBar addresses these rows by position: 0 is pitch and 1 is loudness.
    e.legendRows = {pitchRow, loudnessRow};

    // Hit field: where the loudest moment lands, stepped a frame or a hundredth at a time; a final value
    // moves the whole sound. Enabled while a mixed sound has a hit.
    auto* hit = new NativeStudioValueField(
        QStringLiteral("Hit at"), 0,
        [self](double seconds) {
            // The rate is read from the document at each call, here and in the parser, so the
            // field needs no rebuilding when the stored units change.
            return self ? QString::fromStdString(StudioHitField::format(self->session_->document().unitsRate, seconds))
                        : QString();
        },
        [self](const QString& text) -> std::optional<double> {
            return self ? StudioHitField::parse(self->session_->document().unitsRate, text.toStdString())
                        : std::nullopt;
        });
    hit->setObjectName(QStringLiteral("studioHit"));
    hit->setRange(0, 30);
    hit->setToolTip(QString::fromUtf8(StudioEditorTexts::hitTip));
    hit->setAccessibleName(QStringLiteral("Hit at"));
    // The step is also asked for on demand, as it depends on the units. The 0.01 stands in once
    // the controller is gone.
    hit->setStep([self] { return self ? StudioHitField::step(self->session_->document().unitsRate) : 0.01; });
    hit->setOnChange([self](double seconds, bool final) {
        if (self) {
            self->hitFieldChanged(seconds, final);
        }
    });
    e.hitField = hit;
    applyHitField();

    using B = StudioBarPill;
    const auto barPill = [&](B which, std::function<void()> action) {
        NativeStudioPill* pill = makeStudioSpecPill(studioBarPill(which), std::move(action));
        // Each pill is filed under its enum value, which is how the other methods reach it to
        // retitle, enable or hide it.
        e.barPills[static_cast<std::size_t>(which)] = pill;
        return pill;
    };
    NativeStudioPill* units = barPill(B::units, weakly(this, &NativeStudioController::showUnitsMenu));
    units->setTitle(QString::fromStdString(e.units.label()));
    units->setAccessibleName(units->title());
    NativeStudioPill* zoomOut = barPill(B::zoomOut, [self] {
        if (self) {
            self->zoomCanvas(0.5);
        }
    });
    NativeStudioPill* zoomIn = barPill(B::zoomIn, [self] {
        if (self) {
            self->zoomCanvas(2);
        }
    });
    NativeStudioPill* fit = barPill(B::fit, weakly(this, &NativeStudioController::showWholeSound));
    auto* zoomLabel = new NativeLabel;
    zoomLabel->setObjectName(QStringLiteral("studioZoom"));
    zoomLabel->setAlignment(Qt::AlignCenter);
    zoomLabel->setFont(systemFont(11));
    zoomLabel->setTextColour(NativePalette::textSecondary());
    zoomLabel->setFixedWidth(kStudioZoomLabelWidth);
    e.zoomLabel = zoomLabel;
    NativeStudioPill* solo = barPill(B::soloView, weakly(this, &NativeStudioController::toggleSoloView));

    // Display tabs, with the stored mode applied to the canvas.
    auto* tabs = new NativeStudioSegmented(
        {QStringLiteral("Waveform"), QStringLiteral("Frequencies"), QStringLiteral("Both")}, QStringLiteral("Preview"));
    tabs->setObjectName(QStringLiteral("studioDisplay"));
    tabs->setToolTip(QString::fromUtf8(StudioEditorTexts::displayTip));
    // A stored index outside the three tabs lands on the nearest one: 7 becomes 2, Both, and −1
    // becomes 0, Waveform.
    const int display = std::clamp(studioEditorSettings(session_->choices()).displayIndex, 0, 2);
    tabs->setSelectedIndex(display);
    // Waveform is the state with both flags off; Frequencies and Both each switch on one of them.
    // The canvas is set directly because the tabs' callback is attached further down.
    canvas_->setShowsSpectrogram(display == 1);
    canvas_->setShowsBoth(display == 2);
    tabs->onChange = [self](int index) {
        if (self) {
            self->setDisplayMode(index);
        }
    };
    e.displayTabs = tabs;

    // The reference video's placement comes with the video pane; the pill shows once a video exists.
    NativeStudioPill* place = barPill(B::videoPlace, {});
    place->hide();
    // The solo pill belongs to the waveform and combined displays. setDisplayMode and fitCanvasBar
    // apply the same rule, so the three must change together.
    solo->setVisible(!canvas_->showsSpectrogram());
    NativeStudioPill* more = barPill(B::more, weakly(this, &NativeStudioController::showViewOptionsMenu));
    // Starts hidden; fitCanvasBar decides whether it is shown.
    more->hide();

    QWidget* spacer = makeStudioFlexibleSpace();
    spacer->setObjectName(QStringLiteral("studioCanvasBarSpacer"));
    auto bar = makeStack({pitchRow, loudnessRow, tabs, place, solo, spacer, hit, units, zoomOut, zoomLabel, zoomIn,
                          fit, more},
                         false, 4);
    bar->setObjectName(QStringLiteral("studioCanvasBar"));
    bar->setCustomSpacing(16, *pitchRow);
    bar->setCustomSpacing(16, *loudnessRow);
    bar->setCustomSpacing(16, *hit);
    bar->setCustomSpacing(8, *units);
    // Ignoring the width hint lets the bar be squeezed below its natural width. Otherwise the
    // layout could hold the window at that width and fitCanvasBar would not get to drop pieces.
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    e.canvasBar = bar.get();

    // The bar's host refits it on every layout pass.
    auto* host = new NativeStudioLayoutHost;
    host->setObjectName(QStringLiteral("studioCanvasBarHost"));
    auto* across = new QHBoxLayout(host);
    across->setContentsMargins(12, 0, 12, 0);
    // Adding the bar makes the host its parent, and fitCanvasBar finds the host through that
    // parent. The callback is attached afterwards, when there is something to fit.
    across->addWidget(bar.release());
    host->onLayout = weakly(this, &NativeStudioController::fitCanvasBar);
    e.canvasBarHost = host;
    // Runs last because it fills in the zoom label and the fit pill created above.
    canvasZoomed();
    return host;
}

// ---- The bar's fit

void NativeStudioController::fitCanvasBar() {
    // Decides which pieces stay in the bar at the host's present width: it shows everything that
    // belongs, measures the whole and each piece, lets fitStudioCanvasBar choose, then applies the
    // choice. Before the bar is built it returns without effect.
    StudioEditorWidgets& e = *editor_;
    NativeStackView* bar = e.canvasBar;
    QWidget* host = bar != nullptr ? bar->parentWidget() : nullptr;
    NativeStudioPill* more = e.barPill(StudioBarPill::more);
    if (host == nullptr || more == nullptr) {
        return;
    }
    const double width = host->width();
    // Showing and hiding pieces below can cause further layout passes, and each of them calls this
    // method. An unchanged width ends those calls. Code that changes the bar's contents at the
    // same width must first set canvasBarWidth to −1.
    if (width == e.canvasBarWidth) {
        return;
    }
    // Stored before any measuring, so that a pass started by the measuring itself already finds
    // the width handled.
    e.canvasBarWidth = width;
    NativeStudioPill* solo = e.barPill(StudioBarPill::soloView);
    // The order is a contract: each index is cast to StudioBarPiece below and also selects the
    // slot in measure. Units must stay first, since index 0 is the one piece that doesn't depend
    // on a selected layer.
    const std::array<QWidget*, 4> pieces{e.barPill(StudioBarPill::units), solo, e.legendRows[1], e.legendRows[0]};
    const bool soloInBar = canvas_ && !canvas_->showsSpectrogram();
    // With nothing selected the inspector's empty state keeps the legend and the solo pill hidden.
    const bool layerShown = session_->selectedLayer().has_value();

    // Measure the bar whole: every piece that belongs in it shown, and the more pill.
    // Each piece's room is what the bar loses without it.
    StudioCanvasBarMeasure measure;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // With no layer selected just the units pill can be present. A piece that isn't present is
        // left untouched from here on, so its visibility remains with the code that hid it.
        measure.present[i] = pieces[i] != nullptr && (pieces[i] != solo || soloInBar) && (i == 0 || layerShown);
        if (measure.present[i]) {
            pieces[i]->show();
        }
    }
    more->show();
    measure.fullWidth = studioCanvasBarNaturalWidth(*bar);
    // Measures by difference, so gaps that vanish with a piece count as part of it. If the bar is
    // 700 wide and 630 without the piece, its room is 70. The piece is shown again at once, so
    // that the next one is measured against the same full bar.
    const auto without = [&](QWidget& view) {
        view.hide();
        const double less = measure.fullWidth - studioCanvasBarNaturalWidth(*bar);
        view.show();
        return less;
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (measure.present[i]) {
            measure.pieceWidths[i] = without(*pieces[i]);
        }
    }
    measure.moreWidth = without(*more);

    const StudioCanvasBarFit fit = fitStudioCanvasBar(measure, width);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (measure.present[i]) {
            // Sets both ways, because measuring left every present piece visible.
            pieces[i]->setVisible(!fit.hides(static_cast<StudioBarPiece>(i)));
        }
    }
    more->setVisible(fit.moreShown);
    more->setToolTip(QString::fromStdString(fit.moreTip));
    // Kept for showViewOptionsMenu, which builds its entries from what was dropped here.
    e.canvasDropped = fit;
}

void NativeStudioController::requestCanvasBarRefit() {
    StudioEditorWidgets& e = *editor_;
    // Several requests made before the queue runs lead to a single refit.
    if (e.canvasBarRefitQueued) {
        return;
    }
    e.canvasBarRefitQueued = true;
    QPointer<NativeStudioController> self(this);
    services_.mainQueue.post([self] {
        if (!self) {
            return;
        }
        // Cleared before fitting, so a request made during the fit is queued and not lost.
        self->editor_->canvasBarRefitQueued = false;
        // No widget has a width of −1, so the unchanged-width check lets this fit through.
        self->editor_->canvasBarWidth = -1;
        self->fitCanvasBar();
    });
}

// ---- View options

void NativeStudioController::showUnitsMenu() {
    // Opens the units choice under its pill. The chosen entry goes through setTimeUnits, the same
    // path as the view-options menu, so both update the same controls.
    NativeStudioPill* pill = editor_->barPill(StudioBarPill::units);
    if (pill == nullptr) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    QMenu& menu = studioBarMenu(*pill);
    appendStudioMenu(menu, studioUnitsMenu(editor_->units, [self](StudioTimeUnits units) {
                         if (self) {
                             self->setTimeUnits(units);
                         }
                     }));
    presentActionsMenu(menu, *pill, {}, true, NativeInputOrigin::pointer);
}

void NativeStudioController::showViewOptionsMenu() {
    NativeStudioPill* pill = editor_->barPill(StudioBarPill::more);
    if (pill == nullptr) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    QMenu& menu = studioBarMenu(*pill);
    // The menu is built from the last fit, the current units and the solo state at the moment it
    // opens. Its entries call the same methods as the pills they replace.
    appendStudioMenu(menu, studioViewOptionsMenu(
                               editor_->canvasDropped, editor_->units, editor_->soloView,
                               [self](StudioTimeUnits units) {
                                   if (self) {
                                       self->setTimeUnits(units);
                                   }
                               },
                               [self] {
                                   if (self) {
                                       self->toggleSoloView();
                                   }
                               }));
    presentActionsMenu(menu, *pill, {}, true, NativeInputOrigin::pointer);
}

void NativeStudioController::showVersionMenu() {
    NativeStudioPill* pill = editor_->pill(StudioToolbarPill::tryAnother);
    if (pill == nullptr) {
        return;
    }
    QPointer<NativeStudioController> self(this);
    StudioVersionActions actions;
    actions.step = [self](bool forward) {
        if (self) {
            self->session_->stepTake(forward);
        }
    };
    actions.newRandom = [self] {
        if (self) {
            self->session_->newRandomVersion();
        }
    };
    actions.toggleVariations = [self] {
        if (self) {
            self->toggleVariationStrip();
        }
    };
    const NativeStudioPill* variations = editor_->pill(StudioToolbarPill::variations);
    QMenu& menu = studioBarMenu(*pill);
    // Must follow studioBarMenu, which resets the title to "View" on each call.
    menu.setTitle(QStringLiteral("Try another"));
    // isHidden tells whether the strip itself was hidden, so a strip left open still counts as
    // open while a parent widget is not on screen.
    appendStudioMenu(menu, studioVersionMenu(*session_, variations && variations->isEnabled(),
                                             editor_->variationStrip && !editor_->variationStrip->isHidden(),
                                             actions));
    presentActionsMenu(menu, *pill, {}, true, NativeInputOrigin::pointer);
}

void NativeStudioController::setTimeUnits(const StudioTimeUnits& units) {
    StudioEditorWidgets& e = *editor_;
    e.units = units;
    if (NativeStudioPill* pill = e.barPill(StudioBarPill::units)) {
        pill->setTitle(QString::fromStdString(units.label()));
        pill->setAccessibleName(pill->title());
    }
    if (canvas_) {
        canvas_->setUnits(units);
    }
    if (e.hitField) {
        e.hitField->setValue(e.hitField->value()); // written in the new units
    }
    refreshEditorControls();
    // A new title can change the pill's width while the host keeps its own, which fitCanvasBar
    // would take as nothing to do. The request resets the remembered width and fits later from the
    // main queue.
    requestCanvasBarRefit();
    session_->chooseTimeUnits(units.rate()); // stores them; the inspector and the lanes follow
}

void NativeStudioController::zoomCanvas(double factor) {
    // The zoom label is not touched here; canvasZoomed updates it and is attached to the canvas's
    // zoom callback.
    if (canvas_) {
        canvas_->zoom(factor);
    }
}

void NativeStudioController::showWholeSound() {
    if (canvas_) {
        // This overload takes a range of the sound, from 0 at its start to 1 at its end, and has
        // nothing to do with showing or hiding the widget.
        canvas_->setVisible(StudioVisibleRange{0, 1});
    }
}

void NativeStudioController::canvasZoomed() {
    StudioEditorWidgets& e = *editor_;
    if (!canvas_) {
        return;
    }
    // Label and fit pill are both derived from the canvas's visible range, so they can't disagree.
    // Each is checked on its own, as the canvas can report a zoom before the bar has been built.
    const StudioZoomReadout readout = studioZoomReadout(canvas_->visible().lower, canvas_->visible().upper);
    if (e.zoomLabel) {
        e.zoomLabel->setText(QString::fromStdString(readout.text));
    }
    if (NativeStudioPill* fit = e.barPill(StudioBarPill::fit)) {
        fit->setEnabled(readout.fitEnabled);
    }
}

void NativeStudioController::toggleSoloView() {
    StudioEditorWidgets& e = *editor_;
    // The state flips first and the pill is then set from it, because the view-options menu also
    // calls this without the pill having been clicked.
    e.soloView = !e.soloView;
    if (NativeStudioPill* pill = e.barPill(StudioBarPill::soloView)) {
        pill->setOn(e.soloView);
    }
    updateCanvasOthers(); // solo view shows the layer alone
    if (canvas_) {
        canvas_->update();
    }
}

void NativeStudioController::setDisplayMode(int index) {
    StudioEditorWidgets& e = *editor_;
    const int display = std::clamp(index, 0, 2);
    session_->choices().storeDisplay(static_cast<StudioChoices::Display>(display));
    // When the tabs themselves made the change they already show it. The comparison spares them a
    // second selection, while a call from elsewhere still moves them.
    if (e.displayTabs && e.displayTabs->selectedIndex() != display) {
        e.displayTabs->setSelectedIndex(display);
    }
    if (canvas_) {
        // The canvas flags must be set before the fit below, which asks the canvas whether the
        // solo pill belongs in the bar.
        canvas_->setShowsSpectrogram(display == 1);
        canvas_->setShowsBoth(display == 2);
    }
    if (NativeStudioPill* solo = e.barPill(StudioBarPill::soloView)) {
        // Hiding has to happen here for Frequencies, since fitCanvasBar leaves alone a piece that
        // doesn't belong.
        solo->setVisible(display != 1);
    }
    // The set of pieces changed but the host's width did not, so the remembered width is reset to
    // make the fit run, here at once and not through the queue.
    e.canvasBarWidth = -1;
    fitCanvasBar();
}

} // namespace zav
