/*
 * Turns the help catalog's JSON into the cards, rows and guide lines to be shown, and filters them
 * by a search. helpGroups builds the cards from NativeHelpFeature::init, which fills each feature
 * from the entry and from fixed tables keyed by feature name or icon key. For a search, the caller
 * folds the texts of helpRowSearchText and hands them to filterHelpCard. Guide sections go through
 * guideBodyFilled before guideSectionShown and guideBodyLines see them. Apart from tables built
 * once and then only read, nothing is kept between calls.
 */
#include "settings/HelpCatalog.h"

#include "platform/LocalizedCompare.h"
#include "platform/NumberFormat.h"
#include "platform/Utf8.h"
#include "search/SearchRegex.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zav {
namespace {

// Missing, mistyped and empty values all come back as an empty string, so callers test for empty
// to choose a fallback.
std::string helpStringAt(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return {};
    }
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Returns a reference, either into the catalog, which must then outlive its use, or to a static
// empty array. Callers can therefore loop over the result without checking it.
const nlohmann::json& helpListAt(const nlohmann::json& catalog, const char* key) {
    static const nlohmann::json empty = nlohmann::json::array();
    if (!catalog.is_object()) {
        return empty;
    }
    const auto found = catalog.find(key);
    return found != catalog.end() && found->is_array() ? *found : empty;
}

// The text in `what` must not be empty, since an empty one is found at every position and the loop
// would not end.
void replaceEvery(std::string& text, std::string_view what, std::string_view with) {
    std::size_t from = 0;
    while ((from = text.find(what, from)) != std::string::npos) {
        text.replace(from, what.size(), with);
        // Moves past the inserted text, so a replacement that contains `what` is not replaced
        // again.
        from += with.size();
    }
}

// An unknown key gives an empty string rather than a default symbol; the callers put "info.circle"
// in its place.
std::string helpSymbolFor(const std::string& iconKey) {
    const auto& table = helpSymbolTable();
    const auto found = table.find(iconKey);
    return found != table.end() ? found->second : std::string();
}

} // namespace

// Keys must equal a feature's name in the catalog, letter for letter. If a feature is renamed
// there but not here, its row loses its shortcuts without any error. The table is built at the
// first call and lives until the program ends, so the reference stays valid.
const std::map<std::string, std::vector<std::string>, std::less<>>& helpShortcutTable() {
    static const std::map<std::string, std::vector<std::string>, std::less<>> table = {
        {"Search", {"/"}},
        {"Favorites", {"F"}},
        {"Preview", {"Space", "↩"}},
        {"Loop", {"L"}},
        {"Direct Drop", {"S"}},
        {"Open Settings", {"Ctrl+,"}},
        {"Quick search from any app", {"Alt+Space"}},
        {"Tabs", {"Ctrl+T"}},
        {"Background activity", {"Ctrl+Alt+L"}},
    };
    return table;
}

// Looked up by exact feature name. An entry here only words the tip; whether a feature can be
// acted on is read from the catalog's "action" value. Names without an entry get "Open " and the
// name.
const std::map<std::string, std::string, std::less<>>& helpActionTips() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"Search", "Open Explorer search"},
        {"Search inside projects", "Open Projects search"},
        {"Favorites", "Show Favorites"},
        {"Recent", "Show Recent"},
        {"Selected", "Show Selected"},
        {"Pools", "Open Organize"},
        {"Preview", "Play or pause the selected sound"},
        {"Loop", "Toggle preview loop"},
        {"Region trim", "Open Explorer to trim a region"},
        {"Direct Drop", "Use Direct Drop with the editor chosen in Settings"},
        {"The AI voice page", "Open AI voice"},
        {"Cloud folder", "Open Cloud folder"},
        {"Pools, as a board", "Open Organize"},
        {"Color a pool", "Open Organize"},
        {"New project", "Create a project…"},
        {"The project list", "Open Projects"},
        {"Add sounds", "Open Projects"},
        {"Add to project", "Add selection to a project…"},
        {"Details", "Edit project details…"},
        {"Color", "Edit project details…"},
        {"Quick search from any app", "Open quick search"},
        {"Tabs", "Open a new tab"},
        {"Find duplicates", "Find duplicates"},
        {"Background activity", "Open Background activity"},
        {"Appearance", "Open Settings"},
        {"Open at login", "Open Settings"},
        {"Finish sounds", "Open Settings"},
        {"Tags", "Edit project details…"},
        {"Links", "Edit project details…"},
        {"Check", "Check project sounds…"},
        {"Share", "Share a project…"},
        {"Import", "Import a project…"},
        {"Empty and delete", "Open Projects"},
        {"Search Freesound", "Open Freesound"},
        {"Inbox", "Open Downloads"},
        {"Open Settings", "Open Settings…"},
    };
    return table;
}

