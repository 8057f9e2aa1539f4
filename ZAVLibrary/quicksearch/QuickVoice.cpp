/*
 * Turns the typed line into a spoken take, lists the library's takes and keeps the voice bar in
 * step. showVoiceLine is the refresh that restores settings, lists takes and starts preparing the
 * voices; generateVoiceLine stops earlier work and spawns runVoiceTask, which ends by refreshing
 * the list through showVoiceLine again. Preparation and generation share the single slot
 * voiceTask_, so one replaces the other. Both coroutines may resume after the controller is gone,
 * so they check the weak alive token after waiting and before touching self.
 */
#include "quicksearch/QuickVoice.h"

#include "platform/MainQueue.h"
#include "platform/Utf8.h"
#include "platform/Uuid.h"
#include "quicksearch/QuickVoiceScopes.h"
#include "search/SearchTokenizer.h"
#include "voice/VoiceName.h"
#include "voice/VoiceSaving.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <system_error>

namespace zav {

namespace {

// The trailing slash matters: a sibling such as "Imports/Voice Designer 2/" does not match.
constexpr std::string_view kVoiceFolderPrefix = "Imports/Voice Designer/";
// Shared because showVoiceLine recognises this problem by its text in order to clear it.
constexpr const char* kTypeALine = "Type a line to speak.";

// An absent id or a value that is not a boolean counts as unmarked, so odd stored data never
// throws here.
bool markedGenerated(const nlohmann::json* generatedVoices, const std::string& id) {
    if (generatedVoices == nullptr || !generatedVoices->is_object()) {
        return false;
    }
    const auto found = generatedVoices->find(id);
    return found != generatedVoices->end() && found->is_boolean() && found->get<bool>();
}

// Word order is free and one name word may serve several query words: {"na", "de"} and {"de",
// "deep"} both match {"deep", "narrator"}.
bool namesEveryWord(const std::vector<std::string>& queryWords, const std::vector<std::string>& nameWords) {
    return std::all_of(queryWords.begin(), queryWords.end(), [&](const std::string& word) {
        return std::any_of(nameWords.begin(), nameWords.end(),
                           [&](const std::string& nameWord) { return nameWord.starts_with(word); });
    });
}

// The default closure has no library to save into, so even a successful rendering is deleted and
// ends in notSaved.
Task<LibrarySnapshot::Item> engineGeneration(NativeVoiceRecipe recipe) {
    const std::string name = voiceNameFromText(recipe.text);
    auto rendering = renderToTemporaryFile(std::move(recipe), name, speakWith(SpeechEngine::shared()));
    const std::filesystem::path take = co_await rendering;
    removeTemporaryFolder(take);
    throw VoiceGeneratorError::notSaved();
}

// Converts the engine's answer into the panel's own variant: a problem keeps just its message, a
// success its voices.
Task<VoicePreparation> enginePreparation() {
    auto preparing = SpeechEngine::shared().prepare();
    SpeechResult<std::vector<SpeechVoice>> answer = co_await preparing;
    if (auto* problem = std::get_if<SpeechProblem>(&answer)) {
        co_return VoicePreparation{std::move(problem->message)};
    }
    co_return VoicePreparation{std::get<std::vector<SpeechVoice>>(std::move(answer))};
}

} // namespace

std::vector<LibrarySnapshot::Item>
generatedVoiceLines(const std::vector<LibrarySnapshot::Item>& items, const nlohmann::json* generatedVoices,
                    const std::function<std::string(const LibrarySnapshot::Item&)>& displayName,
                    const std::optional<std::filesystem::path>& sourceFolder, std::string_view query,
                    std::size_t maximum) {
    // A query that yields no words filters nothing, and then the display names are not even
    // computed.
    const std::vector<std::string> queryWords = tokenizeForSearch(query);
    struct Kept {
        const LibrarySnapshot::Item* item;
        std::optional<std::filesystem::file_time_type> date;
    };
    std::vector<Kept> kept;
    for (const auto& item : items) {
        if (!item.rel.starts_with(kVoiceFolderPrefix) && !markedGenerated(generatedVoices, item.id)) {
            continue;
        }
        if (!queryWords.empty() && !namesEveryWord(queryWords, tokenizeForSearch(displayName(item)))) {
            continue;
        }
        // Points into `items`, which must stay unchanged until the lines are copied out below.
        kept.push_back({&item, std::nullopt});
    }
    if (sourceFolder) {
        for (auto& entry : kept) {
            std::error_code error;
            // Dates are read after filtering, so other sounds cost no disk access. The error_code
            // form keeps an unreadable file from throwing; it stays in the list without a date.
            const auto date = std::filesystem::last_write_time(*sourceFolder / entry.item->rel, error);
            if (!error) {
                entry.date = date;
            }
        }
    }
    // Dated before undated, newer before older, then the greater id. With a dated 10, b dated 20,
    // c and d undated, the order is b, a, d, c.
    std::sort(kept.begin(), kept.end(), [](const Kept& left, const Kept& right) {
        if (left.date != right.date) {
            // A missing date is the most distant past.
            return left.date.has_value() && (!right.date.has_value() || *left.date > *right.date);
        }
        return left.item->id > right.item->id;
    });
    std::vector<LibrarySnapshot::Item> lines;
    lines.reserve(std::min(maximum, kept.size()));
    for (std::size_t i = 0; i < kept.size() && i < maximum; ++i) {
        lines.push_back(*kept[i].item);
    }
    return lines;
}

// Derives the whole bar from its arguments, so callers change the state first and rebuild after,
// rather than patching single fields.
VoiceBarState voiceBarState(const VoiceSettings& settings, const std::vector<SpeechVoice>& voices,
                            int activeTile, bool makingVoice, std::string_view voiceLine) {
    VoiceBarState state;
    const auto values = tileValues(settings, voices);
    for (std::size_t i = 0; i < state.tiles.size(); ++i) {
        VoiceTileState& tile = state.tiles[i];
        tile.caption = QuickVoiceTables::kTileCaptions[i];
        tile.value = values[i];
        // An index outside 0 to 3 leaves all tiles inactive.
        tile.active = static_cast<int>(i) == activeTile;
        tile.identifier = "quickVoiceTile" + tile.caption;
        tile.accessibilityHelp =
            tile.active ? "Arrow keys change this setting; click to choose from a menu."
                        : "Click to choose from a menu; Tab selects this setting in Quick Voice.";
    }
    state.generateTitle = makingVoice ? "Generating…" : "Generate";
    state.generateEnabled = !makingVoice && !voiceLine.empty();
    state.generateToolTip = voiceLine.empty() ? "Type a line to enable generation"
                                              : "Generate this line with the selected voice settings";
    return state;
}

QuickVoice::QuickVoice(QuickVoiceHost& host, MainQueue& queue)
    : generateVoice(engineGeneration)
    , prepareVoices(enginePreparation)
    , host_(host)
    , queue_(queue) {}

// Work still suspended may resume later; alive_ expires with this object, and that is what keeps
// the coroutines off self.
QuickVoice::~QuickVoice() {
    voiceTask_.cancel();
}

std::vector<LibrarySnapshot::Item> QuickVoice::listTakes(std::string_view query) const {
    // The folder's access lasts while the dates are read.
    const std::optional<QuickVoiceHost::SourceFolder> folder = host_.openSourceFolder();
    // Without a folder no date is known, so the takes come out by descending id. The limit applies
    // after filtering and sorting.
    return generatedVoiceLines(
        host_.items(), host_.stateValue(std::string(kGeneratedVoicesKey)),
        [this](const LibrarySnapshot::Item& item) { return host_.displayName(item); },
        folder ? std::optional<std::filesystem::path>(folder->path) : std::nullopt, query, kListLimit);
}

// Also called when a generation succeeds, so it must work with an unchanged line. A hidden bar
// marks a fresh entry into the scope and triggers the restore.
void QuickVoice::showVoiceLine(std::string_view text) {
    const std::string line = trimmedWhitespaceAndNewlines(text);
    if (!barShown_) {
        restoreVoiceSettings();
    }
    // An edit that leaves the trimmed line the same, such as a trailing space, keeps a running
    // generation alive. A real change stops it, but leaves a mere preparation running.
    if (line != voiceLine_) {
        if (makingVoice_) {
            stopVoiceWork();
        }
        voiceLine_ = line;
        // Other problems, such as the notice about a cut line, stay while the user types.
        if (voiceProblem_ == kTypeALine && !line.empty()) {
            voiceProblem_.reset();
        }
    }
    results_ = listTakes("");
    std::optional<std::string> selected;
    if (lastTakeID_) {
        const auto found =
            std::find_if(results_.begin(), results_.end(),
                         [&](const LibrarySnapshot::Item& item) { return item.id == *lastTakeID_; });
        if (found != results_.end()) {
            // Moves the last take to the front and keeps the rest in order: [a, b, c, d] with c
            // found becomes [c, a, b, d]. A last take outside the listed ones is not added, and
            // nothing is selected.
            std::rotate(results_.begin(), found, found + 1);
            selected = lastTakeID_;
        }
    }
    host_.showTakes(results_, selected, std::string(QuickVoiceScopes::kVoiceLineEmptyText));
    refreshVoiceBar();
    prepareVoicesIfNeeded();
    host_.updateNotice();
    host_.updateHeight();
}

void QuickVoice::showGeneratedVoices(std::string_view query, std::string_view voiceSymbol) {
    results_ = listTakes(query);
    host_.showTakes(results_, std::nullopt, QuickVoiceScopes::generatedVoicesEmptyText(query, voiceSymbol));
}

// Hiding the bar makes the next showVoiceLine restore the stored form, so tile changes made since
// the last generation are dropped. voicesReady_ and lastTakeID_ survive.
void QuickVoice::leaveVoiceScope() {
    stopVoiceWork();
    voiceProblem_.reset();
    voiceLine_.clear();
    if (barShown_) {
        barShown_ = false;
        host_.setVoiceBarShown(false);
    }
    host_.updateNotice();
}

// Serves both kinds of work. Halo and bar change only for a generation, since a preparation never
// turned them on.
void QuickVoice::stopVoiceWork() {
    voiceTask_.cancel();
    voiceTask_ = Job<>();
    if (makingVoice_) {
        makingVoice_ = false;
        host_.setHaloActive(false);
        refreshVoiceBar();
    }
}

void QuickVoice::restoreVoiceSettings() {
    voiceSettings_ = restoredVoiceSettings(host_.stateValue(std::string(kVoiceFormKey)), voices);
    activeTile_ = 0;
    barShown_ = true;
    host_.setVoiceBarShown(true);
    refreshVoiceBar();
}

void QuickVoice::refreshVoiceBar() {
    barState_ = voiceBarState(voiceSettings_, voices, activeTile_, makingVoice_, voiceLine_);
    host_.voiceBarChanged(barState_);
}

void QuickVoice::stepVoiceSetting(int step) {
    const auto stepped = steppedVoiceSettings(voiceSettings_, activeTile_, step, voices);
    if (!stepped) {
        return;
    }
    voiceSettings_ = *stepped;
    refreshVoiceBar();
}

void QuickVoice::moveActiveTile(int step) {
    // The second modulo wraps negative steps: from tile 0, -1 gives (-1 + 4) % 4 = 3, and from
    // tile 3, +1 gives 0.
    activeTile_ = ((activeTile_ + step) % 4 + 4) % 4;
    refreshVoiceBar();
}

// An index outside the four tiles returns an empty menu and leaves the active tile alone.
std::vector<VoiceMenuItem> QuickVoice::tileClicked(int tile) {
    if (tile < 0 || tile > 3) {
        return {};
    }
    activeTile_ = tile;
    refreshVoiceBar();
    return tileMenu(tile, voiceSettings_, voices);
}

std::vector<VoicePreset> QuickVoice::voicePresets() const {
    const nlohmann::json* form = host_.stateValue(std::string(kVoiceFormKey));
    // The zav:: prefix is required, because the member of the same name hides the free function.
    return zav::voicePresets(form, host_.catalogPresets(), host_.stateValue(std::string(kVoicePresetsKey)),
                             voices);
}

std::vector<VoiceMenuItem> QuickVoice::presetsMenu() const {
    return zav::presetsMenu(voicePresets());
}

void QuickVoice::changeVoiceSettings(const VoiceSettings& settings) {
    voiceSettings_ = settings;
    refreshVoiceBar();
    host_.focusField();
}

void QuickVoice::chooseMenuItem(const VoiceMenuItem& item) {
    // Entries without a choice change nothing and do not move the focus.
    if (item.choice) {
        changeVoiceSettings(*item.choice);
    }
}

void QuickVoice::saveVoiceForm(const VoiceSettings& settings) {
    const std::string key(kVoiceFormKey);
    // The stored form goes in along with the settings, and the result replaces it under the same
    // key.
    host_.setStateValue(key, savedVoiceForm(host_.stateValue(key), settings));
}

void QuickVoice::dismissProblem() {
    voiceProblem_.reset();
    host_.updateNotice();
    host_.updateHeight();
}

// Sets up all visible state before spawning the work; the coroutine then reports success or
// failure.
void QuickVoice::generateVoiceLine(std::string_view fieldText, bool send) {
    const std::string line = trimmedWhitespaceAndNewlines(fieldText);
    // Returns before stopVoiceWork, so an empty line raises the notice without cancelling
    // anything.
    if (line.empty()) {
        voiceProblem_ = kTypeALine;
        host_.updateNotice();
        host_.updateHeight();
        return;
    }
    // Must come before the new state is set, since it would otherwise clear makingVoice_ and the
    // halo again.
    stopVoiceWork();
    const SpokenText spoken = spokenText(line);
    // A cut line is still generated from the shortened text; the problem merely informs.
    if (spoken.cut) {
        voiceProblem_ = "Only the first " + std::to_string(kSpokenCharacterLimit) + " characters are spoken.";
    } else {
        voiceProblem_.reset();
    }
    makingVoice_ = true;
    host_.setHaloActive(true);
    refreshVoiceBar();
    host_.updateNotice();
    host_.updateHeight();
    saveVoiceForm(voiceSettings_);

    // A fresh id per run lets a superseded run close its own activity without touching the new
    // one.
    const std::string activityID = "voice-render:" + newUuidText();
    host_.beginActivity(activityID, "Generating voice…", 0);
    host_.log("Generating a voice line (" + voiceName(voiceSettings_.voice, voices) + ")" +
              (send ? ", then sending it" : ""));
    // Copies the settings, so later tile changes do not affect this run.
    NativeVoiceRecipe recipe{spoken.text, voiceSettings_.voice, static_cast<float>(voiceSettings_.speed),
                             voiceSettings_.pitch, voiceSettings_.place};
    voiceTask_ = spawn(queue_, runVoiceTask(this, alive_, activityID, std::move(recipe), send));
}

// Leaves the bar stale on purpose of order: both callers refresh it afterwards.
void QuickVoice::voiceTaskEnded() {
    voiceTask_ = Job<>();
    makingVoice_ = false;
    host_.setHaloActive(false);
}

// Static, with self used only while `alive` holds, because the coroutine frame can outlast the
// controller.
Task<> QuickVoice::runVoiceTask(QuickVoice* self, std::weak_ptr<int> alive, std::string activityID,
                                NativeVoiceRecipe recipe, bool send) {
    if (alive.expired()) {
        co_return;
    }
    std::optional<LibrarySnapshot::Item> take;
    std::exception_ptr failure;
    bool cancelled = false;
    try {
        // Needed when generation starts before preparation finished, as generateVoiceLine cancels
        // that preparation.
        if (!self->voicesReady_) {
            auto preparation = self->prepareVoices();
            VoicePreparation prepared = co_await preparation;
            if (alive.expired()) {
                co_return;
            }
            if (const auto* problem = std::get_if<std::string>(&prepared.outcome)) {
                // Thrown so that a preparation problem takes the same failure path as an error
                // from the generation.
                throw VoiceGeneratorError(5, *problem);
            }
            // Set before the cancellation check, so a run stopped here still spares the next one
            // the preparation.
            self->voicesReady_ = true;
            co_await checkCancellation();
        }
        auto generation = self->generateVoice(recipe);
        LibrarySnapshot::Item saved = co_await generation;
        if (alive.expired()) {
            co_return;
        }
        take = std::move(saved);
        co_await checkCancellation();
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    // Repeated because an exception skips the checks inside the try block.
    if (alive.expired()) {
        co_return;
    }
    // Work that was stopped may still return a take or fail with an ordinary error; either way it
    // counts as cancelled and shows nothing.
    const std::stop_token stop = co_await currentStopToken();
    cancelled = cancelled || stop.stop_requested();
    QuickVoiceHost& host = self->host_;
    if (!cancelled && take) {
        // Order matters: makingVoice_ must be false before showVoiceLine, or a changed field would
        // stop work that has ended, and lastTakeID_ must be set for the new take to be selected.
        self->voiceTaskEnded();
        self->lastTakeID_ = take->id;
        host.finishActivity(activityID, "Voice saved · " + host.displayName(*take), true);
        self->refreshVoiceBar();
        self->showVoiceLine(host.fieldText());
        if (send) {
            host.startDirectDrop({*take});
        } else {
            self->startedPlayback_ = true;
            host.playSound(*take);
        }
    } else if (!cancelled && failure) {
        const std::string message = voiceFailureMessage(failure);
        self->voiceTaskEnded();
        self->voiceProblem_ = message;
        host.finishActivity(activityID, message, false);
        self->refreshVoiceBar();
        host.updateNotice();
        host.updateHeight();
    }
    // A cancelled run enters neither branch above, so its activity is closed here.
    host.cancelActivity(activityID);
}

void QuickVoice::prepareVoicesIfNeeded() {
    // A valid task may also be a generation, which prepares the voices itself; spawning here would
    // overwrite its job.
    if (voicesReady_ || voiceTask_.isValid()) {
        return;
    }
    voiceTask_ = spawn(queue_, runPreparation(this, alive_));
}

Task<> QuickVoice::runPreparation(QuickVoice* self, std::weak_ptr<int> alive) {
    if (alive.expired()) {
        co_return;
    }
    auto preparation = self->prepareVoices();
    std::optional<VoicePreparation> prepared;
    // Cancellation leaves `prepared` empty, while other errors become a problem outcome, so the
    // code below handles a thrown and a returned problem alike.
    try {
        prepared = co_await preparation;
    } catch (const CancellationError&) {
    } catch (...) {
        prepared = VoicePreparation{voiceFailureMessage(std::current_exception())};
    }
    if (alive.expired()) {
        co_return;
    }
    const std::stop_token stop = co_await currentStopToken();
    // A stopped run must leave before the reset below, as voiceTask_ may already hold the
    // generation that replaced it.
    if (stop.stop_requested() || !prepared) {
        co_return;
    }
    // Freeing the slot lets a later showVoiceLine try again after a failure, since voicesReady_ is
    // then still false.
    self->voiceTask_ = Job<>();
    if (const auto* problem = std::get_if<std::string>(&prepared->outcome)) {
        self->voiceProblem_ = *problem;
    } else {
        self->voicesReady_ = true;
    }
    if (self->host_.inVoiceScope()) {
        self->host_.updateNotice();
        self->host_.updateHeight();
    }
}

} // namespace zav
