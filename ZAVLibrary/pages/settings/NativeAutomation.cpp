/*
 * Finds the running editors through a Backend, collects one permission code for each and reduces
 * the codes to one Status. currentStatus() and request() share that path and differ only in
 * whether the backend may ask the person. The Linux backend lists no programs, so both end at
 * notRunning.
 */
#include "pages/settings/NativeAutomation.h"

#include <algorithm>

namespace zav::NativeAutomation {
namespace {

class LinuxAutomationBackend final : public Backend {
public:
    std::vector<std::optional<std::string>> runningApplications() override { return {}; }
    // currentStatus() asks for codes only for running targets, so with the empty list above it
    // does not get here.
    int permissionCode(const std::string&) override { return kAllowedCode; }
    void requestPermission(std::vector<std::string>, std::function<void(std::vector<int>)> done) override {
        // Still answers, as a caller waits for `done`; no codes reduce to notRunning.
        done({});
    }
    bool openSettingsLink(const std::string&) override { return false; }
    std::optional<std::string> unavailableReason() const override {
        return "Premiere Pro and After Effects cannot be reached from Linux, so there is nothing to allow.";
    }
};

} // namespace

std::string_view toString(Status status) {
    switch (status) {
    case Status::allowed:
        return "allowed";
    case Status::denied:
        return "denied";
    case Status::notAsked:
        return "notAsked";
    case Status::notRunning:
        return "notRunning";
    }
    return "notRunning";
}

std::shared_ptr<Backend> linuxBackend() {
    return std::make_shared<LinuxAutomationBackend>();
}

bool isTarget(std::string_view identifier) {
    // The match is case-sensitive and from the start: "com.adobe.AfterEffects.x" counts,
    // "x.com.adobe.AfterEffects" does not.
    return std::any_of(targetPrefixes.begin(), targetPrefixes.end(),
                       [identifier](std::string_view prefix) { return identifier.starts_with(prefix); });
}

std::vector<std::string> runningTargets(Backend& backend) {
    std::vector<std::string> targets;
    for (const std::optional<std::string>& identifier : backend.runningApplications()) {
        // The identifier is tested before it is dereferenced; the search through `targets` keeps
        // the first of several equal ones.
        if (identifier && isTarget(*identifier) &&
            std::find(targets.begin(), targets.end(), *identifier) == targets.end()) {
            targets.push_back(*identifier);
        }
    }
    return targets;
}

Status statusFromResults(std::span<const int> codes) {
    const auto has = [codes](int code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
    if (codes.empty()) {
        return Status::notRunning;
    }
    // The order of these tests is the precedence: codes {-1743, -1744} give notAsked, and adding 0
    // gives allowed.
    if (has(kAllowedCode)) {
        return Status::allowed;
    }
    if (has(kWouldRequireConsentCode)) {
        return Status::notAsked;
    }
    if (has(kNotPermittedCode)) {
        return Status::denied;
    }
    // Codes came back, but none of the three that decide.
    return Status::notRunning;
}

Status currentStatus(Backend& backend) {
    std::vector<int> codes;
    for (const std::string& target : runningTargets(backend)) {
        codes.push_back(backend.permissionCode(target));
    }
    return statusFromResults(codes);
}

void request(Backend& backend, std::function<void(Status)> done) {
    std::vector<std::string> targets = runningTargets(backend);
    if (targets.empty()) {
        // Runs `done` before request() returns, so a caller must be ready for the answer at once.
        done(Status::notRunning);
        return;
    }
    // The callback owns `done`, because the answer may come after request() has returned.
    backend.requestPermission(std::move(targets), [done = std::move(done)](std::vector<int> codes) {
        done(statusFromResults(codes));
    });
}

bool openPrivacySettings(Backend& backend, std::string_view anchor) {
    // The link ends in "?", so the anchor is appended directly as its query.
    std::string link(kPrivacySettingsLink);
    link.append(anchor);
    return backend.openSettingsLink(link);
}

std::string_view note(Status status) {
    switch (status) {
    case Status::allowed:
        return "Sounds you send go straight into your open project or composition.";
    case Status::denied:
        return "It’s turned off in Settings. Turn on ZAV Vorlek under Automation to send sounds.";
    case Status::notAsked:
        return "Click Allow and the desktop asks once. Or skip this: it asks the first time you send a sound.";
    case Status::notRunning:
        return "The desktop asks the first time you send a sound. To allow it now, open Premiere Pro or After "
               "Effects first.";
    }
    return {};
}

} // namespace zav::NativeAutomation
