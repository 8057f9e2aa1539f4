#pragma once

#include "pages/activity/ActivityTexts.h"
#include "platform/MainQueue.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QVBoxLayout;
class QWidget;

// The Background Activity page: the card of tasks running now (rows with Stop buttons and progress
// bars), the card of this session's log (newest first, reports that open and stay open across
// rebuilds), the time-saved tile and the overview tiles, with Clear as the header action. It follows
// the activity center with at most one reload per turn of the main queue and only while shown; while
// shown, a one-second timer moves the running rows on. Running rows are rebuilt only when the visible
// ids change, the history only when the log's revision changes or after Clear. Nothing is stored.
// Main thread only.
namespace zav {

class NativeActivityOverview;
class NativeButton;
class NativeInformationBadge;
class NativeSurface;
class NativeTimeSavedTile;

class NativeActivityLogController final {
public:
    struct LibraryStats {
        std::int64_t sounds = 0;
        std::int64_t listened = 0;
        std::int64_t added = 0;
    };
    struct SoundsUsed {
        std::int64_t sent = 0;
        std::int64_t dragged = 0;
    };

    NativeActivityLogController(NativeActivityCenter& center, MainQueue& queue);
    ~NativeActivityLogController();
    NativeActivityLogController(const NativeActivityLogController&) = delete;
    NativeActivityLogController& operator=(const NativeActivityLogController&) = delete;

    std::function<LibraryStats()> libraryStats;
    std::function<SoundsUsed()> soundsUsed;

    NativeSurface& pageView() const;
    NativeButton& clearButton() const { return *clear_; }

    void setEmbeddedVisible(bool visible) { embeddedVisible_ = visible; }
    bool embeddedVisible() const { return embeddedVisible_; }

    void reload();
    void updateRunning();
    void updateSummary();
    // Hides the finished work from the list (the center's log keeps it).
    void clear();
    void startTicker();
    void stopTicker();
    bool tickerRunning() const { return !ticker_.isCancelled(); }
    void close() { stopTicker(); }

    // What tests and the running window look at.
    QWidget& running() const { return *running_; }
    QWidget& history() const { return *history_; }
    NativeInformationBadge& runningCount() const { return *runningCount_; }
    NativeInformationBadge& historyCount() const { return *historyCount_; }
    NativeActivityOverview& overview() const { return *overview_; }
    NativeTimeSavedTile& timeSaved() const { return *timeSaved_; }
    const std::set<std::string>& openReports() const { return openReports_; }
    int reloads() const { return reloads_; }
    int historyBuilds() const { return historyBuilds_; }
    int runningBuilds() const { return runningBuilds_; }

private:
    void scheduleReload();
    std::vector<const NativeActivityCenter::LogEntry*> shownEntries() const;
    void clearStack(QVBoxLayout& stack);
    static QWidget* makeSectionCard(const QString& title, NativeInformationBadge& badge, QWidget& content);

    NativeActivityCenter& center_;
    MainQueue& queue_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    QPointer<NativeSurface> pageView_;
    QWidget* running_ = nullptr;
    QWidget* history_ = nullptr;
    QVBoxLayout* runningStack_ = nullptr;
    QVBoxLayout* historyStack_ = nullptr;
    NativeInformationBadge* runningCount_ = nullptr;
    NativeInformationBadge* historyCount_ = nullptr;
    NativeButton* clear_ = nullptr;
    NativeActivityOverview* overview_ = nullptr;
    NativeTimeSavedTile* timeSaved_ = nullptr;
    TimerHandle ticker_;
    std::optional<std::uint64_t> shownLog_;
    std::optional<std::chrono::system_clock::time_point> clearedAt_;
    std::set<std::string> openReports_;
    bool reloadScheduled_ = false;
    bool embeddedVisible_ = false;
    bool runningNoteShown_ = false;
    int reloads_ = 0;
    int historyBuilds_ = 0;
    int runningBuilds_ = 0;
};

} // namespace zav
