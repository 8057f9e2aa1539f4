/*
 * Keeps the studio's sounds in two stored text lists, drafts and recovery, and moves them between
 * the two. Draft reads go through a cache that is decoded again only when the stored list differs
 * from it, and draft writes reuse the texts of unchanged sounds. Closing a sound takes it from
 * drafts to recovery, restoring does the reverse, and opening loads its recordings in the
 * background first. Texts that do not decode are carried along through each write instead of being
 * dropped.
 */
#include "composition/store/StudioUntitledNames.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioListOrders.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"

#include <algorithm>

// Drafts and recovery: the stored sounds, their cache, the autosave and the moves between the lists.
namespace zav {
namespace {

// The text of one sound for the drafts writer: the previous text while the sound is unchanged, else a
// new one. A sound that does not encode keeps the text it had (a sound never seen before is left out).
// The written pair is recorded in `next`.
const StudioDraftCache::Entry* encodeDraftEntry(const std::shared_ptr<const StudioMix>& mix,
                                                const std::map<std::string, StudioDraftCache::Entry>& previous,
                                                std::map<std::string, StudioDraftCache::Entry>& next,
                                                std::int64_t& encoded) {
    const auto before = previous.find(mix->id);
    // The pointer test comes first because it is cheap; the content comparison then catches equal
    // sounds in a new object, such as those from writeDrafts. The entry takes the new pointer, so
    // the next write can match on it at once.
    if (before != previous.end() && (before->second.mix == mix || *before->second.mix == *mix)) {
        return &(next[mix->id] = {mix, before->second.text});
    }
    // Counts attempts, so a sound that fails to encode is counted too.
    encoded += 1;
    if (auto text = encodeStudioMixText(*mix)) {
        // The returned address stays good while later sounds are added, because inserting into a
        // std::map does not move its other entries.
        return &(next[mix->id] = {mix, std::make_shared<const std::string>(std::move(*text))});
    }
    if (before != previous.end()) {
        return &(next[mix->id] = before->second);
    }
    return nullptr;
}

} // namespace

StudioDate StudioSession::now() const {
    return StudioDate::fromTimePoint(services_.mainQueue.date());
}

// ---- The drafts list

const StudioDraftCache& StudioSession::readDraftStore() {
    // The returned reference shows this content only until the cache is next replaced, by a write
    // or by a read that finds another stored list. Callers that go on to write copy what they need
    // first.
    const std::string key(kStudioDraftsKey);
    const nlohmann::json* stored = services_.library.stateValue(key);
    // The cached texts include the unreadable ones in stored order, so the comparison covers the
    // whole list. A change made to the stored value elsewhere is noticed here and decoded anew.
    if (drafts_.draftCache && storedTextListEquals(stored, drafts_.draftCache->stored)) {
        return *drafts_.draftCache;
    }
    StudioDraftCache cache;
    for (std::string& text : storedTextList(stored)) {
        auto shared = std::make_shared<const std::string>(std::move(text));
        cache.stored.push_back(shared);
        drafts_.decodedMixes += 1;
        if (auto mix = decodeStudioMixText(*shared)) {
            auto decoded = std::make_shared<const StudioMix>(std::move(*mix));
            cache.byID[decoded->id] = {decoded, shared};
            cache.mixes.push_back(std::move(decoded));
        } else {
            cache.unreadable.push_back(*shared);
        }
    }
    drafts_.draftCache = std::move(cache);
    return *drafts_.draftCache;
}

std::vector<std::shared_ptr<const StudioMix>> StudioSession::draftMixes() {
    const StudioDraftCache& cache = readDraftStore();
    if (!cache.mixes.empty()) {
        return cache.mixes;
    }
    // The older list stands in until the first write moves its sounds into the drafts.
    std::vector<std::shared_ptr<const StudioMix>> recent;
    for (const std::string& text : storedTextList(services_.library.stateValue(std::string(kStudioRecentKey)))) {
        if (auto mix = decodeStudioMixText(text)) {
            recent.push_back(std::make_shared<const StudioMix>(std::move(*mix)));
        }
    }
    return recent;
}

std::vector<StudioMix> StudioSession::loadDrafts() {
    // These are full copies: editing them changes neither the cache nor the store until they are
    // passed to writeDrafts.
    std::vector<StudioMix> mixes;
    for (const auto& mix : draftMixes()) {
        mixes.push_back(*mix);
    }
    return mixes;
}

void StudioSession::writeDrafts(const std::vector<StudioMix>& mixes) {
    std::vector<std::shared_ptr<const StudioMix>> shared;
    shared.reserve(std::min(mixes.size(), kStudioDraftsLimit));
    for (std::size_t i = 0; i < mixes.size() && i < kStudioDraftsLimit; ++i) {
        // Each sound gets a new pointer, so the text of an unchanged one is found again by content
        // and not by pointer.
        shared.push_back(std::make_shared<const StudioMix>(mixes[i]));
    }
    writeDraftMixes(shared);
}

void StudioSession::writeDraftMixes(const std::vector<std::shared_ptr<const StudioMix>>& mixes) {
    // This read brings the cache up to date, and the unreadable texts are copied before byID is
    // moved out of it. From that move until the new cache is set at the end, the old one is
    // incomplete and must not be read.
    std::vector<std::string> unreadable = readDraftStore().unreadable;
    const std::map<std::string, StudioDraftCache::Entry> previous =
        drafts_.draftCache ? std::move(drafts_.draftCache->byID) : std::map<std::string, StudioDraftCache::Entry>{};
    StudioDraftCache cache;
    const std::size_t kept = std::min(mixes.size(), kStudioDraftsLimit);
    cache.stored.reserve(kept + unreadable.size());
    for (std::size_t i = 0; i < kept; ++i) {
        if (const StudioDraftCache::Entry* entry =
                encodeDraftEntry(mixes[i], previous, cache.byID, drafts_.encodedMixes)) {
            cache.stored.push_back(entry->text);
            cache.mixes.push_back(entry->mix);
        }
    }
    // Unreadable texts go behind the sounds and do not count towards the limit: 3 sounds and 2
    // unreadable texts are stored as 5 texts.
    for (const std::string& text : unreadable) {
        cache.stored.push_back(std::make_shared<const std::string>(text));
    }
    cache.unreadable = std::move(unreadable);
    services_.library.setStateValue(std::string(kStudioDraftsKey), textListValue(cache.stored));
    // The cache now holds the very texts just written, so the next read can match them without
    // decoding.
    drafts_.draftCache = std::move(cache);
}

// ---- The recovery list

std::vector<StudioSession::Recovered> StudioSession::loadRecovery() {
    std::vector<Recovered> entries;
    for (const std::string& text : storedTextList(services_.library.stateValue(std::string(kStudioRecoveryKey)))) {
        if (auto entry = decodeRecoveredText(text)) {
            entries.push_back(std::move(*entry));
        }
    }
    const double moment = now().secondsSinceReferenceDate;
    // A sound closed "after now" was closed by a clock that ran ahead and has since been put right: it
    // reads as closed now. Left ahead, it would stay above every sound closed later (the one just closed
    // among them) and push that one past the end of the list; read as now, it ties with the latest and
    // keeps its stored place, and it ages from here like the rest once the list is written.
    for (Recovered& entry : entries) {
        if (entry.closed.secondsSinceReferenceDate > moment) {
            entry.closed.secondsSinceReferenceDate = moment;
        }
    }
    const std::size_t before = entries.size();
    // A sound whose age equals the limit is dropped, since only a smaller age is kept. The negated
    // test also drops an entry whose time is not a number, as that comparison is false.
    std::erase_if(entries, [moment](const Recovered& entry) {
        return !(moment - entry.closed.secondsSinceReferenceDate < kStudioRecoveryKeptSeconds);
    });
    // Reading writes only when an entry has aged out; times corrected above do not cause a write
    // by themselves.
    if (entries.size() != before) {
        writeRecovery(entries);
    }
    sortRecoveredNewestFirst(entries);
    return entries;
}

void StudioSession::writeRecovery(const std::vector<Recovered>& entries) {
    std::vector<std::string> texts;
    // The limit counts positions in the given list, so the caller puts the entries to keep first.
    // One that fails to encode still uses up its place.
    for (std::size_t i = 0; i < entries.size() && i < kStudioRecoveryLimit; ++i) {
        if (auto text = encodeRecoveredText(entries[i])) {
            texts.push_back(std::move(*text));
        }
    }
    // These are read from the list still in the store, so this has to come before the new value is
    // set. They are added beyond the limit.
    for (std::string& text : unreadableEntries(kStudioRecoveryKey)) {
        texts.push_back(std::move(text));
    }
    services_.library.setStateValue(std::string(kStudioRecoveryKey), textListValue(texts));
}

std::vector<std::string> StudioSession::unreadableEntries(std::string_view key) const {
    std::vector<std::string> unreadable;
    for (std::string& text : storedTextList(services_.library.stateValue(std::string(key)))) {
        // The test decodes the recovery format, so the key must name a list of recovery entries;
        // draft texts are checked in readDraftStore.
        if (!decodeRecoveredText(text)) {
            unreadable.push_back(std::move(text));
        }
    }
    return unreadable;
}

// ---- Storing the open sound

void StudioSession::storeDraft() {
    // This call does the pending autosave's work, so that one is cancelled before any of the early
    // returns.
    drafts_.autosaveTask.cancel();
    drafts_.autosaveTask = {};
    const StudioMix& open = document_.mix;
    // An empty sound, or one with a single layer of the kind "custom", does not enter the drafts.
    if (open.layers.empty() || (open.layers.size() == 1 && open.layers[0].sound.kind == "custom")) {
        return;
    }
    std::vector<std::shared_ptr<const StudioMix>> list = draftMixes();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto& stored) { return stored->id == open.id; });
    if (found != list.end()) {
        // An unchanged sound keeps its place and its modified time. The saved path is compared as
        // well, so that a new library file alone is enough to store the sound again.
        if (StudioMix::sameContent(**found, open) && (*found)->savedPath == open.savedPath) {
            return;
        }
        list.erase(found);
    }
    StudioMix stored = open;
    // Only the stored copy gets the new time; the open sound keeps its own. The copy goes to the
    // front, where the limit cannot cut it off.
    stored.modified = now();
    list.insert(list.begin(), std::make_shared<const StudioMix>(std::move(stored)));
    writeDraftMixes(list);
    if (drafts_.startPageShown) {
        refreshHome();
    }
}