// A text here wins over the catalog's own "how" for the same name, so editing that feature's
// catalog text changes nothing on screen until its entry here is changed or removed.
const std::map<std::string, std::string, std::less<>>& helpHowTexts() {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"Search", "Describe the sound you need, or search by name and tag. Press / to focus search; Return or "
                   "the magnifier submits it. Smart search works locally on this computer."},
        {"Preview", "Select a sound, then use its play button or press Space / Return. Preview on selection can "
                    "be enabled in Settings. Audio plays from your library."},
        {"Region trim", "Click the player waveform to seek, or drag to select a region. Adjust its handles to "
                        "preview that part. Your source file is kept."},
        {"Sound details", "Select a sound and open Details in Explorer to see its pool, path, format, size and tags."},
        {"Sound FX", "Open FX in the player to shape pitch, reverse and other sound effects. Preview settings leave "
                     "the source file intact; rendered exports are separate audio files."},
        {"Drag to Premiere or Files",
         "Drag a sound row into a compatible editor, including Premiere, CapCut or DaVinci Resolve, or into "
         "Files. Original audio is used unless FX or a region needs a separate WAV export."},
        {"Licenses", "Repos → Downloads shows recorded licenses and attribution. Select a download and open "
                     "License details… to inspect or edit its provenance."},
        {"Add sounds", "In Projects, Add sounds… chooses indexed library sounds. Add from… → Files… imports "
                       "external audio; Paths… accepts absolute or library-relative paths."},
        {"Color", "Choose the project's color in Details…. It appears in the comparison list and collection "
                  "heading."},
        {"Search Freesound", "Repos → Freesound searches online with your API key. Preview streams a sound; "
                             "Download preview MP3 saves its preview with recorded attribution."},
        {"Inbox", "Repos → Downloads lists downloaded files, real waveforms and recorded attribution. Select a row "
                  "to preview, rename, send, edit license details or move it to Trash."},
        {"Highlight colour", "Soft gray marks selected sounds. Dark actions identify the main command. Green "
                             "indicates a connected repository; project and pool colors retain their meaning."},
        {"Motion", "Native controls use brief, interruptible transitions. Reduce Motion replaces movement with a "
                   "short fade. Lists stay fully visible while scrolling."},
    };
    return table;
}

const std::map<std::string, std::string, std::less<>>& helpSymbolTable() {
    // Listed by symbol because several icon keys share one, then turned round once into a map from
    // icon key to symbol. For example "freesound" leads to "magnifyingglass".
    static const std::map<std::string, std::string, std::less<>> table = [] {
        const std::vector<std::pair<const char*, std::vector<const char*>>> bySymbol = {
            {"magnifyingglass", {"search", "search-project", "freesound"}},
            {"star", {"star"}},
            {"clock", {"clock"}},
            {"plus", {"plus", "add-sounds"}},
            {"checkmark", {"check"}},
            {"checkmark.square", {"select", "selected", "batch"}},
            {"square.stack", {"stack", "pools", "inbox"}},
            {"play.fill", {"play"}},
            {"repeat", {"loop", "motion"}},
            {"scissors", {"region"}},
            {"speaker.wave.2", {"vol", "volume", "playback"}},
            {"waveform", {"wave", "waveform-draw"}},
            {"info.circle", {"info", "details", "licences"}},
            {"slider.horizontal.3", {"sound-fx", "fx", "sliders", "project-colour", "text-size", "highlight"}},
            {"arrow.up.forward.app", {"send", "send-multi", "drag"}},
            {"doc.on.doc", {"copy-path"}},
            {"zav.voice", {"bulb"}},
            {"arrow.down", {"download"}},
            {"trash", {"trash", "delete-trash", "empty-delete"}},
            {"folder", {"source-folder", "folder", "project-list"}},
            {"arrow.clockwise", {"scan", "reset"}},
            {"zav.organize", {"organize", "kanban"}},
            {"folder.badge.plus", {"add-folder", "add-to-project"}},
            {"pencil", {"rename-tag", "edit"}},
            {"tag", {"tag-board", "tag", "tagIco", "delete-tag", "filter-tag", "project-tags"}},
            {"doc.badge.plus", {"new-project"}},
            {"link", {"links"}},
            {"square.and.arrow.up", {"share"}},
            {"square.and.arrow.down", {"import"}},
            {"gearshape", {"settings", "theme"}},
            {"keyboard", {"keys"}},
            {"book", {"book"}},
            {"icloud", {"cloud"}},
            {"globe", {"globe"}},
        };
        std::map<std::string, std::string, std::less<>> keys;
        for (const auto& [symbol, iconKeys] : bySymbol) {
            for (const char* key : iconKeys) {
                // Since emplace does not overwrite, a key listed under two symbols would keep the
                // first.
                keys.emplace(key, symbol);
            }
        }
        return keys;
    }();
    return table;
}

