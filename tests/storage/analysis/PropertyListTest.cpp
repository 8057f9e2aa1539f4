/*
 * Checks the conversion between json trees and property lists: binaryPropertyList writes the
 * binary form, and parsePropertyList reads both the binary and the XML form. Round trips send a
 * tree through both functions and expect an equal tree back. Files that the writer would not
 * produce are built byte by byte with binaryFile or written out as XML, then passed to the reader
 * through bytesOf. Both functions give an empty optional for input they refuse, and one bad value
 * refuses the whole tree or file.
 */
#include "storage/analysis/PropertyList.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>

namespace zav {
namespace {

using nlohmann::json;

// The span only points into the text, so the text must outlive it. A temporary passed within the
// same call expression lives long enough; a span kept from a temporary would dangle.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The values sit on the edges of the binary format. Integers take one, two, four or eight bytes,
// and negative ones eight. A marker byte holds a length up to 14, so 15 bytes of data, the long
// texts and the dictionary of 40 keys need a separate length. Accented text is stored as UTF-16,
// and the bell lies beyond its first plane and takes a surrogate pair.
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
        // Each entry brings at least four objects that cannot be shared: its key, the text under
        // "t", and two dictionaries with their own place in the tree. That makes 100,000 objects
        // for 25,000 entries, well over the limit.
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
    // The test must stop here if the text is missing: npos + 1 wraps to 0, so the next search
    // would start over, find nothing and pass.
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
    // json compares numbers by value, so 1 equals 1.0; the type needs a check of its own.
    EXPECT_TRUE((*value)["version"].is_number_integer());
    EXPECT_EQ((*value)["root"], "/Sounds");
    EXPECT_EQ((*value)["level"], 0.25);
    EXPECT_EQ((*value)["rising"], true);
    EXPECT_EQ((*value)["bytes"], json::binary({0, 1, 2}));
    // A date does not make the file unreadable but comes out as null. Such a tree cannot be
    // written back, since binaryPropertyList refuses null.
    EXPECT_TRUE((*value)["when"].is_null());
}

TEST(PropertyList, WhatIsNoPropertyListGivesNone) {
    const auto good = *binaryPropertyList(sampleTree());
    // These are, in turn, nothing at all, JSON text, a header alone, half a file, a file one byte
    // short and XML that stops early. The binary form keeps its trailer in the last 32 bytes, so
    // losing a single byte shifts each field in it.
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
    // The fixed seed repeats the same damage on each run, so a crash can be reproduced. Each round
    // starts from a fresh copy, so damage never adds up beyond four bytes.
    for (int round = 0; round < 200; ++round) {
        std::string damaged(good.begin(), good.end());
        for (int k = 0; k < 4; ++k) {
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        (void)parsePropertyList(bytesOf(damaged));
    }
}

// A binary property list of hand-made objects (each a byte string), object `top` at the top, one-byte
// offsets and references.
std::string binaryFile(const std::vector<std::string>& objects, std::size_t top = 0) {
    // For the single object 0x09 the header fills bytes 0 to 7, the object is at 8, the offset
    // table at 9 and the trailer from 10 to 41. Offsets are cut to one byte, so each object must
    // start before byte 256.
    std::string file = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(file.size());
        file += object;
    }
    const std::size_t table = file.size();
    for (const std::size_t offset : offsets) {
        file.push_back(static_cast<char>(offset));
    }
    // The trailer is 32 bytes: six unused, the size of an offset, the size of a reference, then
    // the object count, the top object and the position of the offset table, each as eight bytes
    // with the highest first.
    file += std::string(6, '\0');
    file += std::string{'\x01', '\x01'};
    for (const std::uint64_t value : {std::uint64_t{objects.size()}, std::uint64_t{top}, std::uint64_t{table}}) {
        for (int shift = 56; shift >= 0; shift -= 8) {
            file.push_back(static_cast<char>(value >> shift));
        }
    }
    return file;
}

TEST(PropertyList, HostileBinaryFilesAreRefusedWhole) {
    // Lengths are given because a literal with zero bytes would otherwise end at the first one.
    // The marker 0x62 means a UTF-16 string of two units, and 0x61 one of a single unit.
    const std::string utf16("\x62\x00\xE9\x00\x41", 5);    // "éA"
    const std::string zeroUnit("\x62\x00\xE9\x00\x00", 5); // "é" and a zero character
    const std::string loneSurrogate = std::string("\x61\xDC\x00", 3);     // a low surrogate alone
    const std::string unpairedHigh = std::string("\x62\xD8\x00\x00\x41", 5);
    // In the markers, 0xD1 is a dictionary of one pair whose next bytes refer to key and value,
    // 0xA1 an array of one, 0x5_ an ASCII string and 0x09 true. The 16-byte integer has 1 in its
    // upper half, which is 2^64. Literals such as "\x53" "a" are split because the letter would
    // otherwise be read as part of the hex escape.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a zero character in a UTF-16 string", binaryFile({zeroUnit})},
        {"a zero character in a dictionary key", binaryFile({"\xD1\x01\x02", zeroUnit, "\x09"})},
        {"a zero byte in an ASCII string", binaryFile({std::string("\x53" "a\0b", 4)})},
        {"a byte above 127 in an ASCII string", binaryFile({"\x52" "a\xE9"})},
        {"an unpaired low surrogate", binaryFile({loneSurrogate})},
        {"an unpaired high surrogate", binaryFile({unpairedHigh})},
        {"a key that is no string", binaryFile({"\xD1\x01\x02", "\x10\x01", "\x09"})},
        {"an array that holds itself", binaryFile({std::string("\xA1\x00", 2)})},
        {"a reference past the objects", binaryFile({"\xA1\x05"})},
        {"a string longer than the file", binaryFile({"\x5F\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"})},
        {"an unknown marker", binaryFile({"\x70"})},
        {"a 16-byte integer beyond 64 bits", binaryFile({std::string("\x14\x00\x00\x00\x00\x00\x00\x00\x01"
                                                                     "\x00\x00\x00\x00\x00\x00\x00\x00", 17)})},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parsePropertyList(bytesOf(c.bytes))) << c.what;
    }
    // The same shapes without the fault read.
    EXPECT_EQ(parsePropertyList(bytesOf(binaryFile({utf16}))), json("\xC3\xA9" "A"));
    EXPECT_EQ(parsePropertyList(bytesOf(binaryFile({"\xD1\x01\x02", utf16, "\x09"}))),
              json::object({{"\xC3\xA9" "A", true}}));

    // Containers that share children: each level doubles the values. Up to the file's own size in values
    // it reads; 2^40 values from 150 bytes are refused at once instead of taking forever.
    std::vector<std::string> doubling;
    for (int level = 0; level < 40; ++level) {
        // Array n refers twice to object n + 1, so the string at the end is reached 2^40 times
        // although no array contains itself. A check for cycles alone would not stop this.
        doubling.push_back(std::string{'\xA2', static_cast<char>(level + 1), static_cast<char>(level + 1)});
    }
    doubling.push_back("\x51" "a");
    EXPECT_FALSE(parsePropertyList(bytesOf(binaryFile(doubling))));
    EXPECT_EQ(parsePropertyList(bytesOf(binaryFile({"\xA2\x01\x01", "\x51" "a"}))), json::array({"a", "a"}));
}

