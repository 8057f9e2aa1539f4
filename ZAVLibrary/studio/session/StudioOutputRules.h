#pragma once

#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioMix.h"
#include "projects/ProjectManifest.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The rules every file Studio hands out of a sound follows: its name, the export options, the WAV writer
// of exports and sends, the question before closing, the count of variations and the package manifest.
// Plain functions over values; any thread unless noted.
namespace zav {

// The library folder Studio saves into, inside the library's "Imports".
inline constexpr const char* kStudioImportFolder = "Made in Studio";
// The two stored export choices.
inline constexpr const char* kStudioExportMonoKey = "native:studio-export-mono";
inline constexpr const char* kStudioExportNormalizeKey = "native:studio-export-normalize";
// The peak that "Bring the peak to −1 dB" gives, and the peak at or below which a sound counts as silent.
inline constexpr double kStudioExportPeak = 0.8912509;
inline constexpr double kStudioSilentPeak = 0.0001;

// The name every file of a sound is given: its name trimmed of blanks and tabs, "Studio sound" when that
// leaves nothing, made a file name by `voiceNameFromText` (six words, 48 characters).
std::string studioSafeName(std::string_view name);

// A length as the save's record and the package describe it in seconds: "9.50 s" below 10 s, "12.3 s" from
// 10 s.
std::string studioLengthText(double seconds);

// Whether closing Studio must first offer to save the open sound, first matching rule: not composed, no
// layers, or unchanged since it was opened: no; never saved, or no saved version known: yes; else whether
// it differs from the saved version.
bool needsSaveBeforeClosing(bool composed, const StudioMix& open, const std::optional<StudioMix>& opened,
                            const std::optional<StudioMix>& lastSaved);

// The options applied, then the 44-byte header and every frame of the left channel's length written to
// `destination` in one atomic write (nothing trimmed). Throws the write's error.
void writeExportWav(const StudioRenderer::Output& sound, const std::filesystem::path& destination, bool mono,
                    bool normalize);

// The typed count of variations: blanks trimmed, a decimal integer with an optional sign, held within 2…10;
// none for anything else (an empty answer, a word, "4.5"). Numbers too long for an integer clamp too.
std::optional<int> readVariationCount(std::string_view answer);

// "A Studio sound: 1 layer, 2.50 s." / "… 3 layers, …".
std::string studioPackageDescription(std::size_t layers, const std::string& length);

// The manifest of a one-sound Studio package (its `studio` entry left for the finishing step): the sound
// as "Made in Studio/<safe>.wav" in the pool "Studio", named and described as the sound is.
ProjectManifest studioPackageManifest(const StudioMix& mix, const std::string& safeName, const std::string& now,
                                      const std::string& author, const std::string& lengthText);

// The Studio part of a package, written into its staging folder `staging` before it is packed: copies of
// the layers' source recordings (regular files only) in its "studio" folder, and the manifest rewritten
// with the sound as the audio folder holds it and a `studio` entry of `copy` and those copies. Throws the
// copy's or the write's error.
void writeStudioPackageFiles(const StudioMix& copy, const ProjectManifest& manifest,
                             const std::filesystem::path& staging);

// The library-relative path of a saved sound's file, trusted only when `savedPath` resolves (links and all)
// to a regular file inside "Imports/Made in Studio" of `libraryRoot`; none otherwise.
std::optional<std::string> trustedSavedRelative(const std::optional<std::string>& savedPath,
                                                const std::filesystem::path& libraryRoot);

// A new private folder "zav-studio-<UUID>" in studioTemporaryParent(), made exclusively with mode 0700 and
// locked (LockedFolder) until closeStudioTemporaryFolder or the end of the process, so that the start-up
// sweep of another copy leaves it alone and the next start removes it. Throws
// std::filesystem::filesystem_error.
std::filesystem::path makeStudioTemporaryFolder();

// Removes a folder made by makeStudioTemporaryFolder with all it holds, and lets its lock go.
void closeStudioTemporaryFolder(const std::filesystem::path& folder);

} // namespace zav
