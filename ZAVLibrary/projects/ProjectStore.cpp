/*
 * Keeps the projects document in memory as JSON, edits it and writes it to disk through a shared
 * snapshot writer. Most edits go through updateProject, which registers an undo if asked, changes
 * the record, stamps it, saves and notifies the model. save hands the current document to the
 * writer without copying it; the next edit then clones it in mutableDocument, so a pending write
 * keeps an unchanged snapshot. Outcomes come back to finishWrite, where saveRevision_ picks out
 * the latest write. The reading side tolerates missing or wrongly typed fields, and resolve links
 * stored cues to the sounds now in the library.
 */
#include "projects/ProjectStore.h"

#include "model/NativeLibraryModel.h"
#include "model/UndoStack.h"
#include "platform/MainQueue.h"
#include "platform/TextCase.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace zav {

namespace {

bool textEquals(const nlohmann::json& object, const char* key, std::string_view value) {
    const std::string* text = jsonText(object, key);
    return text != nullptr && *text == value;
}

// The record's list under `key` when it is an array of objects, else an empty array.
nlohmann::json objectList(const nlohmann::json& record, const char* key) {
    // All or nothing: a single element that is not an object gives an empty list, so callers can
    // use the elements as objects without checking. The result is a copy, and changes to it reach
    // the record only when assigned back.
    const auto found = record.find(key);
    if (found == record.end() || !found->is_array()) {
        return nlohmann::json::array();
    }
    for (const auto& element : *found) {
        if (!element.is_object()) {
            return nlohmann::json::array();
        }
    }
    return *found;
}

// The same test as objectList without copying the list, for callers that need just the count or
// read in place.
bool isObjectList(const nlohmann::json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_array() &&
           std::all_of(found->begin(), found->end(), [](const nlohmann::json& e) { return e.is_object(); });
}

// A cue's size in kilobytes when it is an integer (very large values saturate), else 0 (unknown).
std::int64_t cueSize(const nlohmann::json& cue) {
    const auto found = cue.find("sizeKb");
    if (found == cue.end()) {
        return 0;
    }
    // Unsigned values are tested first because is_number_integer() is also true for them, and a
    // value above the signed maximum must be capped before the conversion. A fractional size such
    // as 12.5 passes neither test and gives 0.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        return value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer()) {
        return found->get<std::int64_t>();
    }
    return 0;
}

// |a − b| without overflow.
std::uint64_t distance(std::int64_t a, std::int64_t b) {
    // Unsigned subtraction wraps in a defined way, so the result is right across the sign: for -3
    // and 4, ub - ua is 7. The signed difference of the smallest and largest values would
    // overflow.
    const auto ua = static_cast<std::uint64_t>(a);
    const auto ub = static_cast<std::uint64_t>(b);
    return a > b ? ua - ub : ub - ua;
}

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    // The result is a view into `text` and is valid only as long as that text. Text made up of
    // spaces and tabs gives an empty view.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// Loads the document from `folder`, or from the model's state directory when none is given, and
// posts a notice if it was recovered or could not be read. self_ holds a pointer to this store;
// callbacks keep weak references to it, so they can tell when the store is gone.
ProjectStore::ProjectStore(NativeLibraryModel& model, MainQueue& mainQueue,
                           const std::optional<std::filesystem::path>& folder)
    : model_(model)
    , weakModel_(model.weak_from_this())
    , self_(std::make_shared<ProjectStore*>(this))
    , document_(std::make_shared<nlohmann::json>(nlohmann::json::object())) {
    const std::filesystem::path directory = folder ? *folder : model.projectStateDirectory();
    file_ = directory / kProjectsFileName;
    writer_ = NativeSnapshotWriter::shared(mainQueue, file_);
    writer_->flush(); // a write still pending from an earlier store of this file lands first
    ProjectsLoadResult loaded = loadProjectsDocument(directory);
    // Set whenever the load returned bytes, even if they gave no usable document and an empty one
    // takes its place.
    hasStoredDocument_ = !loaded.bytes.empty();
    *document_ = loaded.document ? std::move(*loaded.document) : emptyProjectsDocument();
    if (loaded.outcome == ProjectsLoadOutcome::recovered) {
        loadNotice_ = kRecoveredNotice;
    } else if (loaded.outcome == ProjectsLoadOutcome::unreadable) {
        loadNotice_ = kUnreadableNotice;
    }
    if (loadNotice_) {
        model_.postStatus(*loadNotice_);
    }
}

