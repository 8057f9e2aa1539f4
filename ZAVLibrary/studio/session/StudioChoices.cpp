/*
 * Reads and stores the Studio page's choices as JSON values in the library's state. Getters test
 * the stored type before converting, because a mismatched `get` throws, and fall back to a default
 * or to no value. Sections, video places and AI styles are stored as text through the tables
 * below, the display as a number. The units and the video place also consult an older key when the
 * newer one gives no usable type or text. Only the open state of the sources is cached here; the
 * other getters read the library on every call.
 */
#include "studio/session/StudioChoices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zav {

namespace {

// Used in both directions, for storing and for reading. Changing a text makes choices already
// stored under it unreadable, and they then fall back to Home.
constexpr std::array<std::pair<StudioChoices::StartSection, std::string_view>, 4> kStartSections{{
    {StudioChoices::StartSection::home, "home"},
    {StudioChoices::StartSection::templates, "templates"},
    {StudioChoices::StartSection::sounds, "sounds"},
    {StudioChoices::StartSection::recovery, "recovery"},
}};

constexpr std::array<std::pair<StudioChoices::VideoPlace, std::string_view>, 4> kVideoPlaces{{
    {StudioChoices::VideoPlace::right, "right"},
    {StudioChoices::VideoPlace::left, "left"},
    {StudioChoices::VideoPlace::above, "above"},
    {StudioChoices::VideoPlace::below, "below"},
}};

constexpr std::array<std::pair<StudioChoices::AIStyle, std::string_view>, 3> kAIStyles{{
    {StudioChoices::AIStyle::docked, "docked"},
    {StudioChoices::AIStyle::standard, "standard"},
    {StudioChoices::AIStyle::floating, "floating"},
}};

// Indexed by the integer stored under the older key, so reordering the entries would change what a
// stored index means. An entry of 0 means no frame rate.
constexpr std::array<double, 5> kOlderUnitRates{0, 24, 25, 30, 60};
constexpr double kDefaultFrameRate = 24;

} // namespace

std::string_view StudioChoices::rawValue(StartSection section) {
    for (const auto& [each, text] : kStartSections) {
        if (each == section) {
            return text;
        }
    }
    return "home";
}

std::optional<StudioChoices::StartSection> StudioChoices::startSectionFromRawValue(std::string_view text) {
    for (const auto& [section, each] : kStartSections) {
        if (each == text) {
            return section;
        }
    }
    return std::nullopt;
}

const nlohmann::json* StudioChoices::value(std::string_view key) const {
    // The pointer is borrowed and may be null when it comes back; the getters read it at once,
    // before writing anything.
    return library_.stateValue(std::string(key));
}

std::vector<std::string> StudioChoices::texts(std::string_view key) const {
    std::vector<std::string> result;
    const auto* stored = value(key);
    if (stored == nullptr || !stored->is_array()) {
        return result;
    }
    for (const auto& item : *stored) {
        if (!item.is_string()) {
            // One item of another type discards the whole list, so ["a", 3] gives an empty list,
            // not "a" alone.
            return {};
        }
        result.push_back(item.get<std::string>());
    }
    return result;
}

StudioChoices::StartSection StudioChoices::startSection() const {
    const auto* stored = value(kStartSectionKey);
    if (stored != nullptr && stored->is_string()) {
        return startSectionFromRawValue(stored->get<std::string>()).value_or(StartSection::home);
    }
    return StartSection::home;
}

void StudioChoices::storeStartSection(StartSection section) {
    library_.setStateValue(std::string(kStartSectionKey), std::string(rawValue(section)));
}

std::set<std::string> StudioChoices::expandedGroups() const {
    const auto list = texts(kExpandedGroupsKey);
    return {list.begin(), list.end()};
}

bool StudioChoices::moreGroups() const {
    const auto* stored = value(kMoreGroupsKey);
    return stored != nullptr && stored->is_boolean() && stored->get<bool>();
}

bool StudioChoices::blocksOpen() {
    // Read from the library on the first call only. Later calls use the cached value, so changes
    // have to go through storeBlocksOpen to be seen here. Without a stored boolean the sources
    // count as open.
    if (!blocksOpen_) {
        const auto* stored = value(kSourcesOpenKey);
        blocksOpen_ = stored != nullptr && stored->is_boolean() ? stored->get<bool>() : true;
    }
    return *blocksOpen_;
}

void StudioChoices::storeBlocksOpen(bool open) {
    blocksOpen_ = open;
    library_.setStateValue(std::string(kSourcesOpenKey), open);
}

