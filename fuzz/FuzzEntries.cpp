/*
 * Feeds arbitrary bytes to the program's decoders and to the work that follows a successful
 * decode, and calls brokenPromise when a guarantee about the result does not hold. Input that a
 * decoder refuses is an ordinary outcome: the function returns or goes on with its next part.
 * Where the code under test reads from a path, the bytes are first written below scratch().
 * Folders there are reused from one input to the next, so functions whose checks depend on a
 * folder's contents clear it first. kEntries ties a name to each function, and callers reach the
 * functions through entries() or entryNamed().
 */
#include "FuzzEntries.h"
#include "FuzzSupport.h"
#include "PackageEntries.h"
#include "ModelEntries.h"
#include "StoredEntries.h"

#include "ai/StudioAIExecutor.h"
#include "ai/StudioMCPJSON.h"
#include "ai/StudioMCPRelay.h"
#include "ai/StudioMCPServer.h"
#include "composition/engine/StudioLayerAudio.h"
#include "composition/engine/StudioLayerChain.h"
#include "composition/engine/StudioRenderer.h"
#include "composition/model/StudioCatalog.h"
#include "composition/model/StudioCoding.h"
#include "composition/model/StudioLimits.h"
#include "composition/model/StudioMix.h"
#include "composition/model/StudioProjectEntry.h"
#include "delivery/NativeSentAudioStore.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"
#include "model/NativeStateFile.h"
#include "platform/AudioFileReader.h"
#include "platform/LineReader.h"
#include "platform/MappedFile.h"
#include "platform/TestRun.h"
#include "projects/ProjectManifest.h"
#include "projects/ProjectsDocument.h"
#include "quicksearch/NativeHotKey.h"
#include "repository/DownloadManager.h"
#include "repository/FreesoundQuery.h"
#include "search/CompletionWords.h"
#include "search/NativeAudioSearch.h"
#include "search/NativeQueryInterpretation.h"
#include "search/NativeSearchCatalog.h"
#include "search/NativeSearchConfiguration.h"
#include "search/SemanticSearchCache.h"
#include "search/SoundClassVocabulary.h"
#include "storage/analysis/AnalysisCaches.h"
#include "storage/analysis/PropertyList.h"
#include "storage/analysis/SoundClasses.h"
#include "storage/files/Provenance.h"
#include "storage/library/LibraryIndex.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace zav::fuzz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// ---- Entries ----------------------------------------------------------------------------------------

void libraryIndex(std::span<const std::uint8_t> bytes) {
    // Decoding comes first because load() also needs a library root, and the only root that
    // belongs to these bytes is the one they carry.
    const std::optional<LibraryIndex> decoded = LibraryIndex::decode(textOf(bytes));
    if (!decoded) {
        return;
    }
    // The whole load (checks included) and the start-up picture made from it.
    const fs::path file = scratchFile("library-index.json", bytes);
    LibraryIndex::LoadResult loaded = LibraryIndex::load(file, decoded->root);
    // The order matters: entriesByPath still reads the index, which the call after it takes over
    // by move.
    if (loaded.index) {
        (void)LibraryIndex::entriesByPath(*loaded.index);
        (void)storedLibrary(std::move(loaded.index), decoded->root);
    }
}

// The parsed value and the cache entries are two separate readings of the same bytes: the first is
// used for the round trip at the end, the second for the payload readers.
void propertyList(std::span<const std::uint8_t> bytes) {
    const std::optional<json> value = parsePropertyList(bytes);
    if (!value) {
        return;
    }
    // What the analysis pass does with a cache it reads: every payload through its reader, and the
    // whole file written back.
    const fs::path file = scratchFile(AnalysisCaches::kPrintsFileName, bytes);
    const AnalysisEntries entries = AnalysisCaches::readAnalysisCache(file, "/library");
    // Every payload goes through all three readers whatever its entry was meant to hold, so each
    // reader also meets payloads made for the others.
    for (const auto& [id, entry] : entries) {
        (void)AnalysisCaches::printFromEntry(entry.payload);
        (void)AnalysisCaches::measurementFromEntry(entry.payload);
        (void)SoundClasses::fromPropertyList(entry.payload);
    }
    // A value that cannot be written in the binary form is skipped. For one that can, the check is
    // that the written bytes parse again; the two values are not compared.
    if (const auto written = binaryPropertyList(*value)) {
        if (!parsePropertyList(*written)) {
            brokenPromise("a property list we wrote does not read back");
        }
    }
}

