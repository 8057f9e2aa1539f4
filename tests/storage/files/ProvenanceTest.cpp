/*
 * Pins down the JSON forms and derived names of a sound's provenance record and of the download
 * row that can carry one. The tests start from the filled-in record that sample() builds and
 * change single fields or keys of it, so a failing case points at the part that was changed.
 * Encoded text is fed back through decoding and compared with the starting value by the records'
 * own equality. Malformed input is expected to come back as an empty optional rather than as an
 * exception.
 */
#include "storage/files/Provenance.h"

#include <gtest/gtest.h>

namespace zav {
namespace {

// Fills every field, so that a test can blank or break one of them and know that nothing else was
// missing.
Provenance sample() {
    Provenance record;
    record.schema = 1;
    record.title = "Rain on tin";
    record.file = "Rain.wav";
    record.source = "freesound";
    record.sourceUrl = "https://example.org/rain.wav";
    record.sourcePage = "https://example.org/rain";
    record.author = "mira";
    record.license = "https://creativecommons.org/licenses/by/4.0/";
    record.licenseName = "CC-BY";
    record.retrieved = "2025-03-01T14:05:09Z";
    record.sizeBytes = 5000;
    // 4 fits 5000 / 1024 = 4.88 rounded down.
    record.sizeKb = 4;
    // 64 characters is the length of a SHA-256 digest written in hexadecimal.
    record.sha256 = std::string(64, 'a');
    return record;
}

TEST(ProvenanceTest, theCreditLineAddsOnlyTheFieldsThatAreThere) {
    struct Case {
        const char* author;
        const char* licence;
        const char* page;
        const char* expected;
    };
    // The title stands in each row. The author brings its own "by", the licence its parentheses
    // and the page its dash, so an empty field takes its separator along.
    const Case cases[] = {
        {"mira", "CC-BY", "https://example.org/rain",
         "Rain on tin by mira (CC-BY) — https://example.org/rain"},
        {"", "CC-BY", "https://example.org/rain", "Rain on tin (CC-BY) — https://example.org/rain"},
        {"mira", "", "", "Rain on tin by mira"},
        {"", "", "https://example.org/rain", "Rain on tin — https://example.org/rain"},
        {"", "", "", "Rain on tin"},
    };
    for (const Case& c : cases) {
        Provenance record = sample();
        record.author = c.author;
        record.licenseName = c.licence;
        record.sourcePage = c.page;
        EXPECT_EQ(record.creditLine(), c.expected);
    }
}

TEST(ProvenanceTest, recordsSurviveTheirJsonFormWithExactlyTheThirteenKeys) {
    const Provenance record = sample();
    const auto value = record.toJSON();
    // The keys are collected in the order the object holds them, so the order is checked as well
    // as the names. A value type that sorts its keys would fail, with "author" in front.
    std::vector<std::string> keys;
    for (const auto& item : value.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"schema", "title", "file", "source", "sourceUrl", "sourcePage",
                                              "author", "license", "licenseName", "retrieved", "sizeBytes",
                                              "sizeKb", "sha256"}));
    EXPECT_EQ(Provenance::decode(record.encode()), record);
    EXPECT_EQ(record.encode().find('\n'), std::string::npos) << "compact";
}

TEST(ProvenanceTest, wrongJsonDecodesToNothing) {
    const std::string valid = sample().encode();
    auto without = [&](const char* key) {
        auto value = nlohmann::json::parse(valid);
        value.erase(key);
        return value.dump();
    };
    // Replaces the value of a key that is there and adds a key that is not; the unknown key at the
    // end relies on the second.
    auto with = [&](const char* key, nlohmann::json replacement) {
        auto value = nlohmann::json::parse(valid);
        value[key] = std::move(replacement);
        return value.dump();
    };
    // The rows go from text that is no JSON, through JSON of another shape, to objects with one
    // key missing or of the wrong type. Nothing is converted: "4" as text and 1.5 as a byte count
    // are refused, and a null author does not stand in for an empty one. The byte 0xFF in the last
    // row cannot occur in UTF-8.
    const std::string cases[] = {
        "",
        "not json",
        "{\"schema\":1,",
        "[]",
        "null",
        without("sha256"),
        without("schema"),
        with("sizeKb", "4"),
        with("sizeBytes", 1.5),
        with("title", 3),
        with("author", nullptr),
        std::string("{\"title\":\"\xff\"}"),
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(Provenance::decode(text).has_value()) << text;
    }
    // Keys it does not know are ignored.
    EXPECT_EQ(Provenance::decode(with("extra", true)), sample());
}

