#pragma once

#include "storage/analysis/AudioPrint.h"
#include "storage/analysis/SoundClasses.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// The audio facts of one library sound for duplicate finding. The library model builds one for every
// sound that has a stored waveform, with `contentHash` empty; the content digests fill that in for the
// sounds that could hold the same bytes as another, and the full check adds audio prints.
struct DuplicateCandidate {
    std::string id;                          // the sound's id
    std::string format;                      // the file's extension in lower case ("wav", "mp3", …)
    std::int64_t sizeKb = 0;                 // file size in KB, as scanned
    double duration = 0;                     // length in seconds, from the stored waveform
    std::int64_t sampleRate = 0;             // in Hz, from the stored waveform
    std::int64_t channels = 0;               // from the stored waveform
    std::vector<std::int64_t> peaks;         // the stored waveform's heights, 0 to 100
    std::optional<double> centroid;          // spectral centroid in Hz, when measured
    std::optional<double> flatness;          // spectral flatness, when measured
    std::optional<SoundClasses> fingerprint; // the classifier's labels, when classified
    std::optional<std::string> contentHash;  // lower-case hexadecimal SHA-256 of the file's bytes
    std::string baseName;                    // the file name without its extension, in lower case
    std::optional<AudioPrint> audioPrint;    // the stored or computed print, in the full check only

    friend bool operator==(const DuplicateCandidate&, const DuplicateCandidate&) = default;
};

} // namespace zav
