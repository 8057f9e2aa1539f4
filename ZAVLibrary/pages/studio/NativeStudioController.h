#pragma once

#include "composition/model/StudioKind.h"
#include "composition/model/StudioMix.h"
#include "pages/host/WorkspacePages.h"
#include "pages/studio/StudioPreviewWidgets.h"
#include "pages/studio/StudioStartPieces.h"
#include "platform/BundleInfo.h"
#include "platform/MainQueue.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/library/LibrarySnapshot.h"
#include "studio/session/StudioChoices.h"
#include "studio/session/StudioSessionOutput.h"
#include "studio/session/StudioSessionSend.h"
#include "studio/session/viewmodels/StudioEditorControls.h"
#include "studio/session/viewmodels/StudioKeyMap.h"
#include "studio/viewcore/StudioMenuModel.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QBoxLayout;
class QLabel;
class QMenu;
class QWheelEvent;

namespace zav {

class AudioDevice;
class Executor;
class InstrumentSampleSource;
class LibraryModelStudioPort;
class NativeAlert;
struct StudioChange;
class NativeContentScrollView;
class NativeLibraryModel;
class NativeSearchField;
class NativeStudioCanvas;
class NativeStudioChip;
class NativeStudioFlow;
class NativeStudioHeaderHost;
class NativeStudioNotePanel;
class NativeStudioPill;
class NativeStudioSectionPanel;
class NativeStudioSkeleton;
class NativeStudioSegmented;
class NativeLabel;
struct StudioRecovered;
class NativeStudioSourcesColumn;
class NativeStudioTile;
class NativeStudioWrap;
class StudioPageAIHost;
class StudioPageSession;
class StudioTilePeaks;
class StudioTimeUnits;
struct StudioEditorWidgets;
struct StudioInstrumentInfo;
struct StudioInspectorModel;
struct StudioTimelineWidgets;

// The Studio page of the main window: a placeholder at once, then, on the next turn of the main loop,
// the start page (its search, the ways to start, the kind chips and the Templates groups, assembled with
// the drafts side's pieces) and the editor page, of which one shows. Opening a sound switches to the
// editor, a tile's picture growing into the canvas. The window tells it when Studio hides, shows again
// and goes, and asks before Studio's last tab closes. The open sound and everything it plays lives in
// the session; this class keeps the widgets and applies what the session publishes. Main thread only.
class NativeStudioController final : public QObject, public StudioPage {
    Q_OBJECT

public:
    using StartSection = StudioChoices::StartSection;

