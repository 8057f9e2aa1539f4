/*
 * Drops per-layer render state, deletes video copies that nothing refers to, and asks for memory
 * back after a short delay. Pruning works on the render work shared with the rest of the session
 * and then settles whether a waiting play may stand. The video sweep first gathers the paths still
 * in use from drafts, recovery entries and the open mix, and only then walks the folder, so a file
 * is removed only once it is missing from that set. The once-only entry guards the sweep with a
 * flag in the draft state.
 */
#include "composition/model/StudioCoding.h"
#include "composition/store/StudioFolders.h"
#include "platform/HeapTrim.h"
#include "studio/session/StudioListOrders.h"
#include "studio/session/StudioSession.h"

#include <filesystem>
#include <string_view>
#include <system_error>

// Clean-ups of the Studio page: per-layer state, unused reference-video copies, memory after hiding.
namespace zav {
namespace {

// The names the video import gives its copies: "<stem> 1080p.mov" and "<stem> 1080p <n>.mov".
bool isVideoCopyName(std::string_view name) {
    constexpr std::string_view extension = ".mov";
    constexpr std::string_view marker = " 1080p";
    if (!name.ends_with(extension)) {
        return false;
    }
    std::string_view base = name.substr(0, name.size() - extension.size());
    // A numbered copy loses its last word first: "clip 1080p 2" becomes "clip 1080p", while "clip
    // 1080p" skips this step. A last word that is empty or holds anything but digits rejects the
    // name.
    if (!base.ends_with(marker)) {
        const std::size_t space = base.rfind(' ');
        if (space == std::string_view::npos || space + 1 == base.size()) {
            return false;
        }
        for (const char c : base.substr(space + 1)) {
            if (c < '0' || c > '9') {
                return false;
            }
        }
        base = base.substr(0, space);
    }
    // The stem must not be empty, so " 1080p.mov" alone does not match.
    return base.ends_with(marker) && base.size() > marker.size();
}

// A path as the file system resolves it, for comparing two ways of naming one file.
std::filesystem::path resolvedVideoPath(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

} // namespace

void StudioSession::pruneLayerState(const std::optional<std::set<std::string>>& ids) {
    StudioRenderWork& work = renderWork_;
    for (auto task = work.renderTasks.begin(); task != work.renderTasks.end();) {
        // No set means every layer; an empty set matches none.
        if (!ids || ids->contains(task->first)) {
            task->second.cancel();
            task = work.renderTasks.erase(task);
        } else {
            ++task;
        }
    }
    if (ids) {
        std::set<std::string> prefixes;
        for (const std::string& id : *ids) {
            work.takes.erase(id);
            work.nextTakes.erase(id);
            work.takeRenders.erase(id);
            work.keptHits.erase(id);
            work.dragHits.erase(id);
            work.dragSources.erase(id);
            work.hitSources.erase(id);
            // An id with no canonical form is used as it stands, and an empty one is left out.
            if (std::string prefix = canonicalUuid(id).value_or(id); !prefix.empty()) {
                prefixes.insert(std::move(prefix));
            }
        }
        work.macroPositions = keepMacroPositions(work.macroPositions, prefixes);
    } else {
        work.takes.clear();
        work.nextTakes.clear();
        work.takeRenders.clear();
        work.keptHits.clear();
        work.dragHits.clear();
        work.dragSources.clear();
        work.hitSources.clear();
        work.macroPositions.clear();
        // These two are not kept by layer id, so pruning chosen layers leaves them alone.
        work.mixHitTarget.reset();
        work.dragMixHit.reset();
    }
    // A waiting play survives only while some render task is left to wait for.
    transport_.pendingPlay = transport_.pendingPlay && !work.renderTasks.empty();
}

void StudioSession::removeUnusedVideoCopies() {
    // A draft that can't be read may still refer to a copy, so nothing is deleted then.
    if (!readDraftStore().unreadable.empty()) {
        return;
    }
    std::set<std::filesystem::path> used;
    const auto use = [&used](const StudioMix& mix) {
        if (mix.video && !mix.video->path.empty()) {
            used.insert(resolvedVideoPath(mix.video->path));
        }
    };
    for (const auto& mix : draftMixes()) {
        use(*mix);
    }
    for (const Recovered& entry : loadRecovery()) {
        use(entry.mix);
    }
    use(document_.mix);

    // Only a real folder is listed, never a link to one, and nothing below it.
    const std::filesystem::path folder = studioVideosFolder();
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) {
        return;
    }
    std::filesystem::directory_iterator items(folder, error);
    if (error) {
        return;
    }
    for (const std::filesystem::directory_entry& item : items) {
        std::error_code itemError;
        if (!item.is_regular_file(itemError) || item.is_symlink(itemError) ||
            !isVideoCopyName(item.path().filename().string())) {
            continue;
        }
        // Both sides go through the same path resolution, otherwise two spellings of one file
        // would compare as different and a used copy would be deleted.
        if (used.contains(resolvedVideoPath(item.path()))) {
            continue;
        }
        // A failed removal is ignored and the loop goes on to the next file.
        std::filesystem::remove(item.path(), itemError);
    }
}

void StudioSession::removeUnusedVideoCopiesOnce() {
    if (drafts_.videoCopiesCleaned) {
        return;
    }
    // Set before the sweep, so a sweep that stops early is not tried again through here.
    drafts_.videoCopiesCleaned = true;
    removeUnusedVideoCopies();
}

void StudioSession::scheduleMemoryRelief() {
    // Not tied to the session: the memory is given back even when Studio is gone by then.
    std::function<void()> relieve = services_.relieveMemory;
    if (!relieve) {
        relieve = [] { requestHeapTrim(); };
    }
    services_.mainQueue.after(MainQueue::Seconds(0.8), std::move(relieve));
}

} // namespace zav
