/*
 * Keeps one preparation value and turns each real change of it into a step of a single activity,
 * then calls the observers. `set` stores the new value before `didSet` compares it with the old
 * one, so observers called from there already read the new value.
 */
#include "model/PreviewPreparation.h"

#include "model/LibraryModelContext.h"
#include "storage/app/NativeActivityCenter.h"

#include <algorithm>
#include <utility>

namespace zav {

namespace {

bool isRunning(const NativeActivityCenter& center, const std::string& id) {
    const auto& activities = center.activities();
    return std::any_of(activities.begin(), activities.end(), [&](const auto& activity) { return activity.id == id; });
}

} // namespace

void PreviewPreparation::set(NativePreviewPreparation value) {
    NativePreviewPreparation old = std::exchange(value_, std::move(value));
    didSet(old);
}

void PreviewPreparation::didSet(const NativePreviewPreparation& old) {
    if (value_ == old) {
        return;
    }
    NativeActivityCenter& center = model_.activityCenter();
    switch (value_.kind) {
    case NativePreviewPreparation::Case::preparing:
        center.begin(kActivityID, model_.previewRendersEffects(value_.soundID) ? kFXTitle : kAudioTitle, 0);
        break;
    case NativePreviewPreparation::Case::ready:
        // Finishes only an activity that is still listed, so a ready value with no begun activity
        // behind it leaves the center alone.
        if (isRunning(center, kActivityID)) {
            center.finish(kActivityID, kReadyMessage, true, {}, false, false); // quiet: no notice, no sound
        }
        break;
    case NativePreviewPreparation::Case::failed:
        if (isRunning(center, kActivityID)) {
            center.finish(kActivityID, value_.message, false);
        }
        break;
    case NativePreviewPreparation::Case::idle:
        center.cancel(kActivityID);
        break;
    }
    // Observers may add or drop observers; the ones registered when the change happened are called.
    std::erase_if(observers_, [](const Observer& observer) { return observer.owner.expired(); });
    const std::vector<Observer> current = observers_;
    for (const auto& observer : current) {
        // Checked again before each call, because an earlier observer in this round may have
        // released the owner of a later one.
        if (!observer.owner.expired()) {
            observer.block();
        }
    }
}

void PreviewPreparation::observe(const std::shared_ptr<const void>& owner, std::function<void()> block) {
    observers_.push_back({owner, std::move(block)});
}

} // namespace zav
