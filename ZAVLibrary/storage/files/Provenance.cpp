/*
 * Builds display text from the origin record of a downloaded sound and carries that record, and
 * the listing row around it, to and from JSON. Reading is strict: bytes are parsed in `decode`,
 * and `Provenance::fromJSON` then gives either a complete record or none. `DownloadRecord` nests
 * the same record through those two conversions, so a provenance that is refused there also
 * refuses the row. The functions share no state and no order of calls is needed.
 */
#include "storage/files/Provenance.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace zav {

// Empty parts vanish together with their punctuation: title "Rain", no author, licence name "CC0"
// and no page give "Rain (CC0)".
std::string Provenance::creditLine() const {
    std::string line = title;
    if (!author.empty()) {
        line += " by " + author;
    }
    if (!licenseName.empty()) {
        line += " (" + licenseName + ")";
    }
    if (!sourcePage.empty()) {
        line += " — " + sourcePage;
    }
    return line;
}

std::string Provenance::shortLicenseName(std::string_view licence) {
    const auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    // Trimming narrows only this view; `licence` itself stays whole for the fallback at the end.
    std::string_view rest = licence;
    while (!rest.empty() && isBlank(rest.front())) {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && isBlank(rest.back())) {
        rest.remove_suffix(1);
    }
    std::string t(rest);
    // `std::tolower` is undefined for negative values other than EOF, and bytes from 0x80 up are
    // negative where `char` is signed, so each byte goes in as `unsigned char`.
    std::transform(t.begin(), t.end(), t.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto contains = [&](std::string_view part) { return t.find(part) != std::string::npos; };
    if (t.empty()) {
        return "unknown";
    }
    // The order of the tests decides when several match: a text holding both "by-nc" and
    // "attribution" is answered "CC-BY-NC", because that test comes first.
    if (contains("publicdomain/zero") || contains("cc0")) {
        return "CC0";
    }
    if (contains("by-nc")) {
        return "CC-BY-NC";
    }
    if (contains("sampling")) {
        return "Sampling+";
    }
    if (contains("/by/") || contains("attribution")) {
        return "CC-BY";
    }
    // The pieces come from `licence`, not from the lower-cased copy, so their case survives. For
    // "a/Foo/" the pieces are "a", "Foo" and an empty one, which is skipped, leaving "Foo".
    std::string_view last;
    std::size_t start = 0;
    // A text ending in a slash brings `start` to exactly `size()`; `substr` accepts that and gives
    // an empty piece, while anything larger would throw.
    while (start <= licence.size()) {
        const auto slash = licence.find('/', start);
        const std::string_view piece =
            licence.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!piece.empty()) {
            last = piece;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return last.empty() ? std::string("licensed") : std::string(last);
}

nlohmann::ordered_json Provenance::toJSON() const {
    // The ordered type writes keys in the order they are set here; the plain `json` type would
    // sort them.
    nlohmann::ordered_json value;
    value["schema"] = schema;
    value["title"] = title;
    value["file"] = file;
    value["source"] = source;
    value["sourceUrl"] = sourceUrl;
    value["sourcePage"] = sourcePage;
    value["author"] = author;
    value["license"] = license;
    value["licenseName"] = licenseName;
    value["retrieved"] = retrieved;
    value["sizeBytes"] = sizeBytes;
    value["sizeKb"] = sizeKb;
    value["sha256"] = sha256;
    return value;
}

std::optional<Provenance> Provenance::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    Provenance record;
    // Both lambdas clear this one flag and carry on, so the fields are read without a test after
    // each, and the verdict falls once at the end.
    bool usable = true;
    const auto integer = [&](const char* key, std::int64_t& field) {
        const auto found = value.find(key);
        // A number written with a fraction, such as 3.0, is parsed as floating point and is
        // refused here.
        if (found == value.end() || !found->is_number_integer()) {
            usable = false;
            return;
        }
        field = found->get<std::int64_t>();
    };
    const auto text = [&](const char* key, std::string& field) {
        const auto found = value.find(key);
        if (found == value.end() || !found->is_string()) {
            usable = false;
            return;
        }
        field = found->get<std::string>();
    };
    integer("schema", record.schema);
    text("title", record.title);
    text("file", record.file);
    text("source", record.source);
    text("sourceUrl", record.sourceUrl);
    text("sourcePage", record.sourcePage);
    text("author", record.author);
    text("license", record.license);
    text("licenseName", record.licenseName);
    text("retrieved", record.retrieved);
    integer("sizeBytes", record.sizeBytes);
    integer("sizeKb", record.sizeKb);
    text("sha256", record.sha256);
    if (!usable) {
        return std::nullopt;
    }
    return record;
}

std::optional<Provenance> Provenance::decode(std::string_view bytes) {
    // The `false` turns parse exceptions off: malformed bytes come back as a discarded value,
    // which must be caught before `fromJSON`.
    const nlohmann::json value = nlohmann::json::parse(bytes, nullptr, false);
    if (value.is_discarded()) {
        return std::nullopt;
    }
    return fromJSON(value);
}

std::string Provenance::encode() const {
    // Invalid UTF-8 in a field is replaced rather than making the record impossible to store.
    return toJSON().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Provenance::sidecarName(std::string_view soundFileName) {
    // `stem` drops any folder part and only the last extension: "rain.final.wav" gives
    // "rain.final.provenance.json".
    const std::filesystem::path name{std::string(soundFileName)};
    return name.stem().string() + "." + kSidecarExtension;
}

nlohmann::ordered_json DownloadRecord::toJSON() const {
    nlohmann::ordered_json value;
    value["file"] = file;
    value["name"] = name;
    value["sizeKb"] = sizeKb;
    if (provenance) {
        value["provenance"] = provenance->toJSON();
    }
    return value;
}

std::optional<DownloadRecord> DownloadRecord::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto file = value.find("file");
    const auto name = value.find("name");
    const auto sizeKb = value.find("sizeKb");
    // Each iterator is compared with `end()` before it is dereferenced, so the order within every
    // pair matters.
    if (file == value.end() || !file->is_string() || name == value.end() || !name->is_string() ||
        sizeKb == value.end() || !sizeKb->is_number_integer()) {
        return std::nullopt;
    }
    DownloadRecord record;
    record.file = file->get<std::string>();
    record.name = name->get<std::string>();
    record.sizeKb = sizeKb->get<std::int64_t>();
    if (const auto provenance = value.find("provenance");
        provenance != value.end() && !provenance->is_null()) {
        // An absent or null provenance never gets here, so an empty result can only mean a record
        // that was refused.
        record.provenance = Provenance::fromJSON(*provenance);
        if (!record.provenance) {
            return std::nullopt;
        }
    }
    return record;
}

} // namespace zav
