/*
 * Checks the texts in which the store keeps recovered mixes, lists of texts and drafts. Entries
 * are encoded and decoded again, then broken by hand to see which defects make decoding return
 * nothing. The last test joins these parts: a package's mixes are encoded, placed before the
 * stored drafts, and their sound files are copied out of a real temporary folder.
 */
#include "composition/store/StudioPackageDrafts.h"
#include "composition/store/StudioStoredTexts.h"

#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zav {
namespace {

TEST(StudioStoredTexts, aRecoveryEntryReadsBackEqualAndNeedsBothKeys) {
    StudioRecovered entry;
    entry.mix.name = "Gone";
    // A quarter is exact in binary, so the date can be compared for equality after the round trip.
    entry.closed = StudioDate{812345678.25};
    const auto text = encodeRecoveredText(entry);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find('\n'), std::string::npos) << "compact";
    EXPECT_EQ(decodeRecoveredText(*text), entry);
    const std::string mix = *encodeStudioMixText(entry.mix);
    // The texts are put together by hand to leave out one key at a time. A null date is refused
    // like a missing one, while unknown keys and another key order are accepted.
    EXPECT_FALSE(decodeRecoveredText("{\"mix\":" + mix + "}"));
    EXPECT_FALSE(decodeRecoveredText("{\"closed\":1}"));
    EXPECT_FALSE(decodeRecoveredText("{\"mix\":" + mix + ",\"closed\":null}"));
    EXPECT_TRUE(decodeRecoveredText("{\"closed\":1,\"mix\":" + mix + ",\"extra\":[]}"));
}

TEST(StudioStoredTexts, aStoredListIsAnArrayOfTextsOrNothing) {
    const std::vector<std::string> texts = {"a", "b"};
    const nlohmann::json list = textListValue(texts);
    EXPECT_EQ(storedTextList(&list), texts);
    EXPECT_TRUE(storedTextListEquals(&list, texts));
    EXPECT_FALSE(storedTextListEquals(&list, std::vector<std::string>{"a", "c"}));
    EXPECT_FALSE(storedTextListEquals(&list, std::vector<std::string>{"a"}));
    EXPECT_FALSE(storedTextListEquals(&list, std::vector<std::string>{}));

    // One element that is not a text empties the whole list instead of being skipped, and 1 is not
    // read as "1". A null pointer and a value that is no array count as an empty list too.
    const nlohmann::json mixed = nlohmann::json::array({"a", 1});
    EXPECT_TRUE(storedTextList(&mixed).empty());
    EXPECT_TRUE(storedTextListEquals(&mixed, std::vector<std::string>{}));
    EXPECT_FALSE(storedTextListEquals(&mixed, std::vector<std::string>{"a", "1"}));
    EXPECT_TRUE(storedTextListEquals(nullptr, std::vector<std::string>{}));
    const nlohmann::json number = 4;
    EXPECT_TRUE(storedTextList(&number).empty());
}

TEST(StudioStoredTexts, aPackagesSoundsGoInFrontOfEveryStoredDraftWithTheirFilesCopied) {
    testing::TemporaryFolder folder("studio-package-drafts");
    const auto studio = folder.path() / "studio";
    std::filesystem::create_directories(studio);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file gets copied.
    std::ofstream(studio / "take.wav") << "RIFF";

    StudioProjectEntry entry;
    entry.mix.name = "From package";
    StudioLayer layer;
    // Nothing is created at this path. The file is found through the name stored under the layer's
    // id, looked up in the studio folder.
    layer.sourcePath = "/elsewhere/take.wav";
    entry.mix.layers = {layer};
    entry.files[layer.id] = "take.wav";

    std::vector<std::string> stored;
    for (int i = 0; i < 120; ++i) {
        StudioMix mix;
        mix.name = "Stored " + std::to_string(i);
        stored.push_back(*encodeStudioMixText(mix));
    }
    // A text that is no mix must survive untouched: stored drafts are carried over as texts, and 2
    // + 120 + 1 makes the 123 expected below.
    stored.push_back("unreadable");
    const nlohmann::json value = textListValue(stored);

    const auto result = studioDraftsWithPackage({entry, entry}, studio, &value, folder.path() / "recordings");
    ASSERT_EQ(result.added, 2u);
    ASSERT_EQ(result.drafts.size(), 123u) << "no limit for a package";
    const auto first = decodeStudioMixText(result.drafts[0]);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->name, "From package");
    // The added mix gets a new id, so it is not mistaken for the one in the package.
    EXPECT_NE(first->id, entry.mix.id);
    ASSERT_TRUE(first->layers[0].sourcePath);
    EXPECT_EQ(std::filesystem::path(*first->layers[0].sourcePath).parent_path(), folder.path() / "recordings");
    EXPECT_EQ(std::vector<std::string>(result.drafts.begin() + 2, result.drafts.end()), stored);

    // With nothing to add, the drafts come back empty although the store holds 121. A caller has
    // to look at the added count first, since writing this result back would wipe the stored list.
    const auto none = studioDraftsWithPackage({}, studio, &value, folder.path() / "recordings");
    EXPECT_EQ(none.added, 0u);
    EXPECT_TRUE(none.drafts.empty());
}

} // namespace
} // namespace zav