ProjectStore::~ProjectStore() = default;

// ---- Persistence ------------------------------------------------------------------------------------

nlohmann::json& ProjectStore::mutableDocument() {
    // Copy on write: a count above 1 means someone else, such as the writer, still holds this
    // document. After save, the next edit works on a clone. Pointers and references taken from the
    // document before this call may then refer to the old snapshot, so fetch them again.
    if (document_.use_count() > 1) {
        document_ = std::make_shared<nlohmann::json>(*document_);
    }
    return *document_;
}

nlohmann::json& ProjectStore::projectArray() {
    nlohmann::json& document = mutableDocument();
    // operator[] adds a null entry when the key is missing, which the next test turns into an
    // array. Callers can index or append without checking the type.
    nlohmann::json& list = document["projects"];
    if (!list.is_array()) {
        list = nlohmann::json::array();
    }
    return list;
}

bool ProjectStore::modelShuttingDown() const {
    return model_.isShuttingDown();
}

void ProjectStore::notifyModel() {
    // Calls a copy of the callback, so a handler that replaces onChange does not destroy the
    // function while it runs.
    if (auto callback = model_.onChange) {
        callback();
    }
}

void ProjectStore::save() {
    // During shutdown an edit stays in memory and no new write is scheduled.
    if (modelShuttingDown()) {
        return;
    }
    // The time is stamped before the document is handed over. Once write shares it, a further
    // change through mutableDocument goes to a clone.
    mutableDocument()["savedAt"] = projectTimestampNow();
    ++presentationRevision_;
    hasStoredDocument_ = true;
    write(document_);
}

void ProjectStore::write(std::shared_ptr<const nlohmann::json> document) {
    // Numbers the write so finishWrite can tell the latest from earlier ones. With writes 1 and 2
    // scheduled, the outcome of 1 is ignored and saving_ stays true until 2 reports.
    const std::int64_t revision = ++saveRevision_;
    saving_ = true;
    SnapshotWrite step = writeOverride ? writeOverride : SnapshotWrite(&ProjectStore::persist);
    // The completion may run after the store or the model is gone, so it holds weak references to
    // both and does nothing if either has expired.
    std::weak_ptr<ProjectStore*> store = self_;
    std::weak_ptr<NativeLibraryModel> model = weakModel_;
    writer_->schedule(std::move(document), std::move(step),
                      [store, model, revision](const std::optional<std::string>& failure) {
                          const auto self = store.lock();
                          if (!self || model.expired()) {
                              return;
                          }
                          (*self)->finishWrite(revision, failure);
                      });
}

void ProjectStore::finishWrite(std::int64_t revision, const std::optional<std::string>& failure) {
    if (revision != saveRevision_) {
        return; // a superseded write: its outcome is no longer the store's
    }
    saving_ = false;
    if (modelShuttingDown()) {
        return;
    }
    // A failure becomes the notice and a status message; a later success clears the notice,
    // including one left from loading.
    if (failure) {
        loadNotice_ = kSaveFailurePrefix + *failure;
        model_.postStatus(*loadNotice_);
    } else {
        loadNotice_.reset();
    }
    notifyModel();
}

// Writes the given document and waits for it, leaving document_ as it is. The first flush lets
// older writes land before this one, and the second waits for the new one. The failure is then
// read from the writer directly, so the caller gets it as an exception without depending on
// finishWrite. Unlike save, this also writes during shutdown.
void ProjectStore::flush(const nlohmann::json& document) {
    writer_->flush();
    write(std::make_shared<const nlohmann::json>(document));
    writer_->flush();
    if (const auto& failure = writer_->failure()) {
        throw ProjectPersistenceError(*failure);
    }
    hasStoredDocument_ = true;
}

