#pragma once

#include "model/NativeEditorDestination.h"
#include "storage/files/Provenance.h"
#include "storage/library/LibrarySnapshot.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QVBoxLayout;

// The details inspector: what it shows of the first selected sound, as plain functions, and the pane
// that shows it.
namespace zav {

class MainQueue;
class NativeButton;
class NativeLabel;
class NativeMenuButton;
class NativeWaveformView;

// "3 selected", or empty without a selection.
std::string explorerSelectionBadgeText(std::size_t selected);

// The pane's change signature: destination, library and list revisions, id, display name, duration
// (0 without a waveform) and the tags joined by U+001F, joined by ":". Without a sound the id, name and
// tags are empty.
struct ExplorerInspectorSignatureFields {
    std::string destination;
    std::int64_t libraryRevision = 0;
    std::int64_t listRevision = 0;
    std::string id;
    std::string name;
    double duration = 0;
    std::vector<std::string> tags;
};
std::string explorerInspectorSignature(const ExplorerInspectorSignatureFields& fields);

// The fact rows, name and value: "Duration" ("%.2f seconds"), "Format", "Channels", "Sample rate"
// ("%.1f kHz") and "Size"; the three that need a waveform read "—" without one.
std::vector<std::pair<std::string, std::string>> explorerInspectorFacts(const LibrarySnapshot::Item& item,
                                                                        const PeakSnapshot* peak);

// The pool name and the pack joined by " · ", the pack "(root)" and empty parts left out.
std::string explorerInspectorSubtitle(const std::string& poolName, const std::string& pack);

// The tags joined by " · ", or "No tags".
std::string explorerInspectorTags(const std::vector<std::string>& tags);

// Licence name, author and source page on three lines for a downloaded sound with provenance; else
// empty.
std::string explorerInspectorLicence(const std::map<std::string, DownloadRecord>& records,
                                     const std::string& rel);

// The send button's tooltip: its title and " (S). Settings ▸ Direct Drop chooses the app."
std::string explorerInspectorSendTooltip(NativeEditorDestination destination);

// What the pane shows; `sound` false for "Select a sound" and the populated views hidden.
struct ExplorerInspectorContent {
    bool sound = false;
    std::string title = "Select a sound";
    std::string subtitle;
    std::optional<PeakSnapshot> peak;
    std::vector<std::pair<std::string, std::string>> facts;
    std::string tags = "\u2014";
    std::string path = "\u2014";
    std::string licence;
    NativeEditorDestination destination = NativeEditorDestination::afterEffects;
};

// The pane's content: heading, title, subtitle, compact waveform, the send row and the Preview, Reveal
// and Similar buttons, the facts, tags, path and licence. The page sets the handlers. Main thread only.
class NativeExplorerInspector final : public QWidget {
public:
    NativeExplorerInspector(MainQueue& queue, QWidget* parent = nullptr);
    ~NativeExplorerInspector() override;

    void show(const ExplorerInspectorContent& content);

    NativeLabel& title() const { return *title_; }
    NativeLabel& subtitle() const { return *subtitle_; }
    NativeWaveformView& waveform() const { return *wave_; }
    NativeButton& send() const { return *send_; }
    NativeMenuButton& destinationMenu() const { return *destinations_; }
    NativeButton& preview() const { return *preview_; }
    NativeButton& reveal() const { return *reveal_; }
    NativeButton& similar() const { return *similar_; }
    QWidget& facts() const { return *facts_; }
    NativeLabel& tags() const { return *tags_; }
    NativeLabel& path() const { return *path_; }
    NativeLabel& licence() const { return *licence_; }
    // The views that exist only for a selected sound, in order.
    const std::vector<QWidget*>& populatedViews() const { return populated_; }
    // Fact rows shown now: name and value texts.
    std::vector<std::pair<QString, QString>> factTexts() const;

    // Called with the chosen destination of the menu button.
    std::function<void(NativeEditorDestination)> onDestination;

private:
    NativeLabel* title_;
    NativeLabel* subtitle_;
    NativeWaveformView* wave_;
    NativeButton* send_;
    std::unique_ptr<NativeMenuButton> destinationsOwner_;
    NativeMenuButton* destinations_;
    NativeButton* preview_;
    NativeButton* reveal_;
    NativeButton* similar_;
    QWidget* facts_;
    QVBoxLayout* factsLayout_;
    NativeLabel* tags_;
    NativeLabel* path_;
    NativeLabel* licence_;
    std::vector<QWidget*> populated_;
};

} // namespace zav
