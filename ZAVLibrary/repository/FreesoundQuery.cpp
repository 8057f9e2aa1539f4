/*
 * Supplies the search filters with their labels and query clauses, and reads sounds out of
 * Freesound's JSON results. The readers fetch a member through freesoundField and check its type
 * before using it, so a malformed result gives none or a default text instead of a JSON exception.
 * freesoundDownloadRequest combines them into the link and request that DownloadManager takes. The
 * paging methods only move and describe page numbers; loading a page is left to the caller.
 */
#include "repository/FreesoundQuery.h"

#include "platform/HttpClient.h"

#include <cmath>

namespace zav {
namespace {

// Each case opens with its "All" choice, so the first position has the same meaning for every
// filter.
std::vector<FreesoundFilterOption> makeFreesoundOptions(FreesoundFilter filter) {
    std::vector<FreesoundFilterOption> options;
    switch (filter) {
    case FreesoundFilter::license:
        options = {{"All licenses", ""},
                   {"Approved for Free Cultural Works", R"(license:("Creative Commons 0" OR "Attribution"))"},
                   {"Creative Commons 0", R"(license:"Creative Commons 0")"},
                   {"Attribution", R"(license:"Attribution")"},
                   {"Attribution NonCommercial", R"(license:"Attribution NonCommercial")"},
                   {"Sampling+", R"(license:"Sampling+")"}};
        break;
    case FreesoundFilter::category:
        options = {{"All categories", ""}};
        for (const char* label : {"Sound effects", "Music", "Instrument samples", "Soundscapes", "Speech"}) {
            options.push_back({label, std::string("category:\"") + label + "\""});
        }
        break;
    case FreesoundFilter::type:
        options = {{"All file types", ""}};
        for (const std::string extension : {"wav", "mp3", "aiff", "flac", "m4a", "ogg", "wv"}) {
            std::string label = extension;
            for (char& c : label) {
                c = static_cast<char>(c - 'a' + 'A');
            }
            // AIFF files go by two spellings, so that choice asks for "type:(aiff OR aif)"; the
            // others name one type, as in "type:wav".
            options.push_back({label, extension == "aiff" ? "type:(aiff OR aif)" : "type:" + extension});
        }
        break;
    case FreesoundFilter::channels:
        options = {{"All channels", ""}};
        // The list has gaps, so a position is not a channel count. 2 gives "2 · Stereo" with
        // "channels:2", and 6 gives "6 channels" with "channels:6".
        for (const int count : {1, 2, 3, 4, 5, 6, 8, 10, 16, 19}) {
            const std::string number = std::to_string(count);
            const std::string label = count == 1   ? "1 · Mono"
                                      : count == 2 ? "2 · Stereo"
                                                   : number + " channels";
            options.push_back({label, "channels:" + number});
        }
        break;
    case FreesoundFilter::samplerate:
        // Labels are in kHz and clauses in Hz, so 22.05 kHz is sent as 22050.
        options = {{"All sample rates", ""},
                   {"22.05 kHz", "samplerate:22050"},
                   {"44.1 kHz", "samplerate:44100"},
                   {"48 kHz", "samplerate:48000"},
                   {"96 kHz", "samplerate:96000"},
                   {"192 kHz", "samplerate:192000"}};
        break;
    case FreesoundFilter::bitdepth:
        options = {{"All bit depths", ""}};
        for (const int depth : {8, 16, 24, 32}) {
            options.push_back({std::to_string(depth) + " bit", "bitdepth:" + std::to_string(depth)});
        }
        break;
    case FreesoundFilter::bitrate:
        options = {{"All bitrates", ""}};
        for (const int rate : {128, 192, 256, 320}) {
            options.push_back({std::to_string(rate) + " kbps", "bitrate:" + std::to_string(rate)});
        }
        break;
    }
    return options;
}

// The pointer leads into `result` and is good only while that value lives unchanged. A member
// holding JSON null is still found, so callers must test the type as well as the pointer.
const nlohmann::json* freesoundField(const nlohmann::json& result, std::string_view key) {
    if (!result.is_object()) {
        return nullptr;
    }
    const auto found = result.find(key);
    return found == result.end() ? nullptr : &*found;
}

} // namespace

std::string_view freesoundFilterValue(FreesoundFilter filter) {
    switch (filter) {
    case FreesoundFilter::license:
        return "license";
    case FreesoundFilter::category:
        return "category";
    case FreesoundFilter::type:
        return "type";
    case FreesoundFilter::channels:
        return "channels";
    case FreesoundFilter::samplerate:
        return "samplerate";
    case FreesoundFilter::bitdepth:
        return "bitdepth";
    case FreesoundFilter::bitrate:
        return "bitrate";
    }
    // Reached only by a value outside the enumeration, which is then treated as the license
    // filter.
    return "license";
}

std::string_view freesoundFilterCaption(FreesoundFilter filter) {
    switch (filter) {
    case FreesoundFilter::license:
        return "License";
    case FreesoundFilter::category:
        return "Category";
    case FreesoundFilter::type:
        return "File type";
    case FreesoundFilter::channels:
        return "Channels";
    case FreesoundFilter::samplerate:
        return "Sample rate";
    case FreesoundFilter::bitdepth:
        return "Bit depth";
    case FreesoundFilter::bitrate:
        return "Bitrate";
    }
    return "License";
}

const std::vector<FreesoundFilterOption>& freesoundFilterOptions(FreesoundFilter filter) {
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference stays valid. The language makes this first initialisation happen once even when
    // several threads arrive together.
    static const std::array<std::vector<FreesoundFilterOption>, kFreesoundFilters.size()> tables = [] {
        std::array<std::vector<FreesoundFilterOption>, kFreesoundFilters.size()> made;
        for (std::size_t index = 0; index < kFreesoundFilters.size(); ++index) {
            made[index] = makeFreesoundOptions(kFreesoundFilters[index]);
        }
        return made;
    }();
    // The tables are filled in the order of kFreesoundFilters but looked up by the enumerator's
    // number. Both orders must agree, starting at 0, or a filter would show another one's options.
    return tables[static_cast<std::size_t>(filter)];
}

const std::vector<std::string>& freesoundSortItems() {
    static const std::vector<std::string> items = {"Relevance", "Newest", "Duration ↑", "Duration ↓",
                                                   "Downloads"};
    return items;
}

// Parsing serves only as a test; the text comes back exactly as given. An ftp link gives none.
std::optional<std::string> webLink(std::string_view text) {
    const auto link = HttpLink::parse(text);
    if (!link || (link->scheme != "http" && link->scheme != "https")) {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<std::string> freesoundPreviewLink(const nlohmann::json& result) {
    const nlohmann::json* previews = freesoundField(result, "previews");
    if (previews == nullptr || !previews->is_object()) {
        return std::nullopt;
    }
    // One value that isn't a string rejects the whole set, even if the wanted links are fine. It
    // also means get_ref below can't meet a wrong type.
    for (const auto& [key, value] : previews->items()) {
        if (!value.is_string()) {
            (void)key;
            return std::nullopt;
        }
    }
    // The high-quality preview is preferred, and the first key present decides: if its text is no
    // web link, the answer is none and the other key is not tried.
    for (const char* key : {"preview-hq-mp3", "preview-lq-mp3"}) {
        if (const auto found = previews->find(key); found != previews->end()) {
            return webLink(found->get_ref<const std::string&>());
        }
    }
    return std::nullopt;
}

std::optional<std::string> freesoundSoundPage(const nlohmann::json& result) {
    const nlohmann::json* url = freesoundField(result, "url");
    if (url == nullptr || !url->is_string()) {
        return std::nullopt;
    }
    return webLink(url->get_ref<const std::string&>());
}

// A missing member and one of another type look the same to the caller: both give an empty text.
std::string freesoundText(const nlohmann::json& result, std::string_view key) {
    const nlohmann::json* value = freesoundField(result, key);
    return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

std::string freesoundTitle(const nlohmann::json& result) {
    const nlohmann::json* value = freesoundField(result, "name");
    // An empty or blank name is none: a row, a button's help and a file name need something to show.
    if (value == nullptr || !value->is_string() ||
        value->get_ref<const std::string&>().find_first_not_of(" \t\r\n") == std::string::npos) {
        return "Sound";
    }
    // The name is returned untrimmed: blanks around a visible character stay.
    return value->get<std::string>();
}

std::optional<double> freesoundDuration(const nlohmann::json& result) {
    const nlohmann::json* value = freesoundField(result, "duration");
    // Whole and fractional numbers both pass, but a number sent as text, such as "3.5" in quotes,
    // gives none.
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    const double seconds = value->get<double>();
    // Infinity and NaN are dropped, so a caller that gets a value can calculate with it and print
    // it.
    return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
}

std::optional<FreesoundDownload> freesoundDownloadRequest(const nlohmann::json& result) {
    // The preview link is the one thing a download can't do without; the other fields may be
    // missing and are then empty.
    auto link = freesoundPreviewLink(result);
    if (!link) {
        return std::nullopt;
    }
    FreesoundDownload download;
    download.link = std::move(*link);
    // freesoundText is used rather than freesoundTitle so that a missing name stays empty;
    // DownloadManager then takes the saved file's stem as the title instead of "Sound".
    download.request.title = freesoundText(result, "name");
    download.request.source = "freesound";
    download.request.sourcePage = freesoundText(result, "url");
    download.request.author = freesoundText(result, "username");
    download.request.license = freesoundText(result, "license");
    return download;
}

// 0 and 1 share the singular text; 3 gives "Download 3 previews".
std::string freesoundDownloadTitle(std::size_t withPreview) {
    return withPreview < 2 ? std::string("Download preview MP3")
                           : "Download " + std::to_string(withPreview) + " previews";
}

// The count appears only when a filter is active: 2 gives "Filters (2)…".
std::string freesoundFilterToggleTitle(int activeFilters) {
    return activeFilters > 0 ? "Filters (" + std::to_string(activeFilters) + ")…" : std::string("Filters…");
}

// The answer tells the caller whether the page moved. Only `page` changes; loadedPage and nextPage
// keep describing the earlier load.
bool FreesoundPaging::previous() {
    if (!canGoBack()) {
        return false;
    }
    --page;
    return true;
}

bool FreesoundPaging::next() {
    if (!canGoForward()) {
        return false;
    }
    ++page;
    return true;
}

std::string FreesoundPaging::label(std::size_t shownResults) const {
    // A running search comes first, so the counts of the earlier results are not shown as if they
    // were current.
    if (searching) {
        return "Searching…";
    }
    // Page 2 with 30 shown out of 95 reads "Page 2 · 30 of 95"; a total of 0 gives an empty label.
    if (resultTotal != 0) {
        return "Page " + std::to_string(page) + " · " + std::to_string(shownResults) + " of " +
               std::to_string(resultTotal);
    }
    return {};
}

// Pages count from 1, and both page numbers return there together, as if the first page were
// already loaded. The label is empty afterwards.
void FreesoundPaging::reset() {
    page = 1;
    loadedPage = 1;
    resultTotal = 0;
    nextPage = false;
    searching = false;
}

} // namespace zav
