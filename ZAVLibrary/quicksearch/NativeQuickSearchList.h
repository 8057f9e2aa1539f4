#pragma once

#include "platform/MainQueue.h"
#include "quicksearch/QuickSearchKeys.h"
#include "quicksearch/QuickSearchLibrary.h"
#include "quicksearch/QuickSearchResults.h"
#include "quicksearch/QuickSearchScopes.h"
#include "quicksearch/QuickSearchSending.h"
#include "quicksearch/QuickVoice.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zav {

class NativeQuickSearchCard;
class NativeQuickTable;
class NativeQuickVoiceBar;
struct QuickSearchModel;

// What the parts beside the list read of it: what it shows and which rows are selected.
class QuickSearchListView {
public:
    virtual ~QuickSearchListView() = default;
    virtual const QuickSearchContent& content() const = 0;
    // The selected rows, ascending.
    virtual std::vector<int> selectedRows() const = 0;
    // The sounds of the selected rows in row order, dividers skipped; empty while suggesting.
    virtual std::vector<LibrarySnapshot::Item> selectedItems() const = 0;
    virtual NativeQuickTable& table() const = 0;
};

// The quick search list: the field's text searched after typing (background search, retries, the two
// prepared result lists), scopes and suggestions, the list's keys and clicks, autoplay, the footer
// hints, the playback marks, and Quick Voice's two scopes with the voice bar. It holds the list's
// content and the table showing it. It calls the library, the card's views and Quick Voice; what lies
// above it (the panel's height and notice, closing, Direct Drop, the send hint) only through `Hooks`.
// Main thread only.
class NativeQuickSearchList final : public QObject, public QuickSearchListView {
public:
    using Scope = QuickSearchScope;

    // Typing refreshes 50 ms after the last key; the refresh lists, suggests or searches.
    static constexpr double kRefreshDelay = 0.05;
    static constexpr double kAutoplayDelay = 0.11;
    static constexpr int kListLimit = 40;

    struct Hooks {
        // Grows or shrinks the panel with the list (animated after a reload).
        std::function<void(bool animated)> updateHeight;
        std::function<void()> updateNotice;
        std::function<void(const std::string& reason)> close;
        std::function<void(std::vector<LibrarySnapshot::Item>)> startDirectDrop;
        // The footer's Direct Drop hint for the editors running now.
        std::function<QuickSearchSending::SendHint()> sendHint;
        // Playback the panel started, to be stopped when it closes.
        std::function<void()> playbackStarted;
        std::function<void(bool)> setHaloActive;
    };

    // `model` outlives the list; the table and the voice bar go onto `card`.
    NativeQuickSearchList(const QuickSearchModel& model, NativeQuickSearchCard& card, Hooks hooks);
    ~NativeQuickSearchList() override;

    const QuickSearchContent& content() const override { return content_; }
    QuickRows rows() const { return QuickRows(content_); }
    NativeQuickTable& table() const override { return *table_; }
    std::vector<int> selectedRows() const override;
    std::vector<LibrarySnapshot::Item> selectedItems() const override;
    std::vector<std::string> selectedSoundIDs() const;
    // Shows `content` as the list for `query` (rows, selection, empty text, footer, height).
    void showContent(QuickSearchContent content, const std::string& query);
    void reloadList(const std::string& query);

    void scheduleRefresh();
    void refresh(const std::string& text);
    void switchResultKind(bool toName);
    void setScope(std::optional<Scope> scope);
    void acceptSuggestion(int row);
    void insertScopeSymbol(const std::string& symbol);
    void updatePlaceholder();
    std::vector<QuickSuggestion> poolSuggestions(const std::string& query);
    const std::optional<std::string>& searchingFor() const { return searchingFor_; }
    bool isSearching() const { return searchRunning_; }
    const std::optional<NativeSearchResultSets>& preparedResults() const { return preparedResults_; }
    QString emptyText() const;

    bool handleFieldKey(QuickFieldKey key, bool commandHeld);
    void moveSelection(int delta, bool extend);
    void previewSelection();
    void clicked(int row, Qt::KeyboardModifiers modifiers);
    bool isAutoplayOn() const;
    void setAutoplay(bool on);
    std::vector<std::string> helpMenuTitles() const;
    void showHelpMenu();

    void updateFooterHints();
    void refreshPlaybackStates();
    void startTicker();
    void stopTicker();
    bool tickerRuns() const { return !ticker_.isCancelled(); }
    QuickSearchLibrary& library() const { return *library_; }

    // Quick Voice: the voice scope speaks the field's line, the voices scope lists the takes.
    QuickVoice& quickVoice() const { return *voice_; }
    NativeQuickVoiceBar& voiceBar() const { return *voiceBar_; }
    bool inVoiceScope() const;
    bool handleVoiceCommand(QuickCommand command);
    // A tile's menu, and the presets menu under the Presets button.
    void showTileMenu(int tile);
    void showVoicePresets();

private:
    class VoiceHost;

    MainQueue& queue();
    void listInstalled();
    void installQuickVoice();
    void runSearch(const std::string& query, std::optional<std::string> pool,
                   std::optional<std::set<std::string>> members, std::optional<Scope> scope);
    void finishSearch(std::uint64_t generation, const std::optional<Scope>& scope, const std::string& query,
                      QuickSearchLibrary::Answer answer);
    void cancelSearch();
    void applyPreparedResults();
    void showSearching();
    void scheduleAutoplay();
    void playOrPause(const LibrarySnapshot::Item& item);
    bool suggestPoolsOrLoad(const std::string& rest);
    std::string scopeName(const Scope& scope) const;
    void refreshVoiceScope(const std::string& trimmed);

    const QuickSearchModel& model_;
    NativeQuickSearchCard& card_;
    Hooks hooks_;
    QuickSearchContent content_;
    NativeQuickTable* table_ = nullptr;
    std::shared_ptr<QuickSearchLibrary> library_;
    std::unique_ptr<MainQueue> ownQueue_;
    TimerHandle pending_;
    TimerHandle autoplayTask_;
    TimerHandle ticker_;
    std::uint64_t searchGeneration_ = 0;
    bool searchRunning_ = false;
    std::optional<NativeSearchResultSets> preparedResults_;
    std::string preparedQuery_;
    std::optional<std::string> searchingFor_;
    std::optional<QuickCategoryCounts> categoryCounts_;

    std::unique_ptr<QuickVoiceHost> voiceHost_;
    std::unique_ptr<QuickVoice> voice_;
    NativeQuickVoiceBar* voiceBar_ = nullptr;
};

} // namespace zav