const std::map<std::string, std::string, std::less<>>& helpWorkspaceTable() {
    static const std::map<std::string, std::string, std::less<>> table = {{"Inbox", "downloads"},
                                                                          {"Cloud folder", "cloud"}};
    return table;
}

// Compares the exact name, as the tables do, so a feature renamed in the catalog must be renamed
// here as well.
bool helpActionNeedsSound(std::string_view featureName) {
    return featureName == "Preview" || featureName == "Direct Drop" || featureName == "Add to project";
}

// Never rejects an entry: one that is not an object still becomes a feature, with an empty name
// and the "info.circle" symbol. The name must be read before the table lookups below, which all
// use it as their key.
NativeHelpFeature NativeHelpFeature::init(const nlohmann::json& entry) {
    NativeHelpFeature feature;
    feature.group = helpStringAt(entry, "group");
    feature.name = helpStringAt(entry, "name");
    feature.symbol = helpSymbolFor(helpStringAt(entry, "icon"));
    if (feature.symbol.empty()) {
        feature.symbol = "info.circle";
    }
    const auto& how = helpHowTexts();
    const auto builtIn = how.find(feature.name);
    feature.how = builtIn != how.end() ? builtIn->second : helpStringAt(entry, "how");
    feature.note = helpStringAt(entry, "note");
    if (entry.is_object()) {
        const auto action = entry.find("action");
        // Only a boolean true counts; the string "true" or the number 1 leaves the feature without
        // an action.
        feature.actionable = action != entry.end() && action->is_boolean() && action->get<bool>();
    }
    const auto& shortcuts = helpShortcutTable();
    if (const auto keys = shortcuts.find(feature.name); keys != shortcuts.end()) {
        feature.shortcuts = keys->second;
    }
    const auto& tips = helpActionTips();
    const auto tip = tips.find(feature.name);
    feature.actionHelp = tip != tips.end() ? tip->second : "Open " + feature.name;
    return feature;
}

// Makes one feature per entry, malformed ones included, in the catalog's order. That order is also
// the order of the rows on a card.
std::vector<NativeHelpFeature> helpFeatures(const nlohmann::json& catalog) {
    std::vector<NativeHelpFeature> features;
    for (const nlohmann::json& entry : helpListAt(catalog, "features")) {
        features.push_back(NativeHelpFeature::init(entry));
    }
    return features;
}

