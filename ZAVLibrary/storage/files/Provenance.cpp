#include "storage/files/Provenance.h"

#include <filesystem>

namespace zav {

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

nlohmann::ordered_json Provenance::toJSON() const {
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
    bool usable = true;
    const auto integer = [&](const char* key, std::int64_t& field) {
        const auto found = value.find(key);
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
    const std::filesystem::path name{std::string(soundFileName)};
    return name.stem().string() + "." + kSidecarExtension;
}

nlohmann::ordered_json DownloadRecord::toJSON() const {
    nlohmann::ordered_json value;
    value["file"] = file;
    value["name"] = name;
    value["sizeKb"] = sizeKb;
    value["provenance"] = provenance ? provenance->toJSON() : nlohmann::ordered_json(nullptr);
    return value;
}

} // namespace zav