    // What the page runs on besides the library model. All references outlive the page.
    struct Services {
        MainQueue& mainQueue;
        Executor& background; // renders and file reads
        Executor& utility;    // the memory relief after hiding
        AudioDevice& audio;   // the players and the microphone
        InstrumentSampleSource& instrumentSamples;
        std::function<void()> returnMemory; // gives freed memory back to the system
        std::function<bool()> reduceMotion; // the desktop's Reduce Motion
        std::filesystem::path aiFrameRoot;  // the AI connection's frame folders
        // Saves the sound to the library and answers whether Studio may close; none while saving to the
        // library is not part of the build (the close prompt then offers it disabled).
        std::function<void(const StudioMix&, std::function<void(bool saved)>)> saveToLibrary;
        std::unique_ptr<StudioStartPieces> pieces; // none: the plain pieces
        // The sound files a person picks to add as layers, in an open panel over the window; none: the
        // From Computer pill is not offered.
        std::function<std::vector<std::filesystem::path>(QWidget* parent)> chooseFiles;
        // Shows an alert and answers its button (1000 + index); none: `presentAlert`.
        std::function<int(const NativeAlert&)> present;
        // The movie a person picks as the reference video, in an open panel over the window that says the
        // message; none: the Video pill is not offered.
        std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& message)>
            chooseMovie;
        // The build's information dictionary and the caches folder: where the tiles' waveforms are kept.
        nlohmann::json bundleInfo = mainBundleInfo();
        std::filesystem::path caches = cachesFolder();
        // Where a catalogue kind's WAV file goes, asked in a save panel over the window proposing the file
        // name; none when cancelled. None: the tiles' "Export as WAV…" is not offered.
        std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& name)>
            chooseWavFile = {};
    };

    NativeStudioController(NativeLibraryModel& model, Services services);
    ~NativeStudioController() override;

    // ---- The window's page

    QWidget& view() override;
    bool isViewLoaded() const override { return root_ != nullptr; }
    bool providesHeaderActions() const override { return true; }
    QWidget* headerActions() override;
    void studioDidHide() override;
    void studioDidShow() override;
    bool handleKeyDown(QKeyEvent& event) override;
    void confirmCloseStudio(std::function<void(bool proceed)> done) override;
    void leaveStudio() override;
    bool canUndo() const override;
    bool canRedo() const override;
    void undo() override;
    void redo() override;
    void openLibrarySound(const LibrarySnapshot::Item& item) override;
    void copyKeys() override;
    void pasteKeys() override;

    // ---- Building

    // Builds whatever of the two pages is not built yet, at once. Asking for `view` schedules it over
    // turns of the main queue: the start page on the next, the hidden editor page on the ones after.
    void composePages();
    bool composed() const { return composed_; }
    // Runs `action` now when the pages are built, else when they are.
    void whenReady(std::function<void()> action);

    // ---- The start page

    void showStartSection(StartSection section);
    StartSection startSection() const { return startSection_; }
    void toggleKindChip(std::optional<StudioKind::Section> section);
    void toggleMoreGroups();
    void toggleTemplateGroup(StudioKind::Section section);
    void applyKindFilter();
    // Releases the drawings of tiles out of sight after `milliseconds`, and restores those in sight.
    void scheduleTileCull(int milliseconds);
    void cullTiles();
    // A new empty sound in the editor.
    void startBlankSound();
    // Opens a catalogue kind as a new sound, growing out of `tile` when given.
    void openKindAsNewSound(const StudioKind& kind, NativeStudioTile* tile);
    // A new sound from a library sound (or an AI voice) the person picks, shown in the editor.
    void newSoundFromSource(bool aiVoice);
    // "Clean up a recording": a picked library sound opens in the editor with Remove noise on its layer.
    void cleanUpRecording();
    // Ends a tile preview and shows "Your sounds", leaving the editor first when a sound is open.
    void showYourSounds();
    // The application became active: a sound fitted to a followed comp is fitted again, from the editor only.
    void refitCompOnActivation();
    // The tiles' waveforms (for tests and the benchmark).
    StudioTilePeaks& tilePeaks() { return *tilePeaks_; }
    QWidget* emptySearch() const { return emptySearch_.data(); }

    // ---- The editor page

    // Switches to the editor page, growing `tile`'s picture into the canvas when motion is allowed.
    void showEditorPage(QWidget* tile);
    // Back to the start page from the editor.
    void backToAllSounds();
    // Whether the editor page is in front (not the start page).
    bool editorInFront() const;
    std::int64_t transition() const { return transition_; }

    // ---- The editor page's controls (their handlers)

    // The editor's widgets, for its handlers, refreshes and tests.
    const StudioEditorWidgets& editor() const { return *editor_; }
    void togglePlayback();
    void toggleLoop();
    // Shows or hides the sources column and remembers the choice.
    void toggleSources();
    // The name field's text becomes the sound's name.
    void renamed();
    // The time label's click: typed entry on the Length slider, brought into view (nothing without it).
    void typeLength();
    // One step back (`undo`) or forward in the edit history.
    void stepHistory(bool undo);
    // Fits the canvas bar to its host's width, hiding pieces into the more pill; nothing at the width it
    // was last fitted for. `requestCanvasBarRefit` fits again on the next turn even at that width.
    void fitCanvasBar();
    void requestCanvasBarRefit();
    void showUnitsMenu();
    void showViewOptionsMenu();
    // Divides the canvas's visible width by `factor` about its middle; `showWholeSound` shows it all.
    void zoomCanvas(double factor);
    void showWholeSound();
    void toggleSoloView();
    // 0 waveform, 1 frequencies, 2 both (held within 0…2): the canvas, the solo pill and the stored choice.
    void setDisplayMode(int index);
    void setTimeUnits(const StudioTimeUnits& units);
    // Folds or unfolds an inspector section and remembers the folded titles.
    void toggleInspectorSection(const std::string& title);
    void toggleMoreSliders();
    void toggleDetails();
    // Sound files picked in the open panel, added as layers at the cue.
    void addFilesFromComputer();
    // The open panel for a reference video; the chosen movie is read and attached.
    void chooseReferenceVideo();
    // Asks to remove the selected layer, or the whole selection it belongs to.
    void removeSelectedLayers();
    // The sheet that asks before the layers of `layerIDs` go (in the sound's order); they are removed only
    // when "Remove" is chosen and the same sound is still open. Nothing without a window, without any of
    // those layers, or while another sheet shows.
    void confirmRemoveLayers(const std::vector<std::string>& layerIDs);
    // Brings every control that shows the sound or its selected layer up to date; `updateCanvas` hands
    // the layer's sound to the canvas (false when the canvas itself made the change).
    void refreshInspector(bool updateCanvas = true);
    // The Try another pill's menu: the next or previous version, the variations, a new random version.
    void showVersionMenu();
    // The "Hit at" field's final value moves the whole sound's hit there.
    void hitFieldChanged(double seconds, bool final);

    // ---- The inspector's sound section

    // The Variations pill: a fresh set of six tiles under the preview, or the strip hidden.
    void toggleVariationStrip();
    // "New set": six new tiles, brought in one after another.
    void refreshVariationSet();
    void showLookMenu();
    void setTexture();
    void toggleReverse();
    void toggleBeat();
    // Sets the sound section from the selected layer, or the empty state without one.
    void refreshSoundSection();
    // The inspector and canvas with nothing selected: the whole sound's overview and the invitation.
    void refreshInspectorHeader();
    // The technical one-liner under the inspector, while it shows.
    void refreshOutputSummary();
    // The Length slider's marks on the current scale.
    std::vector<double> lengthSliderTicks() const;
    // ---- The timeline

    // The timeline over the note editor's panel, in one split ("studioTimelineArea").
    QWidget* makeTimelineArea();
    QWidget* makeTimeline();
    const StudioTimelineWidgets& timeline() const { return *timeline_; }
    void showAddLayerMenu();
    // The time under x in the lanes background; none before the timeline is built.
    std::optional<double> timelineTime(double x) const;
    // Zooms about `time` (the span's centre without one) or pans; false when the event is not the
    // timeline's.
    bool scrollTimeline(QWheelEvent& event, std::optional<double> time);
    void selectNoLayer();
    std::unique_ptr<QMenu> timelineMenuAt(double time);
    std::optional<QString> markerName(double time) const;
    QString markerTip(double time) const;
    std::optional<double> moveMarker(double from, double to, bool ended);
    // The name-and-note sheet of the marker at `time`.
    void editMarker(double time);
    std::unique_ptr<QMenu> makeMarkerMenu(double time);
    // Rebuilds the lanes from the open sound.
    void refreshLanes();
    void setTimelineSpan(double start, double end);
    void setSourcesShown(bool shown);

    // ---- For tests and the window's tests

    StudioPageSession& session() { return *session_; }
    QWidget* startPage() const { return startPage_.data(); }
    QWidget* editPage() const { return editPage_.data(); }
    QWidget* skeleton() const;
    NativeStudioHeaderHost* headerHost() const;
    QWidget* startHeader() const { return startHeader_.data(); }
    QWidget* editHeader() const { return editHeader_.data(); }
    NativeStudioCanvas* canvas() const;
    NativeStudioWrap* chipBar() const;
    const std::vector<QPointer<NativeStudioChip>>& chips() const { return chips_; }
    QWidget* templatesPage() const;
    QWidget* pageOf(StartSection section) const;
    NativeStudioPill* navButton(StartSection section) const;
    NativeStudioFlow* grid(StudioKind::Section section) const;
    NativeStudioPill* showAllButton(StudioKind::Section section) const;
    NativeStudioTile* tile(const std::string& kindID) const;
    const std::set<std::string>& expandedGroups() const { return expandedGroups_; }
    int tileCulls() const { return tileCulls_; }
    int memoryReturns() const { return memoryReturns_; }
    // The picture growing into the canvas while it moves (none otherwise).
    QWidget* growingSnapshot() const { return growing_.data(); }

    // ---- Instrument layers and the notes panel

    // ---- Canvas edits, the timeline's height and the composition settings

    // The composition settings sheet over the window; "Done" applies its changes to the sound it opened for.
    void showCompositionSettings();
    // A short cross-fade of the canvas into what it shows next (nothing under Reduce Motion).
    void fadeCanvas();
    // The other layers' faint waves behind the selected one on the canvas.
    void updateCanvasOthers();
    // The timeline area takes its preferred height in the workspace.
    void fitTimelineHeight();

    // Shows the notes panel for the selected instrument layer, or hides it.
    void showNoteEditor();
    // The notes panel's instrument pill: every instrument, the layer's checked.
    void showInstrumentMenu();
    NativeStudioNotePanel* notePanel() const;

    // ---- The preview area, the reference video's pane and the column layout

    // The stored placement of the video pane (the menus' checks), and the one the layout uses.
    StudioVideoPlace videoPlacement() const;
    StudioVideoPlace effectiveVideoPlacement() const;
    // Arranges canvas and pane in the preview split for the effective placement; nothing when they
    // already stand so.
    void applyVideoPlacement();
    void installVideoConstraints();
    // Shows or hides the video pane and refits (`force`: even when it already is so).
    void setVideoPaneShown(bool shown, bool force);
    // Refits the preview split to its size and the video's aspect; unforced, nothing for the size,
    // aspect and orientation it was last fitted for.
    void fitPreviewSplit(bool force);
    double preferredPreviewHeight() const;
    double neededPreviewAreaHeight() const;
    void updatePreviewHeight();
    // Divides the workspace between the preview and the timeline, one turn of the main queue later.
    void fitWorkspaceSplit();
    void chooseVideoPlacement(StudioVideoPlace place);
    void showVideoPlacementMenu();
    void toggleVideoPreview();
    // The canvas's context menu: the Add submenu, the waveform item and, with a video, its layout.
    void fillCanvasMenu(QMenu& menu);
    // The Add submenu and a separator at the top of `menu`.
    QMenu& insertAddMenu(QMenu& menu);
    // The lane and the preview follow the open sound's reference video.
    void refreshVideoLane();
    // The video lane's view follows the session: made on first showing, its record, length, span,
    // missing state and film strip.
    void applyVideoLaneView();
    // The video lane's (and the preview's) context menu, the Add submenu on top.
    std::unique_ptr<QMenu> makeVideoLaneMenu();
    // Files dropped on the video lane or the preview, added at the cue.
    void dropFilesOnVideo(const QList<QUrl>& urls);
    // The page's layout pass: the columns, the preview split and the workspace split.
    void layoutPass();
    void placeColumns();
    void observeLayout();
    void scheduleLayoutSave();
    // Shows or hides the AI panel's dock at the right edge, 340 points wide.
    void showAIDock(bool show);
    void refreshAIButton();
    void showConnectAISheet();
    void setConnectAI(std::function<void(QWidget* window, std::function<void()> changed)> connectAI);
    QWidget* aiDockHost() const;
    // Puts the AI panel's view into the dock, filling it; the panel shows it with `showAIDock`.
    void dockAIPanel(QWidget& panel);
    // The AI panel's loans (the page's side of `StudioPage`).
    QWidget* aiPanelDockHost() override { return aiDockHost(); }
    QWidget* aiPanelOverlayHost() override { return root_.get(); }
    void showAIPanelDock(bool show) override { showAIDock(show); }
    void playLayerForAI(const std::string& layerID) override;
    // The AI's tools work on this page for as long as it lives.
    StudioAIHost* aiHost() override;
    const StudioPreviewWidgets& previewWidgets() const { return *preview_; }

    // ---- The AI's checkpoint, as the AI connection asks the page

    void ensureAICheckpoint();
    bool aiChangedSound() const;
    bool revertAIChanges();
    void clearAICheckpoint();
    std::optional<std::string> openMixID() const;
    // ---- Saving and exporting

    StudioSessionOutput& output() { return *output_; }
    // The panels and prompts saving and exporting ask through; none: they answer "cancelled".
    void setOutputHost(std::shared_ptr<StudioOutputHost> host);
    // The Export pill's menu: the exports and Add to Project.
    void showExportMenu();
    // ---- Stored sounds: Home's recent rows, Your sounds, Recovery

    // Rebuilds Home's recent rows, the Your sounds count and empty band, Recovery, and the Your sounds list
    // while it shows; the session asks for it after every change of the stored lists.
    void refreshHome();
    // Rebuilds the Your sounds list from the stored sounds, the filter and the search text.
    void refreshSoundsList();
    // Rebuilds the Recovery page and its sidebar item from the recovery list.
    void refreshRecoveryPage();
    // A stored sound's row: section icon, name and detail, "In library", status, Open and More.
    QWidget* makeDraftRow(const StudioMix& mix);
    // The row actions; an id no longer stored does nothing.
    void openDraftWithID(const std::string& id);
    void showDraftMenu(const std::string& id, QWidget& anchor);
    void promptRenameDraft(const std::string& id);
    void showDraftInFiles(const std::string& id);
    void confirmRemoveDraft(const std::string& id);
    NativeStudioSegmented* soundsFilter() const;
    NativeSearchField* soundsSearch() const;
    QWidget* soundsList() const { return soundsList_.data(); }
    QWidget* soundsEmpty() const;
    QWidget* recentHolder() const { return recentHolder_.data(); }
    QWidget* recoveryHolder() const { return recoveryHolder_.data(); }
    // The menu a row's More pill or a Recovery tile opened last.
    QMenu* lastStoredSoundMenu() const;
    const std::vector<QPointer<NativeStudioTile>>& recoveryTiles() const { return recoveryTiles_; }
    // How many culls gave memory back, and how many passes in a row found the Templates page without height.
    int cullReliefs() const { return cullReliefs_; }
    int cullRetries() const { return cullRetries_; }

    // ---- Sending to editors and the After Effects comp

    StudioSessionSend& send() { return *send_; }
    // Sending and comp reading over other seams and folders (tests put fakes in).
    void setSendServices(StudioSessionSend::Services services);
    // The After Effects pill's menu: the drops, matching the comp, following it and reopening a layer.
    void showSendMenu();
    // The keyboard shortcuts popover under the shortcuts pill (closes it when it shows).
    void showShortcuts();
    QWidget* shortcutsPopover() const;
    // ---- The sources column

    // The editor's left column: the blocks, presets and instruments, and the recordings.
    QWidget* makeSourcesColumn();
    NativeStudioSourcesColumn* sourcesColumn() const;

