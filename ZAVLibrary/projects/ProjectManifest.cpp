/*
 * Converts a project manifest between its JSON text and typed values, and builds one from a stored
 * project for export. Reading is strict: fromJSON gives a whole manifest or none, using small
 * Reader objects that remember whether any key had the wrong kind. Building is lenient:
 * makeManifest takes what a project record and its cues offer and fills gaps with defaults,
 * preferring the library's current values for sounds it can still resolve. Optional fields that
 * are none are left out of the JSON and read back as none.
 */
#include "projects/ProjectManifest.h"

#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "platform/BundleInfo.h"
#include "platform/JSONShape.h"
#include "projects/ProjectsDocument.h"
#include "storage/app/ApplicationFolders.h"

#include <cmath>

namespace zav {

namespace {

using json = nlohmann::json;

// Readers of one key: absent or null is none; a value of another kind makes the manifest unreadable.
struct Reader {
    // Held by reference, and find() returns pointers into it, so the JSON value must outlive the
    // Reader.
    const json& object;
    // Set on the first bad key and not cleared again, so a caller can read many keys in a row and
    // test once at the end. Whatever was read is to be used only if this is still false.
    bool failed = false;

    const json* find(const char* key) {
        const auto found = object.find(key);
        return found == object.end() || found->is_null() ? nullptr : &*found;
    }
    std::optional<std::string> text(const char* key) {
        const json* value = find(key);
        if (!value) {
            return std::nullopt;
        }
        if (!value->is_string()) {
            failed = true;
            return std::nullopt;
        }
        return value->get<std::string>();
    }
    // Here absence counts as a failure too. The empty text returned merely lets the caller go on
    // to its test of `failed`; a text that is present but empty passes.
    std::string requiredText(const char* key) {
        auto value = text(key);
        failed |= !value;
        return value.value_or(std::string());
    }
    std::optional<double> number(const char* key) {
        const json* value = find(key);
        if (!value) {
            return std::nullopt;
        }
        if (!value->is_number()) {
            failed = true;
            return std::nullopt;
        }
        return value->get<double>();
    }
    std::optional<std::int64_t> integer(const char* key) {
        const json* value = find(key);
        if (!value) {
            return std::nullopt;
        }
        // A number with a point reads within ±9.2e18 only.
        if (!value->is_number_float() || std::fabs(value->get<double>()) < 9.2e18) {
            if (const std::optional<std::int64_t> number = wholeJSONNumber(*value)) {
                return number;
            }
        }
        failed = true;
        return std::nullopt;
    }
    // None when the key is absent, but an engaged empty list for "[]"; importedLinks relies on
    // this difference to choose between "links" and "urls".
    std::optional<std::vector<ProjectManifest::Link>> links(const char* key) {
        const json* value = find(key);
        if (!value) {
            return std::nullopt;
        }
        if (!value->is_array()) {
            failed = true;
            return std::nullopt;
        }
        std::vector<ProjectManifest::Link> result;
        for (const auto& element : *value) {
            if (!element.is_object()) {
                failed = true;
                return std::nullopt;
            }
            // Each link gets its own Reader, whose failure is passed up to this one below. A link
            // without a label therefore makes the whole manifest unreadable, even though the list
            // is still returned.
            Reader link{element};
            result.push_back({link.requiredText("label"), link.requiredText("url")});
            failed |= link.failed;
        }
        return result;
    }
};

// A record's integral number when it is one (an integer, or a whole floating value in range).
std::optional<std::int64_t> integral(const json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number()) {
        return std::nullopt;
    }
    Reader reader{record};
    auto value = reader.integer(key);
    return reader.failed ? std::nullopt : value;
}

// As lenient as integral(), but fractions are kept.
std::optional<double> number(const json& record, const char* key) {
    const auto found = record.find(key);
    if (found == record.end() || !found->is_number()) {
        return std::nullopt;
    }
    return found->get<double>();
}

std::optional<std::string> text(const json& record, const char* key) {
    const std::string* value = jsonText(record, key);
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

json linksJSON(const std::vector<ProjectManifest::Link>& links) {
    json result = json::array();
    for (const auto& link : links) {
        result.push_back({{"label", link.label}, {"url", link.url}});
    }
    return result;
}

} // namespace

// A sound of unknown length adds nothing, so the sum is a lower bound: 1.5, none and 2.0 give 3.5.
double ProjectManifest::totalDuration() const {
    double total = 0;
    for (const auto& entry : sounds) {
        total += entry.dur.value_or(0);
    }
    return total;
}

// Unknown sizes count as 0 here too.
std::int64_t ProjectManifest::totalSizeKb() const {
    std::int64_t total = 0;
    for (const auto& entry : sounds) {
        total += entry.sizeKb.value_or(0);
    }
    return total;
}

// The inverse of fromJSON: a key added here needs its reader there. Required fields are written
// even when empty; an optional one that is none gets no key, not a null.
json ProjectManifest::toJSON() const {
    json info = json::object();
    info["name"] = project.name;
    info["description"] = project.description;
    info["author"] = project.author;
    info["created"] = project.created;
    info["updated"] = project.updated;
    if (project.notes) {
        info["notes"] = *project.notes;
    }
    if (project.color) {
        info["color"] = *project.color;
    }
    if (project.colorName) {
        info["colorName"] = *project.colorName;
    }
    if (project.tags) {
        info["tags"] = *project.tags;
    }
    if (project.links) {
        info["links"] = linksJSON(*project.links);
    }
    if (project.urls) {
        info["urls"] = linksJSON(*project.urls);
    }
    // Written as an object as soon as counts are present, even if none of its three values is.
    if (project.counts) {
        json counts = json::object();
        if (project.counts->sounds) {
            counts["sounds"] = *project.counts->sounds;
        }
        if (project.counts->durationSec) {
            counts["durationSec"] = *project.counts->durationSec;
        }
        if (project.counts->sizeKb) {
            counts["sizeKb"] = *project.counts->sizeKb;
        }
        info["counts"] = std::move(counts);
    }
    json entries = json::array();
    for (const auto& entry : sounds) {
        json value = {{"rel", entry.rel}, {"name", entry.name}, {"pool", entry.pool}};
        if (entry.category) {
            value["category"] = *entry.category;
        }
        if (entry.dur) {
            value["dur"] = *entry.dur;
        }
        if (entry.sizeKb) {
            value["sizeKb"] = *entry.sizeKb;
        }
        if (entry.file) {
            value["file"] = *entry.file;
        }
        entries.push_back(std::move(value));
    }
    json result = {
        {"format", format}, {"version", version},           {"exportedAt", exportedAt},      {"app", app},
        {"project", info},  {"sounds", std::move(entries)}, {"includesAudio", includesAudio}};
    if (libraryRoot) {
        result["libraryRoot"] = *libraryRoot;
    }
    // An empty list is written as "[]" and not left out, so it comes back as present and empty.
    if (studio) {
        json list = json::array();
        for (const auto& entry : *studio) {
            // Goes through text: the entry's own JSON is serialised and parsed again into the type
            // used in this file.
            list.push_back(json::parse(entry.toJson().dump()));
        }
        result["studio"] = std::move(list);
    }
    return result;
}

std::string ProjectManifest::encoded() const {
    // Indented by two blanks, with non-ASCII characters left as they are. Bytes that are not valid
    // UTF-8, as a file name may hold, are written as the replacement character; the default
    // handler would throw and no manifest could be written.
    return toJSON().dump(2, ' ', false, json::error_handler_t::replace);
}

// One unreadable part makes the whole result none, so a caller does not see a half-filled
// manifest. Kinds and required keys are checked here, not the values: any text passes as "format"
// and any whole number as "version".
std::optional<ProjectManifest> ProjectManifest::fromJSON(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    Reader reader{value};
    ProjectManifest manifest;
    manifest.format = reader.requiredText("format");
    const auto version = reader.integer("version");
    // integer() treats an absent key as allowed, so the missing version has to be turned into a
    // failure by hand.
    reader.failed |= !version;
    manifest.version = version.value_or(0);
    manifest.exportedAt = reader.requiredText("exportedAt");
    manifest.app = reader.requiredText("app");
    manifest.libraryRoot = reader.text("libraryRoot");
    // Required like the texts above, but Reader has no method for a boolean, so it is tested
    // directly. A null counts as absent.
    const json* includes = reader.find("includesAudio");
    if (!includes || !includes->is_boolean()) {
        return std::nullopt;
    }
    manifest.includesAudio = includes->get<bool>();

    const json* info = reader.find("project");
    const json* sounds = reader.find("sounds");
    // The first test of the top-level reader, so a "libraryRoot" of the wrong kind is also caught
    // here.
    if (reader.failed || !info || !info->is_object() || !sounds || !sounds->is_array()) {
        return std::nullopt;
    }
    Reader project{*info};
    manifest.project.name = project.requiredText("name");
    manifest.project.description = project.requiredText("description");
    manifest.project.author = project.requiredText("author");
    manifest.project.created = project.requiredText("created");
    manifest.project.updated = project.requiredText("updated");
    manifest.project.notes = project.text("notes");
    manifest.project.color = project.text("color");
    manifest.project.colorName = project.text("colorName");
    // Absent tags stay none while "[]" becomes an empty list. One tag that is not text rejects the
    // manifest.
    if (const json* tags = project.find("tags")) {
        if (!tags->is_array()) {
            return std::nullopt;
        }
        std::vector<std::string> list;
        for (const auto& tag : *tags) {
            if (!tag.is_string()) {
                return std::nullopt;
            }
            list.push_back(tag.get<std::string>());
        }
        manifest.project.tags = std::move(list);
    }
    manifest.project.links = project.links("links");
    manifest.project.urls = project.links("urls");
    if (const json* counts = project.find("counts")) {
        if (!counts->is_object()) {
            return std::nullopt;
        }
        // A separate Reader, because `counts` has its own keys; its failure is tested at once, as
        // it does not reach `project`. Each of the three numbers may be missing.
        Reader reading{*counts};
        Info::Counts values;
        values.sounds = reading.integer("sounds");
        values.durationSec = reading.number("durationSec");
        values.sizeKb = reading.integer("sizeKb");
        if (reading.failed) {
            return std::nullopt;
        }
        manifest.project.counts = values;
    }
    // Covers everything read through `project` above, the two link lists included.
    if (project.failed) {
        return std::nullopt;
    }
    for (const auto& element : *sounds) {
        if (!element.is_object()) {
            return std::nullopt;
        }
        Reader entry{element};
        Entry sound;
        sound.rel = entry.requiredText("rel");
        sound.name = entry.requiredText("name");
        sound.pool = entry.requiredText("pool");
        sound.category = entry.text("category");
        sound.dur = entry.number("dur");
        sound.sizeKb = entry.integer("sizeKb");
        sound.file = entry.text("file");
        if (entry.failed) {
            return std::nullopt;
        }
        manifest.sounds.push_back(std::move(sound));
    }
    try {
        // Runs even when there is no "studio" key, and an exception from it makes the manifest
        // unreadable.
        std::vector<StudioProjectEntry> entries = StudioProjectEntry::entriesOfManifest(value);
        // The entries are kept only if the key is there and not null, so none still means "no
        // Studio part" and an empty list means one without sounds.
        if (value.contains("studio") && !value["studio"].is_null()) {
            manifest.studio = std::move(entries);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return manifest;
}

// Depends on nothing but the bundle info passed in: a build tag selects the longer name.
std::string manifestAppName(const json& info) {
    return comparisonBuildTag(info) ? "ZAV Vorlek A-251" : "ZAV Vorlek";
}

// None when the model holds no peaks for the sound; manifestEntry then turns to the cue.
std::optional<double> storedDuration(const NativeLibraryModel& model, const std::string& soundID) {
    const auto found = model.peaks().find(soundID);
    if (found == model.peaks().end()) {
        return std::nullopt;
    }
    return found->second.d;
}

// Every cue gives an entry, so the manifest has as many sounds as the project has cues. A sound
// the library can resolve is described by its present state, so a file renamed since the cue was
// made is exported under its current name; otherwise the values saved in the cue are used.
ProjectManifest::Entry manifestEntry(NativeLibraryModel& model, const json& cue) {
    ProjectManifest::Entry entry;
    if (const auto item = model.projects().resolveCue(cue)) {
        entry.rel = item->rel;
        entry.name = model.displayName(*item);
        entry.pool = model.poolID(*item);
        entry.category = item->category;
        entry.dur = storedDuration(model, item->id);
        // With no stored duration and a cue "dur" of 2.5, the entry gets 2.5; with neither, it
        // stays none.
        if (!entry.dur) {
            entry.dur = number(cue, "dur");
        }
        entry.sizeKb = item->sizeKb;
        entry.file = item->file;
        return entry;
    }
    // The three required fields need some text, as fromJSON would refuse the manifest without
    // them; the rest may stay none.
    entry.rel = text(cue, "rel").value_or("");
    entry.name = text(cue, "name").value_or("Missing sound");
    entry.pool = text(cue, "pool").value_or("");
    entry.category = text(cue, "category");
    entry.dur = number(cue, "dur");
    entry.sizeKb = integral(cue, "sizeKb");
    entry.file = text(cue, "file");
    return entry;
}

// Fills in what the record and the library provide. "colorName", "urls" and the Studio list are
// not set here, so a caller that wants them adds them to the result. The project itself is not
// changed.
ProjectManifest makeManifest(NativeLibraryModel& model, const json& project, bool includeAudio) {
    ProjectManifest manifest;
    // Taken once, so a missing "created" or "updated" and the export time all show the same
    // moment.
    const std::string now = projectTimestampNow();
    // All or nothing: if one of three cues is not an object, the list is empty and not two long.
    // manifestEntry can therefore rely on getting an object.
    const json cues = [&] {
        const auto found = project.find("cues");
        if (found == project.end() || !found->is_array()) {
            return json::array();
        }
        for (const auto& cue : *found) {
            if (!cue.is_object()) {
                return json::array();
            }
        }
        return *found;
    }();
    for (const auto& cue : cues) {
        manifest.sounds.push_back(manifestEntry(model, cue));
    }
    ProjectManifest::Info& info = manifest.project;
    info.name = text(project, "name").value_or("Project");
    info.description = text(project, "description").value_or("");
    info.author = text(project, "author").value_or("");
    info.created = text(project, "created").value_or(now);
    info.updated = text(project, "updated").value_or(now);
    info.notes = text(project, "notes");
    info.color = text(project, "color");
    if (const auto tags = project.find("tags"); tags != project.end() && tags->is_array()) {
        std::vector<std::string> list;
        bool allText = true;
        for (const auto& tag : *tags) {
            // Stays false after the first tag that is not text, and the tags are then left out
            // altogether.
            allText &= tag.is_string();
            if (allText) {
                list.push_back(tag.get<std::string>());
            }
        }
        if (allText) {
            info.tags = std::move(list);
        }
    }
    // Set before the urls are examined, so an exported manifest has a "links" list even when the
    // project has none or they are malformed.
    info.links.emplace();
    if (const auto urls = project.find("urls"); urls != project.end() && urls->is_array()) {
        std::vector<ProjectManifest::Link> links;
        bool wellFormed = true;
        for (const auto& link : *urls) {
            if (!link.is_object()) {
                wellFormed = false;
                break;
            }
            for (const auto& [key, value] : link.items()) {
                // Tests every key of the link, not just the two used: {"label": "A", "url": null}
                // makes the whole list malformed and leaves "links" empty. A key that is missing
                // altogether is fine and becomes empty text.
                wellFormed &= value.is_string();
            }
            if (!wellFormed) {
                break;
            }
            links.push_back({text(link, "label").value_or(""), text(link, "url").value_or("")});
        }
        if (wellFormed) {
            info.links = std::move(links);
        }
    }
    // Has to come after the loop that fills `sounds`, because both totals are summed from it. Two
    // sounds of 1.5 and unknown length give a count of 2 and 1.5 seconds.
    info.counts = ProjectManifest::Info::Counts{static_cast<std::int64_t>(cues.size()),
                                                manifest.totalDuration(), manifest.totalSizeKb()};
    manifest.exportedAt = now;
    manifest.app = manifestAppName(mainBundleInfo());
    if (const auto root = model.library().sourceRootURL()) {
        manifest.libraryRoot = root->string();
    }
    // Merely records what the caller intends; no audio is gathered here.
    manifest.includesAudio = includeAudio;
    return manifest;
}

} // namespace zav
