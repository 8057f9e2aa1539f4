/*
 * Finds a stored sound by its id and opens, renames, duplicates or marks it. The three edits load
 * a copy of the whole drafts list, change it, write it back, then call draftChanged, which brings
 * the open sound and the start page in line. An unknown id leaves the store as it is and gives
 * false or an empty result.
 */
#include "composition/store/StudioStoredTexts.h"
#include "platform/Uuid.h"
#include "studio/session/StudioSession.h"
#include "studio/session/viewmodels/StudioStoredSounds.h"

#include <algorithm>

// The actions of a stored sound's row and menu: open, rename, duplicate and the status.
namespace zav {
namespace {

std::vector<StudioMix>::iterator findDraft(std::vector<StudioMix>& drafts, const std::string& id) {
    return std::find_if(drafts.begin(), drafts.end(), [&](const StudioMix& mix) { return mix.id == id; });
}

} // namespace

std::optional<StudioMix> StudioSession::storedDraft(const std::string& id) {
    for (const auto& mix : draftMixes()) {
        if (mix->id == id) {
            return *mix;
        }
    }
    return std::nullopt;
}

bool StudioSession::openDraftWithID(const std::string& id) {
    std::optional<StudioMix> mix = storedDraft(id);
    if (!mix) {
        return false;
    }
    openDraft(std::move(*mix));
    return true;
}

bool StudioSession::renameDraft(const std::string& id, std::string_view answer) {
    const std::optional<std::string> name = studioDraftNewName(answer);
    if (!name) {
        return false;
    }
    std::vector<StudioMix> drafts = loadDrafts();
    const auto found = findDraft(drafts, id);
    if (found == drafts.end()) {
        return false;
    }
    found->name = *name;
    writeDrafts(drafts);
    draftChanged(id);
    return true;
}

std::optional<std::string> StudioSession::duplicateDraft(const std::string& id) {
    std::vector<StudioMix> drafts = loadDrafts();
    // The copy goes in at the found index plus one, and writeDrafts keeps indexes below the limit,
    // so a sound in the last kept place cannot be duplicated.
    const auto found = findDraft(drafts, id);
    // A copy that would land past the list's limit would not be kept: none is made.
    if (found == drafts.end() || std::size_t(found - drafts.begin()) + 1 >= kStudioDraftsLimit) {
        return std::nullopt;
    }
    StudioMix copy = *found;
    copy.id = newUuidText();
    for (StudioLayer& layer : copy.layers) {
        layer.id = newUuidText();
    }
    copy.name += " copy";
    copy.savedPath.reset();
    copy.complete = false;
    copy.modified = now();
    // The id is read out first because the copy is moved into the list on the next step.
    const std::string copyID = copy.id;
    drafts.insert(found + 1, std::move(copy));
    writeDrafts(drafts);
    draftChanged(id);
    return copyID;
}

bool StudioSession::toggleDraftComplete(const std::string& id) {
    std::vector<StudioMix> drafts = loadDrafts();
    const auto found = findDraft(drafts, id);
    if (found == drafts.end()) {
        return false;
    }
    found->complete = !found->complete;
    writeDrafts(drafts);
    draftChanged(id);
    return true;
}

void StudioSession::draftChanged(const std::string& id) {
    // Reads the sound back from the store, so an edit that did not encode shows the kept text's
    // values. Only name and status are carried over; other unstored edits of the open sound stay.
    if (document_.mix.id == id) {
        if (const std::optional<StudioMix> stored = storedDraft(id)) {
            StudioMix open = document_.mix;
            open.name = stored->name;
            replaceMix(open);
            open.complete = stored->complete;
            replaceMix(std::move(open));
            publish({StudioChange::Kind::history});
        }
    }
    refreshHome();
}

} // namespace zav
