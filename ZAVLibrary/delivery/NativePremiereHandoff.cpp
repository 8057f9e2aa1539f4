/*
 * Encodes and decodes the JSON documents exchanged with a Premiere plugin and works out where they
 * lie on disk. Reading goes in layers: readDocument takes a bounded number of bytes from a file, a
 * decode function turns them into a typed value, and readStatus and isQueued then judge version,
 * age and project. A document that can't be read or decoded ends as none, so callers can't tell a
 * missing one from a malformed one. hasQueuedTransfer builds on this to find a request for a
 * project that has no current receipt yet.
 */
#include "delivery/NativePremiereHandoff.h"

#include "platform/BundleInfo.h"
#include "platform/JSONShape.h"
#include "storage/app/ApplicationFolders.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace zav::NativePremiereHandoff {

namespace {

using nlohmann::json;

// The status lies in the plugin's data folder; the request and the receipt lie together in the
// folder of one transfer.
constexpr std::string_view kStatusFileName = "status-v3.json";
constexpr std::string_view kRequestFileName = "request.json";
constexpr std::string_view kReceiptFileName = "receipt.json";

// The whole file when it is a regular file of at most kMaxDocumentBytes that reads without error. Opened
// without blocking, so a pipe or device placed there cannot stall the main thread.
std::optional<std::string> readDocument(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return std::nullopt;
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > kMaxDocumentBytes) {
        return std::nullopt;
    }
    // The file may grow while it is read: the limit holds for what is read, not for what fstat said.
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[16384];
    while (true) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        // Tested before the append, so the text held in memory stays within the limit; a file of
        // exactly kMaxDocumentBytes still passes.
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxDocumentBytes) {
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

std::optional<json> parseObject(std::string_view text) {
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return std::nullopt;
    }
    return value;
}

