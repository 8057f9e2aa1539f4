/*
 * Computes how long a mix lasts, edits its markers and converts the whole mix to and from JSON.
 * Marker times and marker notes live in two separate containers, joined only by the three-decimal
 * text of the time, so adding, removing and moving a marker must update both. Moving a marker with
 * a cut note also shifts the matching cut of the reference video. Reading fills layers, tempo,
 * bars and markers first, because the composition length is then checked against the end they
 * produce.
 */
#include "composition/model/StudioMix.h"

#include "composition/model/StudioLimits.h"

#include <algorithm>
#include <cmath>

namespace zav {

namespace {
// Half a grid step, so neighbouring markers 1 ms apart stay distinct while a time slightly off the
// grid still finds its marker.
constexpr double kSameMarker = 0.0005; // two times closer than this are one marker
constexpr double kSameCut = 0.002;     // a cut note finds its video cut within this
} // namespace

bool StudioMix::sameContent(const StudioMix& a, const StudioMix& b) {
    // Layers compare in order, so swapping two lanes counts as a change, and the numbers compare
    // exactly, without a tolerance.
    return a.name == b.name && a.layers == b.layers && a.tempo == b.tempo && a.bars == b.bars &&
           a.loudness == b.loudness && a.compositionDuration == b.compositionDuration;
}

// --- Ends

double StudioMix::contentEnd() const {
    double end = 0;
    for (const double marker : markers) {
        // The running end stays the first argument: a marker that is not a number compares false
        // and leaves it unchanged.
        end = std::max(end, marker);
    }
    for (const StudioLayer& layer : layers) {
        // The played duration is asked for with this mix as argument, so the end has to be
        // computed anew after an edit to the mix and is not cached.
        end = std::max(end, layer.offset + layer.playedDuration(*this));
    }
    return end;
}

double StudioMix::audibleEnd() const {
    double end = 0;
    for (const StudioLayer& layer : layers) {
        // With a layer ending at 8 s, a muted one ending at 20 s and a marker at 25 s, this gives
        // 8 where contentEnd gives 25.
        if (!layer.muted) {
            end = std::max(end, layer.offset + layer.playedDuration(*this));
        }
    }
    return end;
}

double StudioMix::playLength() const {
    const double length = std::max(contentEnd(), compositionDuration);
    // A length that is not a number (a hand-made document) plays nothing rather than forever.
    return std::isnan(length) ? 0.0 : std::clamp(length, 0.0, kStudioLongestMix);
}

// --- Markers

std::string StudioMix::markerKey(double time) {
    return formatFixed(time, 3);
}

double StudioMix::markerGridTime(double time) {
    if (!(time > 0)) {
        return 0; // also a time that is not a number, which would otherwise poison the sorted list
    }
    // The cap comes before the rounding: 700 becomes 600, and 1.2344 becomes 1234.4, then 1234,
    // then 1.234.
    return std::round(std::min(time, kStudioLongestMix) * 1000) / 1000;
}

std::optional<StudioMarker> StudioMix::markerNote(double time) const {
    const auto found = markerNotes.find(markerKey(time));
    if (found == markerNotes.end()) {
        return std::nullopt;
    }
    return found->second;
}

void StudioMix::addMarker(double time, std::optional<StudioMarker> note) {
    const double t = markerGridTime(time);
    // The comparison uses the grid time, not the raw one: adding at 1.5003 gives 1.5 and finds a
    // marker already there.
    const bool marked = std::any_of(markers.begin(), markers.end(),
                                    [&](double marker) { return std::abs(marker - t) < kSameMarker; });
    if (!marked) {
        markers.push_back(t);
        std::sort(markers.begin(), markers.end());
    }
    // A given note replaces the one under this key; without one, an existing note stays.
    if (note) {
        markerNotes.insert_or_assign(markerKey(t), std::move(*note));
    }
}

void StudioMix::removeMarker(double time) {
    // The time is compared as given, without going through the grid, so the tolerance does the
    // matching.
    std::erase_if(markers, [&](double marker) { return std::abs(marker - time) < kSameMarker; });
    markerNotes.erase(markerKey(time));
}

void StudioMix::moveMarker(double from, double to) {
    const double t = markerGridTime(to);
    const auto found = std::find_if(markers.begin(), markers.end(),
                                    [&](double marker) { return std::abs(marker - from) < kSameMarker; });
    if (found == markers.end()) {
        return;
    }
    // Copied out because erasing from the vector below invalidates the iterator. The note's key is
    // built from this stored time and not from the requested one: a stored 1.2344 matched by
    // 1.2346 has the key "1.234", while the request would give "1.235".
    const double m = *found;
    std::optional<StudioMarker> note;
    if (const auto entry = markerNotes.find(markerKey(m)); entry != markerNotes.end()) {
        note = std::move(entry->second);
        // The old entry goes before the new one is stored, so a move that ends on the same key
        // puts the note back instead of losing it.
        markerNotes.erase(entry);
    }
    markers.erase(found);
    markers.push_back(t);
    // The moved marker was appended at the end and may belong anywhere, so the ascending order is
    // restored here.
    std::sort(markers.begin(), markers.end());
    if (!note) {
        return;
    }
    // Read before the note is moved into the map on the next line.
    const bool isCut = note->kind == StudioMarker::Kind::cut;
    markerNotes.insert_or_assign(markerKey(t), std::move(*note));
    if (isCut && video) {
        auto& cuts = video->cuts;
        // Cuts count from the start of the video, markers from the start of the mix, hence the
        // offset. With an offset of 2, a cut at 3.5 matches a marker at 5.5; moving that marker to
        // 6.25 sets the cut to 4.25. A marker moved before the video's start puts the cut at 0.
        const auto cut = std::find_if(cuts.begin(), cuts.end(), [&](double c) {
            return std::abs(video->offset + c - from) < kSameCut;
        });
        if (cut != cuts.end()) {
            *cut = std::max(t - video->offset, 0.0);
            // The cut may have passed its neighbours, so the list is sorted again; the iterator
            // must not be used as this cut afterwards.
            std::sort(cuts.begin(), cuts.end());
        }
    }
}

// --- JSON

nlohmann::ordered_json StudioMix::toJson() const {
    // An ordered object writes keys in the order they are assigned, so the order of the statements
    // below is the order in the output.
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["id"] = id;
    object["name"] = name;
    nlohmann::ordered_json lanes = nlohmann::ordered_json::array();
    for (const StudioLayer& layer : layers) {
        lanes.push_back(layer.toJson());
    }
    object["layers"] = std::move(lanes);
    object["modified"] = modified.secondsSinceReferenceDate;
    if (savedPath) {
        object["savedPath"] = *savedPath;
    }
    object["tempo"] = tempo;
    object["bars"] = bars;
    object["complete"] = complete;
    object["markers"] = markers;
    nlohmann::ordered_json notes = nlohmann::ordered_json::object();
    // The map sorts its keys as text, so "10.000" is written before "2.000".
    for (const auto& [key, note] : markerNotes) {
        notes[key] = note.toJson();
    }
    object["markerNotes"] = std::move(notes);
    if (loudness) {
        object["loudness"] = *loudness;
    }
    object["compositionDuration"] = compositionDuration;
    if (video) {
        object["video"] = video->toJson();
    }
    return object;
}

StudioMix StudioMix::fromJson(const nlohmann::json& value) {
    using namespace studio_json;
    requireObject(value);
    StudioMix mix;
    mix.name = requireString(value, "name");
    const auto* layers = member(value, "layers");
    if (layers == nullptr) {
        throw StudioDecodeError("missing", "layers");
    }
    within("layers", [&] {
        requireArray(*layers);
        // The count is checked before the first layer is read, so a list that is too long fails as
        // a whole and is not cut short.
        if (layers->size() > kStudioMaxLayers) {
            throw StudioDecodeError("too many layers");
        }
    });
    mix.layers.reserve(layers->size());
    for (std::size_t i = 0; i < layers->size(); ++i) {
        mix.layers.push_back(
            within("layers" + indexPlace(i), [&] { return StudioLayer::fromJson((*layers)[i]); }));
    }
    // Without a stored id the mix keeps the new one it was constructed with.
    if (auto id = optionalUuid(value, "id")) {
        mix.id = std::move(*id);
    }
    if (const auto modified = optionalDouble(value, "modified")) {
        mix.modified = StudioDate{*modified};
    } else {
        mix.modified = StudioDate::now();
    }
    mix.savedPath = optionalString(value, "savedPath");
    mix.tempo = optionalDouble(value, "tempo").value_or(120);
    // Bars drive the step loops of every patterned layer; a stored count outside what the editor offers
    // is brought back into 1…4 rather than trusted.
    mix.bars =
        std::clamp<std::int64_t>(optionalInteger(value, "bars").value_or(2), kStudioMinBars, kStudioMaxBars);
    mix.complete = optionalBool(value, "complete").value_or(false);
    if (const auto* markers = member(value, "markers")) {
        mix.markers = within("markers", [&] { return readDoubles(*markers); });
    }
    if (const auto* notes = member(value, "markerNotes")) {
        within("markerNotes", [&] {
            requireObject(*notes);
            for (const auto& [key, note] : notes->items()) {
                const Json& stored = note; // Clang 14 cannot capture a structured binding
                // Keys are taken over as stored and not derived again from the markers; markerNote
                // finds a note only under the exact three-decimal text.
                mix.markerNotes.emplace(key, within(key, [&] { return StudioMarker::fromJson(stored); }));
            }
        });
    }
    mix.loudness = optionalDouble(value, "loudness");
    if (const auto* video = member(value, "video")) {
        mix.video = within("video", [&] { return StudioVideo::fromJson(*video); });
    }
    double stored = 30;
    if (const auto* duration = member(value, "compositionDuration")) {
        // A length that does not read falls back to 30 here, while a bad tempo or loudness fails
        // the mix.
        stored = asDouble(*duration).value_or(30);
    }
    // This must come after layers, markers, tempo and bars are set, since contentEnd works on
    // them. A stored 10 with content ending at 42 gives 42; a stored 900 gives 600, and the 600
    // limit also wins over longer content.
    mix.compositionDuration = std::min(kStudioLongestMix, std::max(mix.contentEnd(), stored));
    return mix;
}

} // namespace zav
