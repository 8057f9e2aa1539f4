#include "model/AnalysisSignature.h"

#include <bit>
#include <functional>
#include <string_view>

namespace zav {

namespace {

std::uint64_t mixed(std::uint64_t hash, std::uint64_t value) {
    return hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}

std::uint64_t hashOf(std::string_view bytes) {
    return std::hash<std::string_view>()(bytes);
}

} // namespace

std::uint64_t analysisSignature(std::span<const LibrarySnapshot::Item> items, const PeaksByID& peaks) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const auto& item : items) {
        hash = mixed(hash, hashOf(item.id));
        hash = mixed(hash, hashOf(item.rel));
        hash = mixed(hash, static_cast<std::uint64_t>(item.sizeKb));
        const auto found = peaks.find(item.id);
        if (found == peaks.end()) {
            hash = mixed(hash, 0);
            continue;
        }
        const PeakSnapshot& peak = found->second;
        // −0 and 0 are the same duration (adding 0.0 turns −0 into +0).
        const double duration = peak.d + 0.0;
        hash = mixed(hash, 1);
        hash = mixed(hash, std::bit_cast<std::uint64_t>(duration));
        hash = mixed(hash, peak.p.size());
        hash = mixed(hash,
                     hashOf(std::string_view(reinterpret_cast<const char*>(peak.p.data()), peak.p.size())));
    }
    return hash;
}

} // namespace zav
