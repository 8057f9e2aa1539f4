/*
 * Feeds arbitrary text and JSON to the readers and writers of stored state and calls brokenPromise
 * when a rule fails. studioDrafts takes the input first as one entry's text and then as a state
 * object, whose drafts go on to the naming, sent-file and session checks. settingsReaders runs the
 * legacy, feedback and help checks over the same bytes, while voiceHistory builds a small library
 * from the input and compares the resulting list with its own count. Many checks are round trips:
 * decode, encode, decode again, compare. writeStoredSeeds writes starting inputs for all three.
 */
#include "StoredEntries.h"

#include "FuzzSupport.h"

#include "composition/model/StudioCoding.h"
#include "composition/store/StudioPackageDrafts.h"
#include "composition/store/StudioStoredTexts.h"
#include "composition/store/StudioUntitledNames.h"
#include "platform/AtomicFile.h"
#include "platform/Utf8.h"
#include "quicksearch/QuickVoiceSettings.h"
#include "settings/BetaFeedbackRules.h"
#include "settings/HelpCatalog.h"
#include "settings/LegacySettingsImport.h"
#include "storage/library/LibrarySnapshot.h"
#include "studio/session/StudioSentFiles.h"
#include "studio/session/StudioSessionTestSupport.h"
#include "voice/VoiceHistory.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zav::fuzz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Compares the text with what wellFormedUtf8 makes of it: equal means that there was nothing to
// change.
bool isWellFormed(std::string_view text) {
    return wellFormedUtf8(text) == text;
}

