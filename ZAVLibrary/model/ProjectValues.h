#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zav {

// How one project cue was found in the current library. Only "id" and "rel" count as found without
// asking; "guess" (exactly one sound with the cue's own name and a fitting size) is a proposal for the
// user to confirm.
struct CueResolution {
    enum class Match { id, rel, guess, missing, ambiguous };

    std::optional<LibrarySnapshot::Item> item; // present for id, rel and guess
    Match match = Match::missing;

    // "id", "rel", "guess", "missing" or "ambiguous".
    static const char* matchText(Match match);
    const char* matchText() const { return matchText(match); }

    // Reads like the optional item it holds, so `if (auto item = store.resolveCue(cue))` keeps working.
    explicit operator bool() const { return item.has_value(); }
    const LibrarySnapshot::Item& operator*() const { return *item; }
    const LibrarySnapshot::Item* operator->() const { return &*item; }
};

// One row of the projects that match a typed query.
struct ProjectMatch {
    std::string id;
    std::string name;          // "Project" when the record has no text name
    std::int64_t cueCount = 0; // its cues when they are a list of objects, else 0

    friend bool operator==(const ProjectMatch&, const ProjectMatch&) = default;
};

inline const char* CueResolution::matchText(Match match) {
    switch (match) {
    case Match::id:
        return "id";
    case Match::rel:
        return "rel";
    case Match::guess:
        return "guess";
    case Match::missing:
        return "missing";
    case Match::ambiguous:
        return "ambiguous";
    }
    return "missing";
}

} // namespace zav
