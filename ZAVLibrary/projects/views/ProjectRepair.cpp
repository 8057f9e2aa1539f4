/*
 * Repairs a project's cues in three passes. The first resolves each cue and asks the user where
 * needed, gathering chosen sounds by cue position; the second writes them all in one store update;
 * the third resolves the stored cues again to count what is still open. Positions tie the passes
 * together, so the cue list must not be reordered in between. The prompts class at the end maps
 * alert buttons and the picker's result onto the answers the loop expects.
 */
#include "projects/views/ProjectRepair.h"

#include "controls/dialogs/NativeSoundPicker.h"
#include "model/NativeLibraryModel.h"
#include "model/ProjectServices.h"
#include "platform/NumberFormat.h"
#include "projects/ProjectsDocument.h"
#include "projects/views/LibrarySoundSource.h"
#include "projects/views/ProjectDialogs.h"
#include "storage/app/NativeActivityCenter.h"

#include <QPointer>
#include <QVBoxLayout>

#include <map>

namespace zav {

namespace {

using json = nlohmann::json;

std::string countedFiles(int count, const char* ending) {
    return formatDecimal(count) + (count == 1 ? " sound file" : " sound files") + ending;
}


} // namespace

// Reconnected sounds take precedence: 2 reconnected with 3 still unresolved reads "2 sound files
// reconnected", and the 3 are left out of the text.
std::string projectRepairNotice(int reconnected, int unresolved) {
    if (reconnected >= 1) {
        return countedFiles(reconnected, " reconnected");
    }
    if (unresolved >= 1) {
        return countedFiles(unresolved, " to review");
    }
    return "All project sounds are available";
}

ProjectRepairResult findMissingSounds(NativeLibraryModel& model, const std::string& projectID,
                                      ProjectRepairPrompts& prompts) {
    NativeProjectStore& store = model.projects();
    const json* record = store.project(projectID);
    if (!record) {
        return {};
    }
    // Positions in this list are positions in the record.
    const auto list = record->find("cues");
    // Copied out of the record, so the loop doesn't depend on the store's own data while prompts
    // are open. A missing or malformed list becomes an empty one, and the repair still ends with a
    // notice.
    const json cues = list != record->end() && list->is_array() ? *list : json::array();

    ProjectRepairResult result;
    // Holds just the cues to rewrite; a position absent here is left untouched by the update.
    std::map<std::size_t, LibrarySnapshot::Item> chosen;
    for (std::size_t position = 0; position < cues.size(); ++position) {
        const json& cue = cues[position];
        const CueResolution resolution = store.resolveCue(cue);
        const std::string* name = jsonText(cue, "name");
        bool pick = false;
        switch (resolution.match) {
        case CueResolution::Match::rel:
            // Rewritten from the item found, without counting as reconnected, since the user did
            // nothing.
            chosen[position] = *resolution.item;
            break;
        case CueResolution::Match::id:
            // A match by id already leads to its sound, so the cue is neither rewritten nor asked
            // about.
            break;
        case CueResolution::Match::guess:
            switch (prompts.confirmMatch(name ? *name : "Sound", *resolution.item)) {
            case ProjectRepairPrompts::MatchAnswer::useThisSound:
                chosen[position] = *resolution.item;
                ++result.reconnected;
                break;
            case ProjectRepairPrompts::MatchAnswer::keepUnresolved:
                break;
            case ProjectRepairPrompts::MatchAnswer::chooseAnother:
                // Declining the guess joins the path of missing cues, and the picker opens after
                // the switch.
                pick = true;
                break;
            }
            break;
        case CueResolution::Match::missing:
        case CueResolution::Match::ambiguous:
            pick = true;
            break;
        }
        if (pick) {
            const std::string title = "Resolve " + (name ? *name : std::string("missing sound"));
            if (auto item = prompts.pickSound(title, name ? *name : std::string())) {
                chosen[position] = std::move(*item);
                ++result.reconnected;
            }
        }
    }

    if (!chosen.empty()) {
        // The new cues are made before the update starts, so the callback just merges values and
        // doesn't call back into the store.
        std::map<std::size_t, json> fresh;
        for (const auto& [position, item] : chosen) {
            fresh[position] = store.makeCue(item);
        }
        store.updateProject(projectID, std::nullopt, [&](json& project) {
            auto found = project.find("cues");
            if (found == project.end() || !found->is_array()) {
                return;
            }
            for (auto& [position, cue] : fresh) {
                // The callback works on the stored project rather than the copy, so a position is
                // checked again before it is used.
                if (position < found->size() && (*found)[position].is_object()) {
                    for (auto& [key, value] : cue.items()) {
                        (*found)[position][key] = value;
                    }
                }
            }
        });
    }

    // Looked up again after the update, so the count is taken from the cues as they are now
    // stored.
    if (const json* repaired = store.project(projectID)) {
        const auto after = repaired->find("cues");
        if (after != repaired->end() && after->is_array()) {
            for (const json& cue : *after) {
                const CueResolution resolution = store.resolveCue(cue);
                // A guess does carry an item, but nobody has confirmed it. One kept unresolved is
                // therefore counted here, as is a cue whose picker was cancelled.
                if (!resolution.item || resolution.match == CueResolution::Match::guess) {
                    ++result.unresolved;
                }
            }
        }
    }
    result.notice = projectRepairNotice(result.reconnected, result.unresolved);
    model.activity().postNotice(result.notice, NativeActivityCenter::LogEntry::Outcome::notice);
    // Called through a copy, so a handler that replaces `onChange` doesn't destroy the function
    // while it runs.
    if (auto callback = model.onChange) {
        callback();
    }
    return result;
}

ProjectRepairPrompts::MatchAnswer
NativeProjectRepairPrompts::confirmMatch(const std::string& cueName, const LibrarySnapshot::Item& proposed) {
    const int answer =
        makeConfirmMatchAlert(QString::fromStdString(cueName), QString::fromStdString(proposed.rel))
            .runModal();
    if (answer == alertResponse(0)) {
        return MatchAnswer::useThisSound;
    }
    if (answer == alertResponse(2)) {
        return MatchAnswer::keepUnresolved;
    }
    // Whatever is neither the first nor the third button leads on to the picker, where cancelling
    // still leaves the cue as it was.
    return MatchAnswer::chooseAnother;
}

std::optional<LibrarySnapshot::Item> NativeProjectRepairPrompts::pickSound(const std::string& title,
                                                                           const std::string& query) {
    const auto chosen = pickSoundsInAlert(source_, QString::fromStdString(title), QString::fromStdString(query), false);
    if (!chosen || chosen->empty()) {
        return std::nullopt;
    }
    return chosen->front();
}

} // namespace zav
