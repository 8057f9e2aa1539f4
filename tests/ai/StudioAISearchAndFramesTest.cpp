/*
 * Covers how the AI finds sounds, with search_library and find_sounds, and how it looks at the
 * reference video, with video_frames. The search tests share a small made-up library and read
 * sound ids out of the replies. The choice of frame times is checked first as pure arithmetic
 * through videoFrameTimesForAI, without any file. After that, real clips are generated in a
 * temporary folder and sent through the whole tool, whose reply is one text followed by the
 * pictures.
 */
#include "ai/StudioAIFrames.h"
#include "ai/StudioAIReadingTools.h"
#include "helpers/AISoundFixture.h"
#include "helpers/AIToolCall.h"
#include "helpers/FakeStudioAIHost.h"
#include "helpers/TestVideos.h"
#include "TemporaryFolder.h"
#include "TestSounds.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zav {
namespace {

using nlohmann::json;
using testing::aiLibrarySound;
using testing::aiReplyFailed;
using testing::aiReplyText;
using testing::callAITool;
using testing::FakeStudioAIHost;

// Keeps the order of the reply, so comparing with a list also checks the order. A reply whose text
// isn't JSON makes the parse throw, which fails the test.
std::vector<std::string> soundIDs(const json& result) {
    std::vector<std::string> ids;
    const json reply = json::parse(aiReplyText(result));
    for (const json& sound : reply.at("sounds")) {
        ids.push_back(sound.at("sound_id").get<std::string>());
    }
    return ids;
}

class StudioAISearch : public ::testing::Test {
protected:
    // Runs anew before each test, so changes to the host don't carry over. The library is small
    // but pointed: item 3 has a second name given by the person, item 4 has a tab inside its path,
    // and item 1 alone has an entry in peaks, from which its length comes: 2.345 is reported as
    // 2.35.
    void SetUp() override {
        host.items = {aiLibrarySound("1", "Slam", "Doors/Slam.wav"),
                      aiLibrarySound("2", "Door creak", "Misc/creak.wav"),
                      aiLibrarySound("3", "Whoosh", "Air/Whoosh big.wav"),
                      aiLibrarySound("4", "Tab", "Odd/tab\tname.wav")};
        host.names["3"] = "Big Wind";
        host.peaks["1"] = 2.345;
    }
    FakeStudioAIHost host;
};

TEST_F(StudioAISearch, wordsAreSplitAtBlanksOnlyAndMatchNameAndPath) {
    // Case is ignored, the double blank adds no empty word, and every word has to be found in the
    // name or the path. Item 2 contains "door" but not "slam", so it's left out.
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"query", "DOOR  slam"}})), std::vector<std::string>{"1"});
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"query", "wind big"}})), std::vector<std::string>{"3"})
        << "the person's name for it";
    // Splitting at the tab would leave the words "b" and "n", and "Big Wind" contains both, so
    // item 3 would be found as well. Getting item 4 alone shows that the tab remains part of the
    // word.
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"query", "b\tn"}})), std::vector<std::string>{"4"})
        << "a tab stays inside the word";
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"query", 7}})).size(), 4u) << "no words: every sound";
    EXPECT_EQ(json::parse(aiReplyText(callAITool(host, "search_library", {{"query", "slam"}}))),
              json::parse(R"({"sounds":[{"name":"Slam","seconds":2.35,"sound_id":"1"}]})"));
}

TEST_F(StudioAISearch, theLimitIsHeldWithinOneAndFifty) {
    // Brings the library to 84 sounds, more than the upper limit of 50, so each size below is set
    // by the limit and not by running out of sounds.
    for (int i = 0; i < 80; ++i) {
        host.items.push_back(aiLibrarySound("x" + std::to_string(i), "Extra", "extra.wav"));
    }
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"limit", 0}})).size(), 1u);
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"limit", 500}})).size(), 50u);
    // A limit given as text isn't converted; the default of 15 applies. In the next call, 3.9
    // loses its fraction and gives 3.
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"limit", "9"}})).size(), 15u);
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"limit", 3.9}})), (std::vector<std::string>{"1", "2", "3"}));
    std::string many;
    // Ten thousand copies of one word: the 80 added sounds match them all, and the default limit
    // then cuts the result to 15.
    for (int i = 0; i < 10000; ++i) {
        many += "extra ";
    }
    EXPECT_EQ(soundIDs(callAITool(host, "search_library", {{"query", many}})).size(), 15u);
}

