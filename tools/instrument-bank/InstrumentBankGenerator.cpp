// zav-instrument-bank: renders the Studio sample bank from a General MIDI sound font (Debian's
// fluid-soundfont-gm, FluidR3_GM.sf2) with FluidSynth, note by note, into FLAC files and the bank's
// manifest.json.
//
//     zav-instrument-bank <sound font> <output folder> [licence file]
//
// Every pitched instrument gets roots every few semitones over its catalogue range (no note is played
// more than two semitones from a root) and two or three velocity layers; the kits get one sample per lane
// pitch and layer, played on the General MIDI drum channel. Notes are rendered dry (no reverb, no chorus:
// the Studio adds its own room), at 44,100 Hz stereo, trimmed of trailing silence and peak-normalised
// before they are stored as 16-bit FLAC (the bank normalises again when it decodes).
//
// The output folder is replaced as a whole; manifest.json is written last, through a temporary file, so
// that a folder with a manifest is always complete. Work is spread over one synthesizer per processor.
#include <fluidsynth.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kSampleRate = 44100;
constexpr int kBlock = 512;
constexpr int kDrumChannel = 9;
constexpr int kDrumBank = 128;

enum class Shape {
    decaying,  // plucked or struck: the key is held until the sound has died away (or the limit)
    sustained, // bowed, blown or synthetic: the key is held for `seconds`, then released
};

struct Instrument {
    const char* id;
    int program; // General MIDI programme, 0-based; ignored for kits
    int low;
    int high;
    int step; // semitones between roots
    std::vector<int> velocities;
    Shape shape;
    double seconds;            // longest key-down time
    const char* kit = nullptr; // a kit's id: the lanes below are drum-channel notes
    std::vector<int> lanes = {};
};

// The General MIDI programme a musician would pick for each catalogue instrument. The synthetic ones
// were chosen by measurement among the sound font's synthesizer and effect programmes: the tubular bells
// for the electric bell (the only bell-like, inharmonic candidate), the bowed-glass pad for glass, the
// square lead played low for the retro pulse bass (odd harmonics only, full sustain), the saw lead, the
// metallic pad for bowed metal, the sci-fi effect for glitch (pitched, with a moving timbre) and the
// sweep pad for the space drone (slow attack, steady sustain). All of them track pitch within a few cents.
const std::vector<Instrument>& instruments() {
    static const std::vector<Instrument> table = {
        {"piano", 0, 21, 108, 5, {45, 85, 120}, Shape::decaying, 4.5},
        {"guitar", 24, 40, 88, 5, {60, 110}, Shape::decaying, 4.0},
        {"violin", 40, 55, 100, 5, {60, 110}, Shape::sustained, 2.0},
        {"flute", 73, 60, 96, 5, {60, 110}, Shape::sustained, 2.5},
        {"bass", 32, 28, 59, 5, {60, 110}, Shape::decaying, 3.0},
        {"cello", 42, 36, 76, 5, {60, 110}, Shape::sustained, 2.0},
        {"strings", 48, 55, 96, 5, {60, 110}, Shape::sustained, 2.0},
        {"horn", 60, 34, 64, 5, {60, 110}, Shape::sustained, 2.5},
        {"trumpet", 56, 52, 84, 5, {60, 110}, Shape::sustained, 2.5},
        {"harp", 46, 24, 103, 5, {60, 110}, Shape::decaying, 4.0},
        {"marimba", 12, 45, 96, 5, {60, 110}, Shape::decaying, 2.5},
        {"glockenspiel", 9, 79, 108, 5, {60, 110}, Shape::decaying, 3.0},
        {"fm-bell", 14, 48, 96, 5, {60, 110}, Shape::decaying, 4.0},
        {"glass-pad", 92, 36, 84, 5, {60, 110}, Shape::sustained, 3.0},
        {"pulse-bass", 80, 28, 60, 5, {60, 110}, Shape::sustained, 2.5},
        {"saw-lead", 81, 48, 84, 5, {60, 110}, Shape::sustained, 2.5},
        {"bowed-metal", 93, 36, 84, 5, {60, 110}, Shape::sustained, 2.5},
        {"glitch-synth", 103, 48, 84, 5, {60, 110}, Shape::sustained, 2.5},
        {"space-drone", 95, 24, 60, 5, {60, 110}, Shape::sustained, 4.0},
        {"drums", 0, 36, 70, 0, {50, 90, 125}, Shape::decaying, 3.0, "drums", {49, 42, 70, 48, 38, 36}},
        {"percussion",
         0,
         39,
         76,
         0,
         {50, 90, 125},
         Shape::decaying,
         3.0,
         "percussion",
         {76, 56, 54, 39, 63, 41}},
    };
    return table;
}

