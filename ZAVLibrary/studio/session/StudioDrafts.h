#pragma once

#include "composition/model/StudioMix.h"
#include "platform/MainQueue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// The stored drafts list as last read or written, decoded: a read of an unchanged list answers from it,
// and a write reuses the text of every sound that has not changed since.
struct StudioDraftCache {
    struct Entry {
        std::shared_ptr<const StudioMix> mix;
        std::shared_ptr<const std::string> text;
    };
    // Texts are shared between the list and the entries: a write copies each only into the state.
    std::vector<std::shared_ptr<const std::string>> stored; // the list as stored
    std::vector<std::shared_ptr<const StudioMix>> mixes;   // its entries that read, in stored order
    std::vector<std::string> unreadable;                   // its entries that did not, in stored order
    std::map<std::string, Entry> byID;                     // by mix id; of equal ids the later one
};

// The session's side of the stored sounds: the cache, the pending autosave and which page shows.
struct StudioDrafts {
    std::optional<StudioDraftCache> draftCache;
    TimerHandle autosaveTask;          // stores the open sound shortly after the last commit
    bool startPageShown = true;        // the start page shows, not the editor
    bool videoCopiesCleaned = false;   // unused reference-video copies were removed once
    std::int64_t encodedMixes = 0;     // sounds encoded by the drafts writer, for measuring
    std::int64_t decodedMixes = 0;     // sounds decoded by the drafts reader, for measuring
};

} // namespace zav