std::optional<double> StudioChoices::unitsRate() const {
    if (const auto* stored = value(kUnitsRateKey); stored != nullptr && stored->is_number()) {
        const double rate = stored->get<double>();
        // A stored number settles the matter: 0 or less means no rate and falls back neither to
        // the older key nor to the default.
        return std::isfinite(rate) && rate > 0 ? std::optional(rate) : std::nullopt;
    }
    if (const auto* older = value(kOlderUnitsKey); older != nullptr && older->is_number_integer()) {
        const auto index = older->get<std::int64_t>();
        // Index 3 gives 30 and index 0 gives no rate; an index outside the table goes on to the
        // default of 24.
        if (index >= 0 && index < static_cast<std::int64_t>(kOlderUnitRates.size())) {
            const double rate = kOlderUnitRates[static_cast<std::size_t>(index)];
            return rate > 0 ? std::optional(rate) : std::nullopt;
        }
    }
    return kDefaultFrameRate;
}

void StudioChoices::storeUnitsRate(std::optional<double> rate) {
    // No rate is written as 0 rather than left out, since unitsRate would answer a missing value
    // with the older key or 24.
    library_.setStateValue(std::string(kUnitsRateKey), rate ? nlohmann::json(*rate) : nlohmann::json(0));
}

StudioChoices::Display StudioChoices::display() const {
    const auto* stored = value(kDisplayKey);
    // Tested before the signed case, because is_number_integer also accepts unsigned values, and
    // one beyond the signed range could turn negative there and clamp to 0.
    if (stored != nullptr && stored->is_number_unsigned()) {
        return stored->get<std::uint64_t>() >= 2 ? Display::both : static_cast<Display>(stored->get<std::uint64_t>());
    }
    if (stored != nullptr && stored->is_number_integer()) {
        // storeDisplay writes a signed int, so its value arrives here until the state is parsed
        // from text again, which makes it unsigned. A stored -5 becomes 0 and 7 becomes 2.
        return static_cast<Display>(std::clamp<std::int64_t>(stored->get<std::int64_t>(), 0, 2));
    }
    return Display::waveform;
}

void StudioChoices::storeDisplay(Display display) {
    library_.setStateValue(std::string(kDisplayKey), static_cast<int>(display));
}

bool StudioChoices::moreSliders() const {
    const auto* stored = value(kMoreSlidersKey);
    return stored != nullptr && stored->is_boolean() && stored->get<bool>();
}

std::vector<std::string> StudioChoices::inspectorFolded() const {
    const auto* stored = value(kInspectorFoldedKey);
    // Checked here as well as in the helper, whose empty result can't tell a missing or malformed
    // list from a stored empty one. A stored empty list means nothing is folded and must not bring
    // back the default.
    const bool texts = stored != nullptr && stored->is_array() &&
                       std::all_of(stored->begin(), stored->end(), [](const auto& item) { return item.is_string(); });
    if (!texts) {
        return {"Transitions"};
    }
    // The local `texts` hides the member function of that name, so `this->` is required.
    return this->texts(kInspectorFoldedKey);
}

void StudioChoices::storeMoreSliders(bool open) {
    library_.setStateValue(std::string(kMoreSlidersKey), open);
}

void StudioChoices::storeInspectorFolded(const std::set<std::string>& titles) {
    // The set makes the stored array sorted and free of duplicates.
    library_.setStateValue(std::string(kInspectorFoldedKey),
                           std::vector<std::string>(titles.begin(), titles.end()));
}

std::set<std::string> StudioChoices::foldedBlocks() const {
    const auto list = texts(kFoldedBlocksKey);
    return {list.begin(), list.end()};
}

void StudioChoices::storeFoldedBlocks(const std::set<std::string>& titles) {
    library_.setStateValue(std::string(kFoldedBlocksKey),
                           std::vector<std::string>(titles.begin(), titles.end()));
}

StudioChoices::VideoPlace StudioChoices::videoPlace() const {
    if (const auto* stored = value(kVideoPlaceKey); stored != nullptr && stored->is_string()) {
        for (const auto& [place, text] : kVideoPlaces) {
            // A text that isn't in the table doesn't end the search; it leads on to the older key
            // below.
            if (text == stored->get<std::string>()) {
                return place;
            }
        }
    }
    const auto* older = value(kOlderVideoBelowKey);
    return older != nullptr && older->is_boolean() && older->get<bool>() ? VideoPlace::below
                                                                         : VideoPlace::right;
}

void StudioChoices::storeVideoPlace(VideoPlace place) {
    // A value outside the table matches no entry, so nothing is written and the stored place
    // stays.
    for (const auto& [each, text] : kVideoPlaces) {
        if (each == place) {
            library_.setStateValue(std::string(kVideoPlaceKey), std::string(text));
        }
    }
}

std::optional<StudioChoices::AIStyle> StudioChoices::aiStyle() const {
    if (const auto* stored = value(kAIStyleKey); stored != nullptr && stored->is_string()) {
        for (const auto& [style, text] : kAIStyles) {
            if (text == stored->get<std::string>()) {
                return style;
            }
        }
    }
    // Missing and unknown styles both give no value, which leaves the choice of a default to the
    // caller.
    return std::nullopt;
}

} // namespace zav
