/*
 * Checks the two text functions that follow language rules instead of bytes: an ordering for lists
 * of names and a search for a part within a text. Tables of UTF-8 cases pin down how case, digits,
 * accents and composed letters count, and a sort repeated on four threads must agree with the one
 * on the test's thread.
 */
#include "platform/LocalizedCompare.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace zav {
namespace {

// Reduces a result to -1, 0 or 1, so that the tables depend on its sign and not on its size.
int sign(int value) {
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

TEST(LocalizedCompare, namesInFileBrowserOrder) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Runs of digits compare by value: 2 comes before 10, although the byte '1' is below '2', and
    // 9 equals 09. An accent does make a difference, but é as one code point equals e followed by
    // a combining accent.
    const Case cases[] = {
        {"Hit 2", "Hit 10", -1},
        {"Hit 10", "Hit 2", 1},
        {"hit 2", "HIT 2", 0},
        {"door", "Door", 0},
        {"apple", "Banana", -1},
        {"file9", "file09", 0},
        {"cafe", "caf\xc3\xa9", -1},
        {"caf\xc3\xa9", "cafe\xcc\x81", 0},
        {"", "a", -1},
        {"a", "a", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(localizedStandardCompare(c.a, c.b)), c.order) << c.a << " vs " << c.b;
    }
}

TEST(LocalizedCompare, sortsTheSameOnEveryThread) {
    std::vector<std::string> names{"Take 10", "take 9", "Take 1", "Ambience", "\xc3\x81gua", "agua 2"};
    const auto sorted = [](std::vector<std::string> list) {
        std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
            return localizedStandardCompare(a, b) < 0;
        });
        return list;
    };
    // Água comes before "agua 2" because the accent weighs less than the further characters, and
    // both come before Ambience because g is below m.
    const std::vector<std::string> expected{"\xc3\x81gua", "agua 2", "Ambience",
                                            "Take 1",      "take 9", "Take 10"};
    EXPECT_EQ(sorted(names), expected);
    // The vector has its full size before the threads start, and each thread writes only its own
    // element, so no lock is needed.
    std::vector<std::vector<std::string>> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] { results[t] = sorted(names); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& result : results) {
        EXPECT_EQ(result, expected);
    }
}

TEST(LocalizedCaseInsensitiveContains, ignoresCaseAndCompositionButNotAccents) {
    struct Case {
        std::string text;
        std::string part;
        bool contained;
    };
    // One literal is split after \x9f because a hex escape takes every hex digit that follows and
    // would swallow the e.
    const std::vector<Case> cases{
        {"Adobe After Effects 2026", "after effects", true},
        {"com.adobe.AfterEffects.application", "aftereffects", true},
        {"STRASSE", "stra\xc3\x9f" "e", true},   // ß folds to ss
        {"Cafe\xcc\x81 Premiere", "caf\xc3\xa9", true}, // decomposed é meets composed é
        {"Cafe Premiere", "caf\xc3\xa9", false},        // accents count
        {"Premiere Rush", "rush", true},
        {"Premiere", "Premiere Pro", false},
        {"", "premiere", false},
        {"anything", "", true},
        {"\xff\xfe Premiere", "premiere", true}, // ill-formed bytes elsewhere do not hide a match
    };
    for (const Case& c : cases) {
        EXPECT_EQ(localizedCaseInsensitiveContains(c.text, c.part), c.contained) << c.text << " / " << c.part;
    }
}

} // namespace
} // namespace zav
