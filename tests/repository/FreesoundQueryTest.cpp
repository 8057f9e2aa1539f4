#include "repository/FreesoundQuery.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

using nlohmann::json;

TEST(FreesoundQuery, everyFilterHasItsCaptionLabelsAndExpressions) {
    struct Expected {
        FreesoundFilter filter;
        const char* value;
        const char* caption;
        std::size_t count;
        FreesoundFilterOption second;
        FreesoundFilterOption last;
    };
    const std::vector<Expected> table = {
        {FreesoundFilter::license, "license", "License", 6,
         {"Approved for Free Cultural Works", R"(license:("Creative Commons 0" OR "Attribution"))"},
         {"Sampling+", R"(license:"Sampling+")"}},
        {FreesoundFilter::category, "category", "Category", 6,
         {"Sound effects", R"(category:"Sound effects")"}, {"Speech", R"(category:"Speech")"}},
        {FreesoundFilter::type, "type", "File type", 8, {"WAV", "type:wav"}, {"WV", "type:wv"}},
        {FreesoundFilter::channels, "channels", "Channels", 11, {"1 · Mono", "channels:1"},
         {"19 channels", "channels:19"}},
        {FreesoundFilter::samplerate, "samplerate", "Sample rate", 6, {"22.05 kHz", "samplerate:22050"},
         {"192 kHz", "samplerate:192000"}},
        {FreesoundFilter::bitdepth, "bitdepth", "Bit depth", 5, {"8 bit", "bitdepth:8"},
         {"32 bit", "bitdepth:32"}},
        {FreesoundFilter::bitrate, "bitrate", "Bitrate", 5, {"128 kbps", "bitrate:128"},
         {"320 kbps", "bitrate:320"}},
    };
    ASSERT_EQ(table.size(), kFreesoundFilters.size());
    for (std::size_t index = 0; index < table.size(); ++index) {
        const Expected& row = table[index];
        EXPECT_EQ(kFreesoundFilters[index], row.filter) << "popup order";
        EXPECT_EQ(freesoundFilterValue(row.filter), row.value);
        EXPECT_EQ(freesoundFilterCaption(row.filter), row.caption);
        const auto& options = freesoundFilterOptions(row.filter);
        ASSERT_EQ(options.size(), row.count) << row.value;
        EXPECT_TRUE(options.front().expression.empty()) << "the first option sets no condition";
        EXPECT_TRUE(options.front().label.starts_with("All ")) << row.value;
        EXPECT_EQ(options[1], row.second) << row.value;
        EXPECT_EQ(options.back(), row.last) << row.value;
    }
    const auto& types = freesoundFilterOptions(FreesoundFilter::type);
    EXPECT_EQ(types[3], (FreesoundFilterOption{"AIFF", "type:(aiff OR aif)"}));
    const auto& channels = freesoundFilterOptions(FreesoundFilter::channels);
    EXPECT_EQ(channels[2].label, "2 · Stereo");
    EXPECT_EQ(channels[3].label, "3 channels");
    EXPECT_EQ(channels[9].label, "16 channels") << "the list ends with 16 and 19";
    EXPECT_EQ(freesoundSortItems(),
              (std::vector<std::string>{"Relevance", "Newest", "Duration ↑", "Duration ↓", "Downloads"}));
}