void StudioSession::scheduleAutosave() {
    // Each call restarts the wait: changes at 0, 0.3 and 0.6 s lead to one store at about 1.1 s.
    drafts_.autosaveTask.cancel();
    drafts_.autosaveTask = services_.mainQueue.after(
        MainQueue::Seconds(0.5), [life = std::weak_ptr<const void>(life_), this] {
            if (!life.expired()) {
                // The handle is cleared first, so that storeDraft does not cancel the task it is
                // running in.
                drafts_.autosaveTask = {};
                storeDraft();
            }
        });
}

// ---- Moving sounds between the lists

void StudioSession::closeSoundToRecovery(const StudioMix& mix) {
    const std::string id = mix.id;
    std::vector<std::shared_ptr<const StudioMix>> drafts = draftMixes();
    std::erase_if(drafts, [&](const auto& stored) { return stored->id == id; });
    writeDraftMixes(drafts);

    // An earlier entry of the same sound is replaced, so it is listed once, with the latest
    // closing time.
    std::vector<Recovered> entries = loadRecovery();
    std::erase_if(entries, [&](const Recovered& entry) { return entry.mix.id == id; });
    entries.insert(entries.begin(), Recovered{mix, now()});
    writeRecovery(entries);

    if (document_.mix.id == id) {
        history_.lastSaved.reset();
        StudioMix blank;
        blank.name = "Untitled";
        blank.modified = now();
        // The blank must be in place before showStartPage, which stores the open sound: without
        // layers it is skipped, whereas the closed sound would go straight back into the drafts.
        replaceMix(blank);
        document_.selected = 0;
        document_.alsoSelected.clear();
        history_.start(blank);
        history_.openedMix = blank;
        publish({StudioChange::Kind::history});
        if (!drafts_.startPageShown) {
            showStartPage();
        }
    }
    refreshHome();
}

