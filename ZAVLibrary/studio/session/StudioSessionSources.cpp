// The sources column's operations on the session: adding catalogue kinds and opening them as new sounds,
// the stored fold state of its groups, the previews and waveforms of recording tiles, and the WAV file of
// a catalogue kind.
#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioLimits.h"
#include "platform/AtomicFile.h"
#include "platform/Failure.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"
#include "studio/session/viewmodels/StudioBlockFilter.h"
#include "studio/viewcore/StudioBlockDrop.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace zav {

namespace {

// The first layer of a sound gets the higher level, later ones the lower. Layers from a recipe
// keep the levels the recipe gives them.
constexpr double kFirstBlockLevel = 0.85;
constexpr double kLaterBlockLevel = 0.75;
constexpr double kPreviewTail = 0.05;       // seconds a preview stays marked after its sound ends
constexpr std::size_t kRecordingPeakColumns = 72;

// Runs `work` on `executor`, then `done` with its result back on the task's own executor (the main queue
// the caller spawned it on).
template <typename Result>
Task<void> sourcesStep(Executor* executor, std::function<Result()> work, std::function<void(Result)> done) {
    // The parameters are taken by value because they must live in the coroutine across this
    // suspension. `executor` is only a pointer, so what it points to has to outlive the step.
    Result result = co_await runOn(*executor, std::move(work));
    done(std::move(result));
}

// What the export of a kind ended with: none, or the sentence of its failure.
using SourcesExportOutcome = std::optional<std::string>;

// Runs on the background executor and turns each standard exception into text, so the caller's
// `done` gets a sentence to show instead of the task ending in an exception.
SourcesExportOutcome writeKindWav(const StudioMix& mix, const std::filesystem::path& destination) {
    try {
        // A mix of which no layer is heard has nothing to write.
        if (std::none_of(mix.layers.begin(), mix.layers.end(), [](const StudioLayer& layer) { return !layer.muted; })) {
            // Caught by the first handler below, so it comes back as the returned sentence.
            throw Failure("Nothing to export.");
        }
        // No earlier renders: every layer is rendered afresh from its sound.
        const StudioRenderer::Output output = finishStudioMix(mix, {}, {}, {});
        // The shorter channel decides, so each written frame has a sample on both sides.
        const std::size_t frames = std::min(output.left.size(), output.right.size());
        if (frames == 0) {
            throw Failure("Nothing to export.");
        }
        // The header states the size of the audio, so it must be made from the same `frames` that
        // `appendWavSamples` is given.
        const auto header = StudioRenderer::wavHeader(frames);
        std::string bytes(header.begin(), header.end());
        const std::vector<std::uint8_t> samples = StudioRenderer::appendWavSamples(output, 0, frames);
        bytes.append(samples.begin(), samples.end());
        writeFileAtomically(destination, bytes);
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure.message();
    } catch (const std::filesystem::filesystem_error& error) {
        // This handler must stand before the one for `std::exception`, its base class. The code's
        // message is used because `what()` may also carry file paths.
        return error.code().message() + ".";
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

} // namespace

// ---- Adding kinds and opening them as new sounds

std::size_t StudioSession::addBlockLayer(const std::string& kindID, double time) {
    // Returns how many layers were added; zero for an unknown kind or a full sound.
    const auto kind = StudioKind::lookup(kindID);
    if (!kind) {
        return 0;
    }
    const std::size_t count = document_.mix.layers.size();
    // This also protects the unsigned subtraction further down: past this point there is room for
    // at least one layer.
    if (count >= kStudioMaxLayers) {
        postLayerNotice("A Studio sound holds up to " + std::to_string(kStudioMaxLayers) +
                        " layers. Remove one to add another.");
        return 0;
    }
    if (!kind->recipe || kind->recipe->empty()) {
        StudioLayer layer;
        layer.sound = kind->makeSound(1);
        layer.offset = studioDropTime(time);
        layer.level = count == 0 ? kFirstBlockLevel : kLaterBlockLevel;
        appendLayer(std::move(layer));
        // Counted from the document after the append, not assumed to be one.
        return document_.mix.layers.size() - count;
    }

    const std::vector<StudioLayer>& recipe = *kind->recipe;
    const std::size_t room = kStudioMaxLayers - count;
    // With room for 2 and a recipe of 5, the first 2 layers are added and the notice names both
    // numbers.
    const std::size_t taken = std::min(room, recipe.size());
    if (room < recipe.size()) {
        postLayerNotice("Added the first " + std::to_string(room) + " of " + kind->name + "'s " +
                        std::to_string(recipe.size()) + " layers: a Studio sound holds up to " +
                        std::to_string(kStudioMaxLayers) + ".");
    }
    std::vector<StudioLayer> added;
    for (std::size_t i = 0; i < taken; ++i) {
        StudioLayer layer = recipe[i];
        // The recipe belongs to the catalogue and may be added twice. Renders, sources and kept
        // hits are looked up by layer id, so each copy needs its own.
        layer.id = newUuidText();
        // Offsets in a recipe count from its own start: dropped at 3 s, a layer at 0.5 s asks for
        // 3.5 s.
        layer.offset = studioDropTime(time + recipe[i].offset);
        added.push_back(std::move(layer));
    }
    appendLayers(std::move(added));
    return document_.mix.layers.size() - count;
}

void StudioSession::openKindAsNewSound(const StudioKind& kind) {
    // A kind not opened before starts from zero, so its first opening passes 1 to `makeSound`, the
    // second 2.
    const std::int64_t n = ++document_.counts[kind.id];
    StudioMix mix;
    if (!kind.recipe) {
        StudioLayer layer;
        // Limited before the cast, since the 64-bit count could exceed what `int` holds.
        layer.sound = kind.makeSound(static_cast<int>(std::min<std::int64_t>(n, INT32_MAX)));
        layer.level = kFirstBlockLevel;
        mix.layers.push_back(std::move(layer));
    } else {
        for (const StudioLayer& recipeLayer : *kind.recipe) {
            StudioLayer layer = recipeLayer;
            layer.id = newUuidText();
            if (const auto source = StudioKind::lookup(recipeLayer.sound.kind)) {
                // The sound is built anew from its own kind and takes only the length from the
                // recipe; level and offset stay as copied. A kind the catalogue doesn't know keeps
                // the recipe's sound whole.
                layer.sound = source->makeSound(1);
                layer.sound.length = recipeLayer.sound.length;
            }
            mix.layers.push_back(std::move(layer));
        }
    }
    // Must come before the hits are noted, because the loop below walks the layers of the document
    // this opens.
    openMix(std::move(mix), true, {});
    if (kind.recipe && kind.hit) {
        for (const StudioLayer& layer : document_.mix.layers) {
            // Only layers whose repeats round to none get the kind's hit: 0.04 gives 0.44 and
            // counts as 0, while 0.05 gives 0.55, rounds to 1 and is passed over.
            if (std::round(layer.sound.repeats * 11) == 0) {
                renderWork_.keptHits[layer.id] = *kind.hit;
            }
        }
    }
}

// ---- Folding the column's groups

std::set<std::string> StudioSession::loadBlockGroupFolds() {
    StudioBlockFolds folds = studioBlockFolds(choices_.foldedBlocks());
    // The stored set is written back only when `studioBlockFolds` asks for it, so an ordinary load
    // stores nothing.
    if (folds.rewrite) {
        choices_.storeFoldedBlocks(folds.folded);
    }
    return folds.folded;
}

std::set<std::string> StudioSession::toggleBlockGroup(const std::string& title) {
    std::set<std::string> folded = choices_.foldedBlocks();
    // `erase` returns the number removed; zero means the group was not folded, so it is folded
    // now.
    if (!folded.erase(title)) {
        folded.insert(title);
    }
    choices_.storeFoldedBlocks(folded);
    return folded;
}

// ---- Recording tiles

std::string StudioSession::recordingPreviewKey(const std::filesystem::path& file) {
    // Recordings are told apart by the text of their path, so two spellings of one path count as
    // two tiles.
    return "recording:" + file.string();
}

void StudioSession::toggleRecordingPreview(const std::filesystem::path& file) {
    const std::string key = recordingPreviewKey(file);
    // A second press on the marked tile stops it, even if its render has not arrived yet.
    if (transport_.previewKind == key) {
        stopKindPreview();
        return;
    }
    transport_.previewPlayer->stop();
    transport_.previewKind = key;
    // Identifies this press. If recording A starts as 5 and B as 6, A's late render still carries
    // 5 and is dropped. The key alone could not tell two presses of the same tile apart.
    const std::int64_t serial = ++transport_.previewSerial;
    publish({StudioChange::Kind::tilePreview});

    // Captures only the path, by value, because it runs off the main queue and must not touch the
    // session.
    std::function<std::optional<StudioRenderer::Output>()> work = [file]() -> std::optional<StudioRenderer::Output> {
        const std::optional<StudioSource> source = loadStudioSource(file);
        if (!source) {
            return std::nullopt;
        }
        return StudioRenderer::render(StudioSound::recording("Preview", source->duration()), &*source);
    };
    std::weak_ptr<const void> life = life_;
    std::function<void(std::optional<StudioRenderer::Output>)> done =
        [this, life, key, serial](std::optional<StudioRenderer::Output> render) {
            // `life` is tested first: `this` is a plain pointer, and no member may be read once
            // the session is gone.
            if (life.expired() || !render || transport_.previewSerial != serial || transport_.previewKind != key) {
                return;
            }
            transport_.previewPlayer->play(render->left, render->right, false, 0);
            // Frames divided by the sample rate give seconds, so a 2 s recording is cleared after
            // 2.05 s. The cast keeps the division from dropping fractions.
            const double seconds = static_cast<double>(render->left.size()) / StudioRenderer::kSampleRate + kPreviewTail;
            // A recording that played to its end is no longer previewing: the next press plays it again.
            services_.mainQueue.after(MainQueue::Seconds(seconds), [this, life, key, serial] {
                // The timer is not cancelled when another preview starts, so it checks again and
                // leaves a newer one alone.
                if (life.expired() || transport_.previewSerial != serial || transport_.previewKind != key) {
                    return;
                }
                transport_.previewKind.reset();
                publish({StudioChange::Kind::tilePreview});
            });
        };
    spawn(services_.mainQueue, sourcesStep(&services_.background, std::move(work), std::move(done)));
}

void StudioSession::loadRecordingPeaks(const std::filesystem::path& file, std::function<void(std::vector<float>)> apply) {
    std::function<std::vector<float>()> work = [file]() -> std::vector<float> {
        const std::optional<StudioSource> source = loadStudioSource(file);
        if (!source) {
            // An unreadable file gives no peaks, and `apply` is still called with the empty list.
            return {};
        }
        const StudioSound sound = StudioSound::recording(file.stem().string(), source->duration());
        const StudioRenderer::Output render = StudioRenderer::render(sound, &*source);
        return stereoPeaks(render.left, render.right, 0, kRecordingPeakColumns);
    };
    std::weak_ptr<const void> life = life_;
    // Does not capture `this`; `life` only decides whether `apply` may still be called.
    std::function<void(std::vector<float>)> done = [life, apply = std::move(apply)](std::vector<float> peaks) {
        if (!life.expired() && apply) {
            apply(std::move(peaks));
        }
    };
    // The utility executor is optional; without it the waveforms share the background one.
    Executor* executor = services_.utility != nullptr ? services_.utility : &services_.background;
    spawn(services_.mainQueue, sourcesStep(executor, std::move(work), std::move(done)));
}

// ---- The WAV file of a kind

void StudioSession::exportKindAsWav(const StudioKind& kind, std::filesystem::path destination) {
    // Built apart from the document, with `makeSound(1)` and without touching `counts`, so an
    // export does not shift the number the next opening gets. Recipe layers can keep their ids, as
    // they never enter the document.
    StudioMix mix;
    mix.name = kind.name;
    if (kind.recipe) {
        mix.layers = *kind.recipe;
    } else {
        StudioLayer layer;
        layer.sound = kind.makeSound(1);
        layer.level = kFirstBlockLevel;
        mix.layers.push_back(std::move(layer));
    }
    // Owns the mix and the destination, so the write depends on neither the session nor the
    // caller's `kind`.
    std::function<SourcesExportOutcome()> work = [mix = std::move(mix), destination = std::move(destination)] {
        return writeKindWav(mix, destination);
    };
    std::weak_ptr<const void> life = life_;
    // The name is copied because `kind` is a reference that may no longer be valid when the export
    // ends. If the session has gone by then, no notice is posted.
    std::function<void(SourcesExportOutcome)> done = [this, life, name = kind.name](SourcesExportOutcome failure) {
        if (life.expired()) {
            return;
        }
        if (failure) {
            services_.activity.postNotice(name + " couldn't be exported: " + *failure,
                                          NativeActivityCenter::LogEntry::Outcome::failed);
        } else {
            services_.activity.postNotice("Exported " + name + ".", NativeActivityCenter::LogEntry::Outcome::done);
        }
    };
    spawn(services_.mainQueue, sourcesStep(&services_.background, std::move(work), std::move(done)));
}

} // namespace zav