// The pointer leads into `object` and is valid just as long as that lives unchanged. A member that
// is present but null gives a pointer to a null value, not nullptr; decodeOptional treats the two
// alike, and requiredText refuses both.
const json* member(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<std::int64_t> requiredInteger(const json& object, const char* key) {
    const json* value = member(object, key);
    return value == nullptr ? std::nullopt : wholeJSONNumber(*value);
}

std::optional<std::string> requiredText(const json& object, const char* key) {
    const json* value = member(object, key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<Destination> decodeDestination(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    auto id = requiredText(value, "id");
    auto path = requiredText(value, "path");
    if (!id || !path) {
        return std::nullopt;
    }
    return Destination{std::move(*id), std::move(*path)};
}

std::optional<Timeline> decodeTimeline(const json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    auto id = requiredText(value, "id");
    // Ticks are kept as text, and a JSON number in their place is refused.
    auto ticks = requiredText(value, "ticks");
    if (!id || !ticks) {
        return std::nullopt;
    }
    return Timeline{std::move(*id), std::move(*ticks)};
}

// An optional member: missing or null is none (and fine); anything else must decode.
template <class Value, class Decode>
bool decodeOptional(const json& object, const char* key, Decode decode, std::optional<Value>& into) {
    // The return value says whether the document is acceptable, not whether a value was found:
    // absent or null gives true with `into` empty, while a value that doesn't decode gives false
    // and the caller drops the whole document.
    const json* value = member(object, key);
    if (value == nullptr || value->is_null()) {
        into.reset();
        return true;
    }
    into = decode(*value);
    return into.has_value();
}

json destinationJSON(const Destination& destination) {
    // A braced list whose elements are all pairs beginning with a string becomes a JSON object,
    // not an array.
    return json{{"id", destination.id}, {"path", destination.path}};
}

json timelineJSON(const Timeline& timeline) {
    return json{{"id", timeline.id}, {"ticks", timeline.ticks}};
}

} // namespace

Storage Storage::standard() {
    return Storage{applicationSupportFolder(), applicationFolder()};
}

// Composes paths without touching the disk, so a returned path says nothing about whether it
// exists. Version 25 puts the plugin's data under PluginsStorage/PPRO/25/External, while transfers
// and media go under `storage.support`.
Folders folders(const Storage& storage, std::int64_t majorVersion) {
    Folders result;
    result.uxp = storage.applicationSupport / "Adobe" / "UXP";
    result.installedMarker = result.uxp / "Plugins" / "External" /
                             (std::string(kPluginIdentifier) + "_" + std::string(kReceiverVersion)) /
                             "manifest.json";
    result.pluginData = result.uxp / "PluginsStorage" / "PPRO" / std::to_string(majorVersion) / "External" /
                        std::string(kPluginIdentifier) / "PluginData";
    result.statusFile = result.pluginData / kStatusFileName;
    result.transfers = storage.support / "Premiere Transfers";
    result.media = storage.support / "Premiere Media";
    return result;
}

// Takes the first non-empty piece between dots and reads it as a whole number: "25.1.0" gives 25,
// ".25" gives 25 too, and "25b.1" or "..." gives none.
std::optional<std::int64_t> majorVersion(std::string_view versionText) {
    std::string_view piece;
    while (!versionText.empty()) {
        const auto dot = versionText.find('.');
        piece = versionText.substr(0, dot);
        versionText = dot == std::string_view::npos ? std::string_view{} : versionText.substr(dot + 1);
        if (!piece.empty()) {
            break;
        }
    }
    if (piece.empty()) {
        return std::nullopt;
    }
    // A sign is allowed, as a decimal integer reader takes one; nothing else around the digits.
    bool negative = false;
    if (piece.front() == '+' || piece.front() == '-') {
        negative = piece.front() == '-';
        piece.remove_prefix(1);
    }
    if (piece.empty() || piece.front() == '+' || piece.front() == '-') {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), magnitude);
    if (error != std::errc{} || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    // The magnitude is read unsigned, so the range check has to allow one more below zero than
    // above: 9223372036854775808 is refused, yet with a minus sign it is the lowest int64. That
    // value gets its own branch, because its positive form doesn't fit the signed type and
    // couldn't be negated there.
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > kMax + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                     : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

// Expects groups of 8, 4, 4, 4 and 12 hex digits, which puts the hyphens at 8, 13, 18 and 23. Both
// letter cases pass, and version bits aren't looked at.
bool isUuidText(std::string_view text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (index == 8 || index == 13 || index == 18 || index == 23) {
            if (character != '-') {
                return false;
            }
        } else if (!((character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
                     (character >= 'A' && character <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Checks shape alone. Version, receiver and age are left to readStatus, so a stale status still
// decodes here.
std::optional<Status> decodeStatus(std::string_view text) {
    const auto object = parseObject(text);
    if (!object) {
        return std::nullopt;
    }
    Status status;
    const auto version = requiredInteger(*object, "version");
    auto receiver = requiredText(*object, "receiver");
    const json* time = member(*object, "time");
    if (!version || !receiver || time == nullptr || !time->is_number()) {
        return std::nullopt;
    }
    status.version = *version;
    status.receiver = std::move(*receiver);
    status.time = time->get<double>();
    if (!decodeOptional(*object, "project", decodeDestination, status.project) ||
        !decodeOptional(*object, "timeline", decodeTimeline, status.timeline)) {
        return std::nullopt;
    }
    return status;
}

std::optional<Request> decodeRequest(std::string_view text) {
    const auto object = parseObject(text);
    if (!object) {
        return std::nullopt;
    }
    const auto version = requiredInteger(*object, "version");
    const json* project = member(*object, "project");
    const json* timeline = member(*object, "timeline");
    const json* files = member(*object, "files");
    if (!version || project == nullptr || timeline == nullptr || files == nullptr || !files->is_array()) {
        return std::nullopt;
    }
    Request request;
    request.version = *version;
    // Unlike in a status, project and timeline are required here: both must be objects, so null
    // refuses the request.
    auto destination = decodeDestination(*project);
    auto sequence = decodeTimeline(*timeline);
    if (!destination || !sequence) {
        return std::nullopt;
    }
    request.project = std::move(*destination);
    request.timeline = std::move(*sequence);
    request.files.reserve(files->size());
    // One entry that isn't text refuses the whole request, so no partial file list gets through;
    // an empty list is accepted.
    for (const json& file : *files) {
        if (!file.is_string()) {
            return std::nullopt;
        }
        request.files.push_back(file.get<std::string>());
    }
    return request;
}

std::optional<Receipt> decodeReceipt(std::string_view text) {
    const auto object = parseObject(text);
    if (!object) {
        return std::nullopt;
    }
    const auto version = requiredInteger(*object, "version");
    const auto imported = requiredInteger(*object, "imported");
    const auto placed = requiredInteger(*object, "placed");
    const auto organized = requiredInteger(*object, "organized");
    if (!version || !imported || !placed || !organized) {
        return std::nullopt;
    }
    // The values must follow the order of Receipt's fields. The four numbers share one integer
    // type, so a swap would compile unnoticed.
    Receipt receipt{*version, *imported, *placed, *organized, std::nullopt};
    const auto decodeText = [](const json& value) -> std::optional<std::string> {
        if (!value.is_string()) {
            return std::nullopt;
        }
        return value.get<std::string>();
    };
    if (!decodeOptional(*object, "error", decodeText, receipt.error)) {
        return std::nullopt;
    }
    return receipt;
}

std::string encodeRequest(const Request& request) {
    // Starting from json::array() makes an empty list come out as [], where a default json would
    // be written as null.
    json files = json::array();
    for (const auto& file : request.files) {
        files.push_back(file);
    }
    const json object{{"version", request.version},
                      {"project", destinationJSON(request.project)},
                      {"timeline", timelineJSON(request.timeline)},
                      {"files", std::move(files)}};
    return object.dump();
}

std::optional<Request> readRequest(const std::filesystem::path& transferFolder) {
    const auto bytes = readDocument(transferFolder / kRequestFileName);
    return bytes ? decodeRequest(*bytes) : std::nullopt;
}

std::optional<Receipt> readReceipt(const std::filesystem::path& transferFolder) {
    const auto bytes = readDocument(transferFolder / kReceiptFileName);
    return bytes ? decodeReceipt(*bytes) : std::nullopt;
}

std::optional<Status> readStatus(const std::filesystem::path& pluginData, const WallClock& clock) {
    const auto bytes = readDocument(pluginData / kStatusFileName);
    if (!bytes) {
        return std::nullopt;
    }
    auto status = decodeStatus(*bytes);
    if (!status || status->version != kExchangeVersion || status->receiver != kReceiverVersion) {
        return std::nullopt;
    }
    // In milliseconds, the stamp's own unit, so that the 6 s edge is exact.
    const double nowMilliseconds =
        std::chrono::duration<double, std::milli>(clock().time_since_epoch()).count();
    // Age counts in both directions: a stamp 5999 ms old or 5999 ms ahead passes, one of 6000 ms
    // is refused. The clock is asked after the file has been read, so the time spent reading
    // counts too.
    if (!(std::fabs(nowMilliseconds - status->time) < kStatusLifetimeSeconds * 1000.0)) {
        return std::nullopt;
    }
    return status;
}

std::optional<Status> readStatus(const std::filesystem::path& pluginData,
                                 std::chrono::system_clock::time_point now) {
    return readStatus(pluginData, [now] { return now; });
}

std::optional<Status> readStatus(const std::filesystem::path& pluginData) {
    return readStatus(pluginData, [] { return std::chrono::system_clock::now(); });
}

bool isQueued(const std::filesystem::path& entry, const Destination& project) {
    // A path that ends in a slash has an empty filename; its parent path is the same folder
    // without the slash, whose name is the one wanted.
    std::filesystem::path name = entry.filename();
    if (name.empty()) {
        name = entry.parent_path().filename();
    }
    if (!isUuidText(name.native())) {
        return false;
    }
    // The receipt first: most transfers in the folder are handled ones, and those need no request read.
    const auto receipt = readReceipt(entry);
    // Just a receipt of the current exchange version marks the transfer as handled, with or
    // without an error text in it. An unreadable one, or one of another version, lets the request
    // decide.
    if (receipt && receipt->version == kExchangeVersion) {
        return false;
    }
    const auto request = readRequest(entry);
    return request && request->version == kExchangeVersion && request->project == project;
}

bool hasQueuedTransfer(const std::filesystem::path& pluginData, const Destination& project) {
    // Stops at the first match. Other entries, such as the status file, fail the name test in
    // isQueued without being opened. The iterator throws when the folder can't be opened, while
    // the readers above return none.
    for (const auto& entry : std::filesystem::directory_iterator(pluginData)) {
        if (isQueued(entry.path(), project)) {
            return true;
        }
    }
    return false;
}

std::optional<std::filesystem::path> installerURL(const std::filesystem::path& resources) {
    const auto installer = resources / "PremiereAutomatic.ccx";
    // With an error_code, a failed check doesn't throw and reads as not existing.
    std::error_code error;
    if (!std::filesystem::exists(installer, error)) {
        return std::nullopt;
    }
    return installer;
}

std::optional<std::filesystem::path> installerURL() {
    return installerURL(resourcesFolder());
}

} // namespace zav::NativePremiereHandoff