// The revisions the seeds are written with (tools of this folder write them).
constexpr std::int64_t kSemanticRevision = 7;
constexpr std::int64_t kSemanticWordRevision = 9;
constexpr std::uint32_t kSemanticDimension = 8;

// The same bytes are tried as the current format and, independently, as the legacy one, so a
// refusal by the first decoder does not keep the second from running.
void semanticCache(std::span<const std::uint8_t> bytes) {
    (void)decodeSemanticCache(bytes, kSemanticRevision, kSemanticWordRevision, kSemanticDimension);
    if (const auto legacy = decodeLegacySemanticCache(bytes)) {
        (void)convertLegacySemanticVectors(legacy->vectors, kSemanticDimension);
    }
}

void audioSearchCache(std::span<const std::uint8_t> bytes) {
    // As the index restores it: mapped, decoded, its windows read out of the mapping and written again.
    const fs::path binary = scratchFile("audio-search-v2.bin", bytes);
    // The mapping stays in scope for as long as the records are used, since the window reads and
    // the encoder are both given it to resolve vectors that still lie in the file.
    if (const auto mapping = MappedFile::map(binary)) {
        if (const auto records = NativeAudioSearch::decodeCache(mapping->bytes())) {
            for (const auto& [key, record] : *records) {
                (void)key;
                (void)NativeAudioSearch::windows(record.vectors, mapping.get());
            }
            (void)NativeAudioSearch::encodeCache(*records, mapping.get());
        }
    }
    // The legacy reader gets the same bytes under its own file name. Its records are encoded with
    // a null mapping because no mapped file stands behind them.
    const fs::path legacy = scratchFile("audio-search-v1.plist", bytes);
    if (const auto records = NativeAudioSearch::readLegacyCache(legacy)) {
        (void)NativeAudioSearch::encodeCache(*records, nullptr);
    }
}

void searchCatalogue(std::span<const std::uint8_t> bytes) {
    // With the last argument false, the parser returns a discarded value for malformed text
    // instead of throwing, which is why the next step tests for that and catches nothing.
    const json catalog = json::parse(textOf(bytes), nullptr, false);
    if (catalog.is_discarded()) {
        return;
    }
    // The settings are an empty object and the queries below are fixed texts, so the catalogue is
    // the only thing that varies between inputs.
    const NativeSearchConfiguration configuration = readSearchConfiguration(json::object(), catalog);
    (void)catalogSynonyms(catalog);
    (void)catalogTraitWords(catalog);
    // The rules are kept because the query interpretation below needs them together with the
    // configuration read from the same catalogue. The pool list is looked up only after
    // contains(), as a const JSON object must not be indexed with a key it lacks.
    const auto rules = translationRules(catalogTranslations(catalog));
    (void)interpretSearchQuery("heavy metal door slam", configuration, rules);
    (void)completionWords({"Door Slam", "Rain on Tin"}, catalog);
    (void)SoundClassVocabulary::build(std::vector<std::string>{"dog_bark", "rain"}, catalog);
    (void)NativeSearchCatalog::fromPoolList(
        catalog.is_object() && catalog.contains("pools") ? catalog["pools"] : json());
    // A refused catalogue is reported by this one exception type, which is a normal result here.
    // Any other exception is left to escape.
    try {
        (void)StudioCatalog::fromJson(catalog);
    } catch (const StudioDecodeError&) {
    }
}

// The text is read once as a whole mix and once as a single sound. Neither reading depends on the
// other, so one input can exercise either path.
void studioDocument(std::span<const std::uint8_t> bytes) {
    const std::string_view text = textOf(bytes);
    if (const auto mix = readStudioJson<StudioMix>(text)) {
        (void)mix.value->contentEnd();
        (void)mix.value->audibleEnd();
        (void)studioJsonText(mix.value->toJson(), StudioJsonStyle::compact, true);
        // Bounding is asked of every layer's sound, not just the first few as in studioRender,
        // because nothing is rendered here.
        for (const StudioLayer& layer : mix.value->layers) {
            (void)layer.sound.boundedForRender();
        }
    }
    if (const auto sound = readStudioJson<StudioSound>(text)) {
        (void)studioJsonText(sound.value->toJson(), StudioJsonStyle::pretty, false);
    }
}

