/*
 * Turns the shared StudioCatalog data into the lists, lookups and searches that StudioKind offers.
 * Blocks and presets are handed out as the catalogue stores them, while music beds and motion
 * presets are assembled here from rows of ids. Those rows are resolved against blocks() and
 * catalogue() only, so all(), which joins presets, beds and motion presets, can be built without
 * its initialisation calling itself. Every id search goes through findById, and every layer's
 * sound through layerSound.
 */
#include "composition/model/StudioKind.h"

#include "composition/model/StudioCatalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

namespace zav {

namespace {

// Titles and display order both come from this table: rawValue and sectionFromRawValue search it,
// and kAllSections copies its order. A section without a row here would get an empty title and
// could not be read back from text.
constexpr std::array<std::pair<StudioKind::Section, std::string_view>, 14> kSections{{
    {StudioKind::Section::presets, "Motion presets"},
    {StudioKind::Section::interface, "Interface"},
    {StudioKind::Section::feedback, "Feedback"},
    {StudioKind::Section::success, "Success"},
    {StudioKind::Section::error, "Error"},
    {StudioKind::Section::haptic, "Haptic"},
    {StudioKind::Section::motion, "Motion"},
    {StudioKind::Section::sweep, "Sweep"},
    {StudioKind::Section::rise, "Rise"},
    {StudioKind::Section::glitch, "Glitch"},
    {StudioKind::Section::sparkle, "Sparkle"},
    {StudioKind::Section::ambient, "Ambient"},
    {StudioKind::Section::music, "Music"},
    {StudioKind::Section::games, "Games"},
}};

// Derived from kSections at compile time so that the two orders cannot drift apart. Its static
// storage is what lets allSections return a span.
constexpr std::array<StudioKind::Section, 14> kAllSections = [] {
    std::array<StudioKind::Section, 14> sections{};
    for (std::size_t index = 0; index < kSections.size(); ++index) {
        sections[index] = kSections[index].first;
    }
    return sections;
}();

// The seconds a layer without a step pattern plays in a music bed.
constexpr double kBedLayerLength = 4.0;

// The lead before the earliest layer of a motion preset starts.
constexpr double kMotionLead = 0.25;

// Catalogue text is ASCII; bytes of other characters pass unchanged.
std::string lowercased(std::string_view text) {
    std::string result(text);
    for (char& character : result) {
        // The explicit range test keeps the result independent of the locale and avoids
        // std::tolower, which is undefined for negative char values.
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return result;
}

// A linear search in which the first match wins. The pointer refers into `entries`, so it stays
// good only while that vector lives unchanged; a missing id gives null.
const StudioKind* findById(const std::vector<StudioKind>& entries, std::string_view id) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const StudioKind& entry) { return entry.id == id; });
    return found == entries.end() ? nullptr : &*found;
}

// The sound a layer takes from a catalogue entry: named after the entry, of the entry's kind.
StudioSound layerSound(const StudioKind& entry) {
    // Works on a copy, since the entry belongs to a shared list.
    StudioSound sound = entry.sound;
    sound.name = entry.name;
    sound.kind = entry.id;
    return sound;
}

std::uint64_t randomSeed() {
    std::random_device source;
    // Drawing from 0 to max − 1 and then adding 1 gives 1 to max, so the seed is never zero and
    // the addition cannot overflow.
    std::uniform_int_distribution<std::uint64_t> draw(0, std::numeric_limits<std::uint64_t>::max() - 1);
    return draw(source) + 1;
}

} // namespace

std::string_view rawValue(StudioKind::Section section) {
    for (const auto& [value, text] : kSections) {
        if (value == section) {
            return text;
        }
    }
    return {};
}

std::optional<StudioKind::Section> sectionFromRawValue(std::string_view text) {
    for (const auto& [value, title] : kSections) {
        if (title == text) {
            return value;
        }
    }
    return std::nullopt;
}

std::span<const StudioKind::Section> allSections() {
    return kAllSections;
}