void ProjectStore::flushWriter() {
    writer_->flush();
}

void ProjectStore::persist(const std::string& bytes, const std::filesystem::path& file) {
    // The writer works with the file's path while writeProjectsDocument takes the folder, hence
    // the parent path.
    writeProjectsDocument(bytes, file.parent_path());
}

// ---- Reading ----------------------------------------------------------------------------------------

nlohmann::json ProjectStore::projects() const {
    return objectList(*document_, "projects");
}

std::optional<std::size_t> ProjectStore::projectIndex(std::string_view id) const {
    const auto list = document_->find("projects");
    if (list == document_->end() || !list->is_array()) {
        return std::nullopt;
    }
    // A linear search in stored order: should two projects carry the same id, the first one is
    // used.
    for (std::size_t index = 0; index < list->size(); ++index) {
        if (textEquals((*list)[index], "id", id)) {
            return index;
        }
    }
    return std::nullopt;
}

const nlohmann::json* ProjectStore::project(const std::string& id) const {
    const auto index = projectIndex(id);
    // The pointer leads into the live document. An edit may clone the document or move the array's
    // elements, so use the pointer at once and do not keep it across a change.
    return index ? &(*document_)["projects"][*index] : nullptr;
}

std::string ProjectStore::projectName(const std::string& id) const {
    const nlohmann::json* record = project(id);
    const std::string* name = record ? jsonText(*record, "name") : nullptr;
    return name ? *name : "Project";
}

std::int64_t ProjectStore::cueCount(const std::string& id) const {
    const nlohmann::json* record = project(id);
    if (!record || !isObjectList(*record, "cues")) {
        return 0;
    }
    return static_cast<std::int64_t>(record->at("cues").size());
}

std::optional<std::string> ProjectStore::workingProjectID() const {
    const std::string* working = jsonText(*document_, "working");
    // The stored id may name a project that no longer exists; that counts as having no working
    // project.
    if (!working || !project(*working)) {
        return std::nullopt;
    }
    return *working;
}

// ---- Changes ----------------------------------------------------------------------------------------

std::string ProjectStore::createProject(const std::string& name) {
    const std::string id = newUuidText();
    nlohmann::json record = nlohmann::json::object();
    record["id"] = id;
    record["name"] = name;
    record["description"] = "";
    record["author"] = "";
    record["notes"] = "";
    record["color"] = "";
    record["tags"] = nlohmann::json::array();
    record["urls"] = nlohmann::json::array();
    record["created"] = projectTimestampNow();
    record["updated"] = projectTimestampNow();
    record["cues"] = nlohmann::json::array();
    projectArray().push_back(std::move(record));
    ++presentationRevision_;
    // The new project becomes active before save, so one write carries both changes. Nothing here
    // calls notifyModel; onChange follows when the write finishes.
    setActiveProject(id);
    save();
    return id;
}

void ProjectStore::setActiveProject(const std::optional<std::string>& id) {
    // Changes the document in memory only; it reaches the disk with the next save. No active
    // project is stored as null, not as a missing key.
    mutableDocument()["active"] = id ? nlohmann::json(*id) : nlohmann::json(nullptr);
    ++presentationRevision_;
}

void ProjectStore::setWorkingProject(const std::optional<std::string>& id) {
    mutableDocument()["working"] = id ? nlohmann::json(*id) : nlohmann::json(nullptr);
    ++presentationRevision_;
    save();
    notifyModel();
}

