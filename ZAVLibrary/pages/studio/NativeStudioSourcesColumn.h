#pragma once

#include "studio/session/viewmodels/StudioBlockFilter.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QMenu;

// The left column of the Studio editor ("studioBlocks"): the tabs "Blocks" and "Recorded & added", a live
// search and one scrolling list of foldable groups of tiles (the instruments, the block groups and the
// catalogue's sections), and on its second tab the sounds kept in Studio's recordings folder. Its tiles
// are made once; the search, the tab, folding and "Show all" only show, hide and relabel them
// (`blockFilterPlan`). A click adds a tile's kind at the cue and flies its picture into the new lanes; a
// tile previews, drags onto the timeline and has a menu (add, open as a new sound, export as WAV).
// Main thread only.
namespace zav {

class NativeLabel;
class NativeSearchField;
class NativeStackView;
class NativeStudioFlow;
class NativeStudioFoldHeading;
class NativeStudioPill;
class NativeStudioSegmented;
class NativeStudioTile;
class StudioPageSession;
struct StudioInstrumentInfo;
struct StudioKind;

class NativeStudioSourcesColumn final : public QWidget {
    Q_OBJECT

public:
    // What the column uses of its page. All of them are called on the main thread.
    struct Hooks {
        // An instrument's tile (its own click, preview and art).
        std::function<NativeStudioTile*(const StudioInstrumentInfo&)> makeInstrumentTile;
        // Peaks already known for a catalogue id; none yet.
        std::function<const std::vector<float>*(const std::string&)> knownPeaks;
        // The lane views of the timeline, one per layer in layer order (empty before they are built).
        std::function<std::vector<QWidget*>()> laneViews;
        // Opens the kind as a new sound in the editor.
        std::function<void(const StudioKind&)> openAsNewSound;
        // Where a kind's WAV file goes, asked in a save panel proposing `name`; none when cancelled. None:
        // "Export as WAV…" is not offered.
        std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& name)> chooseWavFile;
        // The folder whose recordings the second tab lists.
        std::filesystem::path recordingsFolder;
    };

    NativeStudioSourcesColumn(StudioPageSession& session, Hooks hooks, QWidget* parent = nullptr);
    ~NativeStudioSourcesColumn() override;

    // The filter for the search field's text and `tab` (0 blocks, 1 recordings).
    void applyBlockFilter(int tab);
    // Adds the kind at `time` (s) and flies `tile`'s picture into the new lanes (the first 8 of them).
    void addKindFromTile(const std::string& kindID, NativeStudioTile* tile, double time);
    // Folds or unfolds a group; an unfolded group's tiles appear one after another.
    void toggleBlockGroup(const std::string& title);
    // Shows a group in full, or its first rows again.
    void toggleGroupExpanded(const std::string& title);
    // The tile's menu: add at the playhead or the start, open as a new sound, preview, export as WAV.
    std::unique_ptr<QMenu> makeTileMenu(const StudioKind& kind, NativeStudioTile* tile);
    // Asks where to write the kind's WAV file and writes it there in the background.
    void exportKindAsWav(const StudioKind& kind);
    // Refills the recordings list from the folder.
    void showStudioRecordings();
    // Releases the drawings of tiles out of sight, and restores those in sight.
    void cullTiles();

    // ---- For tests and the page

    NativeStudioSegmented* tabs() const;
    NativeSearchField* search() const;
    NativeStackView* body() const;
    QWidget* recordingsHolder() const;
    NativeLabel* recordingsEmpty() const;
    NativeLabel* instrumentSectionTitle() const;
    NativeLabel* presetSectionTitle() const;
    const std::vector<StudioSourceGroup>& groups() const { return groups_; }
    NativeStudioFoldHeading* heading(std::size_t group) const;
    NativeStudioFlow* flow(std::size_t group) const;
    NativeStudioPill* showAllPill(const std::string& title) const;
    // The tile of a catalogue id or "instrument:" + id; none.
    NativeStudioTile* tile(const std::string& key) const;
    std::vector<NativeStudioTile*> recordingTiles() const;
    const std::set<std::string>& folded() const { return folded_; }
    const std::set<std::string>& expanded() const { return expanded_; }
    // How many times the filter ran, and how many tiles it showed or hid (not rebuilt) on its last run.
    int filterRuns() const { return filterRuns_; }
    int lastVisibilityChanges() const { return lastVisibilityChanges_; }

private:
    struct GroupViews {
        QPointer<NativeStudioFoldHeading> heading;
        QPointer<NativeStudioFlow> flow;
        QPointer<NativeStudioPill> more;
        std::vector<QPointer<NativeStudioTile>> tiles;
    };

    void build();
    NativeStudioTile* makeKindTile(const StudioKind& kind, bool preset);
    NativeStudioTile* makeRecordingTile(const std::filesystem::path& file);
    void applyPreviewChange();
    void clearRecordings();

    StudioPageSession& session_;
    Hooks hooks_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0); // the session's observer lives with this

    std::vector<StudioSourceGroup> groups_;
    std::vector<GroupViews> views_;
    std::map<std::string, QPointer<NativeStudioTile>> tilesByKey_;
    std::set<std::string> folded_;
    std::set<std::string> expanded_;

    QPointer<NativeStudioSegmented> tabs_;
    QPointer<NativeSearchField> search_;
    QPointer<NativeStackView> body_;
    QPointer<NativeStackView> yoursHolder_;
    QPointer<NativeLabel> yoursEmpty_;
    QPointer<NativeLabel> instrumentSectionTitle_;
    QPointer<NativeLabel> presetSectionTitle_;
    std::map<std::string, QPointer<NativeStudioTile>> recordingTiles_; // by preview key
    QPointer<NativeStudioTile> previewing_;
    int filterRuns_ = 0;
    int lastVisibilityChanges_ = 0;
};

} // namespace zav
