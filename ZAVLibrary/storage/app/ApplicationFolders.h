#pragma once

#include "platform/SystemLog.h" // logsFolder(): the plain-text logs' folder lives with the log writers

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the application keeps its files and which build is running.
//
// Every part of the program that keeps files asks these functions for the folders instead of building
// paths itself. In a test run (isTestRun) every folder lies inside the per-run folder
// (testRunFolder), so a test never touches the user's files. All functions keep no state and are safe
// from any thread; only `userDownloadsFolder` reports failures.
namespace zav {

// In a test run the per-run folder's "Application Support", else $XDG_DATA_HOME (~/.local/share).
// Nothing is created; never fails.
std::filesystem::path applicationSupportFolder();

// The user's caches folder: in a test run the per-run folder's "Caches", else $XDG_CACHE_HOME (~/.cache).
// Callers keep their caches in its "com.zavlib.mac" folder. Nothing is created; never fails.
std::filesystem::path cachesFolder();

// The user's Downloads folder, created with any missing parents: in a test run the per-run folder's
// "Downloads"; else the desktop's Downloads folder, falling back to ~/Downloads when that one cannot
// be created. Throws std::filesystem::filesystem_error (of the last attempt) when no folder can be made.
std::filesystem::path userDownloadsFolder();

// The tag of a comparison build: the text value of "ZAVComparisonBuild" when it reads "A-" followed
// by a number above 250 written in plain decimal (no sign, no leading zero, nothing around it), and
// the number fits in 64 bits. Anything else, including a value that is not text, gives none.
std::optional<std::string> comparisonBuildTag(const nlohmann::json& info);

// The application folder's name and the display name: "ZAV Library A-251" for any comparison build
// (whatever its number), else "ZAV Library". Without arguments it reads mainBundleInfo().
std::string appFolderName(const nlohmann::json& info);
std::string appFolderName();

// The application folder: applicationSupportFolder() joined with appFolderName(). Not created.
std::filesystem::path applicationFolder();

// The folders only this program writes and only this user may read: the application folder, the
// caches folder's "com.zavlib.mac", the state folder with its logs folder and the user defaults' folder.
std::vector<std::filesystem::path> applicationPrivateFolders();

// Studio's temporary folders: this prefix and a UUID (see LockedFolder), in studioTemporaryParent().
inline constexpr std::string_view kStudioTemporaryFolderPrefix = "zav-studio-";

// Where Studio's temporary folders are made: the private runtime folder (privateTemporaryFolder), or in a
// test run the run's own "Runtime" folder (0700), so that a test's sweep never meets the program's.
std::filesystem::path studioTemporaryParent();

// A voice take's folder: this prefix and a UUID (see LockedFolder), in voiceTakeParent().
inline constexpr std::string_view kVoiceTakeFolderPrefix = "zav-native-voice-";

// Where voice takes' folders are made: the same folder as Studio's (studioTemporaryParent).
std::filesystem::path voiceTakeParent();

// The private folder where partial files are noted while they are written (see setPartialFileJournal).
std::filesystem::path partialFileJournalFolder();

// Run once at start, before anything is written: creates each private folder with mode 0700 (an
// existing one is tightened to 0700) and removes, throughout them, the temporary files of atomic writes
// and the unlocked partial copies that a crash or kill left behind (older than a minute), and the partial
// copies left at the top of the user's Downloads folder. It then removes the partial files and folders
// (package staging folders) the journal names whose writer is gone, wherever they lie, and Studio's
// temporary folders and voice takes' folders that no running copy holds, and sets the journal for this
// run's writers. False when a folder could not be made private
// (logged); the others are prepared all the same.
bool prepareApplicationFolders();

// The build shown in the About window: the comparison-build tag, else "CFBundleVersion" when it is
// text, else "—".
std::string buildIdentifier(const nlohmann::json& info);

// The JSON object in the application folder's "overrides.json": defaults for keys of the library's
// state. Anything unusable (no file, unreadable, not JSON, not an object) gives an empty object;
// nothing is reported.
nlohmann::json loadOverrides();

// The file name for a saved variation: the title trimmed of Unicode white space, split at
// / : \ ? % * | " < > and control characters with the non-empty pieces joined by "-", cut to its first
// 80 user-perceived characters, then ".wav"; "variation.wav" when nothing is left. The name is also
// cut (at a character boundary) to 240 bytes before ".wav", so that it and a clash suffix fit in the
// 255 bytes a file name may have.
std::string variationFileName(std::string_view title);

} // namespace zav
