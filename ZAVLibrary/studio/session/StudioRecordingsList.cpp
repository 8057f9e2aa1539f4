/*
 * Collects a folder's WAV files with their dates, sorts them and hands back the newest paths. File
 * system errors never reach the caller: they shorten the result or leave it empty.
 */
#include "studio/session/StudioRecordingsList.h"

#include "platform/TextCase.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace zav {

std::vector<std::filesystem::path> listStudioRecordings(const std::filesystem::path& folder, std::size_t limit) {
    using Clock = std::filesystem::file_time_type;
    std::vector<std::pair<std::filesystem::path, Clock>> found;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return {};
    }
    // Incremented with an error code: an entry that cannot be read ends the listing, never throws.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::directory_entry& entry = *entries;
        if (lowercasedBytes(entry.path().extension().string()) != ".wav") {
            continue;
        }
        // Each entry's checks use an error code of their own; writing into `error` would end the
        // whole listing over one bad file.
        std::error_code kindError;
        if (!entry.is_regular_file(kindError)) {
            continue;
        }
        std::error_code timeError;
        Clock modified = entry.last_write_time(timeError);
        found.emplace_back(entry.path(), timeError ? Clock::min() : modified);
    }
    // A directory iterator gives no particular order, so everything is collected before `limit`
    // applies. Stopping earlier could drop the newest file.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::filesystem::path> files;
    files.reserve(std::min(limit, found.size()));
    for (std::size_t i = 0; i < found.size() && i < limit; ++i) {
        files.push_back(std::move(found[i].first));
    }
    return files;
}

} // namespace zav