void ProjectStore::updateProject(const std::string& id, const std::optional<std::string>& undoName,
                                 const Change& change) {
    // An unknown id does nothing: no undo, no save, no notification. The index is kept rather than
    // a pointer, because projectArray below may clone the document.
    const auto index = projectIndex(id);
    if (!index) {
        return;
    }
    const std::string projectID(id);
    // The undo has to be registered before `change` runs, since it keeps the cues as they are now.
    if (undoName) {
        registerCuesUndo(projectID, (*document_)["projects"][*index], *undoName);
    }
    nlohmann::json& record = projectArray()[*index];
    // `change` gets a reference into the live array, so it must not add or remove projects, which
    // could move the record while it is being edited.
    change(record);
    record["updated"] = projectTimestampNow();
    ++presentationRevision_;
    save();
    notifyModel();
}

int ProjectStore::addCues(const std::vector<LibrarySnapshot::Item>& items, const std::string& id) {
    // While sounds are being centralized nothing is added, and the caller gets 0 with a status
    // message.
    if (model_.centralizingSounds) {
        model_.postStatus(kCentralizingStatus);
        notifyModel();
        return 0;
    }
    int added = 0;
    // For an unknown project the lambda does not run and the result stays 0. When the project
    // exists, it is stamped and saved even if each item was already there.
    updateProject(id, std::nullopt, [&](nlohmann::json& record) {
        nlohmann::json cues = objectList(record, "cues");
        std::unordered_set<std::string> ids;
        std::unordered_set<std::string> rels;
        for (const auto& cue : cues) {
            if (const std::string* text = jsonText(cue, "id")) {
                ids.insert(*text);
            }
            if (const std::string* text = jsonText(cue, "rel")) {
                rels.insert(*text);
            }
        }
        for (const auto& item : items) {
            // Either a known id or a known path makes an item a duplicate. Both sets grow with
            // each addition, so repeats within `items` are caught too: with cue a present, adding
            // a, b, b gives 1.
            if (ids.contains(item.id) || rels.contains(item.rel)) {
                continue;
            }
            cues.push_back(makeCue(item));
            ids.insert(item.id);
            rels.insert(item.rel);
            ++added;
        }
        record["cues"] = std::move(cues);
    });
    return added;
}

void ProjectStore::removeCues(const std::string& id, const std::optional<std::string>& undoName,
                              const std::set<std::string>& ids, const std::set<std::string>& rels) {
    updateProject(id, undoName, [&](nlohmann::json& record) {
        nlohmann::json kept = nlohmann::json::array();
        // The loop runs over the copy that objectList returns, so moving cues out of it does not
        // disturb the record. A cue is dropped when its id or its path is listed; one match is
        // enough.
        for (auto& cue : objectList(record, "cues")) {
            const std::string* cueID = jsonText(cue, "id");
            const std::string* cueRel = jsonText(cue, "rel");
            if (ids.contains(cueID ? *cueID : std::string()) ||
                rels.contains(cueRel ? *cueRel : std::string())) {
                continue;
            }
            kept.push_back(std::move(cue));
        }
        record["cues"] = std::move(kept);
    });
}

nlohmann::json ProjectStore::makeCue(const LibrarySnapshot::Item& item) const {
    nlohmann::json cue = nlohmann::json::object();
    cue["id"] = item.id;
    cue["rel"] = item.rel;
    cue["name"] = model_.displayName(item);
    cue["pool"] = model_.poolID(item);
    cue["category"] = item.category;
    cue["file"] = item.file;
    const auto peaks = model_.peaks().find(item.id);
    // A sound without a peaks entry gets the duration 0.
    cue["dur"] = peaks == model_.peaks().end() ? nlohmann::json(0) : nlohmann::json(peaks->second.d);
    cue["sizeKb"] = item.sizeKb;
    cue["added"] = projectTimestampNow();
    return cue;
}

