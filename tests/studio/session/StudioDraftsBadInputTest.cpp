/*
 * Checks that stored drafts and recovery entries survive broken data, oversized sounds and long
 * random use. Most tests put raw values straight into the library's state, past the session's own
 * writing, then read them through the session and look at the raw texts again after its next
 * write. Texts that cannot be read are set aside while reading and written back behind the
 * readable entries. The last test runs the session beside a simple model of both lists and
 * compares the ids after the moves.
 */
#include "StudioSessionTestSupport.h"

#include "composition/store/StudioStoredTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zav {
namespace {

using namespace studio_session_test;

StudioMix badInputMix(const std::string& name) {
    StudioMix mix;
    mix.name = name;
    StudioLayer layer;
    layer.sound.kind = "recording";
    mix.layers = {layer, layer};
    // Both layers are copies of one value and would share its id, so the second one gets its own.
    mix.layers[1].id = newUuidText();
    return mix;
}

struct BadInputHarness : SessionHarness {
    BadInputHarness() { session.realDrafts = true; }
    // Returns the raw stored texts, including those that do not decode, while draftIDs and
    // recoveryIDs below show just what the session can read.
    std::vector<std::string> stored(std::string_view key) const {
        return storedTextList(library.stateValue(std::string(key)));
    }
    std::vector<std::string> draftIDs() {
        std::vector<std::string> ids;
        for (const StudioMix& mix : session.loadDrafts()) {
            ids.push_back(mix.id);
        }
        return ids;
    }
    std::vector<std::string> recoveryIDs() {
        std::vector<std::string> ids;
        for (const auto& entry : session.loadRecovery()) {
            ids.push_back(entry.mix.id);
        }
        return ids;
    }
};

TEST(StudioDraftsBadInput, listsOfTheWrongTypeReadAsEmptyAndAreReplacedByTheNextWrite) {
    // The fourth value is a list, but one of its items is a number. A list like that is read as
    // empty as a whole, instead of keeping its text items.
    for (const nlohmann::json& value : {nlohmann::json(5), nlohmann::json("text"), nlohmann::json::object(),
                                        nlohmann::json::array({"{}", 3}), nlohmann::json(nullptr)}) {
        BadInputHarness h;
        h.library.values[std::string(kStudioDraftsKey)] = value;
        h.library.values[std::string(kStudioRecoveryKey)] = value;
        h.library.values[std::string(kStudioRecentKey)] = value;
        EXPECT_TRUE(h.session.loadDrafts().empty()) << value;
        EXPECT_TRUE(h.session.loadRecovery().empty()) << value;
        // Storing one sound must leave a proper list with a single text, with nothing of the wrong
        // value carried over.
        h.session.replaceMix(badInputMix("New"));
        h.session.storeDraft();
        EXPECT_EQ(h.stored(kStudioDraftsKey).size(), 1u) << value;
        EXPECT_EQ(h.session.nextUntitledName(), "Untitled 1");
    }
}

TEST(StudioDraftsBadInput, entriesThatDoNotReadAreNeverShownAndAlwaysKept) {
    BadInputHarness h;
    const StudioMix good = badInputMix("Good");
    // The texts fail in different ways: not JSON, an array in place of an object, a missing or
    // mistyped field, 10 MiB of padding, nesting 10000 deep, a byte pair that is not valid UTF-8,
    // and no text at all. Reading must get past them without failing and return them byte for
    // byte.
    const std::vector<std::string> bad = {
        "not json",
        "[]",
        "{\"name\": \"No layers\"}",
        "{\"name\": 3, \"layers\": []}",
        std::string(10 * 1024 * 1024, ' ') + "{}",
        std::string(10000, '[') + std::string(10000, ']'),
        "{\"name\": \"\xc3\x28\", \"layers\": []}",
        "",
    };
    std::vector<std::string> texts = {*encodeStudioMixText(good)};
    texts.insert(texts.end(), bad.begin(), bad.end());
    h.library.values[std::string(kStudioDraftsKey)] = textListValue(texts);

    const auto read = h.session.readDraftStore();
    EXPECT_EQ(read.mixes.size(), 1u);
    EXPECT_EQ(read.unreadable, bad);

    h.session.replaceMix(badInputMix("Stored"));
    h.session.storeDraft();
    const auto stored = h.stored(kStudioDraftsKey);
    // The new sound and "Good" come first, then the unreadable texts in their old order. Comparing
    // the whole tail shows that none was dropped, changed or moved.
    ASSERT_EQ(stored.size(), 2 + bad.size());
    EXPECT_EQ(std::vector<std::string>(stored.begin() + 2, stored.end()), bad);
}

TEST(StudioDraftsBadInput, recoveryEntriesOfAnotherShapeAreKeptAndAFutureOneReadsAsClosedNow) {
    BadInputHarness h;
    // The time comes from the harness's clock, which does not move during this test, so dates can
    // be compared exactly.
    const double now = StudioDate::fromTimePoint(h.queue.date()).secondsSinceReferenceDate;
    const std::string mixText = *encodeStudioMixText(badInputMix("Inner"));
    // NaN without quotes is not JSON, a date must be a number, and both fields are required. The
    // last text is a readable sound, but without the object around it that holds the closing date
    // it is no recovery entry.
    const std::vector<std::string> bad = {
        "{\"mix\": " + mixText + ", \"closed\": NaN}",
        "{\"mix\": " + mixText + ", \"closed\": \"yesterday\"}",
        "{\"mix\": " + mixText + "}",
        "{\"closed\": 5}",
        mixText,
    };
    std::vector<std::string> texts = bad;
    texts.push_back(*encodeRecoveredText({badInputMix("Now"), StudioDate{now}}));
    // An entry closed 1e9 seconds in the future is read as closed now. Otherwise it would sort
    // before the others and take far longer to expire.
    texts.push_back(*encodeRecoveredText({badInputMix("Future"), StudioDate{now + 1e9}}));
    h.library.values[std::string(kStudioRecoveryKey)] = textListValue(texts);

    const auto entries = h.session.loadRecovery();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mix.name, "Now") << "tied with the one read as now, the stored order stands";
    EXPECT_EQ(entries[1].mix.name, "Future");
    EXPECT_EQ(entries[1].closed, StudioDate{now});
    EXPECT_EQ(h.session.unreadableEntries(kStudioRecoveryKey), bad);
    // Deleting one entry rewrites the list. The remaining one is stored with the corrected date,
    // and the unreadable texts, which came first in the input, now follow it.
    h.session.deleteFromRecovery(entries[0].mix.id);
    const auto stored = h.stored(kStudioRecoveryKey);
    ASSERT_EQ(stored.size(), 1 + bad.size());
    EXPECT_EQ(decodeRecoveredText(stored[0])->closed, StudioDate{now}) << "written as read";
    EXPECT_EQ(std::vector<std::string>(stored.begin() + 1, stored.end()), bad);
}

