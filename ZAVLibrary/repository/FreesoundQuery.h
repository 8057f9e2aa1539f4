#pragma once

#include "platform/Task.h"
#include "repository/DownloadManager.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the Freesound workspace of the repository page knows of the online repository: the filters with
// their labels and query expressions, the sort items, what a result offers (its preview link, its sound
// page and the download it makes) and the paging of a search. The search request itself is the
// `FreesoundSearch` seam; this build ships no implementation of it, so the page never calls the service.
namespace zav {

// The filter popups of the workspace, in their order.
enum class FreesoundFilter { license, category, type, channels, samplerate, bitdepth, bitrate };

inline constexpr std::array<FreesoundFilter, 7> kFreesoundFilters = {
    FreesoundFilter::license,  FreesoundFilter::category,   FreesoundFilter::type,    FreesoundFilter::channels,
    FreesoundFilter::samplerate, FreesoundFilter::bitdepth, FreesoundFilter::bitrate,
};

// "license", "category", … as stored and used in identifiers.
std::string_view freesoundFilterValue(FreesoundFilter filter);
// The caption above the popup: "License", "Category", "File type", "Channels", "Sample rate", "Bit depth",
// "Bitrate".
std::string_view freesoundFilterCaption(FreesoundFilter filter);

// One popup item: the label shown and the query expression (empty for the first, "no condition").
struct FreesoundFilterOption {
    std::string label;
    std::string expression;
    friend bool operator==(const FreesoundFilterOption&, const FreesoundFilterOption&) = default;
};
const std::vector<FreesoundFilterOption>& freesoundFilterOptions(FreesoundFilter filter);

// The items of the sort popup: "Relevance", "Newest", "Duration ↑", "Duration ↓", "Downloads".
const std::vector<std::string>& freesoundSortItems();

// The link of an http or https URL, or none (other schemes, such as javascript:, never open or stream).
std::optional<std::string> webLink(std::string_view text);

// A result as the service describes one sound (a JSON object; anything else has no fields).
// The preview link: "previews" must be an object of strings; "preview-hq-mp3" first, else "preview-lq-mp3";
// only an http or https link counts.
std::optional<std::string> freesoundPreviewLink(const nlohmann::json& result);
// The sound's page ("url") when it is an http or https link.
std::optional<std::string> freesoundSoundPage(const nlohmann::json& result);
// The text of a string field, empty when missing or not a string.
std::string freesoundText(const nlohmann::json& result, std::string_view key);
// The result's "name", or "Sound" when it has none (or an empty or blank one).
std::string freesoundTitle(const nlohmann::json& result);
// "duration" in seconds when it is a finite number.
std::optional<double> freesoundDuration(const nlohmann::json& result);

// The download a result makes: its preview link and the request with its title ("name"), source
// "freesound", sound page ("url"), author ("username") and licence ("license"); none without a preview link.
struct FreesoundDownload {
    std::string link;
    DownloadManager::Request request;
};
std::optional<FreesoundDownload> freesoundDownloadRequest(const nlohmann::json& result);

// The title of the download button for `withPreview` selected results that have a preview link:
// "Download preview MP3" below two, else "Download n previews".
std::string freesoundDownloadTitle(std::size_t withPreview);

// The filter button's title for `activeFilters` active filters: "Filters…" or "Filters (n)…".
std::string freesoundFilterToggleTitle(int activeFilters);

// The paging of a search and its states: idle or searching. `page` is the page asked for next; the
// others describe the results shown.
struct FreesoundPaging {
    int page = 1;
    int loadedPage = 1;
    std::int64_t resultTotal = 0;
    bool nextPage = false;
    bool searching = false;

    bool canGoBack() const { return page >= 2 && !searching; }
    bool canGoForward() const { return nextPage && !searching; }
    // "Previous" and "Next": move the page and answer true (a search is then due), or change nothing.
    bool previous();
    bool next();
    // The page label: "Searching…" while searching; "Page p · n of total" once a total is known; else empty.
    std::string label(std::size_t shownResults) const;
    // What Disconnect leaves: page 1, nothing loaded.
    void reset();
};

// A search as the workspace would send it. How the parts are joined and sent is the request's own choice.
struct FreesoundQuery {
    std::string text;
    std::vector<std::string> filterExpressions; // the chosen options' expressions, empty ones left out
    std::string expression;                     // the additional filter expression, trimmed
    std::string sort;                           // the chosen sort item
    int page = 1;
    std::string key;
};

// One answered page of a search.
struct FreesoundPage {
    nlohmann::json results = nlohmann::json::array(); // the sounds, in the service's order
    std::int64_t total = 0;
    int page = 1;
    bool nextPage = false;
};

// The search request. Throws `Refused` when the service refuses the key and `Failure` with a sentence for
// the user for anything else. No implementation ships with this build: the page walks its states and
// stops where the request would go.
class FreesoundSearch {
public:
    class Refused : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    virtual ~FreesoundSearch() = default;
    virtual Task<FreesoundPage> search(FreesoundQuery query) = 0;
};

} // namespace zav
