// When the analysis pass and audio indexing start, the analysis button's title, and the two readers of
// what listening found out: a sound's strongest classes and the sounds most alike it.

#include "model/LibrarySmartSearch.h"

#include "model/LibraryContent.h"
#include "model/LibraryModelContext.h"
#include "model/LibraryModelTasks.h"
#include "storage/analysis/SoundClassWords.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibraryStore.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zav {

namespace {

// Inclusive lower bound: a confidence of exactly 0.35 still counts.
constexpr double kStrongClass = 0.35;
// Limits the words returned, not the labels looked at; a skipped label uses up no place.
constexpr std::size_t kTopClasses = 3;

// The logarithms of one profiled measurement that the feature distance compares.
struct FeatureLogs {
    // Floored at 20 before the logarithm, so centroids of 0 and 15 compare as equal.
    double centroid = 0;
    // Floored at 0.01, which keeps a length of zero from giving minus infinity.
    double seconds = 0;
    // Taken of the value plus one, so an attack of 0 gives 0.
    double attack = 0;
    // Kept as measured; no logarithm is taken of this one.
    double flatness = 0;
};

// A centroid or length that is not a number passes through std::max unchanged, so the caller has
// to check the distance it computes from these.
FeatureLogs featureLogs(const NativeSearchMeasurement& measurement) {
    return {std::log(std::max(measurement.centroid, 20.0)), std::log(std::max(measurement.seconds, 0.01)),
            std::log(measurement.attack + 1), measurement.flatness};
}

} // namespace

// ---- The analysis pass --------------------------------------------------------------------------------

void LibrarySmartSearch::startAnalysisPass() {
    if (model_.isShuttingDown()) {
        return;
    }
    // One pass runs at a time. Requests made meanwhile collapse into this flag, and the running
    // pass starts a single successor when it ends.
    if (analysisTask_.isValid()) {
        pendingAnalysis_ = true;
        return;
    }
    // Cleared before the pass begins, so a request arriving during it is seen as new.
    pendingAnalysis_ = false;
    std::optional<FolderAccessScope> access;
    try {
        access.emplace(model_.libraryStore().accessSourceRoot());
    } catch (const std::exception&) {
        // No folder, or access refused: nothing to analyse.
    }
    // Without access no coroutine runs, so the warm-up that waits for the end of a pass has to be
    // started here.
    if (!access) {
        if (warmupAfterAnalysis_) {
            warmupAfterAnalysis_ = false;
            startSemanticSearch(true);
        }
        return;
    }
    // A valid job marks the pass as running until runAnalysisPass resets it. The folder access
    // moves into the coroutine, which ends it.
    analysisTask_ =
        spawn(model_.mainQueue(), runAnalysisPass(model_.weakContext(), this, std::move(*access)));
}

// The cancelled job stays valid until its coroutine finishes, and the flag makes that ending start
// a fresh pass. With no pass running, the flag just waits for the next start, which clears it.
void LibrarySmartSearch::cancelAnalysisPass() {
    analysisTask_.cancel();
    pendingAnalysis_ = true;
}

// `self` is touched only after the weak context has been locked, since the model may go away while
// the body is awaited.
Task<void> LibrarySmartSearch::runAnalysisPass(std::weak_ptr<LibraryModelContext> weakModel,
                                               LibrarySmartSearch* self, FolderAccessScope access) {
    std::optional<Task<void>> body;
    {
        // This strong reference ends with the block, before the await, so it does not keep the
        // model alive for the length of the pass.
        const auto model = weakModel.lock();
        if (model) {
            body.emplace(self->tasks_.runAnalysisPass(access.folder()));
        }
    }
    if (body) {
        try {
            co_await std::move(*body);
        } catch (const std::exception&) {
            // The body reports its own failures; the pass ends either way.
        }
    }
    // Comes before the check on the model, so the access ends even when the model is gone.
    access.end();
    const auto model = weakModel.lock();
    if (!model) {
        co_return;
    }
    // Has to precede the restart below: startAnalysisPass would otherwise find a valid job, set
    // the pending flag again and start nothing.
    self->analysisTask_ = Job<void>();
    if (model->isShuttingDown()) {
        co_return;
    }
    // A pending pass goes first; the warm-up flag stays set and is served when a later pass ends
    // with nothing pending.
    if (self->pendingAnalysis_) {
        self->startAnalysisPass();
    } else if (self->warmupAfterAnalysis_) {
        self->warmupAfterAnalysis_ = false;
        self->startSemanticSearch(true);
    }
}

