#pragma once

#include "platform/MainQueue.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Updates and release notes. There is no updater on Linux: `NativeUpdates` is never configured, so
// nothing is checked, downloaded or run, and "Check for Updates…" stays off. What's new shows the
// release notes shipped in NativeResources/Releases for builds newer than the ones the person has
// acknowledged (kept in the user defaults), once, in a sheet over the workspace, and again on demand.
// Main thread only.
namespace zav {

class NativeWindowController;
class UserDefaults;

class NativeUpdates {
public:
    // Whether an update feed is configured: never in this build.
    static bool isConfigured() { return false; }
    // Sets the taskbar's badge count for the application through the desktop's launcher-entry signal
    // (`com.canonical.Unity.LauncherEntry`), where a taskbar listens; 0 removes it.
    static void setTaskbarBadge(int count);
};

// The running build: "CFBundleVersion" of `info` read as a decimal integer (optional sign); 0 when
// missing, not a string, empty, not such a number or out of range.
std::int64_t currentBuildNumber(const nlohmann::json& info);

// "New features", "Improvements", "Studio", "Performance", "Security", "Fixes".
const std::vector<std::string>& releaseSectionTitles();

struct NativeReleaseNotes {
    std::string version;
    std::int64_t build = 0;
    std::string date;
    std::map<std::string, std::vector<std::string>> sections;

    // The release of one file's JSON text: exactly typed members, none missing; none otherwise.
    static std::optional<NativeReleaseNotes> decode(std::string_view text);
    bool isValid() const;
    // The valid releases of the .json files in `folder`, highest build first (stable).
    static std::vector<NativeReleaseNotes> loadCatalog(const std::filesystem::path& folder);
    // The shipped folder NativeResources/Releases.
    static std::filesystem::path shippedFolder();

    friend bool operator==(const NativeReleaseNotes&, const NativeReleaseNotes&) = default;
};

// A section that shows nothing new: absent, empty, or only "None." and "No … in this version." items.
bool isPlaceholderSection(const std::vector<std::string>* items);

// "ZAV Vorlek 1.5 · March 3, 2025" (the date as written when it is not a real day).
QString releaseHeading(const std::string& version, const std::string& date);

struct NativeReleaseAcknowledgement {
    std::int64_t highestBuild = 0;
    std::int64_t acknowledgedBuild = 0;

    static std::optional<NativeReleaseAcknowledgement> decode(const std::optional<nlohmann::json>& stored);
    nlohmann::json encode() const;
    // A first record: new people (setup pending) and builds below 293 acknowledge the running build;
    // others start after 293.
    static NativeReleaseAcknowledgement seed(std::int64_t current, bool setupPending);

    friend bool operator==(const NativeReleaseAcknowledgement&,
                           const NativeReleaseAcknowledgement&) = default;
};

// The releases to show at a launch: none when an older build runs or all is acknowledged; otherwise
// those with acknowledged < build ≤ current, highest first.
std::vector<NativeReleaseNotes> pendingNotes(const std::vector<NativeReleaseNotes>& catalog,
                                             std::int64_t current, std::int64_t highest,
                                             std::int64_t acknowledged);

// The release-notes sheet: a window-modal dialog whose Done button (Return) and Escape dismiss it.
class NativeReleasePanel final : public QDialog {
    Q_OBJECT

public:
    NativeReleasePanel(const std::vector<NativeReleaseNotes>& notes, std::function<void()> dismiss,
                       QWidget* parent);

    QWidget& scrollArea() const { return *scroll_; }
    QWidget& releaseList() const { return *list_; }
    QString subtitle() const { return subtitle_; }
    // The texts of the release list, top to bottom (headings, section titles, items).
    const QStringList& listTexts() const { return texts_; }

    // Escape, and Done: ends the sheet through its owner.
    void reject() override;

private:
    std::function<void()> dismiss_;
    QWidget* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QString subtitle_;
    QStringList texts_;
};

class NativeWhatsNew {
public:
    static constexpr const char* kKey = "zav.releaseAcknowledgement.v1";

    NativeWhatsNew(MainQueue& queue, UserDefaults& defaults, std::vector<NativeReleaseNotes> catalog,
                   std::int64_t currentBuild);
    ~NativeWhatsNew();

    // Loads or seeds the acknowledgement, saves it and starts the 1-second check.
    void start(NativeWindowController& workspace);
    void tick();
    void present(bool automatic);
    void dismiss();

    // Whether the workspace can take a prompt now; the window's rule unless a test sets it.
    std::function<bool()> canShowPrompt;

    const std::optional<NativeReleaseAcknowledgement>& state() const { return state_; }
    bool timerRunning() const { return !timer_.isCancelled(); }
    bool presenting() const { return presenting_; }
    NativeReleasePanel* sheet() const { return sheet_; }

private:
    bool promptAllowed() const;
    void save();

    MainQueue& queue_;
    UserDefaults& defaults_;
    std::vector<NativeReleaseNotes> catalog_;
    std::int64_t currentBuild_;
    std::optional<NativeReleaseAcknowledgement> state_;
    TimerHandle timer_;
    QPointer<NativeWindowController> workspace_;
    bool presenting_ = false;
    QPointer<NativeReleasePanel> sheet_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace zav
