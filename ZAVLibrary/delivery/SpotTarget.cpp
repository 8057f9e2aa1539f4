#include "delivery/SpotTarget.h"

#include <utility>

namespace zav {
namespace {

bool isAfterEffectsProcess(const std::optional<std::string>& name,
                           const std::optional<std::string>& bundleIdentifier) {
    return (name && name->find("After Effects") != std::string::npos) ||
           (bundleIdentifier && bundleIdentifier->find("aftereffects") != std::string::npos);
}

bool isPremiereProcess(const std::optional<std::string>& name,
                       const std::optional<std::string>& bundleIdentifier) {
    if (bundleIdentifier && bundleIdentifier->find("premierepro") != std::string::npos) {
        return true;
    }
    return name && name->find("Premiere") != std::string::npos && name->find("Rush") == std::string::npos;
}

Task<SpotResult> refusePlace(SpotTarget target) {
    co_return SpotResult::failure(target.label + " is not available");
}

Task<std::vector<SpotResult>> refuseSend(SpotTarget target, std::size_t count) {
    co_return std::vector<SpotResult>(count, SpotResult::failure(target.label + " is not available"));
}

Task<SpotCompReading> refuseComp(SpotTarget target) {
    co_return SpotCompReading{SpotResult::failure(target.label + " is not available")};
}

} // namespace

const SpotTarget& SpotTarget::afterEffects() {
    static const SpotTarget target{
        "after-effects",
        "After Effects",
        "Ae",
        &isAfterEffectsProcess,
        "Spot",
        "Adobe After Effects 2026",
        "Open After Effects and a project, then send again. You can also drag sounds into After Effects.",
        "After Effects ran nothing \u2014 open a project and a composition, then try again",
        "To send automatically, enable Allow Scripts to Write Files in After Effects preferences. You can "
        "also "
        "drag sounds into the project.",
        "it may be showing a dialog, or its scripting is switched off (Preferences \u25B8 General \u25B8 "
        "Allow "
        "Scripts to Write Files)",
        std::nullopt};
    return target;
}

const SpotTarget& SpotTarget::premiere() {
    static const SpotTarget target{
        "premiere",
        "Premiere Pro",
        "Pr",
        &isPremiereProcess,
        "Premiere",
        "Adobe Premiere Pro 2026",
        "Premiere Pro is not running \u2014 open it, and a sequence, first",
        "Premiere Pro ran nothing \u2014 open a sequence with the playhead where you want the sound, then "
        "try "
        "again",
        "Premiere Pro refused the script \u2014 check that it is allowing scripts",
        "it may be showing a dialog, or it may be busy importing",
        std::string("Premiere Pro doesn't take sounds sent from another app yet. Drag the sound into your "
                    "Premiere timeline instead")};
    return target;
}

std::optional<SpotTarget> SpotTarget::lookup(std::string_view identifier) {
    for (const SpotTarget* target : {&afterEffects(), &premiere()}) {
        if (target->id == identifier) {
            return *target;
        }
    }
    return std::nullopt;
}

std::optional<RunningApplication> SpotTarget::runningApplication(const Workspace& workspace,
                                                                 std::optional<std::int32_t> pid) const {
    for (const RunningApplication& application : workspace.runningApplications()) {
        if (pid && application.pid != *pid) {
            continue;
        }
        const std::optional<std::string> name =
            application.localizedName.empty() ? std::nullopt : std::optional(application.localizedName);
        if (isProcess(name, application.bundleIdentifier)) {
            return application;
        }
    }
    return std::nullopt;
}

std::string SpotAnchor::scriptLiteral() const {
    return "null";
}

Task<SpotResult> SpotTarget::place(SpotContext, std::filesystem::path, std::optional<NativeAdobeEdit>, bool,
                                   std::optional<SpotAnchor>, std::optional<std::string>, std::string,
                                   std::optional<std::int32_t>) const {
    return refusePlace(*this);
}

Task<std::vector<SpotResult>> SpotTarget::send(SpotContext, std::vector<SpotJob> jobs,
                                               std::optional<std::int32_t>) const {
    return refuseSend(*this, jobs.size());
}

Task<SpotCompReading> SpotTarget::fetchComp(SpotContext, std::string) const {
    return refuseComp(*this);
}

} // namespace zav
