#include "storage/analysis/PropertyList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace zav {
namespace {

using nlohmann::json;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

json sampleTree() {
    json tree = json::object();
    tree["true"] = true;
    tree["false"] = false;
    tree["small"] = 7;
    tree["byte"] = 255;
    tree["short"] = 65535;
    tree["int"] = 4000000000LL;
    tree["big"] = 9000000000000000000LL;
    tree["negative"] = -42;
    tree["real"] = 0.1;
    tree["whole real"] = 2.0;
    tree["ascii"] = "/Users/someone/Sound Effects";
    tree["accents"] = "Géräusche – café";
    tree["beyond the plane"] = "bell \xF0\x9F\x94\x94";
    tree["empty"] = "";
    tree["no data"] = json::binary({});
    tree["data"] = json::binary(std::vector<std::uint8_t>(300, 0xAB));
    tree["fourteen"] = json::binary(std::vector<std::uint8_t>(14, 1));
    tree["fifteen"] = json::binary(std::vector<std::uint8_t>(15, 2));
    tree["array"] = json::array({1, "two", 3.5, json::array({false}), json::object({{"k", "v"}})});
    json many = json::object();
    for (int i = 0; i < 40; ++i) {
        many["key " + std::to_string(i)] = i;
    }
    tree["many"] = many;
    return tree;
}

TEST(PropertyList, BinaryFormReadsBackUnchanged) {
    const json tree = sampleTree();
    const auto bytes = binaryPropertyList(tree);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "bplist00");
    const auto back = parsePropertyList(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
}

TEST(PropertyList, LargeDictionariesUseWiderReferences) {
    // More than 65,536 objects need references of four bytes.
    json entries = json::object();
    for (int i = 0; i < 25000; ++i) {
        entries["id-" + std::to_string(i)] = {{"t", "100-" + std::to_string(i) + ".5"},
                                              {"p", {{"d", json::binary({1, 2, 3, 4, 5, 6, 7, 8})}}},
                                              {"same", "a text every entry repeats"}};
    }
    const json tree = {{"version", 1}, {"root", "/library"}, {"entries", entries}};
    const auto bytes = binaryPropertyList(tree);
    ASSERT_TRUE(bytes);
    const auto back = parsePropertyList(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
    // Equal strings are stored once.
    const std::string text(bytes->begin(), bytes->end());
    const std::string repeated = "a text every entry repeats";
    const auto first = text.find(repeated);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(repeated, first + 1), std::string::npos);
}

TEST(PropertyList, XMLFormIsReadToo) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>version</key><integer>1</integer>
    <key>root</key><string>/Sounds</string>
    <key>level</key><real>0.25</real>
    <key>rising</key><true/>
    <key>bytes</key><data>AAEC</data>
    <key>when</key><date>2024-01-01T00:00:00Z</date>
</dict>
</plist>
)";
    const auto value = parsePropertyList(bytesOf(xml));
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["version"], 1);
    EXPECT_TRUE((*value)["version"].is_number_integer());
    EXPECT_EQ((*value)["root"], "/Sounds");
    EXPECT_EQ((*value)["level"], 0.25);
    EXPECT_EQ((*value)["rising"], true);
    EXPECT_EQ((*value)["bytes"], json::binary({0, 1, 2}));
    EXPECT_TRUE((*value)["when"].is_null());
}

TEST(PropertyList, WhatIsNoPropertyListGivesNone) {
    const auto good = *binaryPropertyList(sampleTree());
    const std::vector<std::string> bad{
        "",
        "{\"version\": 1}",
        "bplist00",
        std::string(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
        std::string(good.begin(), good.end() - 1),
        "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
    };
    for (const std::string& bytes : bad) {
        EXPECT_FALSE(parsePropertyList(bytesOf(bytes))) << bytes.size() << " bytes";
    }
    // Random damage to a good file never crashes; whatever reads back is some value or none.
    std::mt19937 random(11);
    for (int round = 0; round < 200; ++round) {
        std::string damaged(good.begin(), good.end());
        for (int k = 0; k < 4; ++k) {
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        (void)parsePropertyList(bytesOf(damaged));
    }
}

TEST(PropertyList, ValuesAPropertyListCannotHoldAreRefused) {
    EXPECT_FALSE(binaryPropertyList(json(nullptr)));
    EXPECT_FALSE(binaryPropertyList(json::object({{"a", nullptr}})));
    EXPECT_FALSE(binaryPropertyList(json::object({{"a", "bad \xFF byte"}})));
    EXPECT_FALSE(binaryPropertyList(json::object({{"bad \xC0\x80 key", 1}})));
    EXPECT_TRUE(binaryPropertyList(json::array()));
}

} // namespace
} // namespace zav
