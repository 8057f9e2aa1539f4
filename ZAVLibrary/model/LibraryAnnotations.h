#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zav {

class LibraryModelContext;

// The user's annotations of library sounds, kept in the state dictionary by sound id: favourites, tags,
// display names and recently previewed sounds, and the counts of sounds sent to and dragged into editors.
// Readers take a stored value only in the kind they expect and read anything else as empty; every edit
// is one undo step.
//
// Main thread only.
class LibraryAnnotations {
public:
    static constexpr const char* kFavoritesKey = "zavlib:favs";
    static constexpr const char* kTagsKey = "zavlib:tags";
    static constexpr const char* kNamePrefix = "zavlib:name:";
    static constexpr const char* kRecentKey = "zavlib:recent";
    static constexpr std::size_t kRecentLimit = 50;
    static constexpr const char* kSoundsUsedKey = "native:sounds-used";

    static constexpr const char* kChangeFavorites = "Change Favorites";
    static constexpr const char* kAddTag = "Add Tag";
    static constexpr const char* kRenameTag = "Rename Tag";
    static constexpr const char* kRemoveTag = "Remove Tag";

    explicit LibraryAnnotations(LibraryModelContext& model)
        : model_(model) {}

    // The sounds whose stored favourite value is not 0.
    std::set<std::string> favoriteIDs() const;
    // Flips each sound on its own: an entry (whatever its value) goes, a missing one is added as 1.
    void toggleFavorites(const std::set<std::string>& ids);

    // The stored recent ids in order, without repeats, empty texts and values that are not texts.
    std::vector<std::string> recentSoundIDs() const;
    // Moves the sound to the front of the stored recents, keeping at most `kRecentLimit` entries (other
    // entries, even ones that are not texts, keep their order).
    void noteRecent(const std::string& id);

    // Every sound's tags, or those of the sounds in `only`.
    std::map<std::string, std::vector<std::string>> tagsBySound(const std::set<std::string>* only = nullptr) const;
    // Adds the tag trimmed of white space and line breaks; a tag already on a sound (exact comparison) is
    // not added twice. Every given sound gets an entry, even an unchanged one.
    void addTag(const std::string& tag, const std::set<std::string>& ids);
    // Renames the tag on every sound, merging repeats, and moves a "tag:" filter along (undo moves it back).
    void renameTag(const std::string& oldTag, const std::string& newTag);
    // Removes the tag exactly as given; every given sound keeps an entry, even an empty one.
    void removeTag(const std::string& tag, const std::set<std::string>& ids);

    // The stored display name of the sound, else its file name.
    std::string displayName(const LibrarySnapshot::Item& item) const;

    // (sent, dragged).
    std::pair<std::int64_t, std::int64_t> soundsUsedCounts() const;
    // Counts sounds handed to an editor and lets the settings decide whether to ask for feedback.
    void addSoundsUsed(std::int64_t count, bool dragged);

private:
    // Whether the stored tag map is there with a list of texts in every entry (an edit may then go entry
    // by entry). Remembered until the state's value of the map changes.
    bool tagsWellFormed() const;
    // After an edit that kept every entry a list of texts.
    void noteTagsWellFormed();

    LibraryModelContext& model_;
    mutable std::optional<std::uint64_t> wellFormedTagsAt_; // value revision of the map known well-formed
};

} // namespace zav