// Looks a key up without throwing or inserting. An absent key, a value that is not an object and a
// discarded parse all give null. The pointer reaches into `object`, so it holds only while that
// value lives unchanged.
const json* member(const json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// ---- Studio's stored sounds --------------------------------------------------------------------------

// A sound that reads must write a text that reads back as the same sound, and write it the same again.
void checkMixText(std::string_view text) {
    const auto mix = decodeStudioMixText(text);
    if (!mix) {
        return;
    }
    // The round trip starts from the decoded sound, not from the input text: an input spelled in
    // another way than the encoder's is fine, but from the first encoding on the text must stay
    // the same.
    const auto written = encodeStudioMixText(*mix);
    if (!written) {
        return; // larger than a stored document may be: left out of the write, never half written
    }
    const auto again = decodeStudioMixText(*written);
    if (!again || !(*again == *mix)) {
        brokenPromise("a stored sound that does not read back the same after writing");
    }
    // `written` is an optional holding a text here, so a second encoding that yields nothing fails
    // this comparison too.
    if (encodeStudioMixText(*again) != written) {
        brokenPromise("a stored sound whose text changes with every write");
    }
    if (mix->video) {
        // The reference-video record: a file it finds is a regular one.
        if (const auto resolved = mix->video->resolve()) {
            std::error_code error;
            // The error_code overload does not throw and answers false on an error, so a file that
            // vanished or cannot be examined counts as a failure.
            if (!fs::is_regular_file(resolved->file, error)) {
                brokenPromise("a reference video resolved to something other than a file");
            }
        }
    }
}

// The same round trip as for a sound, but it compares the entries only, not the text of a second
// write.
void checkRecoveredText(std::string_view text) {
    const auto entry = decodeRecoveredText(text);
    if (!entry) {
        return;
    }
    const auto written = encodeRecoveredText(*entry);
    if (!written) {
        return;
    }
    const auto again = decodeRecoveredText(*written);
    if (!again || !(*again == *entry)) {
        brokenPromise("a recovery entry that does not read back the same after writing");
    }
}

// Builds the name again from its number and compares, so a name must be spelled exactly as the
// prefix and plain decimal number give it. Were "02" parsed as 2, it would fail here because 2 is
// written back as "2".
bool isUntitledName(const std::string& name) {
    const auto number = untitledNumber(name);
    return number && *number >= 1 && name == std::string(kUntitledPrefix) + std::to_string(*number);
}

// `record` is null when the state has no such key and may otherwise be JSON of any shape; the
// readers and writers called here must cope with both.
void checkSentFiles(const json* record, const std::vector<StudioMix>& mixes) {
    for (const auto& [key, name] : readStudioSentFiles(record)) {
        if (!isStudioSentFileName(name)) {
            brokenPromise("a sent-file record entry that is not one plain name");
        }
    }
    const StudioSentFileName chosen = studioSentFileName(record, "0A1B2C3D-0000-4000-8000-00000000ABCD",
                                                         "Door", [](const std::string&) { return false; });
    if (!isStudioSentFileName(chosen.fileName)) {
        brokenPromise("a sent file named with more than one plain name");
    }
    // The new record is read back through the same reader, so an entry that the writer adds but
    // the reader drops counts as lost.
    const json written = studioSentFilesWith(record, "0A1B2C3D-0000-4000-8000-00000000ABCD", chosen.fileName);
    if (readStudioSentFiles(&written).count("0A1B2C3D-0000-4000-8000-00000000ABCD") != 1) {
        brokenPromise("a sent-file record that loses the entry just written");
    }
    // Which sound a layer's file was sent as: only a file that lies in the sends folder itself (or in a
    // folder of placed copies) can be one.
    const fs::path sends = scratch() / kStudioSendsFolderName;
    for (const StudioMix& mix : mixes) {
        for (const StudioLayer& layer : mix.layers) {
            if (!layer.sourcePath) {
                continue;
            }
            // Checked in one direction only: a key implies the right folder, while a file in the
            // right folder without a key passes.
            if (studioSentSoundKey(*layer.sourcePath, sends, record)) {
                // Normalised as text, without touching the disk, so that `sends/../Door.wav` is
                // judged by where it ends up, which is beside the sends folder and not in it.
                const fs::path file = fs::path(*layer.sourcePath).lexically_normal();
                if (file.parent_path() != sends &&
                    file.parent_path().filename() != kStudioPlacedCopiesFolderName) {
                    brokenPromise("a file outside the sends folder taken for a sent sound");
                }
            }
        }
    }
}

// The stored lists as a Studio session keeps them: a sound stored goes first with the entries that do not
// read kept after the written ones in their order, and a sound moved to recovery and put back comes back
// whole.
void sessionRoundTrip(const json& state) {
    studio_session_test::SessionHarness h;
    h.session.realDrafts = true;
    for (const std::string_view key :
         {kStudioDraftsKey, kStudioRecentKey, kStudioRecoveryKey, kStudioUntitledNamesKey}) {
        if (const json* value = member(state, std::string(key).c_str())) {
            h.library.values[std::string(key)] = *value;
        }
    }
    // Noted before anything is written, since the later checks compare the end of the stored list
    // with it. The recovery list gets the same treatment below.
    const std::vector<std::string> unreadableDrafts = h.session.readDraftStore().unreadable;
    (void)h.session.loadDrafts();
    (void)h.session.loadRecovery();
    const std::vector<std::string> unreadableRecovery = h.session.unreadableEntries(kStudioRecoveryKey);
    // The size test has to come first: with a tail longer than the list, the iterator would be
    // moved to before the list's beginning. An empty tail matches any list.
    const auto endsWith = [](const std::vector<std::string>& list, const std::vector<std::string>& tail) {
        return list.size() >= tail.size() &&
               std::equal(tail.begin(), tail.end(), list.end() - static_cast<std::ptrdiff_t>(tail.size()));
    };

    StudioMix open;
    open.name = "Fuzzed";
    open.layers.resize(2);
    open.layers[1].id = "00000000-0000-4000-8000-0000000000F2";
    h.session.replaceMix(open);
    h.session.mutableHistory().start(open);
    h.session.storeDraft();
    const std::vector<std::string> drafts =
        storedTextList(h.library.stateValue(std::string(kStudioDraftsKey)));
    // front() must not be called on an empty list, so an empty list becomes an empty optional and
    // fails below just like a first entry that does not decode.
    const auto first = drafts.empty() ? std::nullopt : decodeStudioMixText(drafts.front());
    // The order of the conditions matters: endsWith has shown that the list is at least as long as
    // its unreadable tail, so the unsigned subtraction cannot wrap. The limit applies to the
    // written entries alone: 10 stored with 3 unreadable count as 7.
    if (!first || first->id != open.id || !endsWith(drafts, unreadableDrafts) ||
        drafts.size() - unreadableDrafts.size() > kStudioDraftsLimit) {
        brokenPromise("a stored sound not first, or the unreadable drafts not kept after the written ones");
    }

    // Closes the sound as decoded from the stored list rather than `open`, so the rest of the trip
    // follows what was really stored.
    h.session.closeSoundToRecovery(*first);
    // Kept as a copy until the end of the trip: its first entry is what the restored draft must
    // equal.
    const auto recovered = h.session.loadRecovery();
    if (recovered.empty() || recovered.front().mix.id != open.id ||
        !endsWith(storedTextList(h.library.stateValue(std::string(kStudioRecoveryKey))),
                  unreadableRecovery)) {
        brokenPromise("a sound moved to recovery is not its latest entry, or unreadable entries went");
    }
    for (const StudioMix& draft : h.session.loadDrafts()) {
        if (draft.id == open.id) {
            brokenPromise("a sound moved to recovery is still a draft");
        }
    }
    // Another one closed after it: that one first, this one right after it, whatever dates the stored
    // entries carry (a clock that ran ahead and was put right); neither is cut.
    StudioMix later = open;
    later.id = "00000000-0000-4000-8000-0000000000F3";
    later.name = "Fuzzed later";
    h.session.closeSoundToRecovery(later);
    const auto both = h.session.loadRecovery();
    if (both.size() < 2 || both[0].mix.id != later.id || both[1].mix.id != open.id) {
        brokenPromise("the sound closed before the latest is not second in recovery");
    }
    // By now this sound is second in recovery, so restoring it must go by its id and not by taking
    // the first entry.
    h.session.restoreFromRecovery(open.id, false);
    const auto back = h.session.loadDrafts();
    if (back.empty() || !(back.front() == recovered.front().mix)) {
        brokenPromise("a sound put back from recovery is not the sound that went");
    }
    h.session.renameTemplateNamedDrafts();
    // An empty result counts as a failure too: the session must be able to offer a name whatever
    // the stored list held.
    if (const auto name = h.session.nextUntitledName(); !name || !isUntitledName(*name)) {
        brokenPromise("the session's next untitled name is malformed");
    }
}

} // namespace