// ---- Audio indexing -----------------------------------------------------------------------------------

std::optional<Job<void>> LibrarySmartSearch::startAudioAnalysis() {
    LibraryContent& content = model_.content();
    if (model_.isShuttingDown()) {
        return std::nullopt;
    }
    const auto folder = model_.libraryFolder();
    if (!folder || content.items().empty()) {
        return std::nullopt;
    }
    if (audioRestoreTask_) {
        audioRestoreTask_->cancel();
    }
    // Raised before the run is created, because the run is handed the new number.
    content.raiseAudioIndexGeneration();
    // Set before the spawn; startAnalysisIfNeeded and toggleAnalysis read this flag to tell
    // whether a run is under way.
    content.audioIndexing = true;
    audioIndexSkipped_ = 0;
    audioIndexStatus_ = kGettingReady;
    model_.activityCenter().begin(kAudioActivity, kAudioActivityTitle, 0);
    // The run shares the model's item list, which is never changed once made, rather than copying it.
    const SharedLibraryItems& shared = content.sharedItems();
    // The pointer to the items shares ownership with the object that holds them, so the list
    // outlives its replacement in the model for as long as the run needs it.
    content.audioIndexTask =
        spawn(model_.mainQueue(),
              tasks_.runAudioAnalysis(*folder, content.audioIndexGeneration(),
                                      std::shared_ptr<const std::vector<LibrarySnapshot::Item>>(
                                          shared, &shared->items())));
    model_.notifyChange();
    return content.audioIndexTask;
}

// With 100 sounds, 0 analysed gives "Analyze sounds", 40 "Resume analysis" and 100 "Analyze
// again".
std::string LibrarySmartSearch::analysisActionTitle() const {
    const LibraryContent& content = model_.content();
    if (content.audioIndexing) {
        return "Pause analysis";
    }
    const std::size_t count = content.items().size();
    const std::size_t indexed = content.audioValidIDs.size();
    // Without the test for a positive count, an empty library would match as 0 of 0 and offer
    // "Analyze again".
    if (count > 0 && indexed == count) {
        return "Analyze again";
    }
    if (indexed == 0) {
        return "Analyze sounds";
    }
    return "Resume analysis";
}

// ---- Readers of what listening found out ------------------------------------------------------------------

std::vector<std::string> LibrarySmartSearch::topSoundClasses(const LibrarySnapshot::Item& item) const {
    std::vector<std::string> names;
    const auto& soundClasses = model_.content().soundClasses;
    const auto found = soundClasses.find(item.id);
    if (found == soundClasses.end()) {
        return names;
    }
    auto entries = found->second.entries();
    // Strongest first, which lets the loop stop at the first weak entry; equal confidences keep
    // their stored order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    const auto& words = SoundClassWords::labelWords();
    for (const auto& [label, confidence] : entries) {
        if (!(confidence >= kStrongClass) || names.size() == kTopClasses) {
            break;
        }
        const auto word = words.find(label);
        // Different labels can share one word. The repeat is passed over, as is a label without a
        // word, and the next label gets its chance.
        if (word == words.end() || std::find(names.begin(), names.end(), word->second) != names.end()) {
            continue;
        }
        names.push_back(word->second);
    }
    return names;
}

