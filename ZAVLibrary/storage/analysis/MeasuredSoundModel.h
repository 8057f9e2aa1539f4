#pragma once

#include "storage/analysis/SoundClassificationModel.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The shipped sound classification model: no training, only measurements this library already makes
// (level, spectral centroid and flatness, onset sharpness, periodicity) and a few fixed rules over them.
// It speaks about six kinds of sound and abstains about everything else:
//
//   label        heard when the window …
//   "silence"    … averages −65 dBFS or less (confidence falls to 0 at −55 dBFS); nothing else is said
//                  about a window whose loudest frame is below −60 dBFS
//   "noise"      … is steady (frame levels within a few dB, active throughout) and spectrally flat
//                  (flatness 0.3 and more), neither tonal nor periodic, with no peak standing out
//   "beep"       … is mostly pure tone (one spectral peak holding 70 % and more of a frame's power, no
//                  other within 25 dB) at one pitch between 300 Hz and 8 kHz, held 50 ms and more
//   "thump_thud", "knock", "click"
//                … is made of hits: a rise of 20 dB and more within 30 ms, at most 35 ms near the peak
//                  and a fall of 20 dB and more within 150 ms, holding most of the window's energy; the
//                  hits' power centroid chooses the label (below 350 Hz, up to 2.5 kHz, above)
//   "speech"     … has syllables (2 to 8 bursts with deep dips between them) and voiced frames (periodic
//                  at 70 to 400 Hz, not pure tone) whose pitch glides
//   "music"      … is sustained, tonal (flatness below 0.2) with several partials at once, not a pure
//                  tone, with steady pitch, and its spectrum changes while it sounds (a new chord or note)
//
// Frames are about 21 ms (the largest power of two not above 25 ms of samples) with half overlap; a
// window is judged on the frames that lie wholly inside it. Each rule is a minimum of linear ramps over
// the measures, so its confidence is 0 … 1 and changes smoothly with the sound. Deterministic: the same
// samples give the same results on every run and thread.
namespace zav {

class RealFFT;

class MeasuredSoundModel final : public SoundClassificationModel {
public:
    // What one window measures (frames wholly inside it).
    struct WindowMeasures {
        double levelDb = -200;        // mean frame energy, dBFS (a full-scale sine is −3 dB)
        double loudestDb = -200;      // loudest frame
        double activeFraction = 0;    // frames within 30 dB of the loudest and above −70 dBFS
        double flatness = 1;          // mean spectral flatness of the active frames
        double centroidHz = 0;        // energy-weighted power centroid of the active frames
        double peakShare = 0;         // mean share of power around the strongest peak (1: pure tone)
        double peakCount = 0;         // mean count of peaks within 25 dB of the strongest
        double levelSpreadDb = 0;     // standard deviation of the active frames' levels
        double voicedFraction = 0;    // active frames periodic at 70–400 Hz that are not pure tone
        double pitchGlide = 0;        // median relative pitch change between consecutive voiced frames
        double tonalFraction = 0;     // active frames that are pure tone
        double tonalStability = 0;    // pure-tone frames within a bin (or 3 %) of their median frequency
        double toneHz = 0;            // median peak frequency of the pure-tone frames
        double longestPlateauMs = 0;  // longest run within 3 dB of a local loudest frame
        std::size_t bursts = 0;       // rises from 25 dB below the loudest to within 10 dB of it
        std::size_t soundChanges = 0; // loud frames whose spectrum differs from two frames before
        double hitEnergyShare = 0;    // energy in hits (see the table above) ÷ all energy
        double hitCentroidHz = 0;     // energy-weighted centroid of the hit frames
        bool anyFrames = false;
    };

    explicit MeasuredSoundModel(std::vector<std::string> labels);
    ~MeasuredSoundModel() override;

    const std::vector<std::string>& knownClassifications() const override { return labels_; }

    void classify(std::span<const float> mono, double sampleRate, SoundWindowLayout layout,
                  const std::function<void(const SoundClassificationResult&)>& observer) override;

    // The measures of every window of the layout, in order.
    std::vector<WindowMeasures> measure(std::span<const float> mono, double sampleRate,
                                        SoundWindowLayout layout);

    // The rules: labels with a confidence above 0, before they are matched against the label list.
    static std::vector<SoundClassification> judge(const WindowMeasures& window);

    // The labels the rules can give; all of them are in the shipped label list.
    static const std::vector<std::string>& spokenLabels();

    struct Frame; // what one analysis frame measures

private:
    std::vector<Frame> analyseFrames(std::span<const float> mono, double sampleRate, std::size_t frameSize);

    std::vector<std::string> labels_;
    std::unique_ptr<RealFFT> spectrumFFT_;
    std::unique_ptr<RealFFT> correlationFFT_;
};

// The shipped label list: "SoundClasses/labels.txt" in the resources folder, one label per line.
std::filesystem::path soundClassLabelsPath();

// The labels of a list file in order (blank lines and lines starting with "#" skipped, surrounding
// blanks trimmed, repeats dropped); none when the file cannot be read or names no label.
std::optional<std::vector<std::string>> readSoundClassLabels(const std::filesystem::path& file);

// A measured model over the shipped label list (read once per process); nothing when the list is
// missing or empty, so that classification gives none and the search vocabulary has no label groups.
std::unique_ptr<SoundClassificationModel> makeMeasuredSoundModel();

} // namespace zav
