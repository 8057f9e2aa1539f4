#pragma once

#include "composition/model/StudioSound.h"
#include "composition/model/StudioTimeUnits.h"
#include "platform/MainQueue.h"
#include "studio/session/viewmodels/StudioEditorControls.h"
#include "studio/views/NativeStudioSlider.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QSplitter;

namespace zav {

class NativeContentScrollView;
class NativeLabel;
class NativeQuietTip;
class NativeStackView;
class NativeStudioDisclosure;
class NativeStudioFoldHeading;
class NativeStudioLayoutHost;
class NativeStudioLegendKey;
class NativeStudioPill;
class NativeStudioPlayButton;
class NativeStudioSegmented;
class NativeStudioSlider;
class NativeStudioTile;
class NativeStudioSplitView;
class NativeStudioToolbar;
class NativeStudioValueField;

// The controls and containers of the Studio editor page, kept by the page for its refreshes and
// handlers: the toolbar and transport, the canvas bar, the inspector and the splits that hold them.
// Every widget belongs to the page's view tree (or, for the toolbar, to the window's header while the
// editor shows); these are weak handles. Main thread only.
struct StudioEditorWidgets {
    StudioEditorWidgets();
    ~StudioEditorWidgets();

    // ---- Toolbar and transport
    QPointer<NativeStudioToolbar> toolbar;
    std::array<QPointer<NativeStudioPill>, kStudioToolbarPillCount> pills;
    QPointer<NativeStudioPlayButton> playButton;
    QPointer<QLineEdit> nameField;
    QPointer<NativeLabel> timeLabel;
    QPointer<NativeLabel> compareLabel;
    // The empty canvas's add-source pills (Record, From Computer, Library, Video).
    std::vector<QPointer<NativeStudioPill>> addSourcePills;

    NativeStudioPill* pill(StudioToolbarPill which) const { return pills.at(static_cast<std::size_t>(which)); }

    // ---- Canvas bar
    QPointer<NativeStudioLegendKey> pitchKey;
    std::array<QPointer<QWidget>, 2> legendRows; // pitch, loudness
    QPointer<NativeStudioValueField> hitField;
    std::array<QPointer<NativeStudioPill>, 7> barPills;
    QPointer<NativeLabel> zoomLabel;
    QPointer<NativeStudioSegmented> displayTabs;
    QPointer<NativeStackView> canvasBar;
    QPointer<NativeStudioLayoutHost> canvasBarHost;
    std::unique_ptr<NativeQuietTip> canvasTip;
    QPointer<NativeStackView> lanes;
    double canvasBarWidth = -1; // the host width the bar was last fitted for; −1 fits again
    bool canvasBarRefitQueued = false;
    std::optional<MainQueue::Clock::time_point> canvasFadeStarted; // the canvas's last cross-fade
    StudioCanvasBarFit canvasDropped;

    NativeStudioPill* barPill(StudioBarPill which) const { return barPills.at(static_cast<std::size_t>(which)); }

    // ---- Inspector
    std::array<QPointer<NativeStudioSlider>, kStudioInspectorSliderCount> sliders;
    std::vector<std::pair<QPointer<NativeStudioSlider>, double StudioSound::*>> detailSliders;
    QPointer<QWidget> tempoRow;
    QPointer<QWidget> variationStrip;
    QPointer<QWidget> variationRow;
    QPointer<NativeStudioDisclosure> variationsDisclosure;
    QPointer<NativeStudioPill> newSetPill;
    std::vector<QPointer<NativeStudioTile>> variationTiles;
    QPointer<NativeStudioSegmented> texture;
    QPointer<NativeStudioPill> lookPopup;
    QPointer<NativeLabel> textureLabel;
    QPointer<NativeLabel> lookLabel;
    QPointer<NativeStudioPill> reversePill;
    QPointer<NativeStudioPill> beatPill;
    QPointer<NativeStudioPill> detailsButton;
    QPointer<NativeLabel> layerTitle;
    QPointer<NativeStudioDisclosure> moreDisclosure;
    QPointer<QWidget> detailSlidersStack;
    QPointer<NativeLabel> details;
    QPointer<QWidget> effectsHolder;
    QPointer<NativeStudioPill> addEffectPill;
    QPointer<NativeStudioPill> removeLayerPill;
    QPointer<QWidget> soundSection;
    QPointer<QWidget> inspectorBar;
    QPointer<NativeContentScrollView> controlsCard;
    QPointer<QWidget> inspectorBody;
    QPointer<NativeLabel> inspectorEmpty;
    struct Section {
        QPointer<NativeStudioFoldHeading> heading;
        QPointer<QWidget> content;
        QPointer<QWidget> view;
    };
    std::map<std::string, Section> sections;
    std::set<std::string> foldedSections;

    NativeStudioSlider* slider(StudioInspectorSlider which) const {
        return sliders.at(static_cast<std::size_t>(which));
    }

    // ---- Layout
    QPointer<NativeStudioSplitView> aiSplit;
    QPointer<NativeStudioSplitView> workspaceSplit;
    QPointer<NativeStudioSplitView> columnsSplit;
    QPointer<QSplitter> rightColumn;
    QPointer<QWidget> aiDockHost;
    QPointer<QWidget> blocksStrip; // the sources column
    QPointer<QWidget> previewArea;
    QPointer<QWidget> timelineArea;
    QPointer<QWidget> inspectorColumn;

    // ---- View state
    StudioTimeUnits units = StudioTimeUnits::frames(24);
    bool soloView = false;
};

} // namespace zav
