// Writes the starting inputs of every fuzz target with the project's own writers:
//   zav-fuzz-seeds <folder> [catalog.json]
// makes <folder>/<entry name>/ with a few files each.
#include "FuzzEntries.h"
#include "ModelEntries.h"
#include "PackageEntries.h"
#include "StoredEntries.h"

#include "composition/model/StudioCoding.h"
#include "composition/model/StudioEffect.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioProjectEntry.h"
#include "delivery/SentRecordCoding.h"
#include "model/NativeStateFile.h"
#include "platform/AtomicFile.h"
#include "platform/Sha256.h"
#include "platform/TestRun.h"
#include "projects/ProjectManifest.h"
#include "projects/ProjectsDocument.h"
#include "search/NativeAudioSearch.h"
#include "search/SemanticSearchCache.h"
#include "storage/analysis/AnalysisCaches.h"
#include "storage/analysis/PropertyList.h"
#include "storage/files/Provenance.h"
#include "storage/library/LibraryIndex.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sndfile.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace zav;

// Writes small starting inputs for each fuzz target named below, one folder per entry, building
// most of them with the program's own encoders so that mutation starts from bytes a reader can get
// deep into, and the rest as handwritten text for shapes an encoder would not give. main sets this
// folder from the command line and then calls the seed functions one after another; nearly all of
// their output passes through seed(), which reads this path. It must therefore be set before the
// first of them runs. The audio seeds also need the test-run folder, which exists between
// markAsTestRun and removeTestRunFolder.
fs::path gOut;

// Puts one input at gOut/entry/name. The entry text becomes the folder name, so it must match the
// target's name exactly; a misspelling makes a new folder without any error. Creating a folder
// that already exists does nothing, so calls for the same entry may come in any order.
void seed(std::string_view entry, std::string_view name, std::string_view bytes) {
    const fs::path folder = gOut / std::string(entry);
    fs::create_directories(folder);
    writeFileAtomically(folder / std::string(name), bytes);
}

