#pragma once

#include <filesystem>
#include <string>

// The user's folders as the desktop defines them (XDG Base Directory and XDG user-dirs).
//
// Every function reads the environment when called, so a changed variable takes effect at once; none
// of them looks at the test-run flag (the application's own folders do that, see ApplicationFolders).
// Thread-safe as long as nobody changes the environment at the same time (only tests do).
// A variable that is unset, empty or holds a relative path is ignored, as the XDG specification asks.
namespace zav {

// $HOME when it is an absolute path, else the home folder of the user's password entry, else "/".
std::filesystem::path homeFolder();

// $XDG_DATA_HOME, default ~/.local/share: where the application folder lies.
std::filesystem::path xdgDataHome();

// $XDG_CACHE_HOME, default ~/.cache.
std::filesystem::path xdgCacheHome();

// $XDG_STATE_HOME, default ~/.local/state: logs and other state worth keeping but not backing up.
std::filesystem::path xdgStateHome();

// $XDG_CONFIG_HOME, default ~/.config.
std::filesystem::path xdgConfigHome();

// The user's Downloads folder: XDG_DOWNLOAD_DIR from $XDG_CONFIG_HOME/user-dirs.dirs when that file
// sets it (the last assignment wins; "$HOME/…" and absolute values only), else ~/Downloads.
// Nothing is created.
std::filesystem::path xdgDownloadFolder();

// A folder only this user can reach, for sockets and token files: $XDG_RUNTIME_DIR when it names a
// private folder of ours (`isPrivateFolder`: ours, mode 0700, not a link); else the login session's "/run/user/<uid>" when it is a private folder of ours (a
// process started with a stripped environment, such as the AI relay, still meets the application
// there); else "/tmp/zav-library-<uid>" (a fixed place, so that every process of the user finds the
// same one whatever its TMPDIR), made by `makePrivateFolder`.
// Throws std::filesystem::filesystem_error when that folder cannot be made private.
std::filesystem::path privateTemporaryFolder();

// Whether `folder` is a real folder (not a symbolic link) owned by this user with mode 0700.
bool isPrivateFolder(const std::filesystem::path& folder);

// Creates `folder` with mode 0700 when it is missing; when it exists it must be a real folder (not a
// symbolic link) owned by this user, and its mode is then tightened to 0700. The parent must exist.
// Throws std::filesystem::filesystem_error naming the folder on any failure or when someone else owns it.
void makePrivateFolder(const std::filesystem::path& folder);

// The user's full name as the account gives it (the first field of its GECOS entry), else the login name,
// else empty. Any thread.
std::string userFullName();

} // namespace zav