void StudioSession::restoreFromRecovery(const std::string& mixID, bool open) {
    std::vector<Recovered> entries = loadRecovery();
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const Recovered& entry) { return entry.mix.id == mixID; });
    if (found == entries.end()) {
        return;
    }
    // The sound is moved out before its entry is erased, since erasing invalidates the iterator.
    StudioMix mix = std::move(found->mix);
    entries.erase(found);
    writeRecovery(entries);

    std::vector<std::shared_ptr<const StudioMix>> drafts = draftMixes();
    // A draft with the same id gives way to the restored sound, which keeps the modified time it
    // was closed with.
    std::erase_if(drafts, [&](const auto& stored) { return stored->id == mixID; });
    drafts.insert(drafts.begin(), std::make_shared<const StudioMix>(mix));
    writeDraftMixes(drafts);
    refreshHome();
    if (open) {
        openDraft(std::move(mix));
    }
}

void StudioSession::deleteFromRecovery(const std::string& mixID) {
    std::vector<Recovered> entries = loadRecovery();
    std::erase_if(entries, [&](const Recovered& entry) { return entry.mix.id == mixID; });
    writeRecovery(entries);
    refreshHome();
}

// ---- Opening a stored sound

Job<void> StudioSession::openDraft(StudioMix mix) {
    return spawn(services_.mainQueue, openDraftTask(life_, this, &services_.background, std::move(mix)));
}

