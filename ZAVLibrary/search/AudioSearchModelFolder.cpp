#include "search/AudioSearchModelFolder.h"

#include "inference/ClapTowers.h"
#include "inference/ModelError.h"
#include "platform/BundleInfo.h"
#include "platform/Failure.h"
#include "platform/SystemLog.h"
#include "platform/TextEmbedding.h"
#include "search/ClapHubFolder.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeCLAPTokenizer.h"
#include "storage/analysis/MeasuredSoundModel.h"

#include <chrono>
#include <map>
#include <mutex>
#include <system_error>
#include <variant>

#ifndef ZAV_GENERATED_AUDIO_SEARCH_DIR
#define ZAV_GENERATED_AUDIO_SEARCH_DIR ""
#endif

namespace zav {
namespace {

// Where the pair is looked for, and what became of the pairs tried in this process.
struct PairState {
    std::mutex loadMutex; // held while a check loads a pair
    std::mutex mutex;     // held briefly, for the fields below
    std::optional<std::filesystem::path> chosen;
    // By the pair's folder and the weights it held (see weightsKey): none when the pair loaded, else the
    // sentence naming the file at fault.
    std::map<std::string, std::optional<std::string>> outcomes;
};

PairState& pairState() {
    static PairState state;
    return state;
}

// A pair's folder with its weights as they are now (size and time of the file the link names), so that
// fetching the weights again, or putting others in their place, asks for a new check.
std::string weightsKey(const std::filesystem::path& folder) {
    std::error_code error;
    const std::filesystem::path weights = folder / "model.safetensors";
    const auto bytes = std::filesystem::file_size(weights, error);
    std::string stamp = error ? "-" : std::to_string(bytes);
    const auto time = std::filesystem::last_write_time(weights, error);
    if (!error) {
        stamp += ":" + std::to_string(time.time_since_epoch().count());
    }
    return folder.lexically_normal().string() + "\n" + stamp;
}

std::string ownModelSentence(const std::string& why) {
    return "Search by sound uses the program's own sound model: " + why;
}

// What the person can do when the pair there does not load: the way to another copy.
std::string nextStep(bool chosenFolder) {
    return chosenFolder ? " Choose another model folder, or use the hub's model."
                        : " Run scripts/fetch-models to fetch it again, or choose a model folder.";
}

// The pair that would answer, before anything is known of its loading: its folder, name and where it
// lies; or, when there is none, the program's own model with the reason.
struct Candidate {
    std::filesystem::path folder;
    std::string name;
    bool chosen = false;
    // What was wrong with a name of the hub's cache tried before this one (its sentence), or empty.
    std::string passedOver{};
};

std::optional<std::optional<std::string>> knownOutcome(const std::filesystem::path& folder);

// A folder the person chose is the one pair to try. Otherwise the names of kClapModels are taken in
// order, and a cached pair whose files are not all there, or that was found not to load, gives way to
// the next name the cache holds; the first such fault is said when no pair is left.
std::variant<Candidate, AudioSearchModelChoice> candidatePair(const std::optional<std::filesystem::path>& picked) {
    AudioSearchModelChoice own{audioSearchModelFolder(), "the program's own sound model", false, false, ""};
    if (picked) {
        try {
            ClapHubFolder::read(*picked);
        } catch (const std::exception& error) {
            own.explanation = ownModelSentence(error.what());
            return own;
        }
        return Candidate{*picked, picked->filename().string(), true};
    }
    std::string firstFault;
    std::string firstExplanation;
    for (const std::string_view name : kClapModels) {
        const auto snapshot = modelHubSnapshot(name);
        if (!snapshot) {
            continue;
        }
        std::string fault;
        std::string explanation;
        try {
            ClapHubFolder::read(*snapshot);
            if (const auto outcome = knownOutcome(*snapshot); outcome && *outcome) {
                fault = **outcome;
                explanation = ownModelSentence(fault + nextStep(false));
            }
        } catch (const std::exception& error) {
            fault = error.what();
            explanation = ownModelSentence(fault);
        }
        if (fault.empty()) {
            return Candidate{*snapshot, std::string(name), false, std::move(firstFault)};
        }
        if (firstFault.empty()) {
            firstFault = std::move(fault);
            firstExplanation = std::move(explanation);
        }
    }
    if (!firstExplanation.empty()) {
        own.explanation = std::move(firstExplanation);
        return own;
    }
    own.explanation = ownModelSentence("no CLAP pair (" + std::string(kClapModels[0]) + " or " +
                                       std::string(kClapModels[1]) +
                                       ") is in the model hub's cache (scripts/fetch-models fetches one where the hub serves it).");
    return own;
}

// Whether the sound analysis asks this pair for the sound classes (TaggingModel): a pair of the hub's
// layout, and the label list to ask about.
bool makesSoundClasses(const std::filesystem::path& folder) {
    if (!NativeAudioSearch::isHubFolder(folder)) {
        return false;
    }
    const auto labels = readSoundClassLabels(soundClassLabelsPath());
    return labels && !labels->empty();
}

// The choice for `candidate` with what is known of its loading. Caller holds no lock.
AudioSearchModelChoice choiceOf(const Candidate& candidate, const std::optional<std::optional<std::string>>& outcome) {
    if (outcome && *outcome) {
        return {audioSearchModelFolder(), "the program's own sound model", false, false,
                ownModelSentence(**outcome + nextStep(candidate.chosen))};
    }
    const std::string source = candidate.chosen ? "from the folder " + candidate.folder.string()
                                                : std::string("from the model hub's cache");
    const std::string classes = makesSoundClasses(candidate.folder) ? ", which also makes the sound classes" : "";
    // A name passed over is said after the one in use, by the sentence that names its file.
    const std::string passedOver = candidate.passedOver.empty() ? std::string() : " " + candidate.passedOver;
    return {candidate.folder, candidate.name, true, outcome.has_value(),
            "Search by sound uses the trained CLAP pair " + candidate.name + " " + source + classes + "." +
                passedOver};
}

std::optional<std::optional<std::string>> knownOutcome(const std::filesystem::path& folder) {
    const std::string key = weightsKey(folder);
    PairState& state = pairState();
    const std::lock_guard lock(state.mutex);
    const auto found = state.outcomes.find(key);
    if (found == state.outcomes.end()) {
        return std::nullopt;
    }
    return found->second;
}

void remember(const std::filesystem::path& folder, std::optional<std::string> sentence) {
    const std::string key = weightsKey(folder);
    PairState& state = pairState();
    const std::lock_guard lock(state.mutex);
    const auto found = state.outcomes.find(key);
    if (found != state.outcomes.end() && found->second == sentence) {
        return;
    }
    if (sentence) {
        systemLog(LogCategory::diagnostics, LogLevel::notice,
                  "Search by sound: the CLAP pair in " + folder.string() + " does not load: " + *sentence);
    }
    state.outcomes.insert_or_assign(key, std::move(sentence));
}

std::optional<std::filesystem::path> pickedFolder() {
    PairState& state = pairState();
    const std::lock_guard lock(state.mutex);
    return state.chosen;
}

} // namespace

std::optional<std::filesystem::path> audioSearchModelFolder() {
    std::error_code error;
    const std::filesystem::path shipped = resourcesFolder() / "AudioSearch";
    if (std::filesystem::is_regular_file(shipped / "manifest.json", error)) {
        return shipped;
    }
    const std::filesystem::path generated = ZAV_GENERATED_AUDIO_SEARCH_DIR;
    if (!generated.empty() && std::filesystem::is_directory(generated, error)) {
        return generated;
    }
    return std::nullopt;
}

void setClapModelFolder(std::optional<std::filesystem::path> folder) {
    PairState& state = pairState();
    const std::lock_guard lock(state.mutex);
    state.chosen = std::move(folder);
}

AudioSearchModelChoice audioSearchModelChoice() {
    auto candidate = candidatePair(pickedFolder());
    if (auto* own = std::get_if<AudioSearchModelChoice>(&candidate)) {
        return std::move(*own);
    }
    const Candidate& pair = std::get<Candidate>(candidate);
    return choiceOf(pair, knownOutcome(pair.folder));
}

AudioSearchModelChoice checkClapPair() {
    PairState& state = pairState();
    // One load at a time; the choice, read from the main thread, never waits for a load.
    const std::lock_guard loading(state.loadMutex);
    // A pair of the hub's cache that does not load gives way to the next name the cache holds, which is
    // loaded in turn: each round remembers one more pair's outcome, and the next round names the choice
    // after it.
    for (std::size_t round = 0; round <= std::size(kClapModels); ++round) {
        auto candidate = candidatePair(pickedFolder());
        if (auto* own = std::get_if<AudioSearchModelChoice>(&candidate)) {
            return std::move(*own);
        }
        const Candidate& pair = std::get<Candidate>(candidate);
        if (auto outcome = knownOutcome(pair.folder)) {
            return choiceOf(pair, outcome);
        }
        std::optional<std::string> failure;
        try {
            // Each tower on its own, and the tokenizer: the index loads them so, and a process holds one
            // tower at a time here too.
            (void)inference::ClapTextTower::load(pair.folder);
            (void)inference::ClapAudioTower::load(pair.folder);
            (void)NativeCLAPTokenizer(pair.folder);
        } catch (const inference::ModelError& error) {
            failure = error.message();
        } catch (const Failure& error) {
            failure = error.message();
        } catch (const std::exception& error) {
            failure = "The CLAP pair in " + pair.folder.string() + " could not be loaded (" + error.what() + ").";
        }
        remember(pair.folder, std::move(failure));
    }
    // Weights that changed while they were checked: said as they are known now.
    return audioSearchModelChoice();
}

void rememberClapPairFailure(const std::filesystem::path& folder, std::string sentence) {
    remember(folder, std::move(sentence));
}

bool clapPairFailed(const std::filesystem::path& folder) {
    const auto outcome = knownOutcome(folder);
    return outcome && *outcome;
}

std::string audioSearchModelIdentity(const std::optional<std::filesystem::path>& folder) {
    if (!folder || !NativeAudioSearch::isHubFolder(*folder)) {
        return std::string(NativeAudioSearch::kModelIdentity);
    }
    std::error_code error;
    const std::filesystem::path weights = *folder / "model.safetensors";
    std::string mark;
    if (std::filesystem::is_symlink(weights, error)) {
        mark = std::filesystem::read_symlink(weights, error).filename().string();
    }
    if (mark.size() < 16) {
        const auto bytes = std::filesystem::file_size(weights, error);
        const auto time = std::filesystem::last_write_time(weights, error).time_since_epoch();
        mark = std::to_string(error ? 0 : bytes) + "-" +
               std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count());
    }
    return "clap-hub-" + mark.substr(0, 40) + "-native1";
}

} // namespace zav
