#pragma once

#include "search/NativeSearchCatalog.h"
#include "search/NativeSearchFields.h"
#include "search/NativeSearchTraits.h"
#include "search/SearchBytes.h"
#include "search/SearchGroupSet.h"
#include "search/SearchWordList.h"
#include "search/SearchWordSet.h"
#include "storage/library/LibrarySnapshot.h"

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The searchable form of the library: one entry per sound, built from what the library model knows
// about it (its input), with the effective pool, automatic tags, folder names, kind of sound and the
// folded texts and words that ranking compares. Entries are built once per change of the library's
// search metadata and shared read-only by every query (and by many matching threads at once).
namespace zav {

class SoundClassVocabulary;
class ThreadPool;

// What the library model hands over for one sound. A plain value.
struct NativeSearchInput {
    LibrarySnapshot::Item item;                         // the sound
    std::string title;                                  // the title shown for the sound
    std::vector<std::string> savedTags;                 // tags the user gave the sound
    std::optional<std::string> savedPool;               // pool the user placed the sound in
    double duration = 0;                                // length in seconds
    std::optional<NativeSearchMeasurement> measurement; // trait inputs; none when never measured
    std::vector<std::string> detectedTags;              // labels of the sound classes heard in the audio
    std::optional<std::string> audioPool;               // pool suggested by the audio alone
    std::optional<std::string> decidedPool;             // pool the model has already decided

    bool operator==(const NativeSearchInput&) const = default;
};

// The collation key of a sound's title (localizedStandardSortKey), made once with the entry so that
// ordering rows by title compares bytes instead of making a key per row and keystroke. Derived from the
// title, so it takes no part in comparing entries. Scoring orders by it only when `computed` is set;
// entries assembled member by member leave it unset and get their key made when ordered. Who changes
// the title of an entry that carries a key must reset it (`titleKey = {}`) or store the new title's.
struct NativeSearchTitleKey {
    SearchBytes bytes;
    bool computed = false;

    bool operator==(const NativeSearchTitleKey&) const { return true; }
};

// One sound as search sees it. A plain value; ranking reads it from many threads at once.
struct NativeSearchEntry {
    LibrarySnapshot::Item item; // the sound (item.id is the sound id)
    std::string title;          // from the input
    SearchWordList savedTags;   // from the input
    std::string pool;           // effective pool id: decided, else saved, else inferred
    std::string poolName;       // display name of `pool` (the id itself when unnamed)
    SearchWordList tags;        // saved tags, then automatic tags (duplicates kept)
    SearchWordList heard;       // detected labels that are not saved tags, in order
    double duration = 0;        // from the input
    std::optional<NativeSearchMeasurement> measurement; // from the input
    NativeSearchFields fields;       // folded name, tag, category and heard texts with their words
    SearchWordList folders;          // folders holding the sound, outermost first, without the pack's
    std::optional<std::string> kind; // lower-case kind folder ("metal" beside "wood" and "glass")
    SearchGroupSet kindFamily;       // vocabulary groups the kind names; empty without a kind
    NativeSearchTitleKey titleKey;   // the title's collation key, made by makeSearchEntry

    const std::string& id() const { return item.id; }

    bool operator==(const NativeSearchEntry&) const = default;
};

// One pool id -> its keywords (words never made automatic tags for that pool's sounds).
using NativeSearchPoolKeywords = std::map<std::string, SearchWordSet>;
// One pool id -> its display name.
using NativeSearchPoolNames = std::map<std::string, std::string>;

// The 5 words never made automatic tags: "zav", "mp3", "wav", "sound", "effect".
const SearchWordSet& automaticTagStopWords();

// The 47 folder names that never name a kind of sound ("misc", "sounds", "loops", "wav", "short", ...).
const SearchWordSet& kindFolderStopWords();

// The automatic tags of a sound: the first 4 distinct words of its name and category (search tokenizer)
// longer than 2 characters that are neither the pool's keywords nor stop words; then "short" for a
// duration above 0 and below 0.4 s, else "long" above 8 s; then "loop" when the name contains "loop"
// in any case.
std::vector<std::string> automaticSoundTags(const LibrarySnapshot::Item& item, std::string_view pool,
                                            const NativeSearchPoolKeywords& poolKeywords, double duration);

// The folder names of a relative path: its pieces without the file name, empty pieces dropped, and
// without every piece equal to `pack`.
std::vector<std::string> searchEntryFolders(std::string_view rel, std::string_view pack);

// The stored title key when the entry carries one, else a key made now from the title.
std::string searchTitleKey(const NativeSearchEntry& entry);

// One entry, with no kind (kinds need the whole library: makeSearchEntries); its title key is made. The last
// three arguments are the catalogue's inference pools, keywords and names.
NativeSearchEntry makeSearchEntry(const NativeSearchInput& input,
                                  const std::vector<NativeSearchCatalog::InferencePool>& inferencePools,
                                  const NativeSearchPoolKeywords& poolKeywords,
                                  const NativeSearchPoolNames& poolNames);

// How makeSearchEntries runs; the defaults build on the calling thread with the shared vocabulary.
struct NativeSearchEntryBuild {
    std::stop_token stop; // cancellation, looked at before every entry
    // Builds in parallel chunks on this pool (each chunk writes only its own entries); none builds on
    // the calling thread. The result is the same either way.
    ThreadPool* pool = nullptr;
    // Processors the chunk count allows for: 0 means the pool's thread count.
    std::size_t processors = 0;
    // The word groups kinds are looked up in; none means SoundClassVocabulary::shared().
    const SoundClassVocabulary* vocabulary = nullptr;
};

// The entries of all inputs, in input order, with kinds filled in: a folder of 3 to 20 ASCII letters
// that is no stop word is a kind when at least 3 distinct such folders share its parent folder (names
// compared in lower case). Throws CancellationError when `build.stop` is triggered; nothing partial is
// returned.
std::vector<NativeSearchEntry>
makeSearchEntries(const std::vector<NativeSearchInput>& inputs,
                  const std::vector<NativeSearchCatalog::InferencePool>& inferencePools,
                  const NativeSearchPoolKeywords& poolKeywords, const NativeSearchPoolNames& poolNames,
                  const NativeSearchEntryBuild& build = {});
// The same with the catalogue's three fields.
std::vector<NativeSearchEntry> makeSearchEntries(const std::vector<NativeSearchInput>& inputs,
                                                 const NativeSearchCatalog& catalog,
                                                 const NativeSearchEntryBuild& build = {});

// How many parallel chunks a loop over `count` entries uses: max(1, min(count / 256, 2 x processors)),
// so no chunk but the last holds fewer than 256 entries; and the size of each chunk (the last may be
// shorter). Chunk k covers [k x size, min((k + 1) x size, count)).
struct SearchChunking {
    std::size_t count = 1; // number of chunks
    std::size_t size = 0;  // entries per chunk: ceil(entry count / chunk count)

    bool operator==(const SearchChunking&) const = default;
};
SearchChunking searchChunking(std::size_t entryCount, std::size_t processors);

} // namespace zav
