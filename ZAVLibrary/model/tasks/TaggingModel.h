#pragma once

// The model that tags the library's sounds in one tagging run, and the name kept with each tagged sound
// in the classes cache, so that classes another model made are made again.
//
// The CLAP pair that searches by sound, when it is a pair in the model hub's layout and it loads, gives
// zero-shot classes (`ClapSoundClassifier`: the softmax over the labels of the pair's logit scale times
// the cosine of the sound with "the sound of <label words>") through `SoundClassifier` like any model
// (the first 15 s, the 0.02 cut, packing). Otherwise the measured classifier tags, as it always did.
//
// A sound the sound index has embedded already is tagged from the index's first window, which is the
// pair's embedding of the same first ten seconds: its file is still read (for the layout and the silence
// check) but the audio tower does not run again.
//
// The pair is loaded by the first worker that needs it (the others wait for it), shared by every worker
// of the run and let go with the run's last reference. A pair that does not load is remembered for the
// rest of the process by its name, so that the next run expects the measured classifier's classes from
// the start and does not try again.

#include "search/ClapSoundClassifier.h"
#include "storage/analysis/SoundClasses.h"
#include "storage/analysis/SoundClassifier.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

class TaggingModel {
public:
    using Classify = std::function<std::optional<SoundClasses>(const std::filesystem::path&)>;
    using Load = std::function<std::shared_ptr<const ClapSoundClassifier::Shared>(const std::filesystem::path&,
                                                                                  std::vector<std::string>)>;

    // The classes of one file and the name of the model that made them. Empty classes: the model heard
    // the sound and no label reached the cut; kept as such, so that the sound is not heard again.
    struct Made {
        SoundClasses classes;
        std::string model;
    };

    // The measured classifier's name as the cache keeps it: none (every entry written before models
    // were named was made by it).
    static constexpr std::string_view kMeasured = "";
    // The name of a pair's zero-shot classes, from the identity of its embeddings
    // (`audioSearchModelIdentity`): it changes with the pair's weights, and with the phrasing or the
    // mapping of the classes (the version at its front).
    static std::string pairModelName(std::string_view identity);

    struct Options {
        // A CLAP pair in the model hub's layout (`NativeAudioSearch::isHubFolder`); none, or a folder of
        // another kind: the measured classifier alone.
        std::optional<std::filesystem::path> pair;
        // The identity of the pair's embeddings; empty: `audioSearchModelIdentity(pair)`.
        std::string pairIdentity;
        // The labels the pair is asked about; empty: the shipped label list.
        std::vector<std::string> labels;
        // The measured classifier (none: not heard, or no label reached the cut); empty:
        // `SoundClassifier::classify`.
        Classify measured;
        // Loads the pair; empty: `ClapSoundClassifier::load`. Throws when it cannot.
        Load load;
        // The pair's embedding of a file's first ten seconds where the sound index holds it (none: the
        // pair hears the file itself); empty: none for every file. Any thread.
        std::function<std::optional<std::vector<float>>(const std::filesystem::path&)> firstWindow;
    };

    // Reads no model file's contents (the name comes from the folder's entries). Any thread.
    explicit TaggingModel(Options options);
    TaggingModel(const TaggingModel&) = delete;
    TaggingModel& operator=(const TaggingModel&) = delete;

    // The name of the classes this run expects to make: the pair's, or the measured classifier's when
    // there is no pair or it failed to load before.
    const std::string& model() const { return model_; }

    // Classifies one file: with the pair (loaded now when it is not yet), or with the measured classifier
    // when there is none or it does not load (the failure written to the diagnostics once). None when
    // the file could not be heard (it is tried again next time); empty classes when it was heard and no
    // label reached the cut. Any thread, any number at once.
    std::optional<Made> classify(const std::filesystem::path& file);

    // Whether the pair is loaded now.
    bool pairLoaded() const;

private:
    // The loaded pair's request pool; none when there is no pair or it did not load.
    SoundClassifier::RequestPool* pairPool();

    Options options_;
    std::string model_;
    mutable std::mutex loadLock_;
    bool tried_ = false;
    std::shared_ptr<const ClapSoundClassifier::Shared> shared_;
    std::unique_ptr<SoundClassifier::RequestPool> pool_;
};

} // namespace zav
