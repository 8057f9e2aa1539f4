/*
 * A list of files becomes layers in three stages. addFiles first takes out the movies and posts
 * their import to the main queue, then cuts the sounds down to the free layer slots. addFilesTask
 * decodes and stores them on the background executor and, back from there, appends one layer per
 * decoded file. The session may be gone by the time a posted or awaited step continues, so both
 * check the weak life token before they touch it.
 */
#include "composition/model/StudioLimits.h"
#include "platform/FileTypes.h"
#include "studio/session/StudioSession.h"
#include "studio/session/StudioSignalRoutines.h"

#include <algorithm>
#include <cmath>
#include <string>

// Files from outside Studio as layers of the open sound, and a movie among them as its reference video.
namespace zav {

namespace {

// A decoded file, or none when it did not read as sound.
struct AddedFile {
    std::filesystem::path file;
    std::optional<StudioSource> source;
    std::optional<std::filesystem::path> copy; // its WAV copy among the Studio recordings
};

} // namespace

Job<void> StudioSession::addFiles(std::vector<std::filesystem::path> files, double time) {
    // Every movie in the list, in list order, is imported once; the rest are sounds.
    for (;;) {
        const auto movie = std::find_if(files.begin(), files.end(), [](const std::filesystem::path& file) {
            const auto type = fileTypeForPath(file);
            return type && type->isMovie();
        });
        if (movie == files.end()) {
            break;
        }
        const std::filesystem::path taken = *movie;
        // Erases every path equal to this one, which is why a movie listed twice is imported once
        // and why the loop ends. The path was copied out first because erasing shifts the elements
        // that the iterator points into.
        std::erase(files, taken);
        services_.mainQueue.post([life = std::weak_ptr<const void>(life_), this, taken] {
            if (!life.expired()) {
                importReferenceVideo(taken);
            }
        });
    }
    if (files.empty()) {
        // Callers get a job in any case; with no sounds left it ends at once.
        return spawn(services_.mainQueue, addFilesTask(life_, this, &services_.background, {}, time));
    }
    const std::size_t count = document_.mix.layers.size();
    const std::string cap = std::to_string(kStudioMaxLayers);
    // Handling the full sound first also keeps the unsigned subtraction in the next test from
    // wrapping. With room for 2 and 5 files given, the first 2 in list order are kept.
    if (count >= kStudioMaxLayers) {
        postLayerNotice("A Studio sound holds up to " + cap + " layers. Remove one to add another.");
        files.clear();
    } else if (const std::size_t room = kStudioMaxLayers - count; files.size() > room) {
        postLayerNotice("Added the first " + std::to_string(room) + ": a Studio sound holds up to " + cap +
                        " layers.");
        files.resize(room);
    }
    return spawn(services_.mainQueue, addFilesTask(life_, this, &services_.background, std::move(files), time));
}

Task<void> StudioSession::addFilesTask(std::weak_ptr<const void> life, StudioSession* session, Executor* background,
                                       std::vector<std::filesystem::path> files, double time) {
    if (files.empty()) {
        co_return;
    }
    // The closure owns the file list and does not refer to the session, so it can run in the
    // background whatever happens to the session meanwhile.
    auto decode = [files = std::move(files)]() {
        std::vector<AddedFile> decoded;
        decoded.reserve(files.size());
        for (const std::filesystem::path& file : files) {
            AddedFile added{file, loadStudioSource(file), std::nullopt};
            if (added.source) {
                // Only a file that decoded gets a stored copy. The failed ones stay in the list
                // without a source, so that they can be counted below.
                added.copy = storeStudioRecording(added.source->samples, added.source->sampleRate);
            }
            decoded.push_back(std::move(added));
        }
        return decoded;
    };
    std::vector<AddedFile> decoded = co_await runOn(*background, std::move(decode));
    if (life.expired()) {
        co_return;
    }
    const auto failed = std::count_if(decoded.begin(), decoded.end(),
                                      [](const AddedFile& added) { return !added.source; });
    if (failed == 1) {
        session->postLayerNotice("One file couldn't be read as sound.");
    } else if (failed > 1) {
        session->postLayerNotice(std::to_string(failed) + " files couldn't be read as sound.");
    }
    // The time is rounded to hundredths: 1.234 becomes 123.4, then 123, then 1.23. A time that is
    // not finite becomes 0.
    const double placed = std::isfinite(time) ? std::round(time * 100.0) / 100.0 : 0.0;
    for (AddedFile& added : decoded) {
        // Layers added meanwhile by other means may have filled the sound.
        if (!added.source || session->document_.mix.layers.size() >= kStudioMaxLayers) {
            continue;
        }
        StudioLayer layer;
        layer.sound = StudioSound::recording(added.file.stem().string(), added.source->duration());
        // The first layer of an empty sound starts at 0 whatever time was asked for. Two files
        // added at 3.0 to an empty sound therefore land at 0 and 3.0.
        layer.offset = session->document_.mix.layers.empty() ? 0.0 : placed;
        layer.level = 0.85;
        if (added.copy) {
            layer.sourcePath = added.copy->string();
        }
        // The samples must be in place before appendLayer, which schedules the layer's render. The
        // move empties the decoded source, so its duration is read above.
        session->document_.sources[layer.id] = std::move(*added.source);
        session->appendLayer(std::move(layer));
    }
}

} // namespace zav
