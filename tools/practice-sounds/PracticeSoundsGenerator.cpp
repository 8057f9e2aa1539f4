// Writes the practice sounds of first-run setup: a few Studio catalogue presets rendered by the Studio
// engine as 16-bit mono WAV files, and "practice.json" naming each with its length and waveform (the
// library's own peak reduction). The same catalogue and engine give the same files.
//
// Usage: zav-practice-sounds <catalog.json> <output folder>

#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioCatalog.h"
#include "platform/MonoWav16.h"
#include "storage/library/WaveformPeaks.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

// `presetID` is matched exactly against the catalogue's ids. `name` serves as both the WAV's file
// name and the manifest's "name"; an entry has no separate file field, so names must be unique and
// valid in a path.
struct PracticeSound {
    const char* presetID;
    const char* name;
};

// The word the setup suggests typing is "click".
constexpr PracticeSound kSounds[] = {
    {"click", "Interface click"},  {"pop", "Bubble pop"},       {"toggle", "Toggle switch"},
    {"whoosh", "Fast whoosh"},     {"ding", "Notification ding"}, {"success", "Success chime"},
    {"error", "Error buzz"},       {"coin", "Coin pickup"},
};

// Averages the two channels, so a sample of 0.5 left and 0.1 right becomes 0.3, then drops the
// quiet tail. Quiet stretches before the last audible sample stay.
std::vector<float> monoWithoutTrailingSilence(const zav::StudioRenderer::Output& output) {
    std::vector<float> mono(output.frameCount());
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = 0.5F * (output.left[i] + output.right[i]);
    }
    // One step of 16-bit audio, about 0.00003: a final sample of 0.00002 is dropped, one of
    // 0.00004 ends the trimming.
    constexpr float kSilence = 1.0F / 32768.0F;
    // The size test keeps one sample of an all-silent sound and also keeps `back()` from being
    // called on an empty vector.
    while (mono.size() > 1 && std::abs(mono.back()) < kSilence) {
        mono.pop_back();
    }
    return mono;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zav-practice-sounds <catalog.json> <output folder>\n";
        return 2;
    }
    try {
        const zav::StudioCatalog catalog = zav::StudioCatalog::read(argv[1]);
        const std::filesystem::path folder = argv[2];
        std::filesystem::create_directories(folder);
        nlohmann::json list = nlohmann::json::array();
        for (const PracticeSound& sound : kSounds) {
            const auto preset = std::find_if(catalog.presets.begin(), catalog.presets.end(),
                                             [&sound](const zav::StudioKind& kind) { return kind.id == sound.presetID; });
            // A missing preset ends the whole run before the manifest is touched; WAVs written for
            // earlier entries remain.
            if (preset == catalog.presets.end()) {
                std::cerr << "zav-practice-sounds: no preset " << sound.presetID << "\n";
                return 1;
            }
            const std::vector<float> mono = monoWithoutTrailingSilence(zav::StudioRenderer::render(preset->sound));
            const std::filesystem::path file = folder / (std::string(sound.name) + ".wav");
            // Removing a file that does not exist is no error, so a first run passes here too.
            std::filesystem::remove(file);
            zav::writeMonoWAV16(file, mono, static_cast<std::uint32_t>(zav::StudioRenderer::kSampleRate));
            // Peaks and duration come from the written file, not from `mono`, so they describe
            // what was stored, and an unreadable file stops the run here.
            const std::optional<zav::PeakSnapshot> peaks = zav::computePeaks(file, zav::kLibraryWaveformSlices);
            if (!peaks) {
                std::cerr << "zav-practice-sounds: cannot read back " << file << "\n";
                return 1;
            }
            list.push_back({{"name", sound.name}, {"duration", peaks->d}, {"peaks", peaks->p}});
        }
        const std::filesystem::path manifest = folder / "practice.json";
        // Kept in the same folder so that the rename stays within one filesystem and swaps the
        // finished manifest in.
        const std::filesystem::path partial = folder / ".practice.json.partial";
        {
            // The inner block closes the stream, flushing it, before the rename; truncation
            // discards leftovers of an interrupted run.
            std::ofstream out(partial, std::ios::binary | std::ios::trunc);
            out << list.dump(2) << '\n';
            if (!out) {
                std::cerr << "zav-practice-sounds: cannot write " << partial << "\n";
                return 1;
            }
        }
        std::filesystem::rename(partial, manifest);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "zav-practice-sounds: " << error.what() << "\n";
        return 1;
    }
}
