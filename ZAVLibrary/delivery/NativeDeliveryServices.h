#pragma once

#include "model/DeliveryServices.h"

#include <memory>

namespace zav {

// The delivery subsystem as the library model uses it: the sent-audio store on disk
// (`NativeSentAudioStore`), edit descriptions, the cleanup period and drag partitions.
class NativeDeliveryServices final : public DeliveryServices {
public:
    std::unique_ptr<NativeSentAudio> openSentAudio(const std::filesystem::path& directory) override;
    std::string describeEdit(const NativeFXSettings& settings,
                             const std::optional<SoundRegion>& region) const override;
    NativeCopyCleanup copyCleanup(const nlohmann::json& state) const override;
    std::optional<std::map<std::string, std::filesystem::path>>
    partition(const std::vector<NativeDragRequest>& requests,
              const std::map<std::string, NativePreparedCopy>& prepared) const override;
};

// The real delivery services, for the application to hand to its library model.
std::unique_ptr<DeliveryServices> makeDeliveryServices();

} // namespace zav