TEST_F(StudioAISearch, findSoundsAsksTheSearchAndSaysHowCloseItIs) {
    const auto error = [&](const json& arguments) { return aiReplyText(callAITool(host, "find_sounds", arguments)); };
    const std::string describe = R"(Describe the sound you need, e.g. "short metallic impact" or "soft airy whoosh".)";
    // Here line breaks and tabs are trimmed along with blanks, unlike in search_library, so this
    // query counts as empty.
    EXPECT_EQ(error({{"query", " \n\t "}}), describe);
    EXPECT_EQ(error({{"query", 5}}), describe);
    EXPECT_TRUE(host.searches.empty());
    // searchResult has no value yet, which stands for a search that isn't ready. The request is
    // recorded all the same, so the host can be seen to get the trimmed "wind" and a limit of 30
    // in place of 100.
    EXPECT_EQ(error({{"query", "  wind  "}, {"limit", 100}}),
              "The library search isn't ready yet; try search_library by words, or again in a moment.");
    ASSERT_EQ(host.searches.size(), 1u);
    EXPECT_EQ(host.searches[0], (std::pair<std::string, int>{"wind", 30}));

    // Item 3 is put before item 1 on purpose: the reply has to keep the order of the search and
    // not return to library order. Its name is the one the person gave it, and it reads 0 seconds
    // because peaks has no entry for it.
    host.searchResult = StudioAIFoundSounds{{host.items[2], host.items[0]}, true};
    const json found = callAITool(host, "find_sounds", {{"query", "wind"}});
    EXPECT_FALSE(aiReplyFailed(found));
    EXPECT_EQ(json::parse(aiReplyText(found)),
              json::parse(R"({"close_match":true,"note":"Ranked by meaning and by how they sound.","sounds":[)"
                          R"({"folder":"Air","name":"Big Wind","seconds":0,"sound_id":"3"},)"
                          R"({"folder":"Doors","name":"Slam","seconds":2.35,"sound_id":"1"}]})"));
    EXPECT_EQ(host.searches.back().second, 12);
    // The same sounds come back, but the note changes to say that they are merely the nearest. The
    // limit recorded just above, 12, is the default when none is given.
    host.searchResult->closeMatch = false;
    EXPECT_EQ(json::parse(aiReplyText(callAITool(host, "find_sounds", {{"query", "x"}, {"limit", 1}}))).at("note"),
              "Nothing matches closely; these are the nearest. Try other words, or describe_sound a few.");
}

// ---- Video frames

std::vector<double> framesOf(const json& arguments, double duration, double rate, int detail) {
    return videoFrameTimesForAI(arguments, duration, rate, detail).times;
}

TEST(StudioAIVideoFrameTimes, aStretchStepsByTheLargerOfDetailAndEveryFrames) {
    // With no every_frames the step is the detail: 4 frames at 25 a second, or 0.16 s. The twelfth
    // time is 11 × 0.16 = 1.76, and the thirteenth, 1.92, is where the next call should start.
    const auto whole = videoFrameTimesForAI(json::object(), 10, 25, 4);
    ASSERT_EQ(whole.times.size(), 12u);
    EXPECT_DOUBLE_EQ(whole.times.back(), 1.76);
    EXPECT_EQ(whole.remaining, 51u) << "63 times from 0 to 9.92 s";
    EXPECT_DOUBLE_EQ(*whole.firstRemaining, 1.92);

    // The larger of the two wins: 10 against 1 gives 10 / 25 = 0.4 s, and 10 against 20 gives 20 /
    // 25 = 0.8 s. Asking for finer steps than the detail has no effect.
    EXPECT_DOUBLE_EQ(framesOf({{"every_frames", 1}}, 10, 25, 10)[1], 0.4);
    EXPECT_DOUBLE_EQ(framesOf({{"every_frames", 20}}, 10, 25, 10)[1], 0.8);
    // An end before the start doesn't give an empty list: the start itself is still returned. On
    // the next line a negative start is moved up to 0.
    EXPECT_EQ(framesOf({{"from", 8}, {"to", 3}}, 10, 25, 4), std::vector<double>{8});
    EXPECT_EQ(framesOf({{"from", -5}, {"to", 0.08}, {"every_frames", 1}}, 10, 25, 1), (std::vector<double>{0, 0.04, 0.08}))
        << "the end counts when it falls on a step";
    // The end falls between two steps, 1.04 and 1.08, so the list stops at the last step before
    // it.
    EXPECT_EQ(framesOf({{"from", 1}, {"to", 1.05}}, 10, 25, 1), (std::vector<double>{1, 1.04}));
    // A frame rate of 1 or less, or none, steps in seconds.
    for (const double rate : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        // Zero and negative rates can't be divided by sensibly, and a NaN makes every ordinary
        // comparison false, so it needs to be caught in its own way. All three give steps of one
        // second.
        EXPECT_EQ(framesOf({{"to", 3}}, 10, rate, 1), (std::vector<double>{0, 1, 2, 3})) << rate;
    }
}