TEST(StudioDraftsBadInput, duplicateIDsAndFiveHundredDraftsAreReadAndTheNextWriteKeeps120) {
    BadInputHarness h;
    const StudioMix twice = badInputMix("Twice");
    StudioMix again = twice;
    again.name = "Twice again";
    std::vector<std::string> texts = {*encodeStudioMixText(twice), *encodeStudioMixText(again)};
    for (int i = 0; i < 498; ++i) {
        texts.push_back(*encodeStudioMixText(badInputMix("Draft " + std::to_string(i))));
    }
    h.library.values[std::string(kStudioDraftsKey)] = textListValue(texts);
    // The limit of 120 applies when writing and not when reading, so all 500 entries are returned,
    // both with the shared id included.
    EXPECT_EQ(h.session.loadDrafts().size(), 500u);
    // When an id occurs twice, the lookup by id gives the later entry, whereas the store below
    // replaces the first one.
    EXPECT_EQ(h.session.readDraftStore().byID.at(twice.id).mix->name, "Twice again");

    StudioMix edited = twice;
    edited.name = "Edited";
    h.session.replaceMix(edited);
    h.session.storeDraft();
    const auto names = h.session.loadDrafts();
    ASSERT_EQ(names.size(), 120u);
    EXPECT_EQ(names[0].name, "Edited");
    EXPECT_EQ(names[1].name, "Twice again") << "only the first entry of the id is replaced";
}

TEST(StudioDraftsBadInput, aSoundThatCannotBeStoredKeepsItsPreviousText) {
    BadInputHarness h;
    const StudioMix mix = badInputMix("Kept");
    h.session.replaceMix(mix);
    h.session.storeDraft();
    const auto before = h.stored(kStudioDraftsKey);

    StudioMix huge = mix;
    huge.name = std::string(33 * 1024 * 1024, 'a'); // larger than a stored sound may be read back
    // The open sound takes the huge name, but storing it fails. The list must then stay exactly as
    // it was: dropping the old entry before the new text is known to be storable would lose the
    // sound.
    h.session.replaceMix(huge);
    h.session.storeDraft();
    EXPECT_EQ(h.stored(kStudioDraftsKey), before);
    EXPECT_EQ(h.session.loadDrafts().at(0).name, "Kept");
}

