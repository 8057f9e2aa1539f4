/*
 * Opens new mixes, blank or around one picked library file, toggles noise removal on the selected
 * layer, and plays tile previews with timed haptic taps. Both ways to a new sound end in openMix
 * with a mix from newStartMix. A preview is rendered in the background and comes back to a session
 * that may have moved on, so delayed work carries a weak life token and a counter value, and does
 * nothing once either is out of date. previewSerial guards a preview and its end, hapticGeneration
 * the taps.
 */
#include "composition/engine/StudioPreviews.h"
#include "composition/model/StudioEffect.h"
#include "storage/app/NativeActivityCenter.h"
#include "storage/library/LibraryPaths.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"
#include "studio/session/viewmodels/StudioStartRules.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// The start page's ways to a new sound, the clean-up of a recording and the haptic taps.
namespace zav {
namespace {

constexpr double kStartSourceLevel = 0.85;

// The mix of a new sound: a placeholder name and its layers; everything else as a new sound starts.
StudioMix newStartMix(std::string name, std::vector<StudioLayer> layers) {
    StudioMix mix;
    mix.name = std::move(name);
    mix.layers = std::move(layers);
    mix.tempo = 120;
    mix.bars = 2;
    mix.complete = false;
    mix.compositionDuration = 30;
    return mix;
}

} // namespace

void StudioSession::newBlankSound() {
    openMix(newStartMix("Untitled", {}), true, {});
}

// Gives nothing when there is no host, nothing is picked, the folder's access isn't active or the
// file can't be read; only the last of these posts a notice.
std::optional<StudioSession::PickedSource> StudioSession::chooseNewSoundSource(bool aiVoice) {
    const std::shared_ptr<StudioLayerHost> host = layerEditing_.host;
    if (!host) {
        return std::nullopt;
    }
    const auto pick = aiVoice ? host->pickLibrarySound("Choose an AI voice", "Voice Designer")
                              : host->pickLibrarySound("Choose a sound", "");
    if (!pick) {
        return std::nullopt;
    }
    PickedSource picked;
    picked.name = pick->name;
    std::optional<StudioSource> source;
    {
        // The file is found and read while the folder's access lasts.
        FolderAccessScope scope = host->accessSourceRoot();
        if (!scope.isActive()) {
            return std::nullopt;
        }
        // Joining with an absolute path drops the folder, and one with ".." can climb out of it,
        // so the result is checked before it is read. An empty pick would name the folder itself.
        // In these cases source stays empty and the notice below is posted.
        picked.file = scope.folder() / pick->rel;
        if (!pick->rel.empty() && libraryPaths::resolvesWithin(picked.file, scope.folder(), false)) {
            source = loadStudioSource(picked.file);
        }
    }
    if (!source) {
        services_.activity.postNotice(
            "That sound couldn't be opened in Studio: the file is missing or isn't a sound file.",
            NativeActivityCenter::LogEntry::Outcome::failed);
        return std::nullopt;
    }
    picked.source = std::move(*source);
    return picked;
}

bool StudioSession::newSoundFromSource(bool aiVoice) {
    auto picked = chooseNewSoundSource(aiVoice);
    if (!picked) {
        return false;
    }
    StudioLayer layer;
    layer.sound = StudioSound::recording(picked->name, picked->source.duration());
    layer.level = kStartSourceLevel;
    layer.sourcePath = picked->file.string();
    StudioSources sources;
    // The audio is filed under the new layer's id, so this comes before the layer is moved into
    // the mix. The duration was likewise read before the source is moved here.
    sources.emplace(layer.id, std::move(picked->source));
    const std::string name = picked->name;
    openMix(newStartMix(name, {std::move(layer)}), true, std::move(sources));
    return true;
}

// The first use adds the effect at the front of the chain; later ones only flip its bypass, so the
// effect stays in the layer while switched off.
void StudioSession::toggleRemoveNoiseOnSelectedLayer(bool editorShown) {
    if (!editorShown || document_.mix.layers.empty()) {
        return;
    }
    const std::optional<StudioLayer> selected = document_.selectedLayer();
    if (!selected) {
        return;
    }
    const auto index = document_.indexOf(selected->id);
    if (!index) {
        return;
    }
    StudioMix changed = document_.mix;
    auto& effects = changed.layers[*index].effects;
    const auto denoise = std::find_if(effects.begin(), effects.end(), [](const StudioEffect& effect) {
        return effect.kind == StudioEffect::Kind::denoise;
    });
    // Kept as a flag because the insert below invalidates the iterator, and the lanes are
    // refreshed only for a newly added effect.
    const bool added = denoise == effects.end();
    if (added) {
        effects.insert(effects.begin(), StudioEffect::make(StudioEffect::Kind::denoise));
    } else {
        denoise->bypassed = !denoise->bypassed;
    }
    commitMix(std::move(changed));
    if (added) {
        refreshLanes();
    }
    refreshInspector(false);
    scheduleLayerRenders(selected->id, false);
}

void StudioSession::scheduleHapticTaps(const std::vector<std::pair<StudioSound, double>>& placements) {
    if (placements.empty()) {
        return;
    }
    // A new number silences taps still waiting from an earlier call.
    transport_.hapticGeneration += 1;
    const std::int64_t generation = transport_.hapticGeneration;
    const std::weak_ptr<const void> life = life_;
    // The cast cuts to whole milliseconds: 0.0125 s becomes 12 ms. A negative time is raised to 0.
    for (const double time : studioHapticTapTimes(placements)) {
        // Whole milliseconds, as the taps are slept for.
        // (A hair added first so that 0.2 s, held as 0.1999…, stays 200 ms.)
        const auto milliseconds = static_cast<std::int64_t>(std::max(time, 0.0) * 1000.0 + 1e-6);
        services_.mainQueue.after(MainQueue::Seconds(static_cast<double>(milliseconds) / 1000.0),
                                  [this, life, generation] {
                                      // life is tested first: once it has expired, transport_ must
                                      // not be read through this.
                                      if (life.expired() || transport_.hapticGeneration != generation) {
                                          return;
                                      }
                                      if (services_.hapticTap) {
                                          services_.hapticTap();
                                      }
                                  });
    }
}

// ---- Tile previews

void StudioSession::toggleKindPreview(const StudioKind& kind) {
    if (transport_.previewKind == kind.id) {
        stopKindPreview();
        return;
    }
    // Another tile's preview gives way at once; its task finds a newer press and leaves this one alone.
    transport_.previewKind = kind.id;
    // With A pressed at serial 1 and B at 2, A's render comes back holding 1 and is dropped. The
    // serial must therefore rise before the new task is given its value.
    transport_.previewSerial += 1;
    publish({StudioChange::Kind::tilePreview});
    spawn(services_.mainQueue,
          kindPreviewTask(life_, this, &services_.background, kind, transport_.previewSerial));
}

// The player is stopped even when no tile is marked as playing. For a marked one, raising both
// counters also drops a render still on its way, the taps not yet given and the pending end call.
void StudioSession::stopKindPreview() {
    transport_.previewPlayer->stop();
    if (!transport_.previewKind) {
        return;
    }
    transport_.hapticGeneration += 1;
    transport_.previewKind.reset();
    transport_.previewSerial += 1;
    publish({StudioChange::Kind::tilePreview});
}

// kind is taken by value because the task runs on after the caller's reference may be gone.
Task<void> StudioSession::kindPreviewTask(std::weak_ptr<const void> life, StudioSession* session,
                                          Executor* background, StudioKind kind, std::int64_t serial) {
    auto work = [kind] { return renderKindPreview(kind); };
    const StudioRenderer::Output preview = co_await runOn(*background, std::move(work));
    if (life.expired() || session->transport_.previewSerial != serial) {
        co_return;
    }
    session->transport_.previewPlayer->play(preview.left, preview.right, false, 0);
    if (kind.section == StudioKind::Section::haptic) {
        StudioSound sound = kind.sound;
        sound.name = kind.name;
        session->scheduleHapticTaps({{std::move(sound), 0.0}});
    }
    // The mark outlasts the audio by 0.05 s: one second of samples ends after 1.05 s.
    const double seconds = static_cast<double>(preview.left.size()) / StudioRenderer::kSampleRate + 0.05;
    session->services_.mainQueue.after(MainQueue::Seconds(seconds), [life, session, serial] {
        if (!life.expired()) {
            session->endKindPreview(serial);
        }
    });
}

// A timer from a preview since stopped or replaced holds an older serial and must not clear the
// mark of the tile now playing.
void StudioSession::endKindPreview(std::int64_t serial) {
    if (transport_.previewSerial != serial || !transport_.previewKind) {
        return;
    }
    transport_.previewKind.reset();
    publish({StudioChange::Kind::tilePreview});
}

} // namespace zav