TEST(StudioAIVideoFrameTimes, givenTimesAreKeptAndAHugeStretchIsCountedNotListed) {
    // Times that the caller lists are returned as they are, in their order, even outside the 60 s
    // video; sorting out the ones that can't be shown happens later, when the frames are read.
    EXPECT_EQ(framesOf({{"times", {12.5, -1, 400}}}, 60, 25, 4), (std::vector<double>{12.5, -1, 400}));
    EXPECT_EQ(framesOf({{"times", {1, "2"}}, {"to", 0.1}}, 60, 25, 1), (std::vector<double>{0, 0.04, 0.08}))
        << "an array holding more than numbers counts as absent";
    json many = json::array();
    for (int i = 0; i < 30; ++i) {
        many.push_back(i);
    }
    // Of 30 given times the first 12 are used. The remaining 18 start with the thirteenth, whose
    // value is 12 because the list counts from 0.
    const auto given = videoFrameTimesForAI({{"times", many}}, 60, 25, 4);
    EXPECT_EQ(given.remaining, 18u);
    EXPECT_EQ(*given.firstRemaining, 12);

    // A billion seconds in steps of a thousandth makes 10^12 steps and one more time for the
    // start. Less the 12 returned, that leaves 10^12 - 11. The remainder has to be calculated,
    // since listing so many times would exhaust memory.
    const auto huge = videoFrameTimesForAI({{"every_frames", 1}}, 1e9, 1000, 1);
    EXPECT_EQ(huge.times.size(), 12u);
    EXPECT_EQ(huge.remaining, 1'000'000'000'000u - 11u);
}

TEST(StudioAIVideoFrames, withoutAVideoTheToolSaysHowToAddOne) {
    FakeStudioAIHost host;
    const std::string text =
        "This sound has no reference video. Ask the person to add one (Layers \u25b8 Add \u25b8 Reference Video\u2026).";
    EXPECT_EQ(aiReplyText(callAITool(host, "video_frames")), text);
    // A video in the sound isn't enough without a preview file, and further down a preview file
    // isn't enough without the video. Both have to be there.
    host.open.video = StudioVideo{};
    EXPECT_EQ(aiReplyText(callAITool(host, "video_frames")), text) << "nothing in the preview";
    host.open.video.reset();
    host.previewFile = "/nowhere.mp4";
    EXPECT_TRUE(aiReplyFailed(callAITool(host, "video_frames")));
}