Task<void> StudioSession::openDraftTask(std::weak_ptr<const void> life, StudioSession* session,
                                        Executor* background, StudioMix mix) {
    // The background work gets its own copy of ids and paths, so it touches neither the session
    // nor the mix, which waits in this task.
    std::vector<std::pair<std::string, std::string>> files;
    for (const StudioLayer& layer : mix.layers) {
        if (layer.sourcePath) {
            files.emplace_back(layer.id, *layer.sourcePath);
        }
    }
    auto load = [files = std::move(files)]() {
        std::map<std::string, std::optional<StudioSource>> loaded;
        for (const auto& [layerID, path] : files) {
            loaded[layerID] = loadStudioSource(path);
        }
        return loaded;
    };
    auto loaded = co_await runOn(*background, std::move(load));
    // The session may have gone while the files were loading; the pointer is not used until this
    // check has passed.
    if (life.expired()) {
        co_return;
    }
    session->finishOpeningDraft(std::move(mix), std::move(loaded));
}

void StudioSession::finishOpeningDraft(StudioMix mix, std::map<std::string, std::optional<StudioSource>> loaded) {
    std::vector<StudioLayer> kept;
    std::vector<std::string> missing;
    StudioSources found;
    for (StudioLayer& layer : mix.layers) {
        if (!layer.sourcePath) {
            kept.push_back(std::move(layer));
            continue;
        }
        const auto source = loaded.find(layer.id);
        // An entry without a value is a recording that could not be loaded, and its layer counts
        // as missing. Of three recorded layers with one missing, two are opened and a notice names
        // the third.
        if (source != loaded.end() && source->second) {
            found[layer.id] = *source->second;
            kept.push_back(std::move(layer));
        } else {
            missing.push_back(layer.sound.name);
        }
    }
    mix.layers = std::move(kept);
    // Refused before openMix, so the sound open now stays. A sound stored without any layers has
    // nothing missing and still opens.
    if (mix.layers.empty() && !missing.empty()) {
        services_.activity.postNotice(mix.name + " couldn't be opened: its recording is no longer there.",
                                      NativeActivityCenter::LogEntry::Outcome::failed);
        return;
    }
    if (!missing.empty()) {
        std::string names;
        for (const std::string& name : missing) {
            names += (names.empty() ? "" : ", ") + name;
        }
        services_.activity.postNotice("Opened without " + names + ": the recording is no longer there.",
                                      NativeActivityCenter::LogEntry::Outcome::notice);
    }
    const bool saved = mix.savedPath.has_value();
    openMix(std::move(mix), false, std::move(found));
    if (saved) {
        // Taken from the document after opening and not from the stored mix, so the saved state
        // matches what is really open, without the missing layers.
        history_.lastSaved = document_.mix;
    }
}

// ---- The start page

void StudioSession::showStartPage() {
    // Stored before the list is refreshed, so the start page shows the latest state of the sound
    // being left.
    storeDraft();
    refreshHome();
    transport_.player->stop();
    stopPlayback();
    stopPlayheadTicker();
    transport_.looping = false;
    publish({StudioChange::Kind::looping});
    closeVariationStrip();
    drafts_.startPageShown = true;
    publish({StudioChange::Kind::startPage});
}

void StudioSession::refreshHome() {
    // Renaming comes before the change is published, so that listeners reading the drafts find the
    // new names.
    renameTemplateNamedDrafts();
    publish({StudioChange::Kind::home});
}

// ---- Untitled names

std::optional<std::string> StudioSession::nextUntitledName() {
    std::vector<std::string> names;
    for (const auto& mix : draftMixes()) {
        names.push_back(mix->name);
    }
    // The open sound may not be stored yet, so its name is added to keep it from being given out
    // twice.
    names.push_back(document_.mix.name);
    // The qualifier is needed because the member of the same name hides the free function.
    return zav::nextUntitledName(names);
}

void StudioSession::renameTemplateNamedDrafts() {
    const std::string key(kStudioUntitledNamesKey);
    // The stored flag makes this run once per library: its presence counts, not its value. It is
    // set before the drafts are looked at, so later refreshes return here even when nothing needed
    // a new name.
    if (services_.library.stateValue(key)) {
        return;
    }
    services_.library.setStateValue(key, true);
    std::vector<StudioMix> list = loadDrafts();
    if (renameTemplateNamedMixes(list, studioTemplateNames())) {
        writeDrafts(list);
    }
}

} // namespace zav
