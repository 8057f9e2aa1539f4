#include "shell/UnavailableServices.h"

#include "platform/Failure.h"

#include <map>

namespace zav {

namespace {

class ContentDigestFinder final : public DuplicateFinder {
public:
    std::vector<std::string> printCandidates(const std::vector<DuplicateCandidate>&) const override {
        return {};
    }
    std::vector<std::vector<DuplicateCandidate>>
    groups(const std::vector<DuplicateCandidate>& candidates) const override {
        std::map<std::string, std::vector<DuplicateCandidate>> byDigest;
        for (const DuplicateCandidate& candidate : candidates) {
            if (candidate.contentHash && !candidate.contentHash->empty()) {
                byDigest[*candidate.contentHash].push_back(candidate);
            }
        }
        std::vector<std::vector<DuplicateCandidate>> result;
        for (auto& [digest, group] : byDigest) {
            if (group.size() >= 2) {
                result.push_back(std::move(group));
            }
        }
        return result;
    }
};

class RefusingCentralization final : public SoundCentralization {
public:
    void checkContainment(const std::filesystem::path&, const std::filesystem::path&) const override {
        throw Failure(kCentralizationUnavailable);
    }
    Stamp fileStamp(const std::filesystem::path&) const override {
        throw Failure(kCentralizationUnavailable);
    }
};

} // namespace

Task<std::string> UnavailableSettingsServices::importLegacySettings() {
    co_return std::string();
}

void UnavailableSettingsServices::scheduleFeedbackPrompt(std::int64_t, NativeLibraryModel&) {}

UnavailableMaintenanceServices::UnavailableMaintenanceServices()
    : finder_(std::make_shared<ContentDigestFinder>())
    , centralization_(std::make_unique<RefusingCentralization>()) {}

std::filesystem::path
UnavailableMaintenanceServices::resolvedFolderURL(const std::filesystem::path& folder) const {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(folder, error);
    return error ? folder.lexically_normal() : resolved;
}

const SoundCentralization& UnavailableMaintenanceServices::centralization() const {
    return *centralization_;
}

std::shared_ptr<const DuplicateFinder> UnavailableMaintenanceServices::duplicateFinder() const {
    return finder_;
}

} // namespace zav