private:
    struct Panel {
        StudioKind::Section section;
        QPointer<NativeStudioSectionPanel> panel;
        QPointer<NativeStudioFlow> grid;
    };

    void loadView();
    // The parts of the build: the start page, shown under the placeholder; the editor page's sources
    // column; the rest of the editor page, hidden, and what waits for both pages.
    void composeStartPage();
    void composeEditorPage();
    void scheduleEditorPart();
    QWidget* buildStartPage();
    void readEditorSettings();
    void buildEditorSources();
    QWidget* buildEditorPage();
    void buildEditorToolbar();
    void wireEditorCanvas();
    QWidget* buildCanvasBar();
    QWidget* buildInspector();
    QWidget* makeFoldSection(const StudioSectionSpec& spec, const std::vector<QWidget*>& views,
                             QWidget* accessory);
    QWidget* makeInspectorColumn(const std::vector<QWidget*>& sections, const std::vector<QWidget*>& spaced);
    // The value text of the sliders that read the selected sound (Start at, Length); none for the others.
    std::function<QString(double)> soundSectionFormat(StudioInspectorSlider which);
    // Gives the sound section's sliders, pills and strip their readers and actions, and follows the session.
    void wireSoundSection();
    void applySoundSectionChange(const StudioChange& change);
    void fillVariationRow(bool appear);
    QWidget* makePreviewArea();
    void refreshEditorControls();
    void applyInspectorModel(const StudioInspectorModel& model);
    void refreshNameField();
    void wireMacroSliders();
    // Carries out what Studio's key map made of a key; false when the key goes on to the window.
    bool performKeyAction(StudioKeyAction action, QKeyEvent& event);
    void canvasZoomed();
    void finishSkeleton();
    NativeStudioTile* makeKindTile(const StudioKind& kind);
    void groupOverflowChanged(bool overflow, StudioKind::Section section, NativeStudioPill* button);
    void refreshChipToggle();
    void applyChange(int kind);
    // What the session's playback, recording and timeline changes show on the editor page.
    void applySessionChange(const StudioChange& change);
    void applyRecordPills();
    void applyPlayhead();
    void applyHitField();
    void applyIsolation();
    void applyMarkers();
    void applyCanvasStart();
    // What the timeline shows of the session's changes.
    void applyTimelineChange(const StudioChange& change);
    void applyTimelineSpan();
    void applyLaneSelection();
    void applyTimelinePlayhead();
    void applySourcesShown();
    std::unique_ptr<QMenu> makeAddLayerMenu();
    // A menu of `model` under the Add submenu and a separator.
    std::unique_ptr<QMenu> withAddMenu(const StudioMenuModel& model);
    // The lane's context menu with the Add submenu on top.
    std::unique_ptr<QMenu> makeLayerMenu(const std::string& layerID);
    // Files dropped on the timeline, added at the time under the drop.
    void dropFilesOnTimeline(const QList<QUrl>& urls, double time);
    // Removes the layer, or the whole selection it belongs to after asking.
    void removeLayersOf(const std::string& layerID);
    // The detail rows under an open lane and their values; the layer values' own build fills them.
    std::vector<QWidget*> makeDetailRows(const StudioLayer& layer);
    void refreshDetailRows();
    // Who draws the lanes' edge fade: the lanes themselves, or the scroll view while detail rows show.
    void applyLanesFade();
    // The timeline area's preferred height.
    int timelineAreaHeight() const;
    // What the canvas shows of the session's changes: the clip and cuts, the other waves, the fade.
    void applyCanvasEditChange(const StudioChange& change);
    // The keys of the editor page: the canvas's first, then the timeline commands.
    bool handleEditorKey(QKeyEvent& event);
    void releaseTile(NativeStudioTile& tile);
    // The instrument tiles of the sources column, and the notes panel under the lanes.
    NativeStudioTile* makeInstrumentTile(const StudioInstrumentInfo& info);
    void attachNotePanel(QBoxLayout& timelineRows);
    void fitNotePanel();
    void applyNoteChange(const StudioChange& change);
    // What the session's tile previews show on the start page.
    void applyStartChange(const StudioChange& change);
    // What the preview shows of the session's reference-video changes.
    void applyPreviewChange(const StudioChange& change);
    // The AI pill's handler, or none while connecting is not part of the build.
    std::function<void()> connectAIHandler();
    void loadTilePeaks();
    void showTilePeaks(const std::string& key, const std::vector<float>& peaks);
    void finishedClose(bool proceed, const std::function<void(bool)>& done);

    NativeLibraryModel& model_;
    Services services_;
    std::unique_ptr<LibraryModelStudioPort> port_;
    std::unique_ptr<StudioPageSession> session_;
    std::unique_ptr<StudioPageAIHost> aiHost_;
    std::unique_ptr<StudioStartPieces> pieces_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0); // the session's observer lives with this
    std::uint64_t variationRow_ =
        0; // counts the variation rows built; late peaks of an older row are dropped

    std::unique_ptr<QWidget> root_;
    QPointer<NativeStudioSkeleton> skeleton_;
    bool composed_ = false;
    MainQueue::Clock::time_point buildStarted_{}; // when the start page's build began
    std::vector<std::function<void()>> whenReady_;
    QPointer<QWidget> startPage_;
    QPointer<QWidget> editPage_;
    QPointer<QWidget> startHeader_;
    QPointer<QWidget> editHeader_;
    QPointer<QWidget> soundsHeader_;
    QPointer<NativeStudioHeaderHost> headerHost_;
    StartSection startSection_ = StartSection::home;
    std::vector<std::pair<StartSection, QPointer<NativeStudioPill>>> startNav_;
    QPointer<QWidget> homePage_;
    QPointer<QWidget> soundsPage_;
    QPointer<QWidget> recoveryPage_;
    QPointer<NativeContentScrollView> templatesPage_;

    // The start page's controls and Templates groups.
    QPointer<NativeSearchField> kindSearch_;
    QPointer<NativeStudioPill> recordPill_;
    QPointer<QLabel> recordLabel_;
    QPointer<NativeStudioPill> soundsButton_;
    std::set<std::string> expandedGroups_;
    std::vector<QPointer<NativeStudioChip>> chips_; // "All", then one per section
    std::set<StudioKind::Section> shownSections_;   // none: every section
    QPointer<NativeStudioWrap> chipBar_;
    QPointer<NativeStudioPill> chipToggle_;
    QPointer<QWidget> recentHolder_;
    QPointer<QWidget> recoveryHolder_;
    std::map<StudioKind::Section, QPointer<NativeStudioPill>> showAllButtons_;
    std::vector<Panel> panels_;
    std::vector<QPointer<QWidget>> templateRows_;
    QPointer<QWidget> emptySearch_;
    std::map<std::string, QPointer<NativeStudioTile>> tilesByKind_;
    std::map<StudioKind::Section, bool> overflowing_;
    std::unique_ptr<StudioTilePeaks> tilePeaks_;
    QPointer<NativeStudioTile> previewTile_; // the tile drawn as previewing

    // The editor page.
    QPointer<NativeStudioCanvas> canvas_;
    std::unique_ptr<StudioEditorWidgets> editor_;
    std::unique_ptr<StudioTimelineWidgets> timeline_;
    QPointer<QWidget> growing_;
    QPointer<QWidget> crossFade_; // the start page's picture fading out over the editor
    std::int64_t transition_ = 0;

    TimerHandle cullTask_;
    TimerHandle memoryRelief_;
    int tileCulls_ = 0;
    int memoryReturns_ = 0;
    bool closing_ = false;
    QPointer<NativeStudioNotePanel> notePanel_;
    std::unique_ptr<StudioPreviewWidgets> preview_ = std::make_unique<StudioPreviewWidgets>();

    // Saving and exporting, over the library model; made with the session and gone before it.
    void makeOutput();
    std::unique_ptr<VoiceLibrary> outputLibrary_;
    std::unique_ptr<StudioSessionOutput> output_;
    QPointer<NativeStudioSourcesColumn> sourcesColumn_;
    bool askingRemoval_ = false; // the removal sheet shows
    // Stored sounds.
    QWidget* buildSoundsPage();
    NativeStudioTile* makeRecoveryTile(const StudioRecovered& entry);
    // Shows the editor when the stored sound `id` has opened (its recordings are read first).
    void showOpenedDraft(const std::string& id);
    void applyStoredSoundsChange(const StudioChange& change);
    QPointer<NativeStudioSegmented> soundsFilter_;
    QPointer<NativeSearchField> soundsSearch_;
    QPointer<QWidget> soundsList_;
    QPointer<NativeLabel> soundsEmpty_;
    QPointer<QWidget> soundsHeaderBuilt_;
    QPointer<QMenu> lastStoredSoundMenu_;
    std::vector<QPointer<NativeStudioTile>> recoveryTiles_;
    std::optional<std::string> openingDraft_;
    int cullRetries_ = 0;
    int cullReliefs_ = 0;
    // Sending and comp reading; made with the session and gone before it.
    StudioSessionSend::Services sendServices();
    // Ctrl+Return sends the open sound while the editor shows.
    void installSendKey();
    std::unique_ptr<StudioSessionSend> send_;
    QPointer<QWidget> shortcutsPopover_;
};

} // namespace zav