// A given seed is used as it is, even 0; only an absent one is drawn. The name is set after the
// variation, so it does not depend on what the variation does to it. For an entry named "Pop", n =
// 3 gives "Pop 3", while 1, 0 or a negative n gives "Pop".
StudioSound StudioKind::makeSound(int n, std::optional<std::uint64_t> seed) const {
    const std::uint64_t takeSeed = seed ? *seed : randomSeed();
    StudioSound take = StudioSound::variation(layerSound(*this), takeSeed);
    take.name = n < 2 ? name : name + " " + std::to_string(n);
    return take;
}

bool StudioKind::matches(std::string_view query) const {
    const std::string words = lowercased(query);
    std::string text;
    bool built = false;
    std::size_t start = 0;
    // After the last word `end` is words.size(), so `start` becomes one more and the loop stops.
    // Leading, trailing or doubled spaces give empty slices, which are skipped.
    while (start <= words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos) {
            end = words.size();
        }
        if (end > start) {
            // The searched text is built at the first real word, so a blank query costs no text
            // building. Its parts are joined by spaces, which no query word contains, so a word
            // cannot match across two parts. Search words are appended as stored and must
            // therefore already be lower-case.
            if (!built) {
                text = lowercased(name) + " " + lowercased(rawValue(section));
                const auto& table = keywords();
                if (const auto row = table.find(id); row != table.end()) {
                    for (const std::string& word : row->second) {
                        text += ' ';
                        text += word;
                    }
                }
                built = true;
            }
            if (text.find(std::string_view(words).substr(start, end - start)) == std::string::npos) {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

const std::map<std::string, std::vector<std::string>, std::less<>>& StudioKind::keywords() {
    return StudioCatalog::shared().keywords;
}

const std::vector<StudioKind>& StudioKind::blocks() {
    return StudioCatalog::shared().blocks;
}

const std::vector<StudioKind::BlockGroup>& StudioKind::blockGroups() {
    return StudioCatalog::shared().blockGroups;
}

const std::vector<StudioKind>& StudioKind::catalogue() {
    return StudioCatalog::shared().presets;
}

const std::vector<StudioKind>& StudioKind::musicBeds() {
    // A function-local static is initialised once even when threads race to it, and the returned
    // reference stays valid afterwards.
    static const std::vector<StudioKind> beds = [] {
        std::vector<StudioKind> result;
        for (const auto& definition : StudioCatalog::shared().musicBeds) {
            result.push_back(musicBed(definition.id, definition.name, definition.rows));
        }
        return result;
    }();
    return beds;
}

const std::vector<StudioKind>& StudioKind::motionPresets() {
    static const std::vector<StudioKind> presets = [] {
        std::vector<StudioKind> result;
        for (const auto& definition : StudioCatalog::shared().motionPresets) {
            result.push_back(motionPreset(definition.id, definition.name, definition.rows));
        }
        return result;
    }();
    return presets;
}

const std::vector<StudioKind>& StudioKind::all() {
    static const std::vector<StudioKind> entries = [] {
        // Copies the presets first, and this order decides which entry wins if an id occurs twice,
        // because findById stops at the first.
        std::vector<StudioKind> result = catalogue();
        const auto& beds = musicBeds();
        const auto& motion = motionPresets();
        result.insert(result.end(), beds.begin(), beds.end());
        result.insert(result.end(), motion.begin(), motion.end());
        return result;
    }();
    return entries;
}

// Returns a copy, so the caller may change it freely. Blocks come last here, whereas bedLayer
// tries them first.
std::optional<StudioKind> StudioKind::lookup(std::string_view id) {
    if (const StudioKind* entry = findById(all(), id)) {
        return *entry;
    }
    if (const StudioKind* block = findById(blocks(), id)) {
        return *block;
    }
    return std::nullopt;
}

double StudioKind::hitTime(const StudioSound& sound) {
    const double n = std::round(sound.repeats * 11);
    // The floor of 1 prevents division by zero or a negative count when repeats is below 0. With
    // length 1.2, peak position 0.25 and repeats 0.2, n is round(2.2) = 2, so there are 3 copies
    // and the hit is at 1.2 × 0.25 ÷ 3 = 0.1 s.
    const double copies = std::max(n + 1, 1.0);
    return sound.length * sound.peakPosition() / copies;
}

std::vector<bool> StudioKind::patternFlags(std::string_view pattern) {
    std::vector<bool> flags;
    flags.reserve(pattern.size());
    for (const char step : pattern) {
        // Only a lower-case "x" plays; "x..x" gives true, false, false, true.
        flags.push_back(step == 'x');
    }
    return flags;
}

StudioKind StudioKind::motionPreset(std::string id, std::string name, std::span<const MotionRow> rows) {
    std::vector<std::pair<StudioSound, double>> pairs;
    std::vector<double> times;
    for (const MotionRow& row : rows) {
        if (const StudioKind* preset = findById(catalogue(), row.id)) {
            // Both lists grow together, so a skipped row leaves no gap and times[i] still belongs
            // to pairs[i] in makeLayers.
            pairs.emplace_back(layerSound(*preset), row.level);
            times.push_back(hitTime(pairs.back().first));
        }
    }
    // The empty case is handled apart because max_element would return the end iterator, which
    // must not be dereferenced.
    const double latest = times.empty() ? 0.0 : *std::max_element(times.begin(), times.end());
    // Hits at 0.1 s and 0.4 s give an anchor of 0.65 s and offsets of 0.55 s and 0.25 s. The layer
    // with the latest hit starts at the lead, and the others start no earlier.
    const double anchor = latest + kMotionLead;

    StudioKind entry;
    entry.id = std::move(id);
    entry.name = std::move(name);
    entry.section = Section::presets;
    entry.recipe = StudioLayer::makeLayers(pairs, times, anchor);
    entry.hit = anchor;
    if (!entry.recipe->empty()) {
        entry.sound = entry.recipe->front().sound;
        double end = 0;
        for (const StudioLayer& layer : *entry.recipe) {
            end = std::max(end, layer.offset + layer.sound.length);
        }
        // Changes only the entry's own copy of the sound; the first layer in the recipe keeps its
        // length. Layers at 0.55 s and 0.25 s lasting 0.5 s and 1 s end at 1.05 s and 1.25 s, so
        // the length becomes 1.25 s.
        entry.sound.length = end;
    }
    return entry;
}

StudioKind StudioKind::musicBed(std::string id, std::string name, std::span<const BedRow> rows) {
    std::vector<StudioLayer> layers;
    for (const BedRow& row : rows) {
        if (auto layer = bedLayer(row)) {
            layers.push_back(std::move(*layer));
        }
    }
    StudioKind entry;
    entry.id = std::move(id);
    entry.name = std::move(name);
    entry.section = Section::music;
    // The first sound must be copied before `layers` is moved into the recipe below. The recipe is
    // set even when no row resolved, so it is then an empty list and not an absent one.
    if (!layers.empty()) {
        entry.sound = layers.front().sound;
    }
    entry.recipe = std::move(layers);
    return entry;
}

std::optional<StudioLayer> StudioKind::bedLayer(const BedRow& row) {
    const StudioKind* source = findById(blocks(), row.id);
    if (source == nullptr) {
        source = findById(catalogue(), row.id);
    }
    if (source == nullptr) {
        return std::nullopt;
    }
    StudioLayer layer;
    layer.sound = layerSound(*source);
    if (row.pattern) {
        layer.pattern = patternFlags(*row.pattern);
    } else {
        // Only a layer without a pattern has its length replaced; a patterned one keeps the length
        // of its source sound.
        layer.sound.length = kBedLayerLength;
    }
    layer.offset = 0;
    layer.level = row.level;
    return layer;
}

} // namespace zav