// One file to render.
struct Job {
    const Instrument* instrument;
    int root;
    int velocity;
    std::string file; // relative to the bank folder
};

// Roots every `step` semitones, centred so that each covers the pitches within half a step of it.
std::vector<int> rootsOf(const Instrument& instrument) {
    if (instrument.kit != nullptr) {
        std::vector<int> roots = instrument.lanes;
        std::sort(roots.begin(), roots.end());
        return roots;
    }
    const int half = instrument.step / 2;
    std::vector<int> roots;
    for (int root = instrument.low + half; root - half <= instrument.high; root += instrument.step) {
        roots.push_back(std::min(root, instrument.high));
    }
    return roots;
}

std::vector<Job> makeJobs() {
    std::vector<Job> jobs;
    for (const Instrument& instrument : instruments()) {
        for (const int root : rootsOf(instrument)) {
            for (const int velocity : instrument.velocities) {
                char name[96];
                std::snprintf(name, sizeof name, "%s/%s-%03d-v%03d.flac", instrument.id, instrument.id, root,
                              velocity);
                jobs.push_back({&instrument, root, velocity, name});
            }
        }
    }
    return jobs;
}

struct SynthDeleter {
    void operator()(fluid_synth_t* synth) const { delete_fluid_synth(synth); }
};
struct SettingsDeleter {
    void operator()(fluid_settings_t* settings) const { delete_fluid_settings(settings); }
};

// One synthesizer with the sound font loaded; one per worker thread.
class Synth {
public:
    explicit Synth(const std::filesystem::path& soundFont) {
        settings_.reset(new_fluid_settings());
        fluid_settings_setnum(settings_.get(), "synth.sample-rate", kSampleRate);
        fluid_settings_setint(settings_.get(), "synth.reverb.active", 0);
        fluid_settings_setint(settings_.get(), "synth.chorus.active", 0);
        fluid_settings_setint(settings_.get(), "synth.polyphony", 64);
        fluid_settings_setnum(settings_.get(), "synth.gain", 0.5);
        synth_.reset(new_fluid_synth(settings_.get()));
        if (!synth_) {
            throw std::runtime_error("FluidSynth could not start");
        }
        font_ = fluid_synth_sfload(synth_.get(), soundFont.c_str(), 1);
        if (font_ == FLUID_FAILED) {
            throw std::runtime_error("the sound font could not be loaded: " + soundFont.string());
        }
    }

    // The note, key down for at most `seconds` (a decaying sound is let go once it has died away), then
    // its release; interleaved stereo.
    std::vector<float> render(const Job& job) {
        const Instrument& instrument = *job.instrument;
        const bool kit = instrument.kit != nullptr;
        const int channel = kit ? kDrumChannel : 0;
        fluid_synth_system_reset(synth_.get());
        fluid_synth_program_select(synth_.get(), channel, font_, kit ? kDrumBank : 0,
                                   kit ? 0 : instrument.program);
        fluid_synth_noteon(synth_.get(), channel, job.root, job.velocity);

        std::vector<float> frames;
        const auto keyDown = static_cast<std::size_t>(instrument.seconds * kSampleRate);
        const auto longest = keyDown + static_cast<std::size_t>(2.5 * kSampleRate);
        float loudest = 0;
        bool released = false;
        while (frames.size() / 2 < longest) {
            if (!released && frames.size() / 2 >= keyDown) {
                fluid_synth_noteoff(synth_.get(), channel, job.root);
                released = true;
            }
            const float peak = renderBlock(frames);
            loudest = std::max(loudest, peak);
            const bool quiet = loudest > 0 && peak < loudest * 3e-4f;
            if (quiet &&
                (released || (instrument.shape == Shape::decaying && frames.size() / 2 > kSampleRate / 4))) {
                break;
            }
        }
        return frames;
    }

private:
    float renderBlock(std::vector<float>& frames) {
        float left[kBlock];
        float right[kBlock];
        fluid_synth_write_float(synth_.get(), kBlock, left, 0, 1, right, 0, 1);
        float peak = 0;
        for (int i = 0; i < kBlock; ++i) {
            frames.push_back(left[i]);
            frames.push_back(right[i]);
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        }
        return peak;
    }

