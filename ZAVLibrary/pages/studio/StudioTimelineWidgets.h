#pragma once

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace zav {

class NativeContentScrollView;
class NativeLabel;
class NativeQuietTip;
class NativeStackView;
class NativeStudioLane;
class NativeStudioLanesBackground;
class NativeStudioPill;
class NativeStudioSplitView;
class NativeStudioTimelineOverlay;
class NativeStudioTimelineRuler;
class NativeStudioVideoLane;
class StudioScrollFade;

// The timeline of the Studio editor page, kept by the page for its refreshes and handlers: the header with
// the layer count and Add Layer, the ruler, the pinned video strip, the lanes in their background and the
// overlay, and the note editor's panel under them in one split. Weak handles into the page's view tree,
// except the menus, which the page keeps. Main thread only.
struct StudioTimelineWidgets {
    StudioTimelineWidgets();
    ~StudioTimelineWidgets();

    QPointer<NativeStudioSplitView> area; // "studioTimelineArea": the timeline over the note editor's panel
    QPointer<QWidget> timeline;           // "studioTimeline"
    QPointer<QWidget> noteEditorPanel;
    QPointer<QWidget> header;             // "studioTimelineHeader"
    QPointer<NativeLabel> title;
    QPointer<NativeLabel> layerCount;
    QPointer<NativeStudioPill> addLayerPill;
    QPointer<NativeStudioTimelineRuler> ruler;
    QPointer<NativeStudioTimelineOverlay> overlay;
    QPointer<QWidget> pinnedVideo;
    int pinnedVideoHeight = 0;
    QPointer<NativeStudioVideoLane> videoLane; // in `pinnedVideo` once a video was first shown
    std::uint64_t videoFramesShown = 0;        // the session's film-strip generation the lane holds
    std::unique_ptr<QMenu> videoLaneMenu;
    QPointer<NativeStackView> lanes;
    QPointer<NativeStudioLanesBackground> background;
    QPointer<NativeContentScrollView> lanesScroll;
    QPointer<StudioScrollFade> lanesFade; // the lanes' edge fade, drawn by the lanes while no detail rows show
    std::vector<QPointer<NativeStudioLane>> laneViews;
    std::map<std::string, std::vector<QPointer<QWidget>>> detailRows; // by layer id
    std::vector<std::unique_ptr<NativeQuietTip>> quietTips;
    std::unique_ptr<QMenu> addLayerMenu;
    std::size_t huggedLayerCount = 0; // the layer count the timeline last hugged with the note editor open
    QPointer<QWidget> busyLane;       // the lane whose own handler runs now
    int refreshes = 0;          // lane rebuilds, for tests
};

} // namespace zav