TEST(ProvenanceTest, theSidecarIsNamedAfterTheStem) {
    EXPECT_EQ(Provenance::sidecarName("Rain.wav"), "Rain.provenance.json");
    // Just the last extension goes: "hit.01.flac" loses ".flac" and keeps ".01".
    EXPECT_EQ(Provenance::sidecarName("hit.01.flac"), "hit.01.provenance.json");
}

TEST(ProvenanceTest, aDownloadRecordIsCodedWithItsFourKeysAndReadBack) {
    DownloadRecord row{"Rain.wav", "Rain", 4, sample()};
    const auto value = row.toJSON();
    EXPECT_EQ(value.dump(), "{\"file\":\"Rain.wav\",\"name\":\"Rain\",\"sizeKb\":4,\"provenance\":" +
                                sample().toJSON().dump() + "}");
    EXPECT_EQ(DownloadRecord::fromJSON(nlohmann::json::parse(value.dump())), row);
    // Without provenance the key is left out rather than written as null, but reading accepts both
    // forms.
    row.provenance.reset();
    EXPECT_EQ(row.toJSON().dump(), "{\"file\":\"Rain.wav\",\"name\":\"Rain\",\"sizeKb\":4}");
    EXPECT_EQ(DownloadRecord::fromJSON(nlohmann::json::parse(row.toJSON().dump())), row);
    EXPECT_EQ(DownloadRecord::fromJSON(
                  nlohmann::json::parse(R"({"file":"a.wav","name":"a","sizeKb":0,"provenance":null})")),
              (DownloadRecord{"a.wav", "a", 0, std::nullopt}));
    // Provenance that is present must be complete: one that holds just a schema refuses the whole
    // row instead of being dropped from it.
    for (const char* wrong : {R"({"file":"a.wav","name":"a"})", R"({"file":"a.wav","name":"a","sizeKb":"1"})",
                              R"({"file":"a.wav","name":"a","sizeKb":1,"provenance":{"schema":1}})", "[]"}) {
        EXPECT_FALSE(DownloadRecord::fromJSON(nlohmann::json::parse(wrong)).has_value()) << wrong;
    }
}

TEST(ProvenanceTest, shortLicenceNamesFollowTheFirstMatchingRule) {
    // A by-nc address also contains "by" and still gives CC-BY-NC, so the narrower rule has to be
    // tried first. Unknown text falls back to what follows its last slash once trailing slashes
    // are gone, so ".../terms/v2/" gives "v2" and slashes alone give "licensed". Other white space
    // is kept: " Some/Thing " gives "Thing " with its last space.
    const std::pair<const char*, const char*> cases[] = {
        {"", "unknown"},
        {"  \n\t ", "unknown"},
        {"https://creativecommons.org/publicdomain/zero/1.0/", "CC0"},
        {"CC0 1.0 Universal", "CC0"},
        {"https://creativecommons.org/licenses/by-nc/4.0/", "CC-BY-NC"},
        {"https://creativecommons.org/licenses/sampling+/1.0/", "Sampling+"},
        {"https://creativecommons.org/licenses/by/3.0/", "CC-BY"},
        {"Attribution 4.0", "CC-BY"},
        {"Custom licence", "Custom licence"},
        {"https://example.org/terms/v2/", "v2"},
        {" Some/Thing ", "Thing "},
        {"/", "licensed"},
        {"///", "licensed"},
    };
    for (const auto& [licence, expected] : cases) {
        EXPECT_EQ(Provenance::shortLicenseName(licence), expected) << licence;
    }
}

TEST(ProvenanceTest, sidecarsWithTheWrongShapeOrSizeReadAsNothingOrWhole) {
    // An array, numbers held as text, and a large but well-formed record.
    EXPECT_FALSE(Provenance::decode("[" + sample().encode() + "]").has_value());
    auto text = nlohmann::json::parse(sample().encode());
    text["schema"] = "1";
    EXPECT_FALSE(Provenance::decode(text.dump()).has_value());
    Provenance large = sample();
    // 1 << 20 is 1,048,576 characters; such a title must come back whole, neither cut nor refused.
    large.title = std::string(1 << 20, 'x');
    EXPECT_EQ(Provenance::decode(large.encode()), large);
    auto newer = nlohmann::json::parse(sample().encode());
    // A higher schema number does not refuse a record: it loads with the 2 it was given.
    newer["schema"] = 2;
    newer["note"] = "kept for later";
    ASSERT_TRUE(Provenance::decode(newer.dump()).has_value());
    EXPECT_EQ(Provenance::decode(newer.dump())->schema, 2);
}

} // namespace
} // namespace zav