void studioDrafts(std::span<const std::uint8_t> bytes) {
    const std::string_view text = textOf(bytes);
    // The input as one entry's text, as the readers see each element of the lists.
    checkMixText(text);
    checkRecoveredText(text);

    // With exceptions turned off, invalid JSON gives a discarded value. The two single-entry
    // checks have already run by then, so input that is not JSON still exercises them.
    const json state = json::parse(text, nullptr, false);
    if (state.is_discarded()) {
        return;
    }
    // Null when the state is valid JSON but no object, such as [1]. The list checks then run on
    // nothing, and only the session trip at the end asks for an object.
    const json* drafts = member(state, std::string(kStudioDraftsKey).c_str());
    const std::vector<std::string> texts = storedTextList(drafts);
    if (!storedTextListEquals(drafts, texts)) {
        brokenPromise("a stored list that differs from what was read from it");
    }
    std::vector<StudioMix> mixes;
    for (const std::string& entry : texts) {
        checkMixText(entry);
        // Entries that do not decode are left out, so `mixes` can be shorter than `texts` and
        // their positions do not correspond.
        if (auto mix = decodeStudioMixText(entry)) {
            mixes.push_back(std::move(*mix));
        }
    }
    for (const std::string& entry : storedTextList(member(state, std::string(kStudioRecentKey).c_str()))) {
        checkMixText(entry);
    }
    for (const std::string& entry : storedTextList(member(state, std::string(kStudioRecoveryKey).c_str()))) {
        checkRecoveredText(entry);
    }

    // A package adding no sounds has nothing to write.
    const StudioPackageDrafts withPackage =
        studioDraftsWithPackage({}, std::nullopt, drafts, scratch() / "restored");
    if (withPackage.added != 0 || !withPackage.drafts.empty()) {
        brokenPromise("a package without sounds changed the drafts");
    }

    // Untitled names: the next one is free, and renaming gives every renamed sound a name of its own.
    std::vector<std::string> names;
    for (const StudioMix& mix : mixes) {
        names.push_back(mix.name);
    }
    // `names` may hold duplicates and may be empty; the result must be well formed and new in each
    // case.
    const std::string next = nextUntitledName(names);
    if (!isUntitledName(next) || std::find(names.begin(), names.end(), next) != names.end()) {
        brokenPromise("the next untitled name is taken or malformed");
    }
    // A copy, because the loop compares the names at equal positions before and after. This relies
    // on the renaming neither reordering nor resizing the list.
    std::vector<StudioMix> renamed = mixes;
    if (renameTemplateNamedMixes(renamed, studioTemplateNames())) {
        std::set<std::string> given;
        for (std::size_t i = 0; i < renamed.size(); ++i) {
            if (renamed[i].name == mixes[i].name) {
                continue;
            }
            // A renamed sound must have no saved path, and its new name must be unused. `given`
            // catches two sounds renamed alike, since the second insert fails. `names` holds the
            // names from before the renaming, so a name that another sound has just given up still
            // counts as taken.
            if (mixes[i].savedPath || !isUntitledName(renamed[i].name) ||
                !given.insert(renamed[i].name).second ||
                std::find(names.begin(), names.end(), renamed[i].name) != names.end()) {
                brokenPromise("a template-named sound renamed onto a name in use");
            }
        }
    }

    checkSentFiles(member(state, kStudioSentFilesKey), mixes);
    if (state.is_object()) {
        sessionRoundTrip(state);
    }
}