void studioPackage(std::span<const std::uint8_t> bytes) {
    std::vector<StudioProjectEntry> entries;
    try {
        // Parsing the text and reading the manifest both happen inside the try block, so a refusal
        // by either ends the function before any folder is touched.
        entries = StudioProjectEntry::entriesOfManifest(parseStudioJson(textOf(bytes)));
    } catch (const StudioDecodeError&) {
        return;
    }
    // Restoring copies only files inside the package's folder; the folder holds one real file.
    const fs::path package = scratch() / "package";
    const fs::path studio = package / "studio";
    const fs::path destination = package / "restored";
    std::error_code ignored;
    // What an earlier input restored must go first, or the walk below would judge files that this
    // input did not make. The error code keeps a folder that does not exist yet from throwing.
    fs::remove_all(destination, ignored);
    fs::create_directories(studio);
    fs::create_directories(destination);
    writePlainly(studio / "ABCDEF12 hit.wav", "RIFF");
    (void)StudioProjectEntry::restoreMixes(entries, studio, destination);
    // Only regular files directly in the destination pass. A subfolder fails the first test, and a
    // file within that subfolder fails the second.
    for (const fs::directory_entry& made : fs::recursive_directory_iterator(destination, ignored)) {
        if (!made.is_regular_file(ignored) || made.path().parent_path() != destination) {
            brokenPromise("a restored package wrote outside its destination folder");
        }
    }
}

void provenance(std::span<const std::uint8_t> bytes) {
    // A record that decodes must also survive its own encoding: the encoded text has to decode
    // again, though the two records are not compared field by field.
    if (const auto record = Provenance::decode(textOf(bytes))) {
        (void)record->creditLine();
        if (!Provenance::decode(record->encode())) {
            brokenPromise("a provenance record we wrote does not read back");
        }
    }
}

// The first byte picks the name the file is given (and so the decoder's first guess).
constexpr std::array<const char*, 8> kAudioExtensions = {"wav", "aiff", "caf", "flac",
                                                         "ogg", "mp3",  "m4a", "opus"};

void audioFile(std::span<const std::uint8_t> bytes) {
    // Without this return there would be no first byte to pick the extension with, and subspan(1)
    // would reach past the end.
    if (bytes.empty()) {
        return;
    }
    // The remainder keeps the index inside the table for every byte value: 10 % 8 is 2, so a first
    // byte of 10 names the file "sound.caf". That byte is left out of the file's contents.
    const std::string name = std::string("sound.") + kAudioExtensions[bytes[0] % kAudioExtensions.size()];
    const fs::path file = scratchFile(name, bytes.subspan(1));
    std::unique_ptr<AudioFileReader> reader;
    try {
        reader = openAudioFile(file);
    } catch (const AudioFileError&) {
        return;
    }
    const AudioFileFormat& format = reader->format();
    // The shape is checked before the buffers are made, since the channel count sets how many are
    // allocated. The rate test is written as a negation so that NaN, which compares false with
    // everything, is caught as well.
    if (format.channelCount == 0 || format.channelCount > AudioFileLimits::maxChannels ||
        !(format.sampleRate > 0)) {
        brokenPromise("an opened sound file has an impossible shape");
    }
    // Short files only: at most 2^18 frames are read, in at most 256 blocks.
    constexpr std::size_t kBlock = 1024;
    // One buffer of kBlock samples per channel. The pointers collected from them stay valid
    // because the buffers are not resized afterwards.
    std::vector<std::vector<float>> buffers(format.channelCount, std::vector<float>(kBlock));
    std::vector<float*> channels;
    for (auto& buffer : buffers) {
        channels.push_back(buffer.data());
    }
    std::size_t total = 0;
    // Full reads reach both bounds together, as 256 × 1,024 is 2^18 frames. The block count is the
    // one that ends the loop when reads come back short or throw, because total then grows slowly
    // or not at all.
    for (int block = 0; block < 256 && total < (std::size_t{1} << 18); ++block) {
        std::size_t got = 0;
        try {
            got = reader->read(channels, kBlock);
        } catch (const AudioFileError&) {
            // A failed read still uses up one of the 256 blocks, so a reader that throws every
            // time cannot keep the loop going.
            continue; // the reader goes on after a damaged part, or ends
        }
        if (got == 0) {
            break;
        }
        if (got > kBlock) {
            brokenPromise("a read returned more frames than asked for");
        }
        // Added only after the size check, so the total is built from reads that were compared
        // with the block size.
        total += got;
    }
}

