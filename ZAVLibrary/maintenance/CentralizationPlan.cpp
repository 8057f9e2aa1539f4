// The plan: a free destination inside the central folder for every selected sound.
#include "maintenance/SoundCentralization.h"

#include "maintenance/CentralizationText.h"
#include "maintenance/Fs.h"
#include "platform/Utf8.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zav {

using namespace centralization;

namespace {

// A user-perceived-character limit, and a byte limit that keeps every name below the file system's
// 255 bytes even after " (n)." and an extension are added.
constexpr std::size_t nameCharacters = 180;
constexpr std::size_t nameBytes = 240;

} // namespace

// Makes one path component out of a free name: "Drums/808: Kit" becomes "Drums_808_ Kit". Without
// this a slash in a pack or category name would create further folder levels.
std::string SoundCentralization::folderName(std::string_view name) {
    std::string joined;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        // `U8_NEXT` moves `i` past the character and sets `c` negative for an ill-formed sequence;
        // the test `c > 0` keeps such a value away from `u_charType`, and its bytes are copied
        // unchanged.
        if (c == '/' || c == ':' || c == 0 ||
            (c > 0 && (u_charType(c) == U_CONTROL_CHAR || u_charType(c) == U_FORMAT_CHAR))) {
            joined += '_';
        } else {
            joined.append(name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    const std::string trimmed = trimmedWhitespaceAndNewlines(joined);
    // Checked after trimming, since " .. " turns into "..", which as a path component would lead
    // out of the folder.
    if (trimmed.empty() || trimmed == "." || trimmed == "..") {
        return "Unsorted";
    }
    return cutText(trimmed, nameCharacters, nameBytes);
}

SoundCentralization::Plan SoundCentralization::makePlan(const Discovery& discovery,
                                                        const std::set<std::string>& selected, Layout layout,
                                                        Policy policy, bool cleanEmptyFolders,
                                                        const Cancellation* cancellation) const {
    // Called for its exceptions, as the folders may have changed since the discovery; the plan
    // keeps the discovery's own list of roots.
    validateRoots(discovery.roots, discovery.destination);
    const std::filesystem::path& central = discovery.destination;
    // Planning creates no files, so the names given to earlier entries are not on the disk yet and
    // must be remembered here.
    std::set<std::string> reserved;
    const auto isFree = [&](const std::filesystem::path& candidate) {
        const std::filesystem::path sidecar = sidecarOf(candidate);
        // The sound and its sidecar must both be free. With "kick.wav" planned, "kick.aif" in the
        // same folder is itself unused but would share "kick.provenance.json", so it becomes "kick
        // (2).aif".
        return !reserved.contains(nameKey(candidate.native())) &&
               !reserved.contains(nameKey(sidecar.native())) && !itemExists(fs_, candidate) &&
               !itemExists(fs_, sidecar);
    };

    Plan plan;
    plan.id = Uuid::random();
    plan.roots = discovery.roots;
    plan.destination = central;
    plan.cleanEmptyFolders = cleanEmptyFolders;
    for (const File& file : discovery.files) {
        if (!selected.contains(file.source.native())) {
            continue;
        }
        if (cancellation != nullptr) {
            cancellation->check();
        }
        std::filesystem::path folder = central;
        // `Layout::category` gives category alone, `Layout::pack` gives pack and subfolders, and
        // the remaining case gives category, then pack and subfolders.
        if (layout != Layout::pack) {
            folder /= folderName(file.category);
        }
        if (layout != Layout::category) {
            folder /= folderName(file.pack);
            for (const std::string& subfolder : file.subfolders) {
                folder /= folderName(subfolder);
            }
        }
        std::filesystem::path destination = folder / file.source.filename();
        if (!isFree(destination)) {
            // The stem is cut before the number is added, so the number and the extension are
            // never what gets lost. Numbering starts at 2 because the plain name counts as the
            // first.
            const std::string stem = cutText(file.source.stem().string(), nameCharacters, nameBytes);
            const std::string extension = file.source.extension().string();
            for (std::uint64_t n = 2;; ++n) {
                destination = folder / (stem + " (" + std::to_string(n) + ")" + extension);
                if (isFree(destination)) {
                    break;
                }
            }
        }
        reserved.insert(nameKey(destination.native()));
        reserved.insert(nameKey(sidecarOf(destination).native()));
        Entry entry;
        entry.file = file;
        entry.destination = destination;
        // Drops the central folder and the slash after it: for "/Lib", "/Lib/Kicks/a.wav" gives
        // "Kicks/a.wav" from position 5. "/" has no further slash to skip.
        entry.relative = central == "/" ? destination.native().substr(1)
                                        : destination.native().substr(central.native().size() + 1);
        // A protected sound is copied even when the policy is to move.
        entry.operation =
            policy == Policy::moveUnprotected && !file.protection ? Operation::move : Operation::copy;
        plan.entries.push_back(std::move(entry));
    }
    return plan;
}

} // namespace zav