// ---- The settings readers ----------------------------------------------------------------------------

namespace {

// Lines of "key<TAB>value": the earlier edition's local storage as its page would hand it over.
void legacySettings(std::string_view text) {
    // A list of pairs and not a map, so that repeated keys reach the converter in their input
    // order.
    std::vector<std::pair<std::string, std::string>> storage;
    // Reads at most 256 lines; the text after them is ignored.
    while (!text.empty() && storage.size() < 256) {
        // find gives npos when no newline is left, and min turns that into the text's length, so
        // the last line needs no newline.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        const std::size_t tab = line.find('\t');
        // Only the first tab separates: "a<TAB>b<TAB>c" has the key "a" and the value "b<TAB>c". A
        // line without a tab is all key, with an empty value.
        storage.emplace_back(std::string(line.substr(0, tab)), tab == std::string_view::npos
                                                                   ? std::string()
                                                                   : std::string(line.substr(tab + 1)));
        // Without the min, the last line would remove one more character than there is. For
        // "ab\ncd" the first pass removes 3 characters and the second min(3, 2) = 2, which ends
        // the loop.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    const json imported = json::parse(legacySettingsJSON(storage), nullptr, false);
    // A discarded parse is no object either, so text that is not JSON at all fails here as well.
    if (!imported.is_object()) {
        brokenPromise("the earlier settings' text is not one JSON object");
    }
    for (const auto& [key, value] : imported.items()) {
        (void)value;
        if (!legacySettingKept(key)) {
            brokenPromise("an earlier setting carried over that must not be (a key or token)");
        }
    }
}

void feedback(std::string_view text, const json& value) {
    // Only asks that the encoded payload can be read again, not that it is equal; equality is
    // required of `made` further down.
    if (const auto payload = BetaFeedbackPayload::decode(text)) {
        const auto again = BetaFeedbackPayload::decode(payload->encoded());
        if (!again) {
            brokenPromise("a feedback payload we wrote does not read back");
        }
    }
    // `text` can hold any bytes and be of any length here, so the repair and the cut are left to
    // make().
    const BetaFeedbackPayload made = BetaFeedbackPayload::make(std::nullopt, text, "1.0 (1)", "settings");
    // Cutting to 2,000 leaves the text unchanged only if it is no longer than that. The count is
    // in characters: 2,000 two-byte letters take 4,000 bytes and pass.
    if (!isWellFormed(made.text) || firstCharacters(made.text, 2000) != made.text) {
        brokenPromise("feedback words sent ill-formed or past 2,000 characters");
    }
    // Asked only of well-formed input, because otherwise bad bytes in the result could come from
    // the input and not from a cut.
    if (isWellFormed(text)) {
        if (!isWellFormed(helpEmptyDetail(text))) {
            brokenPromise("the empty help card's detail cuts a character");
        }
    }
    const auto sent = BetaFeedbackPayload::decode(made.encoded());
    if (!sent || !(*sent == made)) {
        brokenPromise("the feedback sent is not the feedback written");
    }
    for (const std::int64_t total : {std::int64_t{0}, std::int64_t{25}, std::int64_t{300}}) {
        if (const auto due = feedbackPromptDue(total, member(value, "native:feedback-never"),
                                               member(value, "native:feedback-asked"),
                                               member(value, "native:feedback-last"), 1.0e9)) {
            // A milestone equal to the total is allowed: with 25, a milestone of 25 passes and one
            // of 50 fails. The asked list must be ascending, though equal neighbours pass
            // is_sorted.
            if (due->milestone > total || !std::is_sorted(due->asked.begin(), due->asked.end())) {
                brokenPromise("a feedback prompt due for a milestone not reached");
            }
        }
    }
}

void help(const json& catalog) {
    for (const NativeHelpGroup& group : helpGroups(catalog)) {
        std::vector<std::string> rows;
        for (const NativeHelpFeature& feature : group.features) {
            rows.push_back(helpRowSearchText(group.name, feature));
        }
        const HelpCardFilter filter = filterHelpCard(group, rows, "door");
        // Each of the three lists needs one element per feature: for a card of 3 features, three
        // lists of 3 and a count from 0 to 3.
        if (filter.rowVisible.size() != group.features.size() ||
            filter.separatorVisible.size() != group.features.size() ||
            filter.iconVisible.size() != group.features.size() || filter.count < 0 ||
            filter.count > static_cast<int>(group.features.size())) {
            brokenPromise("a help card filter of another size than its card");
        }
    }
    (void)helpFeatures(catalog);
    for (const GuideSection& section : guideSections(catalog)) {
        // Filled before it is split into lines, so the ranges checked below refer to the text with
        // its placeholders replaced.
        const std::string filled = guideBodyFilled(section.body, 1234, 5, false);
        (void)guideSectionShown(section.title, filled, "door");
        for (const GuideLine& line : guideBodyLines(filled)) {
            // Byte ranges [begin, end) in order, each on character boundaries (the view counts them in
            // characters).
            const auto boundary = [&text = line.text](std::size_t at) {
                // A UTF-8 continuation byte has the bits 10xxxxxx, so masking it with 0xC0 gives
                // 0x80. In "é" (C3 A9), offset 0 gives C0 and is a boundary, while offset 1 gives
                // 80 and is not. The end of the text is a boundary as well.
                return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
            };
            std::size_t after = 0;
            for (const auto& [begin, end] : line.semibold) {
                // The range is compared with the text's size before boundary() indexes into it, so
                // the order of these tests matters. [0, 3) followed by [3, 5) passes, as ranges
                // may touch; [2, 5) after [0, 3) fails because 2 < 3.
                if (begin < after || end <= begin || end > line.text.size() || !boundary(begin) ||
                    !boundary(end)) {
                    brokenPromise(
                        "a guide line's semibold range outside its text, out of order or inside a character");
                }
                after = end;
            }
        }
        (void)helpEmptyDetail(section.title);
    }
}

} // namespace

void settingsReaders(std::span<const std::uint8_t> bytes) {
    const std::string_view text = textOf(bytes);
    legacySettings(text);
    (void)legacySettingValue(text);
    // Feedback takes even a discarded value, as its lookups through member() then give null; help
    // is run only on a value that parsed.
    const json value = json::parse(text, nullptr, false);
    feedback(text, value);
    if (!value.is_discarded()) {
        help(value);
    }
}

// ---- The voice page ----------------------------------------------------------------------------------

void voiceHistory(std::span<const std::uint8_t> bytes) {
    const json value = json::parse(textOf(bytes), nullptr, false);
    if (value.is_discarded()) {
        return;
    }
    // The library's sounds: {"id": …, "rel": …, "d": seconds} each; at most 64.
    std::vector<LibrarySnapshot::Item> items;
    std::map<std::string, PeakSnapshot> peaks;
    if (const json* listed = member(value, "items"); listed != nullptr && listed->is_array()) {
        for (const json& entry : *listed) {
            // Stops at the first element that is not an object instead of skipping it: [{}, 5, {}]
            // gives one item.
            if (items.size() == 64 || !entry.is_object()) {
                break;
            }
            LibrarySnapshot::Item item;
            const json* id = member(entry, "id");
            const json* rel = member(entry, "rel");
            // Without a string id, the item gets its position as one, so the third would be "2".
            // Ids in the input may repeat, and nothing here makes them unique.
            item.id =
                id != nullptr && id->is_string() ? id->get<std::string>() : std::to_string(items.size());
            item.rel = rel != nullptr && rel->is_string() ? rel->get<std::string>() : std::string();
            item.file = fs::path(item.rel).filename().string();
            if (const json* d = member(entry, "d"); d != nullptr && d->is_number()) {
                // Only items with a numeric length get an entry; the others are looked up in vain
                // later and pass a null pointer to voiceHistoryDuration.
                peaks[item.id].d = d->get<double>();
            }
            items.push_back(std::move(item));
        }
    }
    // Two of the files exist, so that some dates are read and some are not.
    const fs::path root = scratch() / "voice-library";
    fs::create_directories(root / "Imports" / "Voice Designer");
    writePlainly(root / "Imports" / "Voice Designer" / "Hello.wav", "RIFF");
    writePlainly(root / "Bell.wav", "RIFF");

    const json* marks = member(value, std::string(kGeneratedVoicesKey).c_str());
    VoiceHistoryList list;
    list.reload(items, marks, 1, 1, [&root](const std::vector<const LibrarySnapshot::Item*>& listed) {
        return std::optional(readVoiceHistoryDates(root, listed));
    });
    std::set<std::string> marked;
    if (marks != nullptr && marks->is_object()) {
        for (const auto& [id, flag] : marks->items()) {
            // Only a JSON true marks a sound; 1 or "true" does not.
            if (flag.is_boolean() && flag.get<bool>()) {
                marked.insert(id);
            }
        }
    }
    std::size_t expected = 0;
    for (const LibrarySnapshot::Item& item : items) {
        // The || is evaluated before the ?:, so a sound that is both in the folder and marked
        // counts once.
        expected += item.rel.starts_with("Imports/Voice Designer/") || marked.contains(item.id) ? 1 : 0;
    }
    if (list.generated().size() != expected) {
        brokenPromise("the generated voices list holds other sounds than the generated ones");
    }
    using Date = fs::file_time_type;
    // A sound without a date is given the earliest possible time, which places it after the dated
    // ones in a newest-first list.
    const auto dateOf = [&list](const std::string& id) {
        const auto found = list.dates().find(id);
        return found == list.dates().end() ? Date::min() : found->second;
    };
    for (std::size_t row = 0; row < list.generated().size(); ++row) {
        const LibrarySnapshot::Item& item = list.generated()[row];
        if (row > 0) {
            const LibrarySnapshot::Item& above = list.generated()[row - 1];
            const Date before = dateOf(above.id);
            const Date now = dateOf(item.id);
            // Neighbours must have falling dates, and equal dates are ordered by rising id. Sounds
            // without a date all share the earliest time, so among themselves they must be in id
            // order.
            if (before < now || (before == now && item.id < above.id)) {
                brokenPromise("the generated voices are not newest first");
            }
        }
        const auto at = list.rowOf(item.id);
        // Compares ids and not row numbers: when two listed sounds carry the same id, the row of
        // either one is accepted.
        if (!at || list.generated()[static_cast<std::size_t>(*at)].id != item.id) {
            brokenPromise("a listed sound's row is not found");
        }
        const auto found = peaks.find(item.id);
        const std::string duration = voiceHistoryDuration(found == peaks.end() ? nullptr : &found->second);
        // Asked only when the file name itself is well formed; otherwise bad bytes in the line
        // could simply be the name's own.
        if (isWellFormed(item.file) && !isWellFormed(voiceHistoryDetail(duration, item.file))) {
            brokenPromise("a generated voice's detail line cuts a character");
        }
    }

    // The stored voice form and presets, as the voice page and Quick Voice read them.
    const std::vector<SpeechVoice> voices = {{0, "Amy", "English", "en", "female"},
                                             {3, "Bo", "Swedish", "sv", {}}};
    const json* form = member(value, std::string(kVoiceFormKey).c_str());
    const VoiceSettings settings = restoredVoiceSettings(form, voices);
    // Tested before the round trip because a NaN is unequal to itself and would make a comparison
    // of the settings meaningless.
    if (!std::isfinite(settings.speed) || !std::isfinite(settings.pitch)) {
        brokenPromise("a voice form read back with a pace or pitch that is not finite");
    }
    // Saves the restored settings, not the raw form, which may be absent or hold values that the
    // reader replaces. What was restored once must survive saving and restoring unchanged.
    const json saved = savedVoiceForm(form, settings);
    if (!(restoredVoiceSettings(&saved, voices) == settings)) {
        brokenPromise("a voice form we wrote does not read back the same");
    }
    (void)tileValues(settings, voices);
    // Steps each of the four tiles up and down from the restored settings. The results are
    // dropped, as the calls only have to run to their end.
    for (int tile = 0; tile < 4; ++tile) {
        (void)steppedVoiceSettings(settings, tile, 1, voices);
        (void)steppedVoiceSettings(settings, tile, -1, voices);
    }
    (void)voicePresets(form, member(value, "presets"), member(value, std::string(kVoicePresetsKey).c_str()),
                       voices);
}

// ---- Seeds -------------------------------------------------------------------------------------------

namespace {

// The entry's name becomes the subfolder, so each target's starting inputs lie apart from the
// others'.
void seed(const fs::path& folder, std::string_view entry, std::string_view name, std::string_view bytes) {
    fs::create_directories(folder / std::string(entry));
    writeFileAtomically(folder / std::string(entry) / std::string(name), bytes);
}

StudioMix seedMix(const std::string& name, int layers) {
    StudioMix mix;
    mix.name = name;
    for (int i = 0; i < layers; ++i) {
        StudioLayer layer;
        // Ids keep their usual length for up to nine layers: i = 0 ends in 1, while i = 9 would
        // append the two digits of 10.
        layer.id = "00000000-0000-4000-8000-00000000000" + std::to_string(i + 1);
        layer.sound = StudioSound::recording("Door", 2);
        layer.sourcePath = i == 0 ? "/tmp/Studio Sends/Door.wav" : "/library/Door.wav";
        mix.layers.push_back(layer);
    }
    return mix;
}

} // namespace

void writeStoredSeeds(const fs::path& folder) {
    StudioMix first = seedMix("Recording", 2);
    first.id = "11111111-0000-4000-8000-000000000001";
    StudioMix second = seedMix("Untitled 2", 1);
    second.id = "11111111-0000-4000-8000-000000000002";
    StudioVideo video;
    video.name = "Clip";
    video.path = "/tmp/Clip.mov";
    video.duration = 12.5;
    video.cuts = {1, 2.5};
    video.hits = {0.5};
    second.video = video;
    const std::string firstText = *encodeStudioMixText(first);
    const std::string secondText = *encodeStudioMixText(second);
    StudioRecovered recovered{first, {}};
    recovered.closed.secondsSinceReferenceDate = 7.5e8;
    json state = json::object();
    // The third text does not decode, so the session trip starts with an unreadable draft that has
    // to be kept at the end of the list.
    state[std::string(kStudioDraftsKey)] = json::array({firstText, secondText, "not a sound"});
    state[std::string(kStudioRecentKey)] = json::array({secondText});
    state[std::string(kStudioRecoveryKey)] = json::array({*encodeRecoveredText(recovered)});
    // nlohmann reads this list of string pairs as an object. The second name has a folder part, so
    // it is not the plain file name that checkSentFiles requires of entries read from the record.
    state[kStudioSentFilesKey] = {{"11111111-0000-4000-8000-000000000001", "Door.wav"},
                                  {"11111111-0000-4000-8000-000000000002", "../Door.wav"}};
    seed(folder, "studio-drafts", "state.json", state.dump());
    // This seed and the next two are single entries, for the checks that studioDrafts makes on the
    // whole input before it looks for lists.
    seed(folder, "studio-drafts", "mix.json", firstText);
    seed(folder, "studio-drafts", "video-mix.json", secondText);
    seed(folder, "studio-drafts", "recovered.json", *encodeRecoveredText(recovered));

    // Mixes a quoted string, bare words, an array and a key without the common prefix, one pair to
    // a line as legacySettings splits them.
    seed(folder, "settings-readers", "legacy.txt",
         "zavlib:theme\t\"dark\"\nzavlib:apiKey\tsecret\nzavlib:rows\t[1,2]\nother\t1\nzavlib:word\tplain");
    seed(folder, "settings-readers", "feedback.json",
         BetaFeedbackPayload::make(4, "  Works well  ", "1.0 (7)", "prompt").encoded());
    seed(folder, "settings-readers", "feedback-state.json",
         R"({"native:feedback-never":false,"native:feedback-asked":[25,50],"native:feedback-last":9.9e8})");
    // The guide's body has placeholders to fill and characters of three bytes, such as ⌘ and the
    // long dash in 1–5, so the range checks meet offsets that fall inside a character.
    seed(
        folder, "settings-readers", "catalogue.json",
        R"({"features":[{"group":"play","name":"Play","how":"Press Space to play.","icon":"play"},)"
        R"({"group":"keys","name":"⌘F","how":"Search"}],)"
        R"("groups":[{"id":"play","name":"Playing"},{"id":"keys","name":"Keys"}],)"
        R"("guide":[{"title":"Start","body":"{{soundCount}} sounds in {{packCount}} packs. Press ⌘K. Use 1–5."}]})");

    // Sound a is generated by its folder and b by its mark, while c is marked false and lies
    // elsewhere, so voiceHistory expects two rows.
    seed(
        folder, "voice-history", "history.json",
        R"({"items":[{"id":"a","rel":"Imports/Voice Designer/Hello.wav","d":3.4},{"id":"b","rel":"Bell.wav","d":1},)"
        R"({"id":"c","rel":"Other.wav"}],"native:generated-voices":{"b":true,"c":false},)"
        R"("native:voice-form":{"voice":3,"speed":1.15,"pitch":2,"place":"hall","text":"Hi"},)"
        R"("zavlib:voice-presets":[{"name":"Mine","voice":0,"speed":0.9,"pitch":-2,"place":"dry"}]})");
}

} // namespace zav::fuzz