// A mix as the Studio renders it: every layer rendered, shaped, processed and summed (at most 4 layers,
// so that one input stays within seconds). The output must be finite and at most 600 s long.
void studioRender(std::span<const std::uint8_t> bytes) {
    const auto mix = readStudioJson<StudioMix>(textOf(bytes));
    if (!mix) {
        return;
    }
    std::vector<StudioRenderer::Output> rendered;
    const std::size_t layers = std::min<std::size_t>(mix.value->layers.size(), 4);
    for (std::size_t i = 0; i < layers; ++i) {
        // Each stage takes over the output of the one before: the sound is rendered, then clipped
        // and repeated using the mix's bars and tempo, then sent through the layer's chain. One
        // output is pushed per layer, so rendered[i] belongs to layers[i] in the loop below.
        const StudioLayer& layer = mix.value->layers[i];
        StudioRenderer::Output output = StudioRenderer::render(layer.sound);
        output = applyClipAndPattern(layer, std::move(output), mix.value->bars, mix.value->tempo);
        output = applyLayerChain(layer, std::move(output));
        rendered.push_back(std::move(output));
    }
    std::vector<StudioMixPart> parts;
    for (std::size_t i = 0; i < rendered.size(); ++i) {
        const StudioLayer& layer = mix.value->layers[i];
        parts.push_back(
            {rendered[i].left, rendered[i].right, rendered[i].body, layer.offset, layer.boundedLevel()});
    }
    // Offset and level are applied in this last step, which is why they travel with each part and
    // are not used while the layers are rendered.
    const StudioRenderer::Output out = mixStereoParts(parts);
    // 600 s at 48,000 frames per second is 28,800,000 frames, and one more is allowed. Comparing
    // the sides first also lets the loop below use one index for both.
    if (out.left.size() != out.right.size() || out.left.size() > 600u * 48'000u + 1) {
        brokenPromise("a mix of impossible length");
    }
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        if (!std::isfinite(out.left[i]) || !std::isfinite(out.right[i])) {
            brokenPromise("a mix with a non-finite sample");
        }
    }
}

// The AI relay's handling of its standard input, line by line, with no application to reach: every
// answer must be one JSON object on one line, and every line it accepts must survive its own encoding.
void mcpRelay(std::span<const std::uint8_t> bytes) {
    // Made on the first call and kept for the life of the process, so every later relay is given
    // the same folder.
    static const fs::path folder = [] {
        fs::path made = scratch() / "mcp";
        fs::create_directories(made);
        return made;
    }();
    StudioMCPRelay relay([] { return std::optional<fs::path>(folder); }, [](std::string_view line) {
        // The first newline must also be the last character. For "{}" and a newline the size is 3
        // and the newline sits at index 2, so the remaining "{}" goes to the parser; an answer
        // with a second newline inside fails the position test.
        if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1 ||
            !parseStudioMCPLine(line.substr(0, line.size() - 1))) {
            brokenPromise("a relay answer that is not one JSON object on one line");
        }
    });
    std::string_view text = textOf(bytes);
    while (!text.empty()) {
        // A last line without a newline makes find() return npos, which the minimum turns into the
        // rest of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        if (const auto value = parseStudioMCPLine(line)) {
            // Numbers past the double range read as infinite, which only "{}" can stand for.
            const std::string encoded = studioMCPJSONData(*value);
            const auto again = parseStudioMCPLine(encoded);
            // Reading the encoded text must give an equal value. The one difference let through is
            // an encoding of exactly "{}", and even that has to parse.
            if (!again || (*again != *value && encoded != "{}")) {
                brokenPromise("a line that does not read back the same after encoding");
            }
        }
        // The relay gets every line, including empty ones and those the parser refused, so its
        // answers to bad input are checked too.
        relay.handleLine(line);
        // The newline is dropped with its line. For "a", a newline and "b", the first pass removes
        // 2 characters; the second removes 1, because the minimum stops at the end of the text.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// The application's side of one connection: the bytes before the token in reads no larger than the