// Gives positions in `items` with their scores, best first, so the result is only meaningful
// against that same list.
std::vector<std::pair<std::size_t, double>>
LibrarySmartSearch::similarByListening(const LibrarySnapshot::Item& item,
                                       std::span<const LibrarySnapshot::Item> items,
                                       const Listening& listening, int limit) {
    std::vector<std::pair<std::size_t, double>> scored;
    if (limit <= 0) {
        return scored;
    }
    const auto ownClasses = listening.soundClasses.find(item.id);
    const SoundClasses* classes = ownClasses == listening.soundClasses.end() ? nullptr : &ownClasses->second;
    const auto ownMeasurement = listening.measurements.find(item.id);
    std::optional<FeatureLogs> features;
    if (ownMeasurement != listening.measurements.end() && ownMeasurement->second.isProfiled) {
        features = featureLogs(ownMeasurement->second);
    }
    // Neither classes nor a profiled measurement: there is nothing to compare by.
    if (classes == nullptr && !features) {
        return scored;
    }
    // The divisors set what counts as one unit of distance: a fourfold centroid or length, a
    // tenfold attack plus one, or 0.3 of flatness. Lengths of 2 and 8 seconds add 1.
    static const double kLn4 = std::log(4.0);
    static const double kLn10 = std::numbers::ln10;
    for (std::size_t index = 0; index < items.size(); ++index) {
        const LibrarySnapshot::Item& other = items[index];
        if (other.id == item.id) {
            continue;
        }
        // Left unset when either sound has no classes, which is different from a similarity of 0.
        std::optional<double> classSimilarity;
        if (classes != nullptr) {
            if (const auto found = listening.soundClasses.find(other.id);
                found != listening.soundClasses.end()) {
                classSimilarity = SoundClasses::similarity(*classes, found->second);
            }
        }
        std::optional<double> featureSimilarity;
        if (features) {
            const auto found = listening.measurements.find(other.id);
            if (found != listening.measurements.end() && found->second.isProfiled) {
                const FeatureLogs theirs = featureLogs(found->second);
                const double distance = std::abs(features->centroid - theirs.centroid) / kLn4 +
                                        std::abs(features->seconds - theirs.seconds) / kLn4 +
                                        std::abs(features->attack - theirs.attack) / kLn10 +
                                        std::abs(features->flatness - theirs.flatness) / 0.3;
                // An attack of -1 or less, or a damaged value, has no distance: the pair is not compared.
                if (!std::isfinite(distance)) {
                    // Leaves the other sound out altogether, even when its classes could be
                    // compared.
                    continue;
                }
                // Maps distance to a value from 1 down towards 0: distance 0 gives 1, distance 2
                // about 0.37.
                featureSimilarity = std::exp(-distance / 2);
            }
        }
        double score = 0;
        if (classSimilarity && featureSimilarity) {
            // The weights add up to 1, so this stays on the scale of the single measures: 0.8 for
            // classes and 0.4 for features give 0.7.
            score = 0.75 * *classSimilarity + 0.25 * *featureSimilarity;
        } else if (classSimilarity) {
            score = *classSimilarity;
        } else if (featureSimilarity) {
            score = *featureSimilarity;
        } else {
            continue;
        }
        // A score that is not a number would break the ordering the sort below relies on.
        if (!std::isfinite(score)) {
            continue;
        }
        scored.emplace_back(index, score);
    }
    const auto better = [&items](const auto& a, const auto& b) {
        if (a.second != b.second) {
            return a.second > b.second;
        }
        // Equal scores fall back to the id, so the order does not depend on where sounds stand in
        // the list.
        return items[a.first].id < items[b.first].id;
    };
    // The limit is positive here because of the early return, so the cast keeps its value.
    const std::size_t kept = std::min(scored.size(), static_cast<std::size_t>(limit));
    // Orders only the part that is kept; the rest stays unsorted and is cut off next.
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(kept), scored.end(),
                      better);
    scored.resize(kept);
    return scored;
}

std::vector<std::pair<LibrarySnapshot::Item, double>>
LibrarySmartSearch::similarByListening(const LibrarySnapshot::Item& item, int limit) const {
    const LibraryContent& content = model_.content();
    const auto& items = content.items();
    std::vector<std::pair<LibrarySnapshot::Item, double>> result;
    for (const auto& [index, score] :
         similarByListening(item, items, Listening{content.soundClasses, content.measurements}, limit)) {
        // The positions refer to the list passed in just above; items are returned by value, so
        // callers need not hold on to that list.
        result.emplace_back(items[index], score);
    }
    return result;
}

} // namespace zav
