#pragma once

#include "studio/session/StudioLibraryPort.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zav {

// Studio's view choices, typed, over the library model's state dictionary. Every reader gives the
// default when the key is absent or holds a value of another kind. Main thread only.
class StudioChoices {
public:
    enum class StartSection { home, templates, sounds, recovery };
    enum class Display { waveform = 0, frequencies = 1, both = 2 };
    enum class VideoPlace { right, left, above, below };
    enum class AIStyle { docked, standard, floating };

    static constexpr std::string_view kStartSectionKey = "native:studio-start-section";
    static constexpr std::string_view kExpandedGroupsKey = "native:studio-expanded-groups";
    static constexpr std::string_view kMoreGroupsKey = "native:studio-more-groups";
    static constexpr std::string_view kSourcesOpenKey = "native:studio-sources-open";
    static constexpr std::string_view kUnitsRateKey = "native:studio-units-rate";
    static constexpr std::string_view kOlderUnitsKey = "native:studio-units";
    static constexpr std::string_view kDisplayKey = "native:studio-display";
    static constexpr std::string_view kMoreSlidersKey = "native:studio-more-sliders";
    static constexpr std::string_view kInspectorFoldedKey = "native:studio-inspector-folded";
    static constexpr std::string_view kFoldedBlocksKey = "native:studio-folded-blocks";
    static constexpr std::string_view kVideoPlaceKey = "native:studio-video-place";
    static constexpr std::string_view kOlderVideoBelowKey = "native:studio-video-below";
    static constexpr std::string_view kAIStyleKey = "native:studio-ai-style";

    explicit StudioChoices(StudioLibraryPort& library)
        : library_(library) {}

    // The stored text of a section, and the section of a stored text (none for any other text).
    static std::string_view rawValue(StartSection section);
    static std::optional<StartSection> startSectionFromRawValue(std::string_view text);

    StartSection startSection() const; // home
    void storeStartSection(StartSection section);
    std::set<std::string> expandedGroups() const; // none expanded
    bool moreGroups() const;                      // false
    // Whether the sources column is open: read once, true unless a Boolean false is stored.
    bool blocksOpen();
    void storeBlocksOpen(bool open);
    // The time units: frames at the stored rate when it is a positive number, seconds for any other
    // number; without one, the older integer 0–4 (seconds, 24, 25, 30, 60); else frames at 24.
    std::optional<double> unitsRate() const;
    // Stores the integer 0 for seconds, else the rate.
    void storeUnitsRate(std::optional<double> rate);
    // The stored integer held within 0…2; waveform for any other value.
    Display display() const;
    void storeDisplay(Display display);
    bool moreSliders() const;                                    // false
    void storeMoreSliders(bool open);
    // ["Transitions"] unless a list of texts is stored.
    std::vector<std::string> inspectorFolded() const;
    void storeInspectorFolded(const std::set<std::string>& titles); // written sorted
    std::set<std::string> foldedBlocks() const;                  // none folded
    void storeFoldedBlocks(const std::set<std::string>& titles); // written sorted
    // "right" unless one of the four places is stored; without one, the older Boolean decides "below".
    VideoPlace videoPlace() const;
    void storeVideoPlace(VideoPlace place);
    std::optional<AIStyle> aiStyle() const;

private:
    const nlohmann::json* value(std::string_view key) const;
    std::vector<std::string> texts(std::string_view key) const;

    StudioLibraryPort& library_;
    std::optional<bool> blocksOpen_;
};

} // namespace zav