TEST(StudioAIVideoFrames, twelvePicturesFollowTheTextAndTheRestIsAnnounced) {
    testing::TemporaryFolder folder("ai-video-frames");
    const auto video = folder.path() / "clip.mp4";
    ASSERT_TRUE(testing::makeTestVideo(video, "testsrc=s=160x90:d=2:r=25"));
    FakeStudioAIHost host;
    host.previewFile = video;
    StudioVideo reference;
    reference.duration = 2;
    reference.frameRate = 25;
    reference.offset = 1.5;
    host.open.video = reference;
    const json result = callAITool(host, "video_frames");
    ASSERT_FALSE(result.at("isError").get<bool>());
    const json& content = result.at("content");
    // One text and twelve pictures. The 2 s clip has 13 times at 0.16 s apart, from 0 to 1.92, so
    // one is left over and the text names 1.920 as the place to go on from.
    ASSERT_EQ(content.size(), 13u);
    EXPECT_EQ(content[0].at("text"),
              "Frames at 0.00 s, 0.16 s, 0.32 s, 0.48 s, 0.64 s, 0.80 s, 0.96 s, 1.12 s, 1.28 s, 1.44 s, 1.60 s, "
              "1.76 s of the video (it starts at 1.50 s in the sound). 1 more: call video_frames again with from "
              "1.920 (same to and every_frames).");
    for (std::size_t i = 1; i < content.size(); ++i) {
        EXPECT_EQ(content[i].at("type"), "image");
        EXPECT_EQ(content[i].at("mimeType"), "image/jpeg");
    }
    // Pictures are kept on disk in a folder named after the mix's id, with file names derived from
    // the time.
    EXPECT_TRUE(std::filesystem::exists(studioAIFrameRoot() / host.mix().id / studioAIFrameFileName(0.16)));

    // Times outside the video are skipped by the reader, and the text lists only the frames returned;
    // with no picture at all the reply is an error that says why, and no asked number is written out
    // (any number can be asked). A video replaced by something else gives no picture, and the reply says so.
    const json asked = callAITool(host, "video_frames", {{"times", {1.0, -1, 400}}});
    ASSERT_EQ(asked.at("content").size(), 2u);
    EXPECT_FALSE(asked.at("isError").get<bool>());
    EXPECT_EQ(asked.at("content")[0].at("text"), "Frames at 1.00 s of the video (it starts at 1.50 s in the sound).");
    const std::string pastEnd = "1 time asked for lies past the end of the video, which runs from 0.00 s to 2.00 s.";
    struct Case {
        json arguments;
        std::string text;
    };
    // In the order listed: a listed time past the end; a stretch that starts past the end, which
    // counts as one time however many steps it would hold; a huge start; a huge negative time;
    // both sides together, where those past the end are reported first although -1 was asked
    // first; and an empty list, which is reported as such and doesn't fall back to the whole
    // video.
    for (const Case& c : {Case{{{"times", {7.5}}}, "No frames: " + pastEnd},
                          Case{{{"from", 3}, {"to", 5}}, "No frames: " + pastEnd},
                          Case{{{"from", 1e308}}, "No frames: " + pastEnd},
                          Case{{{"times", {-1e308}}},
                               "No frames: 1 time asked for lies before the start of the video, which runs from "
                               "0.00 s to 2.00 s."},
                          Case{{{"times", {-1, 1e308, 1e300}}},
                               "No frames: 2 times asked for lie past the end of the video, which runs from 0.00 s "
                               "to 2.00 s. 1 time asked for lies before the start of the video."},
                          Case{{{"times", json::array()}},
                               "No frames: no time was asked for; give times within the video, which runs from "
                               "0.00 s to 2.00 s."}}) {
        const json outside = callAITool(host, "video_frames", c.arguments);
        ASSERT_EQ(outside.at("content").size(), 1u) << c.arguments;
        EXPECT_TRUE(outside.at("isError").get<bool>()) << c.arguments;
        EXPECT_EQ(outside.at("content")[0].at("text"), c.text) << c.arguments;
    }
    // A thirteenth time of the AI's own list past the end is written as the video's end.
    json thirteen = json::array();
    // Twelve times from 0 to 1.1 s fill the reply, so the huge thirteenth is the one left over. It
    // has to be written as the video's end, 2.000, and not as a number of 309 digits.
    for (int i = 0; i < 12; ++i) {
        thirteen.push_back(0.1 * i);
    }
    thirteen.push_back(1e308);
    const std::string more = callAITool(host, "video_frames", {{"times", thirteen}}).at("content")[0].at("text");
    EXPECT_TRUE(more.ends_with(" 1 more: call video_frames again with from 2.000 (same to and every_frames)."))
        << more;
    // The file still exists but can't be decoded. The reply gives both reasons: 9 lies past the
    // end, and 1.00 s is inside but has no picture. A picture at 1.00 s was returned earlier in
    // this test, so this also shows that it isn't reused after the file changes.
    test_sounds::writeBytes(video, "not a video any more");
    const json unreadable = callAITool(host, "video_frames", {{"times", {1.0, 9}}});
    EXPECT_EQ(unreadable.at("content").size(), 1u);
    EXPECT_EQ(unreadable.at("content")[0].at("text"), "No frames: " + pastEnd + " No picture could be read at 1.00 s.");
    // Clears away the pictures that the calls above stored for this mix.
    removeAIFrameFolder(host.mix().id);
}