// Random stores, removals, put-backs and deletions over days: every sound stays in the drafts or in
// recovery unless deleted, expired or pushed past a limit, in the order the rules give.
TEST(StudioDraftsBadInput, randomMovesKeepEverySoundUnlessDeletedExpiredOrPastALimit) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        BadInputHarness h;
        // A fixed seed repeats the same moves with the same standard library, and the failure
        // message names the seed and step. Other libraries may draw other values, since the
        // standard does not fix the algorithms of the distributions.
        std::mt19937 random(seed);
        std::vector<std::string> drafts; // newest first
        struct Entry {
            std::string id;
            double closed;
        };
        std::vector<Entry> recovery; // latest first
        std::map<std::string, StudioMix> mixes;
        const auto now = [&] { return StudioDate::fromTimePoint(h.queue.date()).secondsSinceReferenceDate; };
        const auto expire = [&] {
            // An entry lives for less than 1296000 seconds, which is 15 days of 86400 seconds, so
            // at exactly that age it is already gone.
            std::erase_if(recovery, [&](const Entry& entry) { return !(now() - entry.closed < 1296000); });
        };
        const auto pick = [&](const std::vector<std::string>& ids) {
            return ids[std::uniform_int_distribution<std::size_t>(0, ids.size() - 1)(random)];
        };
        const int steps = seed <= 3 ? 300 : 900; // the longer runs pass both limits
        for (int step = 0; step < steps; ++step) {
            const int action = std::uniform_int_distribution<int>(0, 9)(random);
            // Of ten equally likely actions, 0 and 1 store a new sound, while 2 and 3 store an
            // edited draft, or a new sound if there are no drafts.
            if (action <= 3) { // store a new sound or an edited draft
                StudioMix mix = drafts.empty() || action <= 1 ? badInputMix("S" + std::to_string(step))
                                                              : mixes.at(pick(drafts));
                mix.name = "S" + std::to_string(step);
                mixes[mix.id] = mix;
                h.session.replaceMix(mix);
                h.session.storeDraft();
                // Storing moves an edited draft to the front instead of adding it twice, so its
                // old place is removed first. The minimum in the resize makes sure that the list
                // is cut to 120 but never filled up with empty ids.
                std::erase(drafts, mix.id);
                drafts.insert(drafts.begin(), mix.id);
                drafts.resize(std::min<std::size_t>(drafts.size(), 120));
            } else if (action <= 5 && !drafts.empty()) {
                const std::string id = pick(drafts);
                h.session.closeSoundToRecovery(mixes.at(id));
                std::erase(drafts, id);
                expire();
                std::erase_if(recovery, [&](const Entry& entry) { return entry.id == id; });
                recovery.insert(recovery.begin(), {id, now()});
                recovery.resize(std::min<std::size_t>(recovery.size(), 60));
            } else if (action <= 7 && !recovery.empty()) {
                expire();
                if (recovery.empty()) {
                    continue;
                }
                std::vector<std::string> ids;
                for (const Entry& entry : recovery) {
                    ids.push_back(entry.id);
                }
                const std::string id = pick(ids);
                // Action 6 puts the sound back at the front of the drafts, where it can push out
                // the last of 120. The other actions that get here delete it, and either way it
                // leaves recovery.
                if (action == 6) {
                    h.session.restoreFromRecovery(id, false);
                    std::erase(drafts, id);
                    drafts.insert(drafts.begin(), id);
                    drafts.resize(std::min<std::size_t>(drafts.size(), 120));
                } else {
                    h.session.deleteFromRecovery(id);
                }
                std::erase_if(recovery, [&](const Entry& entry) { return entry.id == id; });
            } else {
                // The clock moves by up to two days, so entries expire after a number of such
                // steps and not at once.
                h.queue.advance(std::uniform_real_distribution<double>(0, 2 * 86400)(random));
            }
            expire();
            std::vector<std::string> expectedRecovery;
            for (const Entry& entry : recovery) {
                expectedRecovery.push_back(entry.id);
            }
            ASSERT_EQ(h.draftIDs(), drafts) << "seed " << seed << " step " << step;
            ASSERT_EQ(h.recoveryIDs(), expectedRecovery) << "seed " << seed << " step " << step;
        }
    }
}

} // namespace
} // namespace zav