// The numbers lie on both sides of each change of width. The largest unsigned value does not fit
// the signed eight-byte form and needs sixteen bytes.
TEST(PropertyList, IntegersKeepTheirValueAcrossTheWholeRange) {
    const json tree = json::array({0, 255, 256, 65535, 65536, 4294967295LL, 4294967296LL,
                                   std::numeric_limits<std::int64_t>::max(), -1,
                                   std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::uint64_t>::max()});
    const auto back = parsePropertyList(*binaryPropertyList(tree));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, tree);
    // Equality alone is not enough here: json casts to signed when it compares signed with
    // unsigned, so −1 would equal the largest unsigned value.
    EXPECT_TRUE(back->back().is_number_unsigned());
}

TEST(PropertyList, XMLTextWithAZeroByteIsRefusedBeforeLibplistSeesIt) {
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // The lengths count the zero byte, which would otherwise end the literal. Held as a C string,
    // such a text would end at the zero and "a\0b" would pass for "a", so it is refused as an
    // element, as a key and inside CDATA.
    for (const std::string& body : {std::string("<string>a\0b</string>", 20), std::string("<dict><key>a\0b</key><true/></dict>", 34),
                                    std::string("<string><![CDATA[a\0b]]></string>", 32)}) {
        EXPECT_FALSE(parsePropertyList(bytesOf(head + body + "</plist>"))) << body.size();
    }
    EXPECT_FALSE(parsePropertyList(bytesOf(head + "<string>\xFF\xFE</string></plist>"))) << "not UTF-8";
}

// Null is refused at any depth, and text must be valid UTF-8 in keys as well as values: 0xFF never
// occurs there, and C0 80 is an overlong form of the zero character. An empty container is fine.
TEST(PropertyList, ValuesAPropertyListCannotHoldAreRefused) {
    EXPECT_FALSE(binaryPropertyList(json(nullptr)));
    EXPECT_FALSE(binaryPropertyList(json::object({{"a", nullptr}})));
    EXPECT_FALSE(binaryPropertyList(json::object({{"a", "bad \xFF byte"}})));
    EXPECT_FALSE(binaryPropertyList(json::object({{"bad \xC0\x80 key", 1}})));
    EXPECT_TRUE(binaryPropertyList(json::array()));
}

} // namespace
} // namespace zav