// token check allows, then the request lines. Nothing may be held past the limits, and every request read
// must carry the exchange's types.
void mcpServer(std::span<const std::uint8_t> bytes) {
    std::string_view text = textOf(bytes);
    StudioMCPTokenCheck check("0A1B2C3D-0000-4000-8000-00000000ABCD");
    // The loop ends when the input runs out or the check has decided. An input that is used up
    // while the check still waits goes no further than the test after the loop.
    while (!text.empty() && check.state() == StudioMCPTokenCheck::State::waiting) {
        // Asked anew before every read, since what was already fed may change how much the check
        // still accepts.
        const std::size_t room = check.room();
        if (room == 0 || room > kLongestStudioMCPTokenLine + 1) {
            brokenPromise("a token check that allows no read or more than one line");
        }
        // Reads of varying size, as a socket gives them.
        const std::size_t take = std::min({room, text.size(), std::size_t{1} + text.size() % 97});
        // With 200 bytes left the wanted size is 1 + 200 % 97 = 7, cut down to the room if that is
        // smaller. It is at least 1 while there is room and text, so every pass moves forward.
        check.feed(text.substr(0, take));
        text.remove_prefix(take);
    }
    if (check.state() != StudioMCPTokenCheck::State::authenticated) {
        return;
    }
    // A read may run past the end of the token line. Those bytes come back from the check and go
    // in front of the unread text, which restores the order of the stream before it is split into
    // lines.
    std::string rest = check.takeRest();
    rest.append(text);
    std::size_t at = 0;
    LineReader lines(
        [&](char* into, std::size_t size) -> long {
            // At most 4,096 bytes are handed over per call, so a long line is put together from
            // several reads. Once everything is consumed the count is 0, which the reader gets as
            // the end of the stream.
            const std::size_t count = std::min({size, rest.size() - at, std::size_t{4096}});
            std::copy_n(rest.data() + at, count, into);
            at += count;
            return static_cast<long>(count);
        },
        kLongestStudioMCPLine, false);
    while (auto line = lines.next()) {
        // Lines that are not requests are passed over and reading goes on with the next one.
        if (const auto request = readStudioMCPRequest(*line)) {
            if (!request->id.is_number_integer() || !request->arguments.is_object()) {
                brokenPromise("a request whose id or arguments have the wrong type");
            }
            if (studioMCPJSONData(request->arguments).empty()) {
                brokenPromise("arguments that encode to nothing");
            }
        }
    }
}

// The sent-files store of a folder holding one copy of its own and a planted link that leads out of it:
// whatever the records say, the Trash is handed nothing that lies outside the store.
void sentAudio(std::span<const std::uint8_t> bytes) {
    const fs::path store = scratch() / "sent-store";
    const fs::path outside = scratch() / "outside";
    std::error_code error;
    // remove_all deletes a symbolic link itself and does not follow it, so the links planted by an
    // earlier input go while the folder they point to stays.
    fs::remove_all(store, error);
    fs::create_directories(store / "Sent Audio");
    fs::create_directories(store / "Editor Transfers" / "Job");
    fs::create_directories(outside);
    writePlainly(outside / "precious.wav", "RIFF");
    writePlainly(store / "Sent Audio" / "Door.wav", "RIFF");
    fs::create_symlink(outside / "precious.wav", store / "Sent Audio" / "escape.wav", error);
    fs::create_directory_symlink(outside, store / "Editor Transfers" / "Away", error);
    writePlainly(store / "sent-audio.json", textOf(bytes));
    // The root has to exist and be resolved before it is compared: the items below are resolved
    // too, and a link in the scratch path itself would otherwise make every one of them look
    // foreign.
    const fs::path root = fs::canonical(store);
    const auto insideStore = [&root](const fs::path& item) {
        std::error_code canonicalError;
        // The weak form also accepts paths whose last parts do not exist, which matters for
        // records that name missing files. A path that cannot be resolved at all counts as
        // outside.
        const fs::path real = fs::weakly_canonical(item, canonicalError);
        if (canonicalError) {
            return false;
        }
        // Compared component by component, not as text: a neighbour named "sent-store2" shares the
        // leading characters of "sent-store" but differs in that component. Reaching the end of
        // the root means the item is the store or lies below it.
        const auto [end, rest] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
        (void)rest;
        return end == root.end();
    };
    const auto trash = [&insideStore](const fs::path& item) {
        if (!insideStore(item)) {
            brokenPromise("the sent-files store handed the Trash a file outside it");
        }
    };
    // A fixed time, 525,600 hours after the clock's epoch, makes the expiry of copies depend on
    // the records alone and not on when the run takes place.
    const auto clock = [] { return NativeSentRecord::Date{} + std::chrono::hours(24 * 365 * 60); };
    NativeSentAudioStore sent(store, trash, clock);
    std::vector<fs::path> files;
    // The paths are copied out before remove() is called, so the request does not depend on the
    // store's own list while that list changes.
    for (const auto& entry : sent.entries()) {
        files.push_back(entry.url);
    }
    // Both planted links are requested by name, so they are tried even when no record in the input
    // mentions them.
    files.push_back(store / "Sent Audio" / "escape.wav");
    files.push_back(store / "Editor Transfers" / "Away");
    (void)sent.remove(files);
    (void)sent.expireCopies(NativeCopyCleanup::twoDays, clock());
    sent.pruneMissing();
    // The Trash check sees only what is handed to the callback. This one notices the outside file
    // disappearing in some other way.
    if (!fs::exists(outside / "precious.wav")) {
        brokenPromise("a file outside the sent-files store went");
    }
}

