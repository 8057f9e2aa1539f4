#include "model/LibraryAnnotations.h"

#include "model/LibraryModelContext.h"
#include "model/LibraryModelState.h"
#include "model/NativeStateValues.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace zav {

namespace {

constexpr const char* kTagFilterPrefix = "tag:";

bool isTagList(const nlohmann::json& value) {
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const auto& tag) { return tag.is_string(); });
}

// The stored map when every entry has the expected kind; anything else reads as empty.
template <class Accept>
const nlohmann::json* wellFormedMap(const nlohmann::json* value, Accept accept) {
    const nlohmann::json* map = storedObject(value);
    if (map == nullptr) {
        return nullptr;
    }
    for (const auto& [id, entry] : map->items()) {
        if (!accept(entry)) {
            return nullptr;
        }
    }
    return map;
}

// What an edit starts from: the stored map's well-formed entries, taken out of the state (the caller puts
// the edited map back with `setStateValue`). An entry of the wrong kind is dropped alone; reading the whole
// map as empty here would erase every other sound's entry when written back. `readable` (when given) tells
// whether the stored value read as it was stored: absent, or a map of well-formed entries only.
template <class Accept>
nlohmann::json takeEditableMap(LibraryModelState& state, const char* key, Accept accept, bool* readable = nullptr) {
    if (readable != nullptr) {
        *readable = state.value(key) == nullptr;
    }
    if (storedObject(state.value(key)) == nullptr) {
        return nlohmann::json::object();
    }
    nlohmann::json map = std::move(state.stateForDirectWrites()[key]);
    bool dropped = false;
    for (auto entry = map.begin(); entry != map.end();) {
        if (accept(*entry)) {
            ++entry;
        } else {
            entry = map.erase(entry);
            dropped = true;
        }
    }
    if (readable != nullptr) {
        *readable = !dropped;
    }
    return map;
}

// Stores an edited tag map: search rebuilds the entries of the `changed` sounds only when the map read as
// it was stored before the edit (a map with an entry of the wrong kind reads as empty, and its edit brings
// back every sound's tags).
void setTags(LibraryModelState& state, nlohmann::json tags, bool readable, const std::set<std::string>& changed) {
    if (readable) {
        state.setStateValue(LibraryAnnotations::kTagsKey, std::move(tags), changed);
    } else {
        state.setStateValue(LibraryAnnotations::kTagsKey, std::move(tags));
    }
}

// Whether renaming `oldTag` changes a sound's list: it holds the old name, or a tag twice.
bool renameChanges(const nlohmann::json& list, const std::string& oldTag) {
    const auto& tags = list.get_ref<const nlohmann::json::array_t&>();
    for (std::size_t index = 0; index < tags.size(); ++index) {
        const auto& name = tags[index].get_ref<const std::string&>();
        if (name == oldTag) {
            return true;
        }
        for (std::size_t earlier = 0; earlier < index; ++earlier) {
            if (tags[earlier].get_ref<const std::string&>() == name) {
                return true;
            }
        }
    }
    return false;
}

bool isFavoriteValue(const nlohmann::json& value) {
    return storedInteger(&value).has_value();
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

// Sounds-used members read as integers; anything else makes the whole dictionary empty.
std::map<std::string, std::int64_t> soundsUsedMembers(const nlohmann::json* value) {
    std::map<std::string, std::int64_t> members;
    const nlohmann::json* map = storedObject(value);
    if (map == nullptr) {
        return members;
    }
    for (const auto& [key, entry] : map->items()) {
        const auto count = storedInteger(&entry);
        if (!count) {
            return {};
        }
        members[key] = *count;
    }
    return members;
}

} // namespace

// ---- Favourites -----------------------------------------------------------------------------------

std::set<std::string> LibraryAnnotations::favoriteIDs() const {
    std::set<std::string> ids;
    const nlohmann::json* favorites = wellFormedMap(model_.stateStore().value(kFavoritesKey), isFavoriteValue);
    if (favorites == nullptr) {
        return ids;
    }
    for (const auto& [id, value] : favorites->items()) {
        if (storedInteger(&value).value_or(0) != 0) {
            ids.insert(id);
        }
    }
    return ids;
}

void LibraryAnnotations::toggleFavorites(const std::set<std::string>& ids) {
    if (ids.empty()) {
        return;
    }
    LibraryModelState& state = model_.stateStore();
    state.registerStateUndo({kFavoritesKey}, kChangeFavorites);
    nlohmann::json favorites = takeEditableMap(state, kFavoritesKey, isFavoriteValue);
    for (const auto& id : ids) {
        const auto found = favorites.find(id);
        if (found != favorites.end()) {
            favorites.erase(found);
        } else {
            favorites[id] = 1;
        }
    }
    state.setStateValue(kFavoritesKey, std::move(favorites));
    model_.notifyChange();
}

// ---- Recent sounds --------------------------------------------------------------------------------