std::vector<NativeHelpGroup> helpGroups(const nlohmann::json& catalog) {
    const nlohmann::json& groups = helpListAt(catalog, "groups");
    for (const nlohmann::json& group : groups) {
        // One group that is not an object, or that holds a value other than a string, empties the
        // whole result, not just its own card: a group with "order": 2 is enough. This check is
        // also what lets the string reads below run without a type error.
        if (!group.is_object() ||
            !std::all_of(group.begin(), group.end(), [](const nlohmann::json& value) { return value.is_string(); })) {
            return {};
        }
    }
    const std::vector<NativeHelpFeature> features = helpFeatures(catalog);
    std::vector<NativeHelpGroup> cards;
    for (const nlohmann::json& group : groups) {
        // Unlike a mistyped value, a missing id or name drops only this group.
        if (!group.contains("id") || !group.contains("name")) {
            continue;
        }
        NativeHelpGroup card;
        card.id = group["id"].get<std::string>();
        card.name = group["name"].get<std::string>();
        for (const NativeHelpFeature& feature : features) {
            // Features are matched to the card by group id, so one whose group names no card
            // appears nowhere. Each match is copied, and the card doesn't depend on the list built
            // above.
            if (feature.group == card.id) {
                card.features.push_back(feature);
            }
        }
        // A card without features is left out, so each card returned has at least one row.
        if (card.features.empty()) {
            continue;
        }
        // The "voice" card has a fixed symbol, whatever icon its entry names; the others go
        // through the icon table.
        card.groupSymbol = card.id == "voice" ? std::string("zav.voiceover") : helpSymbolFor(helpStringAt(group, "icon"));
        if (card.groupSymbol.empty()) {
            card.groupSymbol = "info.circle";
        }
        cards.push_back(std::move(card));
    }
    return cards;
}

// The card's name comes first in each row's text, so a search for a topic finds all of its rows.
// Shortcuts are included, so a key such as "Ctrl+T" can be searched for as well. No folding
// happens here; filterHelpCard expects it to be done already.
std::string helpRowSearchText(std::string_view cardName, const NativeHelpFeature& feature) {
    std::string text(cardName);
    text += ' ';
    text += feature.name;
    for (const std::string* part : {&feature.how, &feature.note}) {
        text += ' ';
        text += *part;
    }
    for (const std::string& shortcut : feature.shortcuts) {
        text += ' ';
        text += shortcut;
    }
    return text;
}

// The texts in `foldedRowTexts` go with the features by index, so they must be in the same order.
// The query has to be folded in the same way as the texts, because the search compares bytes.
HelpCardFilter filterHelpCard(const NativeHelpGroup& group, const std::vector<std::string>& foldedRowTexts,
                              std::string_view foldedQuery) {
    HelpCardFilter filter;
    const std::size_t rows = group.features.size();
    filter.rowVisible.assign(rows, false);
    filter.separatorVisible.assign(rows, false);
    filter.iconVisible.assign(rows, true);
    for (std::size_t index = 0; index < rows; ++index) {
        // An empty query shows each row, even without a text. With a query, a row beyond the end
        // of the texts counts as no match rather than being read out of range.
        const bool matches = foldedQuery.empty() ||
                             (index < foldedRowTexts.size() &&
                              foldedRowTexts[index].find(foldedQuery) != std::string::npos);
        if (!matches) {
            continue;
        }
        // Taken before the count goes up, so it marks the first visible row, not row 0. If only
        // rows 1 and 2 of three match, row 1 has no separator, row 2 has one, and the count is 2.
        const bool first = filter.count == 0;
        filter.rowVisible[index] = true;
        filter.separatorVisible[index] = !first;
        // The first visible row hides its icon when the card's own symbol is the same, so the
        // symbol isn't shown twice in a row. Later rows keep theirs.
        filter.iconVisible[index] = !(first && group.features[index].symbol == group.groupSymbol);
        ++filter.count;
    }
    return filter;
}

// The line break keeps the two parts apart: topic 1 with "2x" and topic 12 with "x" give different
// signatures.
std::string helpFilterSignature(int topicIndex, std::string_view trimmedQuery) {
    return std::to_string(topicIndex) + "\n" + std::string(trimmedQuery);
}

std::string helpSummaryText(int visible, int total, int cards) {
    // With nothing filtered out the text gives the number of topics, as in "40 actions · 6
    // topics". Otherwise `cards` is not used and it reads "7 of 40 actions".
    if (visible == total) {
        return std::to_string(total) + " actions · " + std::to_string(cards) + " topics";
    }
    return std::to_string(visible) + " of " + std::to_string(total) + " actions";
}

std::string helpEmptyDetail(std::string_view trimmedQuery) {
    if (trimmedQuery.empty()) {
        return "Choose another topic to browse the available actions.";
    }
    // A long query is cut so that the message stays short. Comparing byte sizes shows whether
    // anything was cut, and only then is the ellipsis added.
    std::string shown = firstCharacters(trimmedQuery, 120);
    if (shown.size() < trimmedQuery.size()) {
        shown += "…";
    }
    return "No actions match “" + shown + "”. Try another word or choose All topics.";
}

