#include "model/AnalysisSignature.h"

#include "platform/ThreadPool.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>
#include <vector>

namespace zav {

namespace {

// Items per piece hashed on its own. Fixed, so that a library gives the same signature on any machine
// and with any number of threads.
constexpr std::size_t kPiece = 4096;
constexpr std::uint64_t kSeed = 0xcbf29ce484222325ULL;

std::uint64_t mixed(std::uint64_t hash, std::uint64_t value) {
    return hash ^ (value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2));
}

std::uint64_t hashOf(std::string_view bytes) {
    return std::hash<std::string_view>()(bytes);
}

std::uint64_t pieceSignature(std::span<const LibrarySnapshot::Item> items, const PeaksByID& peaks) {
    std::uint64_t hash = kSeed;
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

} // namespace

std::uint64_t analysisSignature(std::span<const LibrarySnapshot::Item> items, const PeaksByID& peaks) {
    const std::size_t pieces = (items.size() + kPiece - 1) / kPiece;
    if (pieces <= 1) {
        return mixed(kSeed, pieceSignature(items, peaks));
    }
    // The pieces are hashed side by side (the map is only read) and their hashes mixed in item order.
    std::vector<std::uint64_t> hashes(pieces);
    ThreadPool::shared().parallelFor(pieces, [&](std::size_t piece) {
        const std::size_t first = piece * kPiece;
        hashes[piece] = pieceSignature(items.subspan(first, std::min(kPiece, items.size() - first)), peaks);
    });
    std::uint64_t hash = kSeed;
    for (const std::uint64_t piece : hashes) {
        hash = mixed(hash, piece);
    }
    return hash;
}

} // namespace zav
