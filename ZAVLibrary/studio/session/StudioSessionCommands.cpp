#include "composition/engine/StudioSeparator.h"
#include "platform/HeapTrim.h"
#include "storage/app/NativeActivityCenter.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

// Commands at the playhead and on the timeline (markers, moments, clip edges), the whole sound's hit and
// the voice isolation that follows the mixed sound.
namespace zav {

namespace {

// Two times this close are one marker or one moment (seconds).
constexpr double kSameMoment = 0.001;
// A hit moved by no more than this stays where it is (seconds).
constexpr double kHitStaysPut = 0.0005;
// The narrowest clip a hit move leaves, as a fraction of the sound.
constexpr double kNarrowestMovedClip = 0.02;
constexpr const char* kIsolationActivity = "studio-isolate";

// The frames per second of frame units that can place anything: positive and finite.
std::optional<double> placingFrameRate(std::optional<double> rate) {
    return rate && std::isfinite(*rate) && *rate > 0 ? rate : std::nullopt;
}

// Hands freed memory back to the system: the session's own relief on the utility executor, or a trim asked
// of the process's schedule.
void relieveMemoryAfterIsolation(std::function<void()> relieve, Executor* utility) {
    if (!relieve) {
        requestHeapTrim();
        return;
    }
    utility->execute(std::move(relieve));
}

} // namespace

void StudioSession::addMarkerAtPlayhead() {
    if (document_.mix.layers.empty()) {
        return;
    }
    double t = playheadTime();
    if (const auto rate = placingFrameRate(document_.unitsRate)) {
        const double frame = 1 / *rate;
        t = frame * std::round(t / frame);
    }
    if (!std::isfinite(t)) {
        return;
    }
    const auto& markers = document_.mix.markers;
    if (std::any_of(markers.begin(), markers.end(), [t](double m) { return std::abs(m - t) < kSameMoment; })) {
        return;
    }
    StudioMix marked = document_.mix;
    marked.addMarker(t);
    commitMix(std::move(marked));
    publish({StudioChange::Kind::markers});
    refreshLanes();
}

void StudioSession::jumpToMoment(bool forward) {
    std::vector<double> moments;
    if (document_.mix.video) {
        moments = document_.mix.video->timelineMoments();
    }
    moments.insert(moments.end(), document_.mix.markers.begin(), document_.mix.markers.end());
    std::erase_if(moments, [](double m) { return !std::isfinite(m); });
    std::sort(moments.begin(), moments.end());
    moments.erase(std::unique(moments.begin(), moments.end()), moments.end());

    const double cue = document_.cue;
    std::optional<double> target;
    if (forward) {
        const auto next = std::find_if(moments.begin(), moments.end(), [cue](double m) { return cue + kSameMoment < m; });
        if (next != moments.end()) {
            target = *next;
        }
    } else {
        const auto previous =
            std::find_if(moments.rbegin(), moments.rend(), [cue](double m) { return m < cue - kSameMoment; });
        if (previous != moments.rend()) {
            target = *previous;
        }
    }
    if (!target) {
        beep();
        return;
    }
    setCue(*target);
}

void StudioSession::setClipAtPlayhead(bool start) {
    const auto layer = document_.selectedLayer();
    if (!layer) {
        return;
    }
    const double length = std::max(layer->sound.length, 0.001);
    const double v = layer->clipIn + (playheadTime() - layer->offset) / length;
    // Within one sound's length of the clip the edge rule clamps; farther away is no edit of this layer.
    if (!(v > layer->clipIn - 1 && v < layer->clipOut + 1)) {
        beep();
        return;
    }
    StudioMix clipped = document_.mix;
    clipped.layers[document_.selected].setClipEdge(start ? StudioLayer::ClipEdge::start : StudioLayer::ClipEdge::end,
                                                   v, length);
    commitMix(std::move(clipped));
    refreshInspector(true);
    refreshLanes();
    scheduleRemix(true);
}

// ---- The whole sound's hit

std::optional<double> StudioSession::currentMixHit() {
    if (renderWork_.renderTasks.empty() && !renderWork_.remixTask) {
        return renderWork_.mixHit;
    }
    const StudioAudio mixed = finishedMix();
    return mixed ? findHitTime(mixed->left, mixed->right) : std::nullopt;
}

void StudioSession::moveHit(double seconds) {
    if (!std::isfinite(seconds) || document_.mix.layers.empty()) {
        return;
    }
    const auto hit = currentMixHit();
    if (!hit) {
        return;
    }
    const double shift = seconds - *hit;
    if (std::abs(shift) <= kHitStaysPut) {
        refreshHitField();
        return;
    }
    StudioMix moved = document_.mix;
    for (StudioLayer& layer : moved.layers) {
        double offset = layer.offset + shift;
        if (offset < 0) {
            // The part that would lie before 0 s is clipped away instead.
            layer.clipIn = std::min(layer.clipOut - kNarrowestMovedClip,
                                    layer.clipIn - offset / std::max(layer.sound.length, 0.001));
            offset = 0;
        }
        layer.offset = std::round(offset * 1000) / 1000;
    }
    commitMix(std::move(moved));
    refreshLanes();
    refreshInspector(true);
    scheduleRemix(true);
}

void StudioSession::refreshHitField() {
    publish({StudioChange::Kind::hitField});
}

// ---- Voice isolation

void StudioSession::refreshIsolationStatus() {
    StudioRenderWork& work = renderWork_;
    if (work.isolating) {
        return;
    }
    auto jobs = StudioSeparation::shared().takeWanted();
    std::erase_if(jobs, [&work](const auto& job) { return work.failedIsolations.contains(job.first); });
    if (jobs.empty()) {
        return;
    }
    work.isolating = 0;
    work.isolationRun += 1;
    publish({StudioChange::Kind::isolation});
    services_.activity.begin(kIsolationActivity, "Isolating the voice…", 0);
    runIsolationJobs(std::move(jobs));
}

void StudioSession::runIsolationJobs(std::map<StudioSeparation::Key, StudioRenderer::Output> jobs) {
    spawn(services_.mainQueue, isolationTask(life_, this, &services_.background, std::move(jobs)));
}

Task<void> StudioSession::isolationTask(std::weak_ptr<const void> life, StudioSession* session,
                                        Executor* background,
                                        std::map<StudioSeparation::Key, StudioRenderer::Output> jobs) {
    if (life.expired()) {
        co_return;
    }
    MainQueue* queue = &session->services_.mainQueue;
    const std::int64_t run = session->renderWork_.isolationRun;
    // The memory relief runs after the run even when the session is gone by then.
    std::function<void()> relieve = session->services_.relieveMemory;
    Executor* utility = session->services_.utility != nullptr ? session->services_.utility : background;
    Separate separator = session->separate_;
    if (!separator) {
        separator = [](const StudioRenderer::Output& input, const std::function<void(double)>& progress) {
            return StudioSeparator::separate(input, progress);
        };
    }
    const double count = static_cast<double>(jobs.size());
    double done = 0;
    std::optional<std::string> failure;
    for (auto& [key, input] : jobs) {
        // Reports arrive on the separation's thread and are applied on the main thread, only while this
        // run is still shown.
        auto progress = [life, session, queue, done, count, run](double fraction) {
            queue->post([life, session, run, value = (done + fraction) / count] {
                if (!life.expired() && session->renderWork_.isolating && session->renderWork_.isolationRun == run &&
                    std::isfinite(value)) {
                    session->renderWork_.isolating = value;
                    session->publish({StudioChange::Kind::isolation});
                }
            });
        };
        struct Separated {
            std::optional<StudioRenderer::Output> voice;
            std::string failure;
        };
        auto separate = [input = std::move(input), progress, separator]() {
            try {
                return Separated{separator(input, progress), {}};
            } catch (const std::exception& error) {
                return Separated{std::nullopt, error.what()};
            } catch (...) {
                return Separated{std::nullopt, StudioSeparatorFailure::sentence(StudioSeparatorFailure::Kind::noResult)};
            }
        };
        Separated separated = co_await runOn(*background, std::move(separate));
        if (life.expired()) {
            relieveMemoryAfterIsolation(relieve, utility);
            co_return;
        }
        if (separated.voice) {
            StudioSeparation::shared().store(std::move(*separated.voice), key);
        } else {
            // A later failure's sentence replaces an earlier one.
            session->renderWork_.failedIsolations.insert(key);
            failure = std::move(separated.failure);
        }
        done += 1;
    }
    relieveMemoryAfterIsolation(relieve, utility);
    session->finishIsolation(failure);
}

void StudioSession::finishIsolation(const std::optional<std::string>& failure) {
    StudioRenderWork& work = renderWork_;
    work.isolating.reset();
    if (failure) {
        services_.activity.finish(kIsolationActivity, *failure, false);
    } else {
        services_.activity.finish(kIsolationActivity, "Voice isolated", true);
    }
    // The chains find the new voices only when every layer is processed again.
    work.processed.clear();
    scheduleRemix(false);
    refreshInspector(true);
    publish({StudioChange::Kind::isolation});
    refreshIsolationStatus();
}

} // namespace zav
