#pragma once

#include "model/NativeEditorDestination.h"
#include "platform/Task.h"
#include "repository/DownloadManager.h"
#include "storage/files/Provenance.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav {

class Executor;
class FolderAccess;
class HttpClient;
class LibraryStore;
class MainQueue;
class NativeActivityCenter;

// The repository page's background work: single and batch downloads from links into the library's
// Downloads folder (followed by a refresh of the page and a library scan, and handed to a video editor
// when one is named), and sending a download to an editor. Each task is one activity of the activity
// center ("download:" or "task:" and a new UUID); download tasks have a stopper and are kept in
// `downloadTasks` while they run.
//
// Main thread only. The tasks hold the object's state strongly, so they may outlive the object; once it
// is gone (or `cancelTasks` ran) they end as stopped tasks do and tell the host nothing more.
class RepositoryTasks {
public:
    // The page the tasks report to.
    class Host {
    public:
        virtual ~Host() = default;
        // The page message changed (shown in the page's hidden label); may be empty.
        virtual void pageMessageChanged(const std::string& message) = 0;
        // Re-reads the page (the downloads list).
        virtual void refresh(bool force) = 0;
        // Starts a library scan.
        virtual void scanLibrary(bool full) = 0;
        // Shows an error as an alert.
        virtual void presentError(const std::string& message) = 0;
        // The "Stop downloads" button is shown exactly while `stopVisible`.
        virtual void updateControls(bool stopVisible) = 0;
    };

    struct SendOutcome {
        bool succeeded = false;
        std::string message;
    };
    // Hands sounds to an editor (the delivery's `sendToEditor`): the sounds, the destination, whether to
    // prepare copies and the library's source folder. May throw; the error's text is then shown.
    using EditorSender = std::function<Task<SendOutcome>(
        std::vector<NativeEditorAudio> sounds, NativeEditorDestination destination, bool prepareCopies,
        std::optional<std::filesystem::path> sourceFolder)>;
    // Fetches one link into a folder; empty: `DownloadManager::download` with the services' session.
    using Downloader = std::function<Task<InboxEntry>(std::string link, std::filesystem::path folder,
                                                      DownloadManager::Request request)>;

    struct Services {
        MainQueue* queue = nullptr;
        NativeActivityCenter* activities = nullptr;
        LibraryStore* library = nullptr;
        Host* host = nullptr;
        FolderAccess* folderAccess = nullptr; // null: the process-wide access service
        EditorSender send;
        Downloader download;
        HttpClient* session = nullptr;  // null: the process's libcurl client
        Executor* background = nullptr; // null: the shared pool's user-initiated work
    };

    // One link to download with what is known of it.
    struct Item {
        std::string link;
        DownloadManager::Request request;
    };

    static constexpr const char* kNoSourceFolderMessage = "Choose a source folder first";

    explicit RepositoryTasks(Services services);
    ~RepositoryTasks();
    RepositoryTasks(const RepositoryTasks&) = delete;
    RepositoryTasks& operator=(const RepositoryTasks&) = delete;

    // Starts a single download; with a destination the saved sound goes on to that editor.
    void startDownload(const std::string& link, const DownloadManager::Request& request,
                       std::optional<NativeEditorDestination> destination = std::nullopt);

    // Starts one download task for two or more items, fetched one after another in their order.
    void startBatchDownload(std::vector<Item> items, std::optional<NativeEditorDestination> destination);

    // Sends the selected download to an editor; does nothing without a selection.
    void sendSelectedDownload(const std::optional<DownloadRecord>& selected,
                              NativeEditorDestination destination);

    // The "Stop downloads" action: calls the activity center's stopper of every running download task.
    void stopDownloads();

    // For the page's shutdown: cancels every download task and removes its activity.
    void cancelTasks();

    // The page message: setting a non-empty text that differs from the last one also posts it as a notice
    // on the next turn of the main queue, unless the activity center already shows it or it begins with
    // "Streaming preview".
    void showMessage(const std::string& message);
    const std::string& pageMessage() const;

    // Running download tasks by activity id.
    const std::map<std::string, Job<void>>& downloadTasks() const;
    bool isStopButtonVisible() const { return !downloadTasks().empty(); }

    // The link field's request: source "url", everything else empty.
    static DownloadManager::Request linkRequest();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace zav