// The state file as the model reads it at start, and the quick search shortcut stored in it.
void nativeState(std::span<const std::uint8_t> bytes) {
    const fs::path file = scratchFile("native-state.json", bytes);
    // The fixed time point keeps the result independent of the real clock.
    const NativeStateFileContent content = readStateFile(file, std::chrono::system_clock::time_point{});
    // If the reader set the file aside, that copy is deleted here so that such files do not pile
    // up in the scratch folder over many inputs.
    if (content.keptAside) {
        std::error_code error;
        fs::remove(*content.keptAside, error);
    }
    if (!content.state.is_object() || !hasStateFileForm(content.state)) {
        brokenPromise("a state read from the file cannot be written back");
    }
    (void)encodeCompactState(content.state);
    (void)NativeHotKey::fromState(content.state);
    // Each value in the state is tried as a shortcut, whatever its key, so the parser meets every
    // JSON type the input contains.
    for (const auto& [key, value] : content.state.items()) {
        (void)key;
        (void)NativeHotKey::parse(value);
    }
}

// The projects document and the project package manifest.
void projects(std::span<const std::uint8_t> bytes) {
    if (const auto document = decodeProjectsDocument(textOf(bytes))) {
        if (!isValidProjectsDocument(*document)) {
            brokenPromise("a decoded projects document is not valid");
        }
        const fs::path folder = scratch() / "projects";
        std::error_code error;
        // An older document left in the folder could be loaded in place of this one and hide a
        // failed write, so the folder starts empty.
        fs::remove_all(folder, error);
        fs::create_directories(folder);
        (void)writeProjectsDocument(textOf(bytes), folder);
        const ProjectsLoadResult loaded = loadProjectsDocument(folder);
        // The write's own result is ignored; a write that failed shows up here, as anything but
        // the current outcome is reported.
        if (loaded.outcome != ProjectsLoadOutcome::current) {
            brokenPromise("a written projects document does not read back");
        }
        for (const auto& project : (*document)["projects"]) {
            (void)projectStatus(project);
        }
    }
    // The manifest is read from the same bytes whether or not they were a projects document.
    // Malformed text arrives at fromJSON as a discarded value, which it has to refuse.
    const json value = json::parse(textOf(bytes), nullptr, false);
    if (const auto manifest = ProjectManifest::fromJSON(value)) {
        (void)manifest->totalDuration();
        (void)manifest->totalSizeKb();
        if (!ProjectManifest::fromJSON(json::parse(manifest->encoded(), nullptr, false))) {
            brokenPromise("a manifest we wrote does not read back");
        }
    }
}

// Whether `link` has the http or https scheme by its own text (any case), the only kind that may be
// opened, streamed or downloaded.
bool isWebLinkText(std::string_view link) {
    std::string lower(link.substr(0, 6));
    // The characters are passed as unsigned char because tolower is undefined for negative values
    // other than EOF, and plain char may be signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.starts_with("http:") || lower.starts_with("https:");
}

