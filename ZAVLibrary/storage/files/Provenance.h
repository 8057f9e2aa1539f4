#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

// Where a downloaded sound came from and under which licence: the record kept as JSON in the sound's
// provenance sidecar ("<stem>.provenance.json" beside it in the Downloads folder), and one row of the
// downloads listing. Pure values; any thread.
namespace zav {

struct Provenance {
    // The extension that, added to a sound's file-name stem after a full stop, names its sidecar.
    static constexpr const char* kSidecarExtension = "provenance.json";

    std::int64_t schema = 1;
    std::string title;
    std::string file; // the download's file name inside the Downloads folder
    std::string source;
    std::string sourceUrl;
    std::string sourcePage;
    std::string author;
    std::string license;
    std::string licenseName; // "CC0", "CC-BY", "CC-BY-NC", "Sampling+" or another word
    std::string retrieved;
    std::int64_t sizeBytes = 0;
    std::int64_t sizeKb = 0;
    std::string sha256;

    // The title; " by " and the author when there is one; " (licence name)" when there is one; " — " and
    // the source page when there is one.
    std::string creditLine() const;

    // The short name of a licence URL or text: "unknown" for blank text, then by the first substring of the
    // trimmed, lower-cased text that matches: "publicdomain/zero" or "cc0" → "CC0", "by-nc" → "CC-BY-NC",
    // "sampling" → "Sampling+", "/by/" or "attribution" → "CC-BY"; otherwise the last non-empty piece
    // between slashes of the text as given, and "licensed" when it is slashes only.
    static std::string shortLicenseName(std::string_view licence);

    // The JSON object with exactly the thirteen keys, and back: `fromJSON` accepts only an object that
    // holds every key with a value of the right kind (integers for the three numbers, text for the rest)
    // and answers none for anything else. `decode` does the same from bytes and never throws.
    nlohmann::ordered_json toJSON() const;
    static std::optional<Provenance> fromJSON(const nlohmann::json& value);
    static std::optional<Provenance> decode(std::string_view bytes);
    std::string encode() const;

    // The sidecar's file name for a sound's file name: its stem, ".", "provenance.json".
    static std::string sidecarName(std::string_view soundFileName);

    friend bool operator==(const Provenance&, const Provenance&) = default;
};

// One row of the downloads listing.
struct DownloadRecord {
    std::string file; // the file name with its extension
    std::string name; // the file name without its extension
    std::int64_t sizeKb = 0;
    std::optional<Provenance> provenance; // none when the sidecar is missing or cannot be decoded

    // Coded with the keys "file", "name", "sizeKb" and "provenance" in that order, "provenance" left out
    // when none. Reading needs the first three with their kinds and takes a missing (or null) provenance as
    // none; a provenance that is there but unreadable, like anything else wrong, makes the whole row none.
    nlohmann::ordered_json toJSON() const;
    static std::optional<DownloadRecord> fromJSON(const nlohmann::json& value);

    friend bool operator==(const DownloadRecord&, const DownloadRecord&) = default;
};

} // namespace zav