    std::unique_ptr<fluid_settings_t, SettingsDeleter> settings_;
    std::unique_ptr<fluid_synth_t, SynthDeleter> synth_;
    int font_ = FLUID_FAILED;
};

// Cuts the frames at the end that stay below -66 dB of the peak, fades the last 10 ms and scales the
// peak to -0.5 dBFS. False for a silent note.
bool finish(std::vector<float>& frames) {
    float peak = 0;
    for (const float sample : frames) {
        peak = std::max(peak, std::fabs(sample));
    }
    if (!(peak > 1e-6f)) {
        return false;
    }
    std::size_t count = frames.size() / 2;
    while (count > 1 && std::fabs(frames[2 * count - 2]) < peak * 5e-4f &&
           std::fabs(frames[2 * count - 1]) < peak * 5e-4f) {
        --count;
    }
    frames.resize(2 * count);
    const std::size_t fade = std::min<std::size_t>(count, kSampleRate / 100);
    const float scale = 0.944f / peak;
    for (std::size_t i = 0; i < count; ++i) {
        float gain = scale;
        if (i + fade >= count) {
            gain *= static_cast<float>(count - i) / static_cast<float>(fade + 1);
        }
        frames[2 * i] *= gain;
        frames[2 * i + 1] *= gain;
    }
    return true;
}

void writeFlac(const std::filesystem::path& path, const std::vector<float>& frames) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(nullptr));
    }
    const sf_count_t count = static_cast<sf_count_t>(frames.size() / 2);
    const sf_count_t written = sf_writef_float(file, frames.data(), count);
    sf_close(file);
    if (written != count) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

nlohmann::ordered_json manifestOf(const std::vector<Job>& jobs, const std::vector<char>& rendered) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Instrument& instrument : instruments()) {
        nlohmann::ordered_json object;
        object["id"] = instrument.id;
        object["low"] = instrument.low;
        object["high"] = instrument.high;
        object["percussion"] = instrument.kit != nullptr;
        if (instrument.kit != nullptr) {
            object["kit"] = instrument.kit;
        }
        nlohmann::ordered_json samples = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            if (jobs[i].instrument == &instrument && rendered[i] != 0) {
                samples.push_back(
                    {{"file", jobs[i].file}, {"root", jobs[i].root}, {"velocity", jobs[i].velocity}});
            }
        }
        object["samples"] = std::move(samples);
        list.push_back(std::move(object));
    }
    nlohmann::ordered_json manifest;
    manifest["instruments"] = std::move(list);
    return manifest;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: zav-instrument-bank <sound font> <output folder> [licence file]\n";
        return 2;
    }
    const std::filesystem::path soundFont = argv[1];
    const std::filesystem::path output = argv[2];
    try {
        fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
        fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        std::filesystem::remove_all(output);
        const std::vector<Job> jobs = makeJobs();
        for (const Instrument& instrument : instruments()) {
            std::filesystem::create_directories(output / instrument.id);
        }

        std::atomic<std::size_t> next{0};
        std::mutex failureLock;
        std::string failure;
        const unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
        std::vector<std::thread> threads;
        std::vector<char> rendered(jobs.size(), 0); // one element per job, each written by one thread
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back([&] {
                try {
                    Synth synth(soundFont);
                    for (std::size_t i = next++; i < jobs.size(); i = next++) {
                        std::vector<float> frames = synth.render(jobs[i]);
                        if (finish(frames)) {
                            writeFlac(output / jobs[i].file, frames);
                            rendered[i] = 1;
                        }
                    }
                } catch (const std::exception& error) {
                    const std::lock_guard guard(failureLock);
                    failure = error.what();
                    next = jobs.size();
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        if (!failure.empty()) {
            throw std::runtime_error(failure);
        }

        if (argc == 4) {
            std::filesystem::copy_file(argv[3], output / std::filesystem::path(argv[3]).filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        const std::filesystem::path temporary = output / ".manifest.json.tmp";
        {
            std::ofstream out(temporary);
            out << manifestOf(jobs, rendered).dump(2) << '\n';
            if (!out) {
                throw std::runtime_error("cannot write " + temporary.string());
            }
        }
        std::filesystem::rename(temporary, output / "manifest.json");
    } catch (const std::exception& error) {
        std::cerr << "zav-instrument-bank: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
