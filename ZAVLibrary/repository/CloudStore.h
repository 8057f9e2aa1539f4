#pragma once

#include "platform/Failure.h"
#include "platform/FolderBookmark.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zav {

class FolderAccess;
class UserDefaults;

// One connected folder of sounds that a cloud service (or anything else) keeps on this computer: the
// connection is remembered in the user defaults as a folder bookmark and a label; the store lists the
// sounds under it with their sizes and lengths and copies chosen ones into a library folder under clean
// names that never replace a file. No state of its own beyond the two defaults.
//
// Threading: `connect` runs the folder chooser and belongs to the main thread; listing and copying block
// their caller for the whole walk or copy and may run on any thread. The copy starts no folder access of
// its own: the caller holds access to the cloud folder and the destination for the whole call.
class CloudStore {
public:
    struct Entry {
        std::string rel;  // relative to the connected folder, components joined by "/"
        std::string name; // the file name with extension
        std::int64_t bytes = 0;
        std::optional<double> seconds; // none when not measured or not measurable
        std::string ext;               // lower case

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    enum class CloudError { notConnected, denied };

    // The store's failures, each a sentence without a full stop.
    class Failure : public zav::Failure {
    public:
        explicit Failure(CloudError error)
            : zav::Failure(messageFor(error))
            , error_(error) {}
        CloudError error() const { return error_; }
        static std::string messageFor(CloudError error);

    private:
        CloudError error_;
    };

    // What the folder chooser shows.
    struct FolderPanel {
        std::string title;
        std::string message;
        std::string button;
    };
    // Shows the chooser for one folder; none when the user cancelled.
    using FolderChooser = std::function<std::optional<std::filesystem::path>(const FolderPanel& panel)>;

    struct Services {
        UserDefaults* defaults = nullptr;     // null: the standard defaults
        FolderAccess* folderAccess = nullptr; // null: the process-wide access service
        FolderChooser chooser;                // empty: `connect` answers none
    };

    struct Connection {
        std::string path;
        std::string label;
        friend bool operator==(const Connection&, const Connection&) = default;
    };

    static constexpr const char* kBookmarkKey = "zav.cloud.bookmark";
    static constexpr const char* kLabelKey = "zav.cloud.label";
    static constexpr std::size_t kMostEntries = 500;
    static constexpr int kMostLevels = 6; // the connected folder counts as the first
    static constexpr std::size_t kMostPathComponents = 7;
    static constexpr std::array<const char*, 11> audioExtensions = {
        "wav", "aif", "aiff", "caf", "mp3", "m4a", "aac", "ogg", "oga", "opus", "flac"};

    static FolderPanel folderPanel();

    CloudStore();
    explicit CloudStore(Services services);

    // True while the bookmark key holds data.
    bool isConnected() const;
    // The stored label of the connection; empty when there is none.
    std::string label() const;
    // Forgets the connection: both defaults keys are removed.
    void disconnect();

    // Runs the chooser; stores the chosen folder's bookmark and label, replacing an earlier connection.
    // None when the user cancelled or no bookmark could be made (nothing is stored then).
    std::optional<Connection> connect();

    // Runs `operation` with the connected folder's path while access to it is held, and answers its result
    // (or lets its error through); access ends either way. Throws `notConnected` without a bookmark or when
    // it no longer resolves, `denied` when access is refused. A bookmark whose stored form has changed is
    // renewed silently.
    template <class Operation>
    auto withAccess(Operation&& operation) const {
        const FolderAccessScope scope = openConnected();
        return operation(scope.folder());
    }

    // The sorted entries of the connected folder, listed under `withAccess`.
    std::vector<Entry> listConnected(std::stop_token stop = {}) const;

    // The sorted entries under `folder` (six levels, at most 500 entries, hidden items, links and other
    // extensions skipped, names that are not UTF-8 skipped). Whatever cannot be read is skipped quietly.
    static std::vector<Entry> list(const std::filesystem::path& folder, std::stop_token stop = {});

    // Ascending by folder part, then by the whole path, both lower-cased and compared the way a file
    // manager orders names (numbers by value).
    static bool entryOrder(const Entry& a, const Entry& b);

    // The file for a relative path of 1 to 7 pieces inside `root` (no "." or ".." pieces, no ":"), which
    // with links resolved must still lie inside the root; the path as written, links kept.
    static std::optional<std::filesystem::path> resolveInside(std::string_view rel,
                                                              const std::filesystem::path& root);

    // Copies each relative path's file into `destination` under its clean free name, in the order given;
    // a map from relative path to the new name. Throws `denied` for a path that is not acceptable or names
    // no file, and a copy's error unchanged; copies made for earlier paths stay.
    static std::map<std::string, std::string> copyIntoLibrary(const std::vector<std::string>& rels,
                                                              const std::filesystem::path& cloudRoot,
                                                              const std::filesystem::path& destination);

    // Stem and lower-cased extension of a file name (a leading dot stays with the stem).
    static std::pair<std::string, std::string> splitName(std::string_view fileName);
    // The clean stem of a copy: "sound" when nothing usable is left.
    static std::string sanitizedStem(std::string_view stem);

private:
    // The connected folder with access started.
    FolderAccessScope openConnected() const;
    UserDefaults& defaults() const;
    FolderAccess& access() const;

    Services services_;
};

} // namespace zav