// ---- The guide --------------------------------------------------------------------------------------

std::vector<GuideSection> guideSections(const nlohmann::json& catalog) {
    std::vector<GuideSection> sections;
    // A section without a title or body is kept, with an empty string in its place, so the list
    // has as many sections as the catalog has entries.
    for (const nlohmann::json& entry : helpListAt(catalog, "guide")) {
        sections.push_back({helpStringAt(entry, "title"), helpStringAt(entry, "body")});
    }
    return sections;
}

// The query goes last because it may contain a colon itself, while the two numbers cannot.
// Revision 7 with 120 sounds and the query "kick" gives "7:120:kick".
std::string guideSignature(std::int64_t libraryRevision, std::size_t soundCount, std::string_view query) {
    return std::to_string(libraryRevision) + ":" + std::to_string(soundCount) + ":" + std::string(query);
}

std::string guideBodyFilled(std::string_view body, std::int64_t sounds, std::int64_t packs, bool comparisonBuild) {
    std::string text(body);
    // The placeholders with their noun must be replaced before the bare ones. Otherwise the number
    // would already be filled in, the longer text would no longer be found, and a count of 1 would
    // read "1 sounds".
    replaceEvery(text, "{{soundCount}} sounds", formatCounted(sounds, "sound", "sounds"));
    replaceEvery(text, "{{packCount}} packs", formatCounted(packs, "pack", "packs"));
    // What is left are placeholders without the noun; they get plain digits.
    replaceEvery(text, "{{soundCount}}", std::to_string(sounds));
    replaceEvery(text, "{{packCount}}", std::to_string(packs));
    replaceEvery(text, "ZAV Library", comparisonBuild ? "ZAV Vorlek A-251" : "ZAV Vorlek");
    return text;
}

// Expects the body after guideBodyFilled, so that a search matches the numbers and names the
// reader sees and not the placeholders.
bool guideSectionShown(std::string_view title, std::string_view filledBody, std::string_view trimmedQuery) {
    if (trimmedQuery.empty()) {
        return true;
    }
    std::string joined(title);
    joined += filledBody;
    return localizedCaseInsensitiveContains(joined, trimmedQuery);
}

std::vector<GuideLine> guideBodyLines(std::string_view body) {
    // Matches modifier signs with what follows them, named keys with their combinations, digit
    // ranges such as 1–5, and a slash only after "press ", so that slashes elsewhere stay plain.
    // "Ctrl+Alt+L" is one match. The pattern is compiled once; if that fails, the lines still come
    // out, without any emphasis.
    static const std::optional<SearchRegex> shortcut = SearchRegex::compile(
        "(?:[⌘⌥⌃⇧]+\\S*|\\b(?:Space|Return|Tab|Shift|Escape|Delete|Backspace|Command|Option|Control|Ctrl|Alt)"
        "(?:[–+-][A-Za-z0-9]+)*\\b|\\b[0-9]–[0-9]\\b|(?<=press )/)");
    std::string text(body);
    // Puts each sentence on its own line; the full stop stays and the space after it goes. "Press
    // Space. Then Tab." becomes two lines, with the ranges 6 to 11 and 5 to 8 marked.
    replaceEvery(text, ". ", ".\n");
    std::vector<GuideLine> lines;
    std::size_t start = 0;
    // When no line break is left, `end` is the text's size and `start` moves one past it, which
    // ends the loop, for an empty text too.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        // Lines that end in a carriage return and line feed would otherwise keep the return as a
        // visible or stray character.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank lines are dropped, including one that held only a carriage return.
        if (!line.empty()) {
            // The line is moved into the result before the search, so the ranges refer to the very
            // text they are stored with.
            GuideLine guide{std::move(line), {}};
            std::size_t from = 0;
            while (shortcut && from < guide.text.size()) {
                const auto match = shortcut->find(guide.text, from);
                // An empty match would leave `from` where it is and repeat forever, so it ends the
                // search of this line.
                if (!match || match->second <= match->first) {
                    break;
                }
                guide.semibold.push_back(*match);
                // The next search starts where this match ends, so the ranges are in ascending
                // order and don't overlap.
                from = match->second;
            }
            lines.push_back(std::move(guide));
        }
        start = end + 1;
    }
    return lines;
}

} // namespace zav
