#include "platform/Workspace.h"

#include "platform/FileManager.h"
#include "platform/Places.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zav {
namespace {

// Starts `arguments` (argv[0] looked up in PATH when it holds no "/") in a session of its own, so the
// program outlives us and ignores our terminal; a detached thread reaps it when it ends.
bool spawnDetached(std::vector<std::string> arguments) {
    // posix_spawnp wants writable char pointers, which is why the arguments are taken by value.
    // The pointers lead into those strings, so the vector must stay unchanged until the call is
    // over.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0) {
        return false;
    }
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // The result is the error number itself, 0 for success; errno is not the place to look.
    const int started = ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (started != 0) {
        return false;
    }
    // The thread holds its own copy of the process id because this function returns before the
    // child ends. Without the wait, an ended child would remain as a zombie while we run; a signal
    // that interrupts the wait only repeats it.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

bool isRunnableFile(const std::filesystem::path& path) {
    std::error_code error;
    // Directories usually carry the execute bit too, so access alone would accept them.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The executable of a process: the target of its "exe" link, without the " (deleted)" the kernel adds
// once the file was replaced (an update of the program while it runs).
std::optional<std::filesystem::path> processExecutable(const std::filesystem::path& entry) {
    std::error_code error;
    std::filesystem::path target = std::filesystem::read_symlink(entry / "exe", error);
    // Happens when the process has ended meanwhile or its link may not be read.
    if (error) {
        return std::nullopt;
    }
    std::string text = target.string();
    constexpr std::string_view deleted = " (deleted)";
    // "/opt/resolve/bin/resolve (deleted)" becomes "/opt/resolve/bin/resolve" and so still matches
    // the known program. The strict size test keeps the result from being empty.
    if (text.size() > deleted.size() && text.ends_with(deleted)) {
        text.resize(text.size() - deleted.size());
    }
    return std::filesystem::path(text);
}

// Whether the process is a zombie: the state letter after the command's closing parenthesis in "stat".
bool isZombie(const std::filesystem::path& entry) {
    std::ifstream stat(entry / "stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // Searched from the end because the command name may itself contain parentheses. In "7 (x)y) Z
    // 1" the last one is at index 6 and the state at index 8.
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Equal paths match even when nothing exists there; the file system is asked only for
    // different spellings, such as one through a symbolic link.
    if (a == b) {
        return true;
    }
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

} // namespace

const std::vector<KnownProgram>& knownEditorPrograms() {
    static const std::vector<KnownProgram> programs = {
        {"/opt/resolve/bin/resolve", "/opt/resolve", "com.blackmagic-design.DaVinciResolve",
         "DaVinci Resolve"},
    };
    return programs;
}

LinuxWorkspace::LinuxWorkspace()
    : LinuxWorkspace(Roots{}) {}

LinuxWorkspace::LinuxWorkspace(Roots roots)
    : roots_(std::move(roots)) {}

std::vector<RunningApplication> LinuxWorkspace::runningApplications() const {
    std::vector<RunningApplication> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(roots_.processes, error);
    if (error) {
        return found;
    }
    const uid_t user = ::getuid();
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) {
            break;
        }
        const std::string name = entries->path().filename().string();
        std::int32_t pid = 0;
        const auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        // Keeps only names that are a positive number from start to end: "12a" stops early, "-5"
        // parses but is not positive, and a number too large for 32 bits gives an error.
        if (parsed != std::errc() || end != name.data() + name.size() || pid <= 0) {
            continue;
        }
        struct stat owner {};
        // The owner of a process folder is the user the process runs as, so programs of other
        // users are left out. A process that ended since the listing fails here and is skipped.
        if (::stat(entries->path().c_str(), &owner) != 0 || owner.st_uid != user) {
            continue;
        }
        const std::optional<std::filesystem::path> executable = processExecutable(entries->path());
        if (!executable) {
            continue;
        }
        // Paths are compared as text, and the kernel's link gives the resolved path, so a known
        // program must be listed under that one. Two processes of one program give two entries.
        const auto program =
            std::find_if(roots_.programs.begin(), roots_.programs.end(),
                         [&](const KnownProgram& known) { return known.executable == *executable; });
        if (program == roots_.programs.end()) {
            continue;
        }
        found.push_back({program->name, program->bundleIdentifier, pid, ActivationPolicy::regular,
                         isZombie(entries->path()), program->location});
    }
    return found;
}

