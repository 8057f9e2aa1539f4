/*
 * Forwards each DeliveryServices call to the free function or store class that does the work, and
 * keeps no state of its own. makeDeliveryServices gives the caller sole ownership of a new
 * instance.
 */
#include "delivery/NativeDeliveryServices.h"

#include "delivery/DragPartition.h"
#include "delivery/EditDescription.h"
#include "delivery/NativeSentAudioStore.h"

namespace zav {

std::unique_ptr<NativeSentAudio>
NativeDeliveryServices::openSentAudio(const std::filesystem::path& directory) {
    return std::make_unique<NativeSentAudioStore>(directory);
}

std::string NativeDeliveryServices::describeEdit(const NativeFXSettings& settings,
                                                 const std::optional<SoundRegion>& region) const {
    // The qualifier is needed: inside the class the plain name finds this member first, and the
    // call would recurse without end.
    return zav::describeEdit(settings, region);
}

NativeCopyCleanup NativeDeliveryServices::copyCleanup(const nlohmann::json& state) const {
    return copyCleanupFromState(state);
}

std::optional<std::map<std::string, std::filesystem::path>>
NativeDeliveryServices::partition(const std::vector<NativeDragRequest>& requests,
                                  const std::map<std::string, NativePreparedCopy>& prepared) const {
    return partitionDragRequests(requests, prepared);
}

std::unique_ptr<DeliveryServices> makeDeliveryServices() {
    return std::make_unique<NativeDeliveryServices>();
}

} // namespace zav
