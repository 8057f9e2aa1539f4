#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktop's view of applications: which ones run, where an application is installed, opening
// applications and files, and showing files in the file manager.
//
// Applications are named by bundle identifiers ("com.blackmagic-design.DaVinciResolve"), the names the
// rest of the program uses for editors whatever the desktop. On Linux an application is a program of the
// table of known programs (`knownEditorPrograms`): a process runs it when its executable is the table's,
// and it is installed when that executable exists. Its location is its installation folder.
//
// Main thread only; nothing here throws. The in-memory `FakeWorkspace` stands in for tests.
namespace zav {

// How an application takes part in the desktop: a regular one has windows and a taskbar entry; an
// accessory one shows only panels or a tray icon; a prohibited one (a helper) shows nothing.
enum class ActivationPolicy { regular, accessory, prohibited };

struct RunningApplication {
    std::string localizedName;
    std::optional<std::string> bundleIdentifier; // exactly as the application gives it
    std::int32_t pid = 0;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool terminated = false; // it has ended but is still being reported
    std::optional<std::filesystem::path> location;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    // The applications of this user that run now, in no particular order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;

    // Where the application with this bundle identifier (compared exactly) is installed; none when the
    // desktop knows no such application.
    virtual std::optional<std::filesystem::path>
    applicationForBundleIdentifier(std::string_view bundleIdentifier) const = 0;

    // The folders applications are installed into by hand, searched for application bundles by name:
    // "/Applications" and the home folder's "Applications".
    virtual std::vector<std::filesystem::path> applicationFolders() const = 0;

    // Starts (or brings forward) the application at `location`. Whether it could be asked to; the
    // application's own start is not awaited.
    virtual bool openApplication(const std::filesystem::path& location) = 0;

    // Opens `file` with the desktop's application for its type. Whether the request could be made.
    virtual bool openFile(const std::filesystem::path& file) = 0;

    // Shows the files selected in the file manager. Whether the request could be made.
    virtual bool revealFiles(const std::vector<std::filesystem::path>& files) = 0;

    // The version the application at `location` shows users ("CFBundleShortVersionString" of its
    // "Contents/Info.plist"); none when it names none.
    virtual std::optional<std::string> bundleShortVersion(const std::filesystem::path& location) const = 0;
};

// A program the Linux workspace recognises as an application.
struct KnownProgram {
    std::filesystem::path executable; // the file a running process of it executes
    std::filesystem::path location;   // its installation folder
    std::string bundleIdentifier;
    std::string name;
};

// The video editors that run on Linux: DaVinci Resolve ("/opt/resolve/bin/resolve") only.
const std::vector<KnownProgram>& knownEditorPrograms();

// The workspace of the Linux desktop. The process table, the programs and the application folders can
// be given, so that tests run it over folders of their own.
class LinuxWorkspace final : public Workspace {
public:
    struct Roots {
        std::filesystem::path processes = "/proc";
        std::vector<KnownProgram> programs = knownEditorPrograms();
        // Empty: "/Applications" and the home folder's "Applications".
        std::vector<std::filesystem::path> applicationFolders;
    };

    LinuxWorkspace();
    explicit LinuxWorkspace(Roots roots);

    // The processes of this user (by the owner of their /proc entry) whose executable is a known
    // program's; a zombie is reported as terminated. Processes that end while being read are left out.
    std::vector<RunningApplication> runningApplications() const override;
    // The known program with this identifier whose executable exists.
    std::optional<std::filesystem::path>
    applicationForBundleIdentifier(std::string_view bundleIdentifier) const override;
    std::vector<std::filesystem::path> applicationFolders() const override;
    // A known program's location starts its executable; an executable file is started itself; anything
    // else is refused. The program starts in a session of its own and is never waited for.
    bool openApplication(const std::filesystem::path& location) override;
    // Through xdg-open.
    bool openFile(const std::filesystem::path& file) override;
    // Through the file manager's FileManager1 service.
    bool revealFiles(const std::vector<std::filesystem::path>& files) override;
    std::optional<std::string> bundleShortVersion(const std::filesystem::path& location) const override;

private:
    Roots roots_;
};

// Reads "CFBundleShortVersionString" from the property list (XML or binary) at `infoPlist`; none when
// the file is missing, is no property list or holds no such text.
std::optional<std::string> readBundleShortVersion(const std::filesystem::path& infoPlist);

// An in-memory workspace for tests: it answers what the test put in and records every request.
class FakeWorkspace final : public Workspace {
public:
    std::vector<RunningApplication> applications;
    std::vector<std::pair<std::string, std::filesystem::path>> installed; // bundle identifier → location
    std::vector<std::filesystem::path> folders;
    std::vector<std::pair<std::filesystem::path, std::string>> versions; // location → short version
    bool accepts = true;                                                 // the answer of the requests

    std::vector<std::filesystem::path> openedApplications;
    std::vector<std::filesystem::path> openedFiles;
    std::vector<std::vector<std::filesystem::path>> revealed;

    std::vector<RunningApplication> runningApplications() const override { return applications; }
    std::optional<std::filesystem::path>
    applicationForBundleIdentifier(std::string_view bundleIdentifier) const override;
    std::vector<std::filesystem::path> applicationFolders() const override { return folders; }
    bool openApplication(const std::filesystem::path& location) override;
    bool openFile(const std::filesystem::path& file) override;
    bool revealFiles(const std::vector<std::filesystem::path>& files) override;
    std::optional<std::string> bundleShortVersion(const std::filesystem::path& location) const override;
};

} // namespace zav