std::optional<std::filesystem::path>
LinuxWorkspace::applicationForBundleIdentifier(std::string_view bundleIdentifier) const {
    for (const KnownProgram& program : roots_.programs) {
        // A listed program counts as installed only if its executable can be run; otherwise the
        // search goes on to later entries with the same identifier.
        if (program.bundleIdentifier == bundleIdentifier && isRunnableFile(program.executable)) {
            return program.location;
        }
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> LinuxWorkspace::applicationFolders() const {
    // Folders given in the roots replace the standard ones entirely rather than adding to them.
    if (!roots_.applicationFolders.empty()) {
        return roots_.applicationFolders;
    }
    return {"/Applications", homeFolder() / "Applications"};
}

bool LinuxWorkspace::openApplication(const std::filesystem::path& location) {
    for (const KnownProgram& program : roots_.programs) {
        // A known program is named by its location, which may be a folder, but started through its
        // executable. If that cannot be run, the location itself is tried below as a plain
        // executable.
        if (sameFile(program.location, location) && isRunnableFile(program.executable)) {
            return spawnDetached({program.executable.string()});
        }
    }
    if (isRunnableFile(location)) {
        return spawnDetached({location.string()});
    }
    return false;
}

bool LinuxWorkspace::openFile(const std::filesystem::path& file) {
    std::error_code error;
    // Checked first because a failure inside xdg-open would come after this method has returned
    // true.
    if (!std::filesystem::exists(file, error)) {
        return false;
    }
    return spawnDetached({"xdg-open", file.string()});
}

bool LinuxWorkspace::revealFiles(const std::vector<std::filesystem::path>& files) {
    return revealFilesInFileManager(files);
}

std::optional<std::string> LinuxWorkspace::bundleShortVersion(const std::filesystem::path& location) const {
    return readBundleShortVersion(location / "Contents" / "Info.plist");
}

std::optional<std::string> readBundleShortVersion(const std::filesystem::path& infoPlist) {
    std::error_code error;
    const auto size = std::filesystem::file_size(infoPlist, error);
    // An information list is a few kilobytes; anything far larger is not one.
    if (error || size == 0 || size > (std::uintmax_t{4} << 20)) {
        return std::nullopt;
    }
    std::ifstream in(infoPlist, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The iterators read the buffer directly and leave the stream's state alone, so this catches a
    // file that could not be opened.
    if (!in.good() && !in.eof()) {
        return std::nullopt;
    }
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // The pointer stays null when the bytes cannot be parsed as a property list.
    if (root == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> version;
    if (plist_get_node_type(root) == PLIST_DICT) {
        plist_t value = plist_dict_get_item(root, "CFBundleShortVersionString");
        // The item still belongs to the root and is not freed separately. A version stored as
        // another type, such as a number, gives none.
        if (value != nullptr && plist_get_node_type(value) == PLIST_STRING) {
            char* text = nullptr;
            plist_get_string_val(value, &text);
            if (text != nullptr) {
                // The text is a copy allocated for the caller, so it is copied into the result and
                // then freed.
                version = std::string(text);
                std::free(text);
            }
        }
    }
    plist_free(root);
    return version;
}

std::optional<std::filesystem::path>
FakeWorkspace::applicationForBundleIdentifier(std::string_view bundleIdentifier) const {
    for (const auto& [identifier, location] : installed) {
        if (identifier == bundleIdentifier) {
            return location;
        }
    }
    return std::nullopt;
}

bool FakeWorkspace::openApplication(const std::filesystem::path& location) {
    // The request is recorded even when accepts is false, so a test can also check refused calls.
    openedApplications.push_back(location);
    return accepts;
}

bool FakeWorkspace::openFile(const std::filesystem::path& file) {
    openedFiles.push_back(file);
    return accepts;
}

bool FakeWorkspace::revealFiles(const std::vector<std::filesystem::path>& files) {
    revealed.push_back(files);
    // An empty list is recorded but reported as a failure, whatever accepts says.
    return accepts && !files.empty();
}

std::optional<std::string> FakeWorkspace::bundleShortVersion(const std::filesystem::path& location) const {
    // The first entry with this exact path wins; no file is read.
    for (const auto& [bundle, version] : versions) {
        if (bundle == location) {
            return version;
        }
    }
    return std::nullopt;
}

} // namespace zav