// A reference video may run longer than a Studio sound's 10 minutes: the next time to ask for is the one
// within the video, past 600 s too; only a time of the AI's own list outside the video is written as the
// video's nearer end.
TEST(StudioAIVideoFrames, theNextTimeOfALongVideoIsTheVideosOwn) {
    testing::TemporaryFolder folder("ai-video-frames-long");
    const auto video = folder.path() / "feature.mp4";
    // Twenty minutes at two pictures a second: cheap to make, and a picture near every time asked for.
    ASSERT_TRUE(testing::makeTestVideo(video, "testsrc=s=64x36:d=1200:r=2"));
    FakeStudioAIHost host;
    host.previewFile = video;
    // With 25 frames a second below, the smallest step is 10 / 25 = 0.4 s. The rate comes from the
    // reference video's data and not from the clip, which really holds two pictures a second.
    host.frameDetail = 10;
    StudioVideo reference;
    reference.duration = 1200;
    reference.frameRate = 25;
    host.open.video = reference;
    const auto twelveFrom = [](double first) {
        json times = json::array();
        for (int i = 0; i < 12; ++i) {
            times.push_back(first + i);
        }
        return times;
    };
    // Twelve times from 700 to 711 s fill the reply, which leaves the given one as the single
    // remaining time. What the text says about it then depends on that value alone.
    const auto withThirteenth = [&twelveFrom](double thirteenth) {
        json times = twelveFrom(700);
        times.push_back(thirteenth);
        return json{{"times", times}};
    };
    struct Case {
        json arguments;
        std::string more; // the end of the text; empty when no time remains
    };
    // From 640 to 1200 s there are 1401 times at 0.4 s apart; less 12, that leaves 1389, starting
    // at 640 + 12 × 0.4 = 644.8. From 590 to 620 in steps of 50 frames, or 2 s, there are 16
    // times, so 4 remain from 614. From 1180 to 1191 in steps of 1 s there are exactly 12, so none
    // remains. In the last three cases 1000 is inside the video and kept, 5000 becomes 1200, and
    // -3 becomes 0.
    const Case cases[] = {
        {{{"from", 640}}, " 1389 more: call video_frames again with from 644.800 (same to and every_frames)."},
        {{{"from", 590}, {"to", 620}, {"every_frames", 50}}, " 4 more: call video_frames again with from 614.000 (same to and every_frames)."},
        {{{"from", 1180}, {"to", 1191}, {"every_frames", 25}}, ""},
        {withThirteenth(1000), " 1 more: call video_frames again with from 1000.000 (same to and every_frames)."},
        {withThirteenth(5000), " 1 more: call video_frames again with from 1200.000 (same to and every_frames)."},
        {withThirteenth(-3), " 1 more: call video_frames again with from 0.000 (same to and every_frames)."},
    };
    for (const Case& c : cases) {
        const json result = callAITool(host, "video_frames", c.arguments);
        ASSERT_FALSE(result.at("isError").get<bool>()) << c.arguments;
        const std::string text = result.at("content")[0].at("text");
        EXPECT_EQ(result.at("content").size(), 13u) << c.arguments << ": twelve pictures";
        // An empty expectation is handled separately because every text ends with the empty
        // string, so ends_with would pass whatever the reply said.
        if (c.more.empty()) {
            EXPECT_EQ(text.find("more:"), std::string::npos) << c.arguments << ": " << text;
        } else {
            EXPECT_TRUE(text.ends_with(c.more)) << c.arguments << ": " << text;
        }
    }
    removeAIFrameFolder(host.mix().id);
}

} // namespace
} // namespace zav