std::vector<std::string> LibraryAnnotations::recentSoundIDs() const {
    std::vector<std::string> ids;
    const nlohmann::json* list = storedArray(model_.stateStore().value(kRecentKey));
    if (list == nullptr) {
        return ids;
    }
    std::unordered_set<std::string> seen;
    for (const auto& element : *list) {
        if (!element.is_string()) {
            continue;
        }
        const auto& id = element.get_ref<const std::string&>();
        if (!id.empty() && seen.insert(id).second) {
            ids.push_back(id);
        }
    }
    return ids;
}

void LibraryAnnotations::noteRecent(const std::string& id) {
    // From the list as it reads (unique, non-empty ids), so that a stored list with repeats or other
    // values still keeps up to the limit of different sounds.
    nlohmann::json recent = nlohmann::json::array({id});
    for (const std::string& entry : recentSoundIDs()) {
        if (recent.size() >= kRecentLimit) {
            break;
        }
        if (entry != id) {
            recent.push_back(entry);
        }
    }
    model_.stateStore().setStateValue(kRecentKey, std::move(recent));
}

// ---- Tags -----------------------------------------------------------------------------------------

bool LibraryAnnotations::tagsWellFormed() const {
    const LibraryModelState& state = model_.stateStore();
    const std::uint64_t revision = state.valueRevision(kTagsKey);
    if (wellFormedTagsAt_ == revision) {
        return true;
    }
    if (wellFormedMap(state.value(kTagsKey), isTagList) == nullptr) {
        return false;
    }
    wellFormedTagsAt_ = revision;
    return true;
}

void LibraryAnnotations::noteTagsWellFormed() {
    wellFormedTagsAt_ = model_.stateStore().valueRevision(kTagsKey);
}

std::map<std::string, std::vector<std::string>> LibraryAnnotations::tagsBySound(const std::set<std::string>* only) const {
    std::map<std::string, std::vector<std::string>> tags;
    if (!tagsWellFormed()) {
        return tags;
    }
    const nlohmann::json* stored = model_.stateStore().value(kTagsKey);
    const auto add = [&tags](const std::string& id, const nlohmann::json& list) {
        auto& soundTags = tags[id];
        soundTags.reserve(list.size());
        for (const auto& tag : list) {
            soundTags.push_back(tag.get<std::string>());
        }
    };
    if (only != nullptr) {
        for (const std::string& id : *only) {
            if (const auto found = stored->find(id); found != stored->end()) {
                add(id, *found);
            }
        }
        return tags;
    }
    for (const auto& [id, list] : stored->items()) {
        add(id, list);
    }
    return tags;
}

void LibraryAnnotations::addTag(const std::string& tag, const std::set<std::string>& ids) {
    // Stored tags are well-formed text, as the state file would make them on the next save anyway.
    const std::string trimmed = wellFormedUtf8(trimmedWhitespaceAndNewlines(tag));
    if (trimmed.empty() || ids.empty()) {
        return;
    }
    LibraryModelState& state = model_.stateStore();
    const auto add = [&](nlohmann::json& tags) {
        for (const auto& id : ids) {
            nlohmann::json& list = tags[id];
            if (!list.is_array()) {
                list = nlohmann::json::array();
            }
            if (std::find(list.begin(), list.end(), trimmed) == list.end()) {
                list.push_back(trimmed);
            }
        }
    };
    if (tagsWellFormed()) {
        // Only the listed sounds' entries change: the undo step keeps those, the map is edited in place.
        state.registerStateMemberUndo(kTagsKey, ids, kAddTag);
        nlohmann::json tags = state.takeStateValue(kTagsKey);
        add(tags);
        state.setStateMembers(kTagsKey, std::move(tags), ids);
        noteTagsWellFormed();
    } else {
        state.registerStateUndo({kTagsKey}, kAddTag);
        bool readable = false;
        nlohmann::json tags = takeEditableMap(state, kTagsKey, isTagList, &readable);
        add(tags);
        setTags(state, std::move(tags), readable, ids);
        noteTagsWellFormed(); // the malformed entries were dropped
    }
    model_.notifyChange();
}

