/*
 * Tags a sound with one of two classifiers, a CLAP pair or the measured one, and returns the
 * classes with the name of the model that made them. The constructor settles the options and the
 * model name but loads nothing; the first `classify` loads the pair through `pairPool`. A failed
 * load is remembered by model name for the whole process, so a later instance with that name
 * starts out measured.
 */
#include "model/tasks/TaggingModel.h"

#include "platform/Diagnostics.h"
#include "platform/Sha256.h"
#include "search/AudioSearchModelFolder.h"
#include "search/NativeAudioSearch.h"
#include "storage/analysis/MeasuredSoundModel.h"

#include <set>
#include <utility>

namespace zav {
namespace {

// The names of the pairs that did not load in this process.
struct FailedPairs {
    std::mutex lock;
    std::set<std::string> names;
};

// Built on the first call, which C++ makes safe between threads, and shared by all instances;
// touch `names` only while holding `lock`.
FailedPairs& failedPairs() {
    static FailedPairs failed;
    return failed;
}

bool failedBefore(const std::string& name) {
    FailedPairs& failed = failedPairs();
    const std::lock_guard guard(failed.lock);
    return failed.names.contains(name);
}

// Whether this is the first time the pair failed in this process.
bool rememberFailure(const std::string& name) {
    FailedPairs& failed = failedPairs();
    const std::lock_guard guard(failed.lock);
    return failed.names.insert(name).second;
}

} // namespace

std::string TaggingModel::pairModelName(std::string_view identity) {
    return "clap-zero-shot-1 " + std::string(identity);
}

TaggingModel::TaggingModel(Options options)
    : options_(std::move(options))
    , model_(kMeasured) {
    if (!options_.measured) {
        options_.measured = [](const std::filesystem::path& file) { return SoundClassifier::classify(file); };
    }
    if (!options_.load) {
        options_.load = [](const std::filesystem::path& folder, std::vector<std::string> labels) {
            return ClapSoundClassifier::load(folder, std::move(labels));
        };
    }
    // An empty `pair` selects the measured classifier; `model_` keeps `kMeasured` through the
    // early returns.
    if (!options_.pair || !NativeAudioSearch::isHubFolder(*options_.pair)) {
        options_.pair.reset();
        return;
    }
    if (options_.labels.empty()) {
        options_.labels = readSoundClassLabels(soundClassLabelsPath()).value_or(std::vector<std::string>());
    }
    if (options_.labels.empty()) {
        options_.pair.reset(); // nothing to ask the pair about
        return;
    }
    if (options_.pairIdentity.empty()) {
        options_.pairIdentity = audioSearchModelIdentity(options_.pair);
    }
    // The labels asked about belong to the name: another list gives other classes.
    std::string labels;
    // The line break keeps different lists apart: "ab", "c" and "a", "bc" would otherwise both
    // hash as "abc". Order counts too.
    for (const std::string& label : options_.labels) {
        labels += label;
        labels += '\n';
    }
    const Sha256Digest digest = sha256(labels);
    const std::string name =
        pairModelName(options_.pairIdentity) + " " + hexEncodeDigest(digest).substr(0, 12);
    if (failedBefore(name)) {
        options_.pair.reset();
        return;
    }
    model_ = name;
}

SoundClassifier::RequestPool* TaggingModel::pairPool() {
    const std::lock_guard guard(loadLock_);
    // `tried_` is set before loading, so a load that throws is not repeated by this instance. The
    // lock is held throughout: concurrent callers wait and then get the same pool, or null after a
    // failure.
    if (!tried_ && options_.pair) {
        tried_ = true;
        try {
            shared_ = options_.load(*options_.pair, options_.labels);
        } catch (const std::exception& error) {
            shared_.reset();
            if (rememberFailure(model_)) {
                logDiagnostic("Sound classes: the CLAP pair in " + options_.pair->string() +
                                  " could not be loaded, so the measured classifier tags the sounds: " +
                                  error.what(),
                              false);
            }
        }
        if (shared_) {
            pool_ = std::make_unique<SoundClassifier::RequestPool>(
                [shared = shared_] { return std::make_unique<ClapSoundClassifier>(shared); });
        }
    }
    return pool_.get();
}

std::optional<TaggingModel::Made> TaggingModel::classify(const std::filesystem::path& file) {
    if (SoundClassifier::RequestPool* pool = pairPool()) {
        // A sound the pair heard with no label at the cut is kept as such (empty classes): hearing it
        // costs a pass of the audio tower, so it is not heard again while the file is unchanged.
        std::optional<SoundClasses> classes;
        if (std::optional<std::vector<float>> heard =
                options_.firstWindow ? options_.firstWindow(file) : std::nullopt) {
            // This window belongs to one file, so it gets a pool of its own that still shares the
            // loaded pair; the long-lived pool's classifiers are made without a window.
            SoundClassifier::RequestPool once([shared = shared_, heard = std::move(*heard)] {
                return std::make_unique<ClapSoundClassifier>(shared, heard);
            });
            classes = SoundClassifier::listen(file, once);
        } else {
            classes = SoundClassifier::listen(file, *pool);
        }
        // No result differs from empty classes: it is passed on as none, without trying the
        // measured classifier.
        if (!classes) {
            return std::nullopt;
        }
        return Made{std::move(*classes), model_};
    }
    std::optional<SoundClasses> classes = options_.measured(file);
    if (!classes) {
        return std::nullopt;
    }
    // Named explicitly because `model_` still holds the pair's name after a failed load.
    return Made{std::move(*classes), std::string(kMeasured)};
}

// False until the first `classify` has loaded the pair, and waits while a load is running.
bool TaggingModel::pairLoaded() const {
    const std::lock_guard guard(loadLock_);
    return shared_ != nullptr;
}

} // namespace zav