// Views the vector's bytes as text in place, without a copy, which is allowed because char may
// alias any object. The view carries its length, so zero bytes inside a binary format do not cut
// it short.
void seed(std::string_view entry, std::string_view name, const std::vector<std::uint8_t>& bytes) {
    seed(entry, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void libraryIndexSeeds() {
    LibraryIndex index;
    index.root = "/library";
    for (int i = 0; i < 3; ++i) {
        LibraryIndex::IndexedItem item;
        // The first sound lies directly in the root and the other two in a subfolder: "Hit 0.wav",
        // "Doors/Door 1.wav", "Doors/Door 2.wav".
        item.rel = (i == 0 ? std::string("Hit ") : std::string("Doors/Door ")) + std::to_string(i) + ".wav";
        item.id = hexEncodeDigest(sha256(item.rel));
        // For a path without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text
        // is kept. "Doors/Door 1.wav" has its slash at 5, so the name starts at 6 and is "Door
        // 1.wav"; the next line drops the four characters of ".wav".
        item.name = item.rel.substr(item.rel.rfind('/') + 1, std::string::npos);
        item.name = item.name.substr(0, item.name.size() - 4);
        item.file = item.name + ".wav";
        item.pack = i == 0 ? "(root)" : "Doors";
        item.category = item.pack;
        item.size = 44100 * (i + 1);
        item.sizeKb = item.size / 1024;
        item.modified = 1700000000.25 + i;
        index.items.push_back(item);
        PeakSnapshot peaks;
        peaks.d = 0.5 * (i + 1);
        peaks.r = 44100;
        peaks.c = i == 2 ? 2 : 1;
        // The fill value differs per sound (1, 31, 61), and none of them is zero.
        peaks.p.assign(90, static_cast<std::uint8_t>(1 + 30 * i));
        // Only the last sound is given two channels; it then also carries one peak row per
        // channel, here two copies of the mixed row, so the index holds records both with and
        // without the optional field.
        if (peaks.c == 2) {
            peaks.pc = std::vector<std::vector<std::uint8_t>>(2, peaks.p);
        }
        // Peaks are keyed by the item's id, so the id has to be computed before this point.
        index.peaks[item.id] = peaks;
    }
    seed("library-index", "three-items.json", LibraryIndex::encode(index));
    // Both collections are emptied while the root stays, giving a well-formed index with nothing
    // in it.
    index.items.clear();
    index.peaks.clear();
    seed("library-index", "empty.json", LibraryIndex::encode(index));
}

// Builds three documents with the same outer shape but different payloads under "p" (raw bytes,
// named numbers, label scores), then adds one document of mixed value types and one in XML.
void propertyListSeeds() {
    json prints = json::object();
    json measurements = json::object();
    json classes = json::object();
    for (int i = 0; i < 3; ++i) {
        const std::string id = hexEncodeDigest(sha256("sound " + std::to_string(i)));
        // Joins a varying integer and a fractional time with a dash, as in "1001-1700000000.5" for
        // the second sound. The three tables use the same id and signature for the same sound.
        const std::string signature = std::to_string(1000 + i) + "-1700000000.5";
        prints[id] = {{"t", signature},
                      {"p", {{"d", json::binary(std::vector<std::uint8_t>(32, std::uint8_t(i)))}}}};
        measurements[id] = {{"t", signature},
                            {"p",
                             {{"s", 1.235},
                              {"l", 0.5},
                              {"c", 1200.5},
                              {"f", 0.25},
                              {"a", 12.5},
                              {"r", 1},
                              {"sh", 0.5},
                              {"q", 0.1}}}};
        classes[id] = {{"t", signature}, {"p", {{"dog_bark", 0.75}, {"rain", 0.125}}}};
    }
    // std::pair deduces const char* for each name, although the literals differ in length, so the
    // three pairs share one type and can stand in one braced list.
    for (const auto& [name, entries] :
         {std::pair{"prints.bplist", prints}, std::pair{"measurements.bplist", measurements},
          std::pair{"classes.bplist", classes}}) {
        const json document = {{"version", 1}, {"root", "/library"}, {"entries", entries}};
        seed("property-list", name, *binaryPropertyList(document));
    }
    // Covers text outside ASCII in both a key and a value, including a bell that takes two UTF-16
    // units, a negative number, an integer just below the signed 64-bit limit of
    // 9223372036854775807, and an array that mixes a real, a boolean and bytes.
    seed("property-list", "texts.bplist",
         *binaryPropertyList(json{{"Géräusche", "café – ünïcode 🔔"},
                                  {"n", -42},
                                  {"big", 9000000000000000000ULL},
                                  {"a", json::array({1.5, false, json::binary({1, 2})})}}));
    // Written by hand in the XML form. It includes a date element, which a document built from
    // JSON values cannot hold because JSON has no date type.
    seed("property-list", "document.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>version</key><integer>1</integer><key>root</key><string>/library</string>
<key>entries</key><dict><key>ab</key><dict><key>t</key><string>1-0.0</string><key>p</key><dict><key>d</key>
<data>AAEC</data></dict></dict></dict><key>when</key><date>2024-01-01T00:00:00Z</date><key>r</key><real>0.5</real>
<key>list</key><array><true/><false/><string>é</string></array></dict></plist>
)");
}

// The revisions the semantic-cache entry expects.
void semanticCacheSeeds() {
    SemanticVectors vectors;
    // Parentheses make eight equal elements, while the braces on the next line list eight separate
    // ones. Both lengths agree with the final 8 passed to the encoder.
    vectors["dog barking"] = SemanticVector(8, 0x3C00);
    vectors["rain on tin"] = SemanticVector{0x3C00, 0xBC00, 0, 0x3800, 0x3555, 0x0001, 0x7BFF, 0x8000};
    seed("semantic-cache", "two-vectors.bin", encodeSemanticCache(vectors, 7, 9, 8));
    seed("semantic-cache", "empty.bin", encodeSemanticCache({}, 7, 9, 8));
    // The older property-list form of the cache. It repeats the 7 and 9 given to the encoder above
    // and also keeps eight numbers per vector, but as plain decimals; change these together with
    // the calls above.
    const json legacy = {{"version", 4},
                         {"revision", 7},
                         {"wordRevision", 9},
                         {"vectors",
                          {{"dog barking", json::array({0.5, -0.25, 0, 1, 0.125, 0.5, 0.5, 0.5})},
                           {"café", json::array({1, 1, 1, 1, 1, 1, 1, 1})}}}};
    seed("semantic-cache", "legacy.bplist", *binaryPropertyList(legacy));
}

void audioSearchCacheSeeds() {
    NativeAudioSearch::Records records;
    for (int i = 0; i < 2; ++i) {
        NativeAudioSearch::Heard heard;
        heard.path = "/library/sound " + std::to_string(i) + ".wav";
        heard.bytes = 1000 + i;
        heard.modified = 1700000000.5;
        // The first sound gets 512 floats and the second 1024, that is one and two windows of 512.
        // With every value at 0.044 a window's squared length is 512 × 0.001936, about 0.99, so it
        // is close to a unit vector.
        heard.vectors = NativeAudioSearch::Vectors::memory(std::vector<float>(512 * (i + 1), 0.044f));
        records[hexEncodeDigest(sha256(heard.path))] = heard;
    }
    seed("audio-search-cache", "two-records.bin", NativeAudioSearch::encodeCache(records, nullptr));
    seed("audio-search-cache", "empty.bin", NativeAudioSearch::encodeCache({}, nullptr));
    json legacyRecords = json::object();
    // Here the windows are a list of lists, with a single window of 512 values. Each is 1/√512, so
    // the squares add up to 1 apart from rounding.
    legacyRecords["one"] = {{"path", "/library/one.wav"},
                            {"bytes", 1000},
                            {"modified", 1700000000.5},
                            {"windows", json::array({json(std::vector<double>(512, 1 / std::sqrt(512.0)))})}};
    seed("audio-search-cache", "legacy.bplist",
         *binaryPropertyList(
             json{{"version", NativeAudioSearch::kModelIdentity}, {"records", legacyRecords}}));
}

// Builds a two-layer mix whose layers differ in offset, pan and pattern, so that optional parts
// appear both present and absent. With effects, the layers also carry racks of different lengths.
StudioMix sampleMix(bool withEffects) {
    StudioMix mix;
    mix.name = "Door and rain";
    for (int i = 0; i < 2; ++i) {
        StudioLayer layer;
        layer.offset = 0.25 * i;
        layer.level = 0.7;
        layer.pan = i == 0 ? -0.5 : 0.5;
        layer.fadeIn = 0.01;
        layer.fadeOut = 0.05;
        layer.clipOut = 0.9;
        layer.cuts = {{0.2, 0.3}};
        if (i == 1) {
            // Sixteen steps with only the first and the ninth switched on; the first layer keeps
            // its pattern unset.
            layer.pattern = std::vector<bool>(16, false);
            (*layer.pattern)[0] = (*layer.pattern)[8] = true;
        }
        if (withEffects) {
            for (const StudioEffect::Kind kind : StudioEffect::rackKinds()) {
                layer.effects.push_back(StudioEffect::make(kind));
                // Checked after each push, so the first layer stops at 3 effects and the second at
                // 5, or earlier if the list of kinds runs out.
                if (layer.effects.size() == static_cast<std::size_t>(3 + 2 * i)) {
                    break;
                }
            }
        }
        mix.layers.push_back(layer);
    }
    mix.addMarker(0.5);
    return mix;
}

void studioSeeds() {
    // Each mix is encoded once and the same text goes to two entries, one named for the document
    // and one for the render.
    for (const bool effects : {false, true}) {
        const std::string text = studioJsonText(sampleMix(effects).toJson(), StudioJsonStyle::compact, true);
        const std::string name = effects ? "mix-with-effects.json" : "mix.json";
        seed("studio-document", name, text);
        seed("studio-render", name, text);
    }
    StudioProjectEntry entry;
    entry.mix = sampleMix(false);
    // The file is keyed by the layer's id, so the id must be read from the mix already stored in
    // the entry; another call to sampleMix may not give the same one. Only the first layer gets a
    // file.
    entry.files[entry.mix.layers[0].id] = "ABCDEF12 hit.wav";
    nlohmann::ordered_json manifest;
    manifest["studio"] = nlohmann::ordered_json::array({entry.toJson()});
    seed("studio-package", "manifest.json", studioJsonText(manifest, StudioJsonStyle::pretty, true));
}

void provenanceSeeds() {
    Provenance record;
    record.title = "Door Slam";
    record.file = "Door Slam.wav";
    record.source = "freesound";
    record.sourceUrl = "https://example.org/door.wav";
    record.sourcePage = "https://example.org/door";
    record.author = "someone";
    record.license = "https://creativecommons.org/licenses/by/4.0/";
    record.licenseName = "CC-BY";
    record.retrieved = "2024-05-01T10:20:30Z";
    record.sizeBytes = 88244;
    // Agrees with the byte count above: 88244 / 1024 is 86.17, cut to 86.
    record.sizeKb = 86;
    // A digest of a short text, so it is well formed but belongs to no sound file.
    record.sha256 = hexEncodeDigest(sha256("door"));
    seed("provenance", "door.provenance.json", record.encode());
}

// Short sounds (a tenth of a second of a tone) in the formats libsndfile writes; the first byte names the
// extension as the audio-file entry reads it (wav 0, aiff 1, caf 2, flac 3, ogg 4, mp3 5).
void audioFileSeeds() {
    struct Format {
        int index;
        const char* name;
        int format;
    };
    const Format formats[] = {
        {0, "tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {0, "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {1, "tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
        {2, "tone.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16},
        {3, "tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {4, "tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {5, "tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
    };
    // libsndfile writes to a real path here, so each sound is made in the test-run folder first
    // and then read back to get its prefix byte.
    const fs::path scratch = testRunFolder() / "seeds";
    fs::create_directories(scratch);
    for (const Format& format : formats) {
        const fs::path file = scratch / format.name;
        // The struct starts zeroed, and for writing libsndfile needs the rate, channels and format
        // filled in before the open.
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 2;
        info.format = format.format;
        SNDFILE* sound = sf_open(file.c_str(), SFM_WRITE, &info);
        // A libsndfile built without a codec, such as MP3 or Vorbis, refuses the open. That format
        // is reported and skipped, and the remaining seeds are still written. With no handle to
        // ask, a null argument fetches the error of the failed open.
        if (sound == nullptr) {
            std::fprintf(stderr, "no seed %s: %s\n", format.name, sf_strerror(nullptr));
            continue;
        }
        // Two channels of 800 frames, which at 8000 Hz last a tenth of a second.
        std::vector<float> frames(2 * 800);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Samples are interleaved, so the integer division i / 2 gives both channels of a
            // frame the same value: indexes 2 and 3 both yield 0.5 × sin(0.2).
            frames[i] = 0.5f * static_cast<float>(std::sin(0.2 * static_cast<double>(i / 2)));
        }
        // This call counts frames, not samples, hence 800 for a buffer of 1600 floats.
        sf_writef_float(sound, frames.data(), 800);
        // Closing completes the header and flushes encoder data, so it has to come before the file
        // is read back.
        sf_close(sound);
        std::string bytes(1, static_cast<char>(format.index));
        bytes += readFile(file);
        seed("audio-file", format.name, bytes);
    }
}

} // namespace

// One session with a JSON-RPC message per line. The ids vary on purpose: a number, none at all (a
// notification, which expects no answer), a string, a fraction and an object, so whatever handles
// ids meets each JSON shape.
void mcpRelaySeeds() {
    seed("mcp-relay", "session.jsonl",
         "{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"initialize\",\"params\":{\"protocolVersion\":\"2025-06-18\","
         "\"capabilities\":{},\"clientInfo\":{\"name\":\"fuzz\",\"title\":\"Fuzz client\",\"version\":\"1\"}}}\n"
         "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
         "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/list\"}\n"
         "{\"jsonrpc\":\"2.0\",\"id\":\"2\",\"method\":\"resources/read\",\"params\":{\"uri\":\"studio://playbook/words\"}}\n"
         "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"prompts/get\",\"params\":{\"name\":\"sound-designer\","
         "\"arguments\":{\"brief\":\"A door.\"}}}\n"
         "{\"jsonrpc\":\"2.0\",\"id\":4.5,\"method\":\"tools/call\",\"params\":{\"name\":\"set_layer\","
         "\"arguments\":{\"layer_id\":\"A\",\"pitch_curve\":[[0,0.5],[1,0.75]]}}}\n"
         "{\"jsonrpc\":\"2.0\",\"id\":{\"a\":[null,true]},\"method\":\"ping\"}\n");
}

// One connection's lines, mixing valid calls with text that is not JSON, a bare array, a tool
// given as a number, arguments given as an array, deep nesting and an empty object. Two bad lines
// come before the token line.
void mcpServerSeeds() {
    seed("mcp-server", "connection.jsonl",
         "not json\n[1]\n{\"token\":\"0A1B2C3D-0000-4000-8000-00000000ABCD\"}\n"
         "{\"id\":1,\"tool\":\"get_project\",\"arguments\":{}}\n"
         "{\"id\":\"2\",\"tool\":7,\"arguments\":[1]}\n"
         "{\"id\":3,\"tool\":\"set_layer\",\"arguments\":{\"layer_id\":\"A\",\"pan\":-0.5}}\n"
         "[[[[[[[[]]]]]]]]\n{}\n");
}

// Tool calls: the first byte picks the tool by its place in the dispatch table (with the top bit the
// sound is full), the rest are its arguments.
void aiToolsSeeds() {
    // Prepends the tool byte to the argument text. The numbers below are positions in the dispatch
    // table, so inserting or reordering tools there makes these seeds reach different tools,
    // without any build error.
    const auto call = [](const char* name, unsigned char tool, std::string_view arguments) {
        std::string bytes(1, static_cast<char>(tool));
        bytes.append(arguments);
        seed("ai-tools", name, bytes);
    };
    // The three ids carry their own JSON quotes, so they can be joined straight into the argument
    // text.
    const std::string block = "\"00000000-0000-4000-8000-000000000001\"";
    const std::string piano = "\"00000000-0000-4000-8000-000000000002\"";
    const std::string file = "\"00000000-0000-4000-8000-000000000003\"";
    call("add_block.json", 3, R"({"block_id":"tone","at":1.25,"level":0.5})");
    // 3 | 0x80 is 131: the low bits still pick tool 3 and the top bit asks for the full sound.
    call("add_block_full.json", 3 | 0x80, R"({"block_id":"tone"})");
    call("add_instrument.json", 4,
         R"({"instrument_id":"piano","notes":[{"pitch":60,"start":0,"length":0.5,"velocity":100},{"pitch":64}]})");
    call("set_notes.json", 5, "{\"layer_id\":" + piano + R"(,"notes":[{"pitch":62,"start":9,"length":1}]})");
    // Sets many fields in one call, some of them awkward: the name has spaces around it, and the
    // fade of 5 is longer than the length of 1.
    call("set_layer.json", 6,
         "{\"layer_id\":" + block + R"(,"start":2,"level":0.7,"name":" Big ","length":1,"fade_in":5,)"
         R"("pitch_curve":[[0,0.2],[1,0.8]],"pan":0.3,"pan_curve":[[0,0],[1,1]],"tape_pitch":12})");
    call("set_layer_file.json", 6, "{\"layer_id\":" + file + R"(,"trim_start":1.5,"use_seconds":3})");
    call("try_another.json", 7, "{\"layer_id\":" + block + "}");
    call("remove_layer.json", 8, "{\"layer_id\":" + file + "}");
    call("set_tempo.json", 9, R"({"bpm":97.6})");
    // Four times but one name, with a negative time, a large one and one with more decimals than
    // the others.
    call("add_markers.json", 10, R"({"times":[5,-1,700,12.3456],"names":["Logo lands"]})");
    call("add_library_sound.json", 12, R"({"sound_id":"s1","at":3})");
    call("play.json", 14, R"({"from":2,"stop":false})");
    call("set_mix.json", 16, R"({"match_loudness":-16})");
    call("duplicate_layer.json", 17, "{\"layer_id\":" + file + R"(,"at":4})");
    call("add_effect.json", 19,
         "{\"layer_id\":" + block + R"(,"effect":"motion path","path_shape":"circle","path":[[0,0],[1,1]],"on":true})");
    call("set_effect.json", 20,
         "{\"layer_id\":" + block + R"(,"effect_id":"E0000000-0000-4000-8000-000000000001","settings":{"mix":2}})");
    call("remove_effect.json", 21,
         "{\"layer_id\":" + block + R"(,"effect_id":"E0000000-0000-4000-8000-000000000001"})");
}

// Records of the sent-files store: a copy of its own, one naming the planted link, one climbing out.
void sentAudioSeeds() {
    std::vector<NativeSentRecord> records;
    // Only the path differs between these records. An absolute path matters because joining it
    // with operator/ drops the base folder: "/store" / "/etc/passwd" is "/etc/passwd". A path
    // starting with ".." instead keeps the base and climbs from it.
    for (const char* path : {"Sent Audio/Door.wav", "Sent Audio/escape.wav", "../outside/precious.wav",
                             "Editor Transfers/Away/precious.wav", "/etc/passwd"}) {
        NativeSentRecord record;
        record.path = path;
        record.title = "Door";
        record.uses = {"CapCut"};
        records.push_back(record);
    }
    seed("sent-audio", "records.json", encodeSentRecords(records));
    seed("sent-audio", "empty.json", encodeSentRecords({}));
}

void nativeStateSeeds() {
    const json state = {{"native:quick-search-shortcut", "49:2048"},
                        {"zavlib:favorites", json::array({"a", "b"})},
                        {"native:volume", 0.5},
                        {"nested", {{"deeper", {{"deepest", json::array({1, 2.5, nullptr, true})}}}}}};
    seed("native-state", "state.json", encodeCompactState(state));
    // Handwritten, with plus signs before both numbers where the state above has plain digits, so
    // the parsing of the shortcut meets a signed form too.
    seed("native-state", "shortcut-only.json", R"({"native:quick-search-shortcut":"+49:+0"})");
}

void projectsSeeds() {
    json document = emptyProjectsDocument();
    // Replaces only the project list and keeps whatever else the empty document holds. The first
    // project has cues and no status, the second a status and no cues. The extra braces around the
    // single cue keep it an object inside an array; without them it would become two two-element
    // arrays.
    document["projects"] = json::array(
        {{{"id", "p1"}, {"name", "Trailer"}, {"cues", json::array({{{"soundID", "s1"}, {"note", "hit"}}})}},
         {{"id", "p2"}, {"name", "Teaser"}, {"status", "done"}}});
    seed("projects", "projects.json", document.dump());
    ProjectManifest manifest;
    manifest.exportedAt = "2026-12-15T10:00:00Z";
    manifest.app = "ZAV Vorlek";
    manifest.project.name = "Trailer";
    seed("projects", "manifest.json", manifest.encoded());
}

void repositoryAnswersSeeds() {
    const json result = {{"id", 1},
                         {"name", "Rain on a tin roof"},
                         {"url", "https://freesound.org/people/a/sounds/1/"},
                         {"username", "a"},
                         {"license", "http://creativecommons.org/publicdomain/zero/1.0/"},
                         {"duration", 12.5},
                         {"previews",
                          {{"preview-hq-mp3", "https://cdn.freesound.org/previews/0/1-hq.mp3"},
                           {"preview-lq-mp3", "https://cdn.freesound.org/previews/0/1-lq.mp3"}}}};
    seed("repository-answers", "result.json", result.dump());
    // A copy of the good answer with an empty name. Its previews are replaced as a whole, so the
    // high-quality link is gone and the one left is not a web address.
    json unnamed = result;
    unnamed["name"] = "";
    unnamed["previews"] = {{"preview-lq-mp3", "javascript:alert(1)"}};
    seed("repository-answers", "page.json",
         json{{"count", 2}, {"results", json::array({result, unnamed})}}.dump());
}

// Each input is an address, a line break and a content type, which the last one leaves empty. In
// the second, the final segment has no literal slash until its escapes are decoded, when it
// becomes "../../etc/passwd"; in the third, "%2E%2E" decodes to "..", which leaves no usable stem.
void downloadNameSeeds() {
    seed("download-name", "plain.txt", "https://example.org/sounds/Door%20Slam.wav\naudio/wav");
    seed("download-name", "climbing.txt", "https://example.org/a/..%2F..%2Fetc%2Fpasswd\naudio/mpeg");
    seed("download-name", "empty-stem.txt", "https://example.org/%2E%2E\n");
}

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zav-fuzz-seeds <folder>\n");
        return 2;
    }
    // Must come before anything asks whether this is a test run, since the first answer is kept,
    // and before audioFileSeeds asks for the test-run folder.
    markAsTestRun();
    gOut = argv[1];
    libraryIndexSeeds();
    propertyListSeeds();
    semanticCacheSeeds();
    audioSearchCacheSeeds();
    studioSeeds();
    provenanceSeeds();
    audioFileSeeds();
    mcpRelaySeeds();
    mcpServerSeeds();
    sentAudioSeeds();
    nativeStateSeeds();
    projectsSeeds();
    downloadNameSeeds();
    repositoryAnswersSeeds();
    // This writer is handed the entry's own folder, while the stored and model writers below take
    // the root.
    zav::fuzz::writeProjectPackageSeeds(gOut / "project-package");
    aiToolsSeeds();
    zav::fuzz::writeStoredSeeds(gOut);
    zav::fuzz::writeModelSeeds(gOut);
    // The second argument is optional: with it, a full catalogue joins the small one, which is
    // written either way.
    if (argc > 2) {
        seed("search-catalogue", "catalog.json", readFile(argv[2]));
    }
    seed("search-catalogue", "small.json",
         R"({"pools":[["dogs","Dogs",["dog","bark","woof"]]],"synonyms":[["door","gate"]],)"
         R"("translations":{"porta":["door"]},"traits":{"short":["short","brief"]}})");
    // Comes last, once the scratch sounds have been read back; the seeds themselves lie under
    // gOut.
    removeTestRunFolder();
    return 0;
}