// The online repository's answers as the search reads them (one result, or a page with "results"): every
// link it would open, stream or download is an http(s) link, every result has a title to show, and a
// download is made of the preview link and nothing else.
void repositoryAnswers(std::span<const std::uint8_t> bytes) {
    const json value = json::parse(textOf(bytes), nullptr, false);
    // The list starts with the whole value, so a lone result is covered and a page is itself also
    // treated as one. The pointers refer into value, which is constant and outlives them.
    std::vector<const json*> results{&value};
    if (value.is_object()) {
        if (const auto page = value.find("results"); page != value.end() && page->is_array()) {
            for (const json& result : *page) {
                results.push_back(&result);
            }
        }
    }
    for (const json* result : results) {
        const auto preview = freesoundPreviewLink(*result);
        const auto page = freesoundSoundPage(*result);
        if ((preview && !isWebLinkText(*preview)) || (page && !isWebLinkText(*page))) {
            brokenPromise("a repository link that is not http(s)");
        }
        const std::string title = freesoundTitle(*result);
        // No character other than a space, tab or line break means the title is empty or blank.
        if (title.find_first_not_of(" \t\r\n") == std::string::npos) {
            brokenPromise("a repository result without a title to show");
        }
        if (const auto duration = freesoundDuration(*result); duration && !std::isfinite(*duration)) {
            brokenPromise("a repository duration that is not finite");
        }
        const auto download = freesoundDownloadRequest(*result);
        // Link and download must be both present or both absent. That test comes first, so by the
        // time the links are compared a present download guarantees that the preview can be
        // dereferenced.
        if (download.has_value() != preview.has_value() || (download && download->link != *preview)) {
            brokenPromise("a download that is not the result's preview link");
        }
    }
}

// The download's file name made from a link and a content type: always one plain path component.
void downloadName(std::span<const std::uint8_t> bytes) {
    const std::string_view text = textOf(bytes);
    // The first newline separates link and content type. Without one, substr(0, npos) makes the
    // whole text the link and the content type stays empty.
    const std::size_t split = text.find('\n');
    const std::string_view link = text.substr(0, split);
    const std::string contentType(split == std::string_view::npos ? std::string_view() : text.substr(split + 1));
    // A content type that gives no extension falls back to "wav", so the name is built with an
    // extension argument in every case.
    const std::string extension = DownloadManager::fileExtension(contentType).value_or("wav");
    const std::string name = DownloadManager::sanitizedFileName(link, extension);
    const fs::path path(name);
    // Some names pass the separator tests and still do not denote a file of their own, hence the
    // separate comparisons with "." and "..". The null character is refused because file system
    // calls would end the name there.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos || path.filename() != path) {
        brokenPromise("a download name is not one plain path component");
    }
}

