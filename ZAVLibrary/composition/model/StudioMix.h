#pragma once

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioDate.h"
#include "composition/model/StudioLayer.h"
#include "composition/model/StudioMarker.h"
#include "composition/model/StudioVideo.h"
#include "platform/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// A Studio sound as the person edits it: named layers on a timeline, the tempo and bars of step patterns,
// markers with notes, an optional loudness target, the composition's length and an optional reference
// video. Stored as JSON in drafts, recovery entries and project packages.
struct StudioMix {
    std::string id = newUuidText();
    std::string name;
    std::vector<StudioLayer> layers; // in lane order
    StudioDate modified = StudioDate::now();
    std::optional<std::string> savedPath; // the library file it was last saved to
    double tempo = 120;                   // beats per minute
    std::int64_t bars = 2;
    bool complete = false;
    std::vector<double> markers;                     // seconds, ascending, 0…600, on a millisecond grid
    std::map<std::string, StudioMarker> markerNotes; // keyed by markerKey of the marker's time
    std::optional<double> loudness;                  // LUFS target
    double compositionDuration = 30;                 // seconds
    std::optional<StudioVideo> video;

    friend bool operator==(const StudioMix&, const StudioMix&) = default;

    // Whether two versions differ in content (the unsaved-changes test): name, layers, tempo, bars,
    // loudness and composition length. Id, date, saved path, completion, markers, notes and video do not
    // count.
    static bool sameContent(const StudioMix& a, const StudioMix& b);

    // --- Ends

    // The largest of 0, the last marker and the end of every layer, muted ones included.
    double contentEnd() const;
    // The end of the last layer that is not muted; 0 when none sounds.
    double audibleEnd() const;
    // The play length: the larger of the content's end and the composition length, at most 600 s (0 when
    // that is not a number). The time display, playback and its loop, the cue, the timeline, its lanes and
    // the note editor all use it, so a short sound in a long composition plays on through its silence.
    double playLength() const;

    // --- Markers

    // The key of a marker's note: the time written as "%.3f" (1.5 s is "1.500").
    static std::string markerKey(double time);
    // A time on the marker grid: 0 at or below 0 (and for a time that is not a number), else
    // min(time, 600) rounded to a millisecond, halves away from zero.
    static double markerGridTime(double time);

    // The note stored under the key of `time`, or none.
    std::optional<StudioMarker> markerNote(double time) const;
    // Adds a marker at `time` on the grid unless one lies within 0.5 ms; stores `note` under its key even
    // when the marker was there already.
    void addMarker(double time, std::optional<StudioMarker> note = std::nullopt);
    // Removes every marker within 0.5 ms of `time` and the note under the key of `time` itself.
    void removeMarker(double time);
    // Moves the first marker within 0.5 ms of `from` to `to` on the grid, with its note; a cut note also
    // moves the reference video's matching cut. Nothing changes when no marker lies near `from`.
    void moveMarker(double from, double to);

    // --- JSON

    // The 13 keys in field order; "savedPath", "loudness" and "video" only when present. Ids as upper-case
    // UUID text, `modified` as seconds since 1 January 2001.
    nlohmann::ordered_json toJson() const;

    // Strict: "name" and "layers" are required and one layer that fails fails the mix; the other keys take
    // their defaults when absent or null (`id` a new one, `modified` now) and a present value that does not
    // read throws StudioDecodeError. At most kStudioMaxLayers layers; `bars` is held within 1…4. The
    // composition length is read last: the stored length (30 when absent, null, not a number or not
    // finite), at least the content's end and at most 600 s.
    static StudioMix fromJson(const nlohmann::json& value);
};

} // namespace zav