TEST(FreesoundQuery, resultsGiveLinksAndRequestsOnlyFromWellFormedHttpFields) {
    const json good = {{"name", "Rain on tin"},
                       {"url", "https://freesound.org/people/a/sounds/1/"},
                       {"username", "a"},
                       {"license", "http://creativecommons.org/publicdomain/zero/1.0/"},
                       {"duration", 2.5},
                       {"previews", {{"preview-hq-mp3", "https://cdn/1-hq.mp3"}, {"preview-lq-mp3", "https://cdn/1-lq.mp3"}}}};
    const auto download = freesoundDownloadRequest(good);
    ASSERT_TRUE(download);
    EXPECT_EQ(download->link, "https://cdn/1-hq.mp3");
    EXPECT_EQ(download->request, (DownloadManager::Request{"Rain on tin", "freesound",
                                                           "https://freesound.org/people/a/sounds/1/", "a",
                                                           "http://creativecommons.org/publicdomain/zero/1.0/"}));
    EXPECT_EQ(freesoundSoundPage(good), "https://freesound.org/people/a/sounds/1/");
    EXPECT_EQ(freesoundDuration(good), 2.5);

    json lowOnly = {{"previews", {{"preview-lq-mp3", "http://cdn/2-lq.mp3"}}}, {"name", 7}};
    const auto fallback = freesoundDownloadRequest(lowOnly);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->link, "http://cdn/2-lq.mp3");
    EXPECT_EQ(fallback->request.title, "") << "a name that is not text is empty";
    EXPECT_EQ(freesoundTitle(lowOnly), "Sound");

    const std::vector<json> without = {
        json::array({1, 2}),                                                     // not a dictionary
        json("text"),                                                            // not a dictionary
        {{"previews", json::array({"https://cdn/x.mp3"})}},                      // previews as a list
        {{"previews", {{"preview-hq-ogg", "https://cdn/x.ogg"}}}},               // neither key
        {{"previews", {{"preview-hq-mp3", "javascript:alert(1)"}}}},             // not http(s)
        {{"previews", {{"preview-hq-mp3", "not a link"}}}},                      // does not parse
        {{"previews", {{"preview-hq-mp3", "https://cdn/x.mp3"}, {"spectral", 3}}}}, // not all strings
    };
    for (const json& result : without) {
        EXPECT_FALSE(freesoundPreviewLink(result)) << result.dump();
        EXPECT_FALSE(freesoundDownloadRequest(result)) << result.dump();
        EXPECT_FALSE(freesoundSoundPage(result)) << result.dump();
        EXPECT_EQ(freesoundTitle(result), "Sound") << result.dump();
    }
    EXPECT_FALSE(freesoundSoundPage({{"url", "javascript:alert(1)"}})) << "only web pages open";
    EXPECT_FALSE(freesoundSoundPage({{"url", "file:///etc/passwd"}}));
    EXPECT_FALSE(freesoundDuration({{"duration", "2.5"}})) << "duration as text";
    for (const char* blank : {"", " ", "\t\n"}) {
        EXPECT_EQ(freesoundTitle({{"name", blank}}), "Sound") << "name \"" << blank << "\"";
    }
    EXPECT_EQ(freesoundTitle({{"name", " Rain "}}), " Rain ");
    EXPECT_EQ(freesoundText({{"username", json::object()}}, "username"), "");
}

TEST(FreesoundQuery, titlesFollowTheirCounts) {
    EXPECT_EQ(freesoundDownloadTitle(0), "Download preview MP3");
    EXPECT_EQ(freesoundDownloadTitle(1), "Download preview MP3");
    EXPECT_EQ(freesoundDownloadTitle(3), "Download 3 previews");
    EXPECT_EQ(freesoundFilterToggleTitle(0), "Filters…");
    EXPECT_EQ(freesoundFilterToggleTitle(4), "Filters (4)…");
}

TEST(FreesoundQuery, pagingMovesOnlyWithinItsLimitsAndNeverWhileSearching) {
    FreesoundPaging paging;
    EXPECT_FALSE(paging.previous()) << "page 1 has no previous";
    EXPECT_FALSE(paging.next()) << "no further page";
    EXPECT_EQ(paging.page, 1);
    EXPECT_EQ(paging.label(0), "") << "empty while the total is 0";

    paging.nextPage = true;
    paging.resultTotal = 240;
    EXPECT_TRUE(paging.next());
    EXPECT_EQ(paging.page, 2);
    EXPECT_EQ(paging.label(15), "Page 2 · 15 of 240");
    paging.searching = true;
    EXPECT_EQ(paging.label(15), "Searching…");
    EXPECT_FALSE(paging.previous());
    EXPECT_FALSE(paging.next());
    EXPECT_EQ(paging.page, 2);
    paging.searching = false;
    EXPECT_TRUE(paging.previous());
    EXPECT_EQ(paging.page, 1);

    paging.page = 4;
    paging.loadedPage = 4;
    paging.reset();
    EXPECT_EQ(paging.page, 1);
    EXPECT_EQ(paging.loadedPage, 1);
    EXPECT_EQ(paging.resultTotal, 0);
    EXPECT_FALSE(paging.nextPage);
}

} // namespace
} // namespace zav