// One tool call on a fake Studio: the first byte picks the tool (its top bit fills the sound to the
// layer limit first), the rest are the arguments as a request line carries them. A refusal must leave
// the sound and its history untouched, and no call may break the sound's limits.
void aiTools(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    const auto& table = studioAIToolTable();
    // The whole byte, top bit included, is reduced to the table size, so the choice of tool and
    // the filling of the layers below are not independent of each other.
    const StudioAIToolEntry& tool = table[bytes[0] % table.size()];
    const auto arguments = parseStudioMCPLine(textOf(bytes.subspan(1)));
    if (!arguments) {
        return;
    }
    testing::FakeStudioAIHost host;
    // The sound starts with a block carrying an effect, an instrument and a recording, so tools
    // find a layer of each kind. The ids are constants so that the arguments in an input can name
    // them.
    StudioLayer block;
    block.id = "00000000-0000-4000-8000-000000000001";
    block.sound = StudioKind::blocks().front().makeSound(1, 3);
    StudioEffect reverb = StudioEffect::make(StudioEffect::Kind::reverb);
    reverb.id = "E0000000-0000-4000-8000-000000000001";
    block.effects = {reverb};
    StudioLayer instrument;
    instrument.id = "00000000-0000-4000-8000-000000000002";
    instrument.sound = StudioSound::makeInstrument("piano");
    StudioLayer file;
    file.id = "00000000-0000-4000-8000-000000000003";
    file.sound = StudioSound::recording("Door", 2);
    file.sourcePath = "/library/door.wav";
    host.open.layers = {block, instrument, file};
    // The recording's samples are stored under its layer id, which is why the id has to be set
    // before this point.
    host.sources[file.id] = std::make_shared<const StudioSource>(StudioSource{std::vector<float>(2000, 0.5f), 1000});
    LibrarySnapshot::Item sound;
    sound.id = "s1";
    sound.name = "door";
    sound.rel = "door.wav";
    host.items = {sound};
    if ((bytes[0] & 0x80) != 0) {
        // Resizing keeps the layers above and adds default ones up to the limit. It happens before
        // the snapshot, so the added layers are not taken for a change made by the tool.
        host.open.layers.resize(kStudioAILayerLimit);
    }
    // A copy, not a reference, because the call below may change the host's mix and the comparison
    // needs the earlier state.
    const StudioMix before = host.mix();
    const std::size_t steps = host.undoStepCount();
    const json result = testing::callAITool(host, std::string(tool.name), *arguments);
    // The tests are ordered so that each makes the next one valid: a key is looked up only in an
    // object, and its type is read only once the key is known to exist.
    if (!result.is_object() || !result.contains("isError") || !result["isError"].is_boolean() ||
        !result.contains("content") || !result["content"].is_array() || result["content"].empty()) {
        brokenPromise("a tool result without its content and isError");
    }
    // Equal contents are not enough for a refusal; the undo count must match too, or a step that
    // changes nothing would be left in the history.
    if (result["isError"].get<bool>() && (!(host.mix() == before) || host.undoStepCount() != steps)) {
        brokenPromise("a refused call changed the sound");
    }
    const StudioMix& after = host.mix();
    // The marker limit is relative: one call may add up to 100 to those already there.
    if (after.layers.size() > kStudioAILayerLimit || after.markers.size() > before.markers.size() + 100) {
        brokenPromise("a call went past the layer or marker limits");
    }
    for (const StudioLayer& layer : after.layers) {
        const bool finite = std::isfinite(layer.offset) && std::isfinite(layer.level) && std::isfinite(layer.pan) &&
                            std::isfinite(layer.fadeIn) && std::isfinite(layer.fadeOut) &&
                            std::isfinite(layer.sound.length) && std::isfinite(layer.sound.trimStart);
        // Finiteness is tested separately because NaN is neither below 0 nor above 600 and would
        // slip through the range test. Offsets of exactly 0 and 600 are allowed.
        if (!finite || layer.offset < 0 || layer.offset > 600 || layer.effects.size() > 12 ||
            layer.sound.notes().size() > kStudioMaxNotes || layer.sound.pitchKeys.size() > 64 ||
            layer.sound.loudKeys.size() > 64) {
            brokenPromise("a layer outside the limits the tools keep");
        }
    }
}

// The names are the keys entryNamed() searches for, so renaming one breaks whoever asks for it.
// The size must be raised with each new row: too many rows do not compile, while too few leave
// rows with a null function at the end.
constexpr std::array<NamedEntry, 23> kEntries = {{
    {"library-index", libraryIndex},
    {"property-list", propertyList},
    {"semantic-cache", semanticCache},
    {"audio-search-cache", audioSearchCache},
    {"search-catalogue", searchCatalogue},
    {"studio-document", studioDocument},
    {"studio-package", studioPackage},
    {"provenance", provenance},
    {"audio-file", audioFile},
    {"studio-render", studioRender},
    {"mcp-relay", mcpRelay},
    {"mcp-server", mcpServer},
    {"sent-audio", sentAudio},
    {"native-state", nativeState},
    {"projects", projects},
    {"download-name", downloadName},
    {"ai-tools", aiTools},
    {"project-package", projectPackage},
    {"repository-answers", repositoryAnswers},
    {"studio-drafts", studioDrafts},
    {"settings-readers", settingsReaders},
    {"voice-history", voiceHistory},
    {"model-folder", modelFolder},
}};

} // namespace

// The table has static storage, so the returned view stays valid for the whole run.
std::span<const NamedEntry> entries() {
    return kEntries;
}

// Names must match exactly, including case. An unknown name gives a null pointer, which the caller
// has to test before calling it.
Entry entryNamed(std::string_view name) {
    for (const NamedEntry& named : kEntries) {
        if (named.name == name) {
            return named.entry;
        }
    }
    return nullptr;
}

} // namespace zav::fuzz