void LibraryAnnotations::renameTag(const std::string& oldTag, const std::string& newTag) {
    const std::string trimmed = wellFormedUtf8(trimmedWhitespaceAndNewlines(newTag));
    if (trimmed.empty() || trimmed == oldTag) {
        return;
    }
    LibraryModelState& state = model_.stateStore();
    const LibraryModelState::TagPair tagPair(trimmed, oldTag);
    // A rename of a tag few sounds carry goes entry by entry, its undo step keeping only those entries;
    // one that changes a good part of the map keeps the whole map, which costs less than as many entries.
    bool byMember = false;
    if (tagsWellFormed()) {
        const nlohmann::json& stored = *state.value(kTagsKey);
        const std::size_t limit = stored.size() / 8;
        std::size_t count = 0;
        for (auto entry = stored.begin(); entry != stored.end() && count <= limit; ++entry) {
            count += renameChanges(*entry, oldTag) ? 1 : 0;
        }
        byMember = count <= limit;
        if (byMember) {
            std::set<std::string> renamed;
            for (const auto& [id, list] : stored.items()) {
                if (renameChanges(list, oldTag)) {
                    renamed.insert(id);
                }
            }
            state.registerStateMemberUndo(kTagsKey, renamed, kRenameTag, tagPair);
        }
    }
    if (!byMember) {
        state.registerStateUndo({kTagsKey}, kRenameTag, tagPair);
    }
    bool readable = false;
    nlohmann::json tags =
        byMember ? state.takeStateValue(kTagsKey) : takeEditableMap(state, kTagsKey, isTagList, &readable);
    std::set<std::string> changed;
    for (auto entry = tags.begin(); entry != tags.end(); ++entry) {
        // In place: lists are short, and most hold neither the old name nor a repeat.
        auto& list = entry->get_ref<nlohmann::json::array_t&>();
        const std::size_t count = list.size();
        bool renamed = false;
        std::size_t kept = 0;
        for (std::size_t index = 0; index < list.size(); ++index) {
            if (list[index].get_ref<const std::string&>() == oldTag) {
                list[index] = trimmed;
                renamed = true;
            }
            const auto& name = list[index].get_ref<const std::string&>();
            const auto end = list.begin() + static_cast<std::ptrdiff_t>(kept);
            const auto sameName = [&](const nlohmann::json& tag) { return tag.get_ref<const std::string&>() == name; };
            if (std::none_of(list.begin(), end, sameName)) {
                if (kept != index) {
                    list[kept] = std::move(list[index]);
                }
                ++kept;
            }
        }
        list.resize(kept);
        if (renamed || kept != count) {
            changed.insert(entry.key());
        }
    }
    if (model_.filter() == kTagFilterPrefix + oldTag) {
        model_.setFilter(kTagFilterPrefix + trimmed);
    }
    if (byMember) {
        state.setStateMembers(kTagsKey, std::move(tags), changed);
        noteTagsWellFormed();
    } else {
        setTags(state, std::move(tags), readable, changed);
        noteTagsWellFormed(); // the malformed entries were dropped
    }
    model_.notifyChange();
}

void LibraryAnnotations::removeTag(const std::string& tag, const std::set<std::string>& ids) {
    if (ids.empty()) {
        return;
    }
    LibraryModelState& state = model_.stateStore();
    const auto remove = [&](nlohmann::json& tags) {
        for (const auto& id : ids) {
            nlohmann::json& list = tags[id];
            if (!list.is_array()) {
                list = nlohmann::json::array();
            }
            list.erase(std::remove(list.begin(), list.end(), tag), list.end());
        }
    };
    if (tagsWellFormed()) {
        state.registerStateMemberUndo(kTagsKey, ids, kRemoveTag);
        nlohmann::json tags = state.takeStateValue(kTagsKey);
        remove(tags);
        state.setStateMembers(kTagsKey, std::move(tags), ids);
        noteTagsWellFormed();
    } else {
        state.registerStateUndo({kTagsKey}, kRemoveTag);
        bool readable = false;
        nlohmann::json tags = takeEditableMap(state, kTagsKey, isTagList, &readable);
        remove(tags);
        setTags(state, std::move(tags), readable, ids);
        noteTagsWellFormed(); // the malformed entries were dropped
    }
    model_.notifyChange();
}

// ---- Display names --------------------------------------------------------------------------------

std::string LibraryAnnotations::displayName(const LibrarySnapshot::Item& item) const {
    if (auto name = storedString(model_.stateStore().value(kNamePrefix + item.id))) {
        return std::move(*name);
    }
    return item.name;
}

// ---- Sounds used ----------------------------------------------------------------------------------

std::pair<std::int64_t, std::int64_t> LibraryAnnotations::soundsUsedCounts() const {
    const auto members = soundsUsedMembers(model_.stateStore().value(kSoundsUsedKey));
    const auto member = [&](const char* name) {
        const auto found = members.find(name);
        return found == members.end() ? std::int64_t{0} : found->second;
    };
    return {member("sent"), member("dragged")};
}

void LibraryAnnotations::addSoundsUsed(std::int64_t count, bool dragged) {
    if (count <= 0) {
        return;
    }
    LibraryModelState& state = model_.stateStore();
    auto members = soundsUsedMembers(state.value(kSoundsUsedKey));
    auto& member = members[dragged ? "dragged" : "sent"];
    member = saturatingAdd(member, count);
    nlohmann::json stored = nlohmann::json::object();
    std::int64_t sum = 0;
    for (const auto& [key, value] : members) {
        stored[key] = value;
        sum = saturatingAdd(sum, value);
    }
    // Not an edit of anything a page shows: no counter moves, only the save.
    state.stateValueForDirectWrite(kSoundsUsedKey) = std::move(stored);
    state.scheduleStateSave();
    model_.scheduleFeedbackPrompt(sum);
}

} // namespace zav
