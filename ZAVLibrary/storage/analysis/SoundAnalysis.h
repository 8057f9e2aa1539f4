#pragma once

#include "storage/analysis/AcousticProfile.h"
#include "storage/analysis/AudioPrint.h"
#include "storage/analysis/SoundClasses.h"
#include "storage/analysis/SoundClassifier.h"

#include <filesystem>
#include <optional>

// The three analyses of a library sound from one decode of its start: the acoustic profile (first
// 30 s), the audio print (first 8 s) and the sound classes (first 15 s). Each result is exactly what
// its own reading gives (`AcousticProfile::read`, `AudioPrint::read`, `SoundClassifier::classify`):
// each takes its span of the shared decode and its own mix to mono, and when a read error makes the
// shared decode differ from what a reading of its own would give, that analysis reads again by itself.
// Any thread, several at once.
namespace zav {

class AudioFileReader;

// Which analyses to make.
struct SoundAnalysisKinds {
    bool profile = true;
    bool print = true;
    bool classes = true;

    bool any() const { return profile || print || classes; }
};

struct SoundAnalysis {
    std::optional<AcousticProfile> profile;
    std::optional<AudioPrint> print;
    std::optional<SoundClasses> classes;

    friend bool operator==(const SoundAnalysis&, const SoundAnalysis&) = default;
};

// The analyses of a file; all none when it cannot be opened. Never throws.
SoundAnalysis analyzeSoundFile(const std::filesystem::path& file, SoundAnalysisKinds kinds = {},
                               SoundClassifier::RequestPool& pool = SoundClassifier::RequestPool::shared());

// The same over an opened reader at its first frame (it is moved back to the start where an analysis
// has to read again by itself).
SoundAnalysis analyzeSound(AudioFileReader& reader, SoundAnalysisKinds kinds = {},
                           SoundClassifier::RequestPool& pool = SoundClassifier::RequestPool::shared());

} // namespace zav