void ProjectStore::registerCuesUndo(const std::string& id, const nlohmann::json& record,
                                    const std::string& name) {
    UndoStack& undo = model_.editUndoManager();
    // Outside an undo or redo the registration forms a group of its own. While one is running, as
    // when restoreCues calls this, no group is opened here.
    const bool group = !undo.isUndoing() && !undo.isRedoing();
    if (group) {
        undo.beginGroup();
    }
    // Only the cues come back, so only they are kept.
    const auto cues = record.find("cues");
    nlohmann::json saved = nlohmann::json::object();
    saved["cues"] = cues == record.end() ? nlohmann::json::array() : *cues;
    // The undo stack can outlive this store, so the action holds a weak reference and does nothing
    // once the store is gone.
    std::weak_ptr<ProjectStore*> store = self_;
    undo.registerUndo([store, id, saved = std::move(saved), name] {
        if (const auto self = store.lock()) {
            (*self)->restoreCues(id, saved, name);
        }
    });
    undo.setActionName(name);
    if (group) {
        undo.endGroup();
    }
}

void ProjectStore::restoreCues(const std::string& id, const nlohmann::json& record, const std::string& name) {
    const nlohmann::json* current = project(id);
    if (!current) {
        return;
    }
    // Registers the present cues before replacing them, which is what makes redo work. If [a, b]
    // was cut to [a], undo saves [a] and restores [a, b]; redo then saves [a, b] and restores [a].
    registerCuesUndo(id, *current, name);
    const auto cues = record.find("cues");
    nlohmann::json restored = cues == record.end() ? nlohmann::json::array() : *cues;
    // No undo name is passed, because the step back was registered just above and a second one
    // would double it. Other fields, such as name or notes, keep their present values.
    updateProject(id, std::nullopt, [&](nlohmann::json& project) { project["cues"] = std::move(restored); });
}

// ---- Collecting and matching ------------------------------------------------------------------------

void ProjectStore::collectSentSounds(const std::vector<LibrarySnapshot::Item>& items,
                                     const std::string& destination) {
    if (items.empty()) {
        return;
    }
    const auto working = workingProjectID();
    if (!working) {
        return;
    }
    // Collecting is on unless the stored setting is a boolean false; a missing value or one of
    // another type leaves it on.
    if (const nlohmann::json* setting = model_.stateValue("native:project-autocollect");
        setting && setting->is_boolean() && !setting->get<bool>()) {
        return;
    }
    const std::string timestamp = projectTimestampNow();
    const auto index = projectIndex(*working);
    if (!index) {
        return;
    }
    nlohmann::json& record = projectArray()[*index];
    recordSend(record, items, timestamp, destination);
    record["updated"] = projectTimestampNow();
    ++presentationRevision_;
    save();
    notifyModel();
}

void ProjectStore::recordSend(nlohmann::json& record, const std::vector<LibrarySnapshot::Item>& items,
                              const std::string& timestamp, const std::string& destination) const {
    nlohmann::json cues = objectList(record, "cues");
    nlohmann::json names = nlohmann::json::array();
    nlohmann::json ids = nlohmann::json::array();
    for (const auto& item : items) {
        // Finds the sound's cue by id or path, so sending a sound again updates its cue instead of
        // adding another.
        auto found = std::find_if(cues.begin(), cues.end(), [&](const nlohmann::json& cue) {
            return textEquals(cue, "id", item.id) || textEquals(cue, "rel", item.rel);
        });
        if (found == cues.end()) {
            cues.push_back(makeCue(item));
            // push_back may invalidate iterators, so `found` is taken anew from the end.
            found = cues.end() - 1;
        }
        (*found)["used"] = timestamp;
        (*found)["usedIn"] = destination;
        // Names and ids are appended together, so the same position in both lists means the same
        // sound. A sound sent twice in one go is listed twice here, though it has one cue.
        names.push_back(model_.displayName(item));
        ids.push_back(item.id);
    }
    record["cues"] = std::move(cues);
    nlohmann::json history = objectList(record, "history");
    history.push_back(
        nlohmann::json{{"date", timestamp}, {"destination", destination}, {"sounds", names}, {"ids", ids}});
    // New entries go at the end, so the oldest are cut from the front. The size test also keeps
    // end() minus the limit from pointing before the beginning.
    if (history.size() > kHistoryLimit) {
        history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(kHistoryLimit));
    }
    record["history"] = std::move(history);
}

