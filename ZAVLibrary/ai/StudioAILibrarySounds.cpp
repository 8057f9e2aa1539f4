/*
 * Prepares library sounds and video pictures for the AI's replies, and decodes a library file for
 * a new layer. A search first cuts the query into words, tests each sound against them and then
 * describes the matches as JSON. Names and lengths come from the host; the functions here keep no
 * state of their own.
 */
#include "ai/StudioAILibrarySounds.h"

#include "ai/StudioAIHost.h"
#include "composition/model/StudioCoding.h"
#include "platform/TextCase.h"
#include "storage/library/FileNameText.h"
#include "studio/session/StudioSignalRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace zav {

using nlohmann::json;

namespace {

double librarySoundSeconds(const StudioAIHost& host, const LibrarySnapshot::Item& sound) {
    const auto seconds = host.peakDuration(sound.id);
    if (!seconds || !std::isfinite(*seconds)) {
        return 0;
    }
    // Rounds to hundredths: 1.2345 s gives 123.45, then 123, then 1.23.
    return std::round(*seconds * 100) / 100;
}

// Lower-cased as Unicode says; plain ASCII, most names and paths, in place without the round trip
// through ICU.
std::string libraryTextLowercased(std::string text) {
    for (char& c : text) {
        // The first byte outside ASCII sends the whole text to the Unicode version; the letters
        // already lowered before it do no harm. The cast matters because `char` may be signed,
        // which would make such bytes negative.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return unicodeLowercased(text);
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

} // namespace

std::vector<std::string> librarySearchWords(std::string_view query) {
    const std::string lowered = unicodeLowercased(query);
    std::vector<std::string> words;
    std::size_t start = 0;
    // "Dark  whoosh " gives "dark" and "whoosh": the empty pieces between and after blanks fail
    // the length test. Only the blank character separates, so a tab stays inside a word. After the
    // last piece `start` is one past the size, which ends the loop.
    while (start <= lowered.size()) {
        const std::size_t blank = lowered.find(' ', start);
        const std::size_t end = blank == std::string::npos ? lowered.size() : blank;
        if (end > start) {
            words.push_back(lowered.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

bool librarySoundMatches(const StudioAIHost& host, const LibrarySnapshot::Item& sound,
                         const std::vector<std::string>& words) {
    if (words.empty()) {
        return true;
    }
    // Name and path are tested as one text, so one word may match the name and another the path,
    // in either order. The blank between them keeps a word from matching across the join, as no
    // word from librarySearchWords contains a blank.
    std::string text = host.displayName(sound);
    text.reserve(text.size() + 1 + sound.rel.size());
    text += ' ';
    text += sound.rel;
    text = libraryTextLowercased(std::move(text));
    for (const auto& word : words) {
        if (text.find(word) == std::string::npos) {
            return false;
        }
    }
    return true;
}

json librarySoundForAI(const StudioAIHost& host, const LibrarySnapshot::Item& sound) {
    return json{{"name", host.displayName(sound)},
                {"seconds", librarySoundSeconds(host, sound)},
                {"sound_id", sound.id}};
}

json foundSoundForAI(const StudioAIHost& host, const LibrarySnapshot::Item& sound) {
    json found = librarySoundForAI(host, sound);
    // "Foley/Doors/slam.wav" gives the folder "Foley/Doors"; a path without a slash gives "".
    const std::size_t slash = sound.rel.rfind('/');
    found["folder"] = slash == std::string::npos ? std::string() : sound.rel.substr(0, slash);
    return found;
}

std::filesystem::path librarySoundFile(const std::filesystem::path& root, const LibrarySnapshot::Item& sound) {
    // Joining with an absolute path would replace the root altogether, so the leading "/" is
    // dropped first: "/a/b.wav" under "/lib" becomes "/lib/a/b.wav".
    return root / std::filesystem::path(fileNameBytes(sound.rel)).relative_path();
}

std::optional<DecodedLibrarySound> loadLibrarySoundSource(const std::filesystem::path& root,
                                                         const LibrarySnapshot::Item& sound) {
    const std::filesystem::path file = librarySoundFile(root, sound);
    auto source = loadStudioSource(file);
    if (!source) {
        return std::nullopt;
    }
    return DecodedLibrarySound{std::move(*source), file.string()};
}

json frameImagesForAI(const std::vector<StudioAIFrame>& frames) {
    json items = json::array();
    for (const auto& frame : frames) {
        // The JPEG bytes are kept in a string but encoded as unsigned bytes. The span only views
        // them, and its explicit size means that zero bytes inside the picture do not end it.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.jpeg.data());
        items.push_back({{"data", encodeBase64(std::span<const std::uint8_t>(bytes, frame.jpeg.size()))},
                         {"mimeType", "image/jpeg"},
                         {"type", "image"}});
    }
    return items;
}

std::vector<std::string> frameTimeLabels(const std::vector<StudioAIFrame>& frames) {
    std::vector<std::string> labels;
    labels.reserve(frames.size());
    for (const auto& frame : frames) {
        // The order matches that of frameImagesForAI, so label and picture belong together by
        // position.
        labels.push_back(formatFixed(frame.time, 2) + " s");
    }
    return labels;
}

} // namespace zav
