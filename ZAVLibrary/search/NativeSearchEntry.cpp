/*
 * Turns sound inputs into search entries in two passes. The first makes an entry from one input
 * alone: it settles the pool, because the pool's keywords filter the automatic tags, then gathers
 * tags, heard labels and folder names and folds them into the text fields. The second pass needs
 * the finished list, since a folder counts as a kind only by comparison with its siblings across
 * the library. The first pass may run in chunks on a thread pool, where tasks share read-only data
 * and write separate slots. Cancellation leaves as an exception, which discards the unfinished
 * list.
 */
#include "search/NativeSearchEntry.h"

#include "platform/LocalizedCompare.h"
#include "platform/Task.h"
#include "platform/ThreadPool.h"
#include "search/PoolInference.h"
#include "search/SearchText.h"
#include "search/SearchTextParts.h"
#include "search/SearchTokenizer.h"
#include "search/SoundClassVocabulary.h"

#include <algorithm>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <utility>

namespace zav {

namespace {

// A default-constructed token never reports a stop, so builds without cancellation pass straight
// through.
void throwIfCancelled(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

// The file name without its extension (the text before the last dot; all of it without a dot).
std::string_view fileStem(std::string_view file) {
    // Only the last dot counts: "door.old.wav" gives "door.old", and ".wav" gives an empty stem.
    const std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos ? file : file.substr(0, dot);
}

bool containsLoopIgnoringCase(std::string_view name) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    // This is a substring test, so "Looped" matches as well as "LOOP". The -1 tells ICU to read up
    // to the terminating null.
    return text.indexOf(icu::UnicodeString("loop", -1, icu::UnicodeString::kInvariant)) >= 0;
}

std::string lowerCased(std::string_view text) {
    // Plain ASCII, the common case for paths, skips the conversion to UTF-16 and back.
    if (isAsciiText(text)) {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
        return lower;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale keeps the result independent of the user's language; Turkish rules, for
    // example, would lower "I" to a dotless letter and split folder names that should be equal.
    unicode.toLower(icu::Locale::getRoot());
    std::string lower;
    unicode.toUTF8String(lower);
    return lower;
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A folder that may name a kind of sound, and the folder that holds it and its siblings.
struct KindCandidate {
    std::string name;
    std::string group;
};

// The kind candidate of a relative path: the lower-cased name of the folder that holds the file when it
// is 3 to 20 ASCII letters and no stop word; its group is that folder's own parent path.
std::optional<KindCandidate> kindCandidate(std::string_view rel) {
    // The whole path is lowered, not just the folder, so "Impacts/Metal/a.wav" and
    // "impacts/Wood/b.wav" fall into the same group "impacts". The views below point into this
    // local string, which is why the result copies them.
    const std::string lower = lowerCased(rel);
    const std::size_t fileSlash = lower.rfind('/');
    if (fileSlash == std::string::npos) {
        return std::nullopt; // in the root: no folder
    }
    const std::string_view parent = std::string_view(lower).substr(0, fileSlash);
    const std::size_t folderSlash = parent.rfind('/');
    const std::string_view folder =
        folderSlash == std::string_view::npos ? parent : parent.substr(folderSlash + 1);
    if (folder.size() < 3 || folder.size() > 20 ||
        !std::all_of(folder.begin(), folder.end(), isAsciiLetter) || kindFolderStopWords().contains(folder)) {
        return std::nullopt;
    }
    // Top-level folders have an empty group path, so they count as siblings of one another.
    const std::string_view group =
        folderSlash == std::string_view::npos ? std::string_view() : parent.substr(0, folderSlash);
    return KindCandidate{std::string(folder), std::string(group)};
}

// Works in two sweeps because a sound's kind depends on folders found anywhere in the list. The
// candidates vector stays parallel to the entries, with an empty slot for a sound without a
// candidate, so the last loop can match them by index.
void fillKinds(std::vector<NativeSearchEntry>& entries, const SoundClassVocabulary& vocabulary) {
    std::vector<std::optional<KindCandidate>> candidates;
    candidates.reserve(entries.size());
    std::map<std::string, std::set<std::string>> groups; // group path -> distinct folder names
    for (const NativeSearchEntry& entry : entries) {
        std::optional<KindCandidate> candidate = kindCandidate(entry.item.rel);
        if (candidate) {
            groups[candidate->group].insert(candidate->name);
        }
        candidates.push_back(std::move(candidate));
    }

    std::map<std::string, std::set<int>> wordClasses; // folder name -> its vocabulary groups
    std::map<std::string, std::set<int>> families;    // group path -> union over its folder names
    for (const auto& [group, names] : groups) {
        // Sets hold distinct names, so a hundred files in "metal" still count once; "metal",
        // "wood" and "glass" together reach the threshold. Smaller groups get no family, which is
        // how the last loop recognises them.
        if (names.size() < 3) {
            continue;
        }
        std::set<int>& family = families[group];
        for (const std::string& name : names) {
            // A name can occur under several parents but is looked up once. Testing the insertion
            // rather than an empty set also avoids repeating the lookup for words with no
            // vocabulary group.
            const auto [found, added] = wordClasses.try_emplace(name);
            if (added) {
                found->second = vocabulary.classesForWord(name);
            }
            family.insert(found->second.begin(), found->second.end());
        }
    }

    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::optional<KindCandidate>& candidate = candidates[index];
        if (!candidate) {
            continue;
        }
        const auto family = families.find(candidate->group);
        if (family == families.end()) {
            continue;
        }
        // Cannot throw: a family exists only for groups that passed the threshold, and the names
        // of those groups were all added to this map.
        const std::set<int>& own = wordClasses.at(candidate->name);
        entries[index].kind = candidate->name;
        // A name the vocabulary does not know borrows from its siblings. If "metal" has group 1,
        // "wood" group 2 and "zorb" none, sounds in "zorb" get {1, 2} while those in "metal" keep
        // {1}. The result can still be empty when no sibling is known.
        entries[index].kindFamily = own.empty() ? family->second : own;
    }
}

} // namespace

const SearchWordSet& automaticTagStopWords() {
    // A function-local static is initialised once even when several building threads arrive
    // together, and is only read afterwards.
    static const SearchWordSet words{"zav", "mp3", "wav", "sound", "effect"};
    return words;
}

const SearchWordSet& kindFolderStopWords() {
    static const SearchWordSet words{
        "random",  "misc",  "other",    "others",        "zav",    "fx",      "sound",   "sounds",
        "audio",   "new",   "old",      "file",          "files",  "sample",  "samples", "stem",
        "stems",   "loop",  "loops",    "extra",         "extras", "general", "various", "export",
        "exports", "final", "bonus",    "data",          "asset",  "assets",  "source",  "sources",
        "temp",    "test",  "unsorted", "uncategorized", "mp",     "wav",     "ogg",     "aiff",
        "flac",    "low",   "high",     "short",         "long",   "soft",    "hard"};
    return words;
}

std::vector<std::string> automaticSoundTags(const LibrarySnapshot::Item& item, std::string_view pool,
                                            const NativeSearchPoolKeywords& poolKeywords, double duration) {
    // Gives the reference below something lasting to bind to when the pool has no keywords,
    // without copying a set per sound.
    static const SearchWordSet noKeywords;
    const auto keywords = poolKeywords.find(std::string(pool));
    const SearchWordSet& excluded = keywords == poolKeywords.end() ? noKeywords : keywords->second;

    // The name comes first, so its words claim the four places before the category's; four usable
    // words in the name leave none for the category.
    std::string text = item.name;
    text += ' ';
    text += item.category;

    std::vector<std::string> tags;
    for (std::string& word : tokenizeForSearch(text)) {
        if (tags.size() == 4) {
            break;
        }
        // The length is counted in characters, not bytes, so a two-letter accented word is still
        // too short. The linear search is cheap because the list holds at most three tags here.
        if (searchCharacterCount(word) <= 2 || excluded.contains(word) ||
            automaticTagStopWords().contains(word) ||
            std::find(tags.begin(), tags.end(), word) != tags.end()) {
            continue;
        }
        tags.push_back(std::move(word));
    }
    // The limit of four covers words only, so a sound can end with six tags. Exactly 0.4 or 8
    // seconds adds neither length tag, nor does a duration of 0. These tags skip the duplicate
    // check, so a word "short" from the name may appear twice.
    if (duration > 0 && duration < 0.4) {
        tags.emplace_back("short");
    } else if (duration > 8) {
        tags.emplace_back("long");
    }
    if (containsLoopIgnoringCase(item.name)) {
        tags.emplace_back("loop");
    }
    return tags;
}

std::vector<std::string> searchEntryFolders(std::string_view rel, std::string_view pack) {
    std::vector<std::string> folders;
    const std::size_t fileSlash = rel.rfind('/');
    if (fileSlash == std::string_view::npos) {
        return folders;
    }
    std::string_view rest = rel.substr(0, fileSlash);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        // For pack "Core", the path "Core/Impacts//Metal/hit.wav" gives "Impacts" and "Metal". The
        // comparison is exact, so "core" would be kept.
        if (!piece.empty() && piece != pack) {
            folders.emplace_back(piece);
        }
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    return folders;
}

NativeSearchEntry makeSearchEntry(const NativeSearchInput& input,
                                  const std::vector<NativeSearchCatalog::InferencePool>& inferencePools,
                                  const NativeSearchPoolKeywords& poolKeywords,
                                  const NativeSearchPoolNames& poolNames) {
    const LibrarySnapshot::Item& item = input.item;
    NativeSearchEntry entry;
    entry.item = item;
    entry.title = input.title;
    entry.savedTags = input.savedTags;
    entry.duration = input.duration;
    entry.measurement = input.measurement;
    const std::vector<std::string> folders = searchEntryFolders(item.rel, item.pack);
    entry.folders = folders;

    if (input.decidedPool) {
        entry.pool = *input.decidedPool;
    } else if (input.savedPool) {
        entry.pool = *input.savedPool;
    } else {
        // Inference runs only when no pool was decided or saved. The first candidate wins, and the
        // audio suggestion is used only if that leaves the catch-all pool, so it does not override
        // a match found from the sound's text.
        const std::vector<PoolCandidate> candidates = inferPoolsForSound(item, inferencePools);
        entry.pool = candidates.empty() ? std::string(kMiscPool) : candidates.front().pool;
        if (entry.pool == kMiscPool && input.audioPool) {
            entry.pool = *input.audioPool;
        }
    }
    const auto name = poolNames.find(entry.pool);
    entry.poolName = name == poolNames.end() ? entry.pool : name->second;

    // Built as plain lists first: each compact list is then made in one go.
    std::vector<std::string> tags = input.savedTags;
    // Must follow the pool choice above, since the pool's keywords decide which words are dropped.
    for (std::string& tag : automaticSoundTags(item, entry.pool, poolKeywords, input.duration)) {
        tags.push_back(std::move(tag));
    }
    std::vector<std::string> heard;
    for (const std::string& label : input.detectedTags) {
        // Compared with the saved tags only, so a label that equals an automatic tag stays in both
        // lists.
        if (std::find(input.savedTags.begin(), input.savedTags.end(), label) == input.savedTags.end()) {
            heard.push_back(label);
        }
    }
    entry.tags = tags;
    entry.heard = heard;

    std::string nameText = input.title;
    // The file name is searchable as part of the name only while the title is still the item's
    // own; once the sound is retitled, its file stem no longer matches here.
    if (input.title == item.name) {
        nameText += ' ';
        nameText += fileStem(item.file);
    }
    std::string categoryText = item.category;
    categoryText += ' ';
    categoryText += item.pack;
    categoryText += ' ';
    // An inferred pool's name stays out of the searchable text; only a sound with a saved pool can
    // be found by it. If a decided pool is present too, the name added is the decided one's.
    if (input.savedPool) {
        categoryText += entry.poolName;
    }
    categoryText += ' ';
    categoryText += joined(folders);

    entry.fields = makeSearchFields(nameText, joined(tags), categoryText, joined(heard));
    // Made from the final title. Code that changes the title later must also replace or reset this
    // key, or ordering follows the old title.
    entry.titleKey = {localizedStandardSortKey(entry.title), true};
    return entry;
}

std::string searchTitleKey(const NativeSearchEntry& entry) {
    // Both branches hold the result of the same key function, so entries with and without a stored
    // key can be ordered together.
    return entry.titleKey.computed ? std::string(entry.titleKey.bytes.view())
                                   : localizedStandardSortKey(entry.title);
}

SearchChunking searchChunking(std::size_t entryCount, std::size_t processors) {
    SearchChunking chunking;
    // With 4 processors, 10000 entries give min(39, 8) = 8 chunks of 1250. With 1000 entries it is
    // min(3, 8) = 3 chunks of 334, 334 and 332. The lower bound of 1 covers small or empty lists
    // and keeps the division below from dividing by zero.
    chunking.count = std::max<std::size_t>(1, std::min(entryCount / 256, 2 * processors));
    chunking.size = (entryCount + chunking.count - 1) / chunking.count;
    return chunking;
}

std::vector<NativeSearchEntry>
makeSearchEntries(const std::vector<NativeSearchInput>& inputs,
                  const std::vector<NativeSearchCatalog::InferencePool>& inferencePools,
                  const NativeSearchPoolKeywords& poolKeywords, const NativeSearchPoolNames& poolNames,
                  const NativeSearchEntryBuild& build) {
    std::vector<NativeSearchEntry> entries;
    if (build.pool == nullptr) {
        entries.reserve(inputs.size());
        for (const NativeSearchInput& input : inputs) {
            throwIfCancelled(build.stop);
            entries.push_back(makeSearchEntry(input, inferencePools, poolKeywords, poolNames));
        }
    } else {
        // The list gets its full size before the tasks start, so each writes to its own index and
        // needs no lock; appending from several threads would race and lose input order.
        entries.resize(inputs.size());
        const std::size_t processors = build.processors != 0 ? build.processors : build.pool->threadCount();
        const SearchChunking chunking = searchChunking(inputs.size(), processors);
        const auto buildChunk = [&](std::size_t chunk) {
            const std::size_t begin = chunk * chunking.size;
            const std::size_t end = std::min(begin + chunking.size, inputs.size());
            for (std::size_t index = begin; index < end; ++index) {
                throwIfCancelled(build.stop);
                entries[index] = makeSearchEntry(inputs[index], inferencePools, poolKeywords, poolNames);
            }
        };
        // The chunk function captures locals by reference, and the kind pass reads the entries
        // next, so all chunks must have finished when this call returns.
        build.pool->parallelFor(chunking.count, buildChunk);
    }
    // Catches a stop that came after the last per-entry check; the kind pass itself does not look
    // at the token.
    throwIfCancelled(build.stop);

    fillKinds(entries, build.vocabulary != nullptr ? *build.vocabulary : SoundClassVocabulary::shared());
    return entries;
}

std::vector<NativeSearchEntry> makeSearchEntries(const std::vector<NativeSearchInput>& inputs,
                                                 const NativeSearchCatalog& catalog,
                                                 const NativeSearchEntryBuild& build) {
    return makeSearchEntries(inputs, catalog.inferencePools, catalog.keywords, catalog.names, build);
}

} // namespace zav