std::vector<ProjectMatch> ProjectStore::matchingProjects(const std::string& query) const {
    // The trimmed view refers to the temporary lowered text, so it is copied into a string within
    // the same statement.
    const std::string search(trimmedSpacesAndTabs(unicodeLowercased(query)));
    struct Row {
        ProjectMatch match;
        int rank = 0;
        bool working = false;
        bool archived = false;
        std::string updated;
    };
    const auto working = workingProjectID();
    std::vector<Row> rows;
    const auto list = document_->find("projects");
    if (list == document_->end() || !list->is_array()) {
        return {};
    }
    for (const auto& record : *list) {
        const std::string* id = jsonText(record, "id");
        if (!id) {
            continue;
        }
        // Rank 0 is a name that starts with the search, 1 a name or author containing it or a tag
        // starting with it; the rest are left out. For " Ra", "Rain" gets 0, "Train" gets 1. With
        // an empty search each project with an id stays, at rank 2.
        int rank = 2;
        if (!search.empty()) {
            const std::string* nameText = jsonText(record, "name");
            const std::string* authorText = jsonText(record, "author");
            const std::string name = unicodeLowercased(nameText ? *nameText : std::string());
            const std::string author = unicodeLowercased(authorText ? *authorText : std::string());
            bool tagMatches = false;
            if (const auto tags = record.find("tags"); tags != record.end() && tags->is_array()) {
                for (const auto& tag : *tags) {
                    if (tag.is_string() &&
                        unicodeLowercased(tag.get_ref<const std::string&>()).starts_with(search)) {
                        tagMatches = true;
                        break;
                    }
                }
            }
            if (name.starts_with(search)) {
                rank = 0;
            } else if (name.find(search) != std::string::npos || author.find(search) != std::string::npos ||
                       tagMatches) {
                rank = 1;
            } else {
                continue;
            }
        }
        Row row;
        row.match.id = *id;
        const std::string* name = jsonText(record, "name");
        row.match.name = name ? *name : "Project";
        row.match.cueCount =
            isObjectList(record, "cues") ? static_cast<std::int64_t>(record.at("cues").size()) : 0;
        row.rank = rank;
        row.working = working && *working == *id;
        row.archived = projectStatus(record) == "archived";
        const std::string* updated = jsonText(record, "updated");
        row.updated = updated ? *updated : std::string();
        rows.push_back(std::move(row));
    }
    // The working project comes first, even if archived, then unarchived before archived, better
    // rank, and later update. `updated` is compared as text, so a project without one sorts last
    // among equals. Remaining ties keep the document's order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (a.working != b.working) {
            return a.working;
        }
        if (a.archived != b.archived) {
            return !a.archived;
        }
        if (a.rank != b.rank) {
            return a.rank < b.rank;
        }
        return a.updated > b.updated;
    });
    std::vector<ProjectMatch> result;
    result.reserve(rows.size());
    for (auto& row : rows) {
        result.push_back(std::move(row.match));
    }
    return result;
}

// ---- Resolution -------------------------------------------------------------------------------------

std::vector<const LibrarySnapshot::Item*> ProjectStore::itemsNamed(const std::string& name) const {
    const std::vector<LibrarySnapshot::Item>& items = model_.items();
    // The index from name to positions is rebuilt when the library revision, the list's address or
    // its length differs from the last build. Resolving many cues therefore scans the library
    // once, not once per cue.
    if (nameIndex_.revision != model_.libraryRevision() || nameIndex_.items != items.data() ||
        nameIndex_.count != items.size()) {
        nameIndex_.positions.clear();
        nameIndex_.positions.reserve(items.size());
        for (std::size_t position = 0; position < items.size(); ++position) {
            nameIndex_.positions[items[position].name].push_back(static_cast<std::uint32_t>(position));
        }
        nameIndex_.revision = model_.libraryRevision();
        nameIndex_.items = items.data();
        nameIndex_.count = items.size();
    }
    std::vector<const LibrarySnapshot::Item*> found;
    const auto entry = nameIndex_.positions.find(name);
    if (entry == nameIndex_.positions.end()) {
        return found;
    }
    for (const std::uint32_t position : entry->second) {
        // Positions are checked again, so a list changed without a new revision never misleads.
        if (position < items.size() && items[position].name == name) {
            // The pointers lead into the model's item list and hold only until that list changes.
            found.push_back(&items[position]);
        }
    }
    return found;
}

CueResolution ProjectStore::resolve(const nlohmann::json& cue) const {
    CueResolution result;
    if (!cue.is_object()) {
        return result;
    }
    // The surest evidence comes first: id, then exact path, then name with size. An id that is not
    // found falls through to the next test, so a cue whose sound got a new id can still match by
    // path.
    if (const std::string* id = jsonText(cue, "id")) {
        if (const LibrarySnapshot::Item* item = model_.byID().find(*id)) {
            result.item = *item;
            result.match = CueResolution::Match::id;
            return result;
        }
    }
    if (const std::string* rel = jsonText(cue, "rel"); rel && !rel->empty()) {
        if (const LibrarySnapshot::Item* item = model_.byRel().find(*rel)) {
            result.item = *item;
            result.match = CueResolution::Match::rel;
            return result;
        }
    }
    const std::string* name = jsonText(cue, "name");
    if (!name) {
        return result;
    }
    const std::int64_t size = cueSize(cue);
    const LibrarySnapshot::Item* candidate = nullptr;
    int candidates = 0;
    for (const LibrarySnapshot::Item* item : itemsNamed(*name)) {
        // Sizes may differ by up to 2 kB: for a cue of 120, an item of 122 is kept and one of 123
        // is skipped. A size of 0 on either side means unknown and rules nothing out.
        if (size != 0 && item->sizeKb != 0 && distance(size, item->sizeKb) > 2) {
            continue;
        }
        if (++candidates == 1) {
            candidate = item;
        } else {
            // Two candidates already make the match ambiguous, so further ones need no look. An
            // ambiguous result carries no item, which keeps a wrong sound from being chosen.
            break;
        }
    }
    if (candidates == 1) {
        result.item = *candidate;
        result.match = CueResolution::Match::guess;
    } else if (candidates > 1) {
        result.match = CueResolution::Match::ambiguous;
    }
    return result;
}

std::vector<LibrarySnapshot::Item> ProjectStore::resolvedCues(const std::string& id) const {
    std::vector<LibrarySnapshot::Item> result;
    const nlohmann::json* record = project(id);
    if (!record || !isObjectList(*record, "cues")) {
        return result;
    }
    const nlohmann::json& cues = record->at("cues");
    std::unordered_set<std::string> seen;
    // Cues are appended as they are added, so walking backwards puts the newest first. A sound
    // reached by several cues is listed once: cues a, b, a give a, b. Cues without a match are
    // left out.
    for (auto cue = cues.rbegin(); cue != cues.rend(); ++cue) {
        CueResolution resolution = resolve(*cue);
        if (resolution.item && seen.insert(resolution.item->id).second) {
            result.push_back(std::move(*resolution.item));
        }
    }
    return result;
}

// ---- The services -----------------------------------------------------------------------------------

namespace {

class RealProjectServices final : public ProjectServices {
public:
    explicit RealProjectServices(MainQueue& mainQueue)
        : mainQueue_(mainQueue) {}

    std::unique_ptr<NativeProjectStore> openProjectStore(NativeLibraryModel& model,
                                                         const std::filesystem::path& folder) override {
        return std::make_unique<ProjectStore>(model, mainQueue_, folder);
    }

private:
    // Held by reference and passed to each store opened here, so the queue must outlive this
    // object and those stores.
    MainQueue& mainQueue_;
};

} // namespace

std::shared_ptr<ProjectServices> makeProjectServices(MainQueue& mainQueue) {
    return std::make_shared<RealProjectServices>(mainQueue);
}

} // namespace zav
