// The records' counts, the stop flag and the JSON form of the transfer record files.
#include "maintenance/SoundCentralization.h"

#include "platform/Task.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <variant>

namespace zav {

// Goes by the outcome and not by the operation: a move whose original is still in place counts as
// copied. `movedCount` takes the rest, so the two add up to the number of receipts.
std::size_t SoundCentralization::Report::copiedCount() const {
    return static_cast<std::size_t>(std::count_if(
        receipts.begin(), receipts.end(), [](const Receipt& receipt) { return !receipt.originalRemoved; }));
}

std::size_t SoundCentralization::Report::movedCount() const {
    return receipts.size() - copiedCount();
}

// `stop` sets the flag under the lock, so it can be called from another thread than the working
// one. The work ends when it next calls `check`, not at once.
void SoundCentralization::Cancellation::stop() {
    const std::lock_guard guard(lock_);
    stopped_ = true;
}

bool SoundCentralization::Cancellation::stopped() const {
    const std::lock_guard guard(lock_);
    return stopped_;
}

void SoundCentralization::Cancellation::check() const {
    if (stopped()) {
        throw CancellationError();
    }
}

namespace {

// A small JSON tree that writes itself the way the records are stored: members sorted by key, two
// blanks of indentation per level, "/" escaped as "\/".
struct Json {
    using Object = std::map<std::string, Json>;
    using Array = std::vector<Json>;
    // Whole numbers have their own alternative because a double holds them exactly just up to
    // 2^53, and inode numbers may be larger. A default-made value holds the first alternative,
    // false.
    std::variant<bool, std::uint64_t, double, std::string, Array, Object> value;

    static Json object() { return Json{Object{}}; }
    // Adds the member if the key is new. On a value that is not an object `std::get` throws.
    Json& operator[](const std::string& key) { return std::get<Object>(value)[key]; }
};

void write(std::string& out, const Json& json, int depth) {
    // The caller has already indented the line on which a value starts, so these two serve the
    // lines after it: at depth 0 members stand two blanks in and the closing bracket none.
    const std::string indent(static_cast<std::size_t>(depth + 1) * 2, ' ');
    const std::string closing(static_cast<std::size_t>(depth) * 2, ' ');
    if (const bool* flag = std::get_if<bool>(&json.value)) {
        out += *flag ? "true" : "false";
    } else if (const std::uint64_t* number = std::get_if<std::uint64_t>(&json.value)) {
        out += std::to_string(*number);
    } else if (const double* real = std::get_if<double>(&json.value)) {
        char buffer[64];
        // Writes the shortest digits that read back as the same double, and with a point whatever
        // the locale. There is no terminating zero, hence the end pointer in the append.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *real);
        out.append(buffer, result.ptr);
    } else if (const std::string* text = std::get_if<std::string>(&json.value)) {
        appendJSONString(out, *text);
    } else if (const Json::Array* array = std::get_if<Json::Array>(&json.value)) {
        if (array->empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < array->size(); ++i) {
            out += indent;
            write(out, (*array)[i], depth + 1);
            out += i + 1 < array->size() ? ",\n" : "\n";
        }
        out += closing + "]";
    } else {
        const Json::Object& object = std::get<Json::Object>(json.value);
        if (object.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        std::size_t i = 0;
        // The map yields the keys in sorted order, so the order in which the encoders below assign
        // members has no effect on the output.
        for (const auto& [key, member] : object) {
            out += indent;
            appendJSONString(out, key);
            out += " : ";
            write(out, member, depth + 1);
            out += ++i < object.size() ? ",\n" : "\n";
        }
        out += closing + "}";
    }
}

// The absolute URL string of a path: file scheme, percent-encoded, folders ending in "/".
std::string fileURL(const std::filesystem::path& path, bool folder) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : path.string()) {
        // `char` may be signed; without the cast a byte from 0x80 up would give a negative index
        // into `digits`.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') ||
                           std::string_view("-._~/!$&'()*+,;=:@").find(c) != std::string_view::npos;
        if (plain) {
            url += c;
        } else {
            url += '%';
            url += digits[byte >> 4];
            url += digits[byte & 0xF];
        }
    }
    // The root folder "/" already ends in a slash and does not get a second one.
    if (folder && (url.empty() || url.back() != '/')) {
        url += '/';
    }
    return url;
}

Json text(std::string value) {
    return Json{std::move(value)};
}

Json date(std::chrono::system_clock::time_point time) {
    // Seconds since 1 January 2001 00:00:00 UTC.
    constexpr double referenceEpoch = 978307200.0;
    // The clock counts from 1970, so the offset between the two epochs is taken off: 978307201.5
    // becomes 1.5. Times before 2001 come out negative, and fractions of a second are kept as far
    // as a double holds them.
    const double unixSeconds = std::chrono::duration<double>(time.time_since_epoch()).count();
    return Json{unixSeconds - referenceEpoch};
}

// Meant for folders alone: each URL gets the closing slash. The order of the list is kept.
Json paths(const std::vector<std::filesystem::path>& folders) {
    Json::Array array;
    for (const std::filesystem::path& folder : folders) {
        array.push_back(text(fileURL(folder, true)));
    }
    return Json{std::move(array)};
}

Json texts(const std::vector<std::string>& lines) {
    Json::Array array;
    for (const std::string& line : lines) {
        array.push_back(text(line));
    }
    return Json{std::move(array)};
}

Json encodeStamp(const SoundCentralization::Stamp& stamp) {
    Json json = Json::object();
    json["size"] = Json{stamp.size};
    json["modified"] = date(stamp.modified);
    json["inode"] = Json{stamp.inode};
    json["device"] = Json{stamp.device};
    return json;
}

Json encodeFile(const SoundCentralization::File& file) {
    Json json = Json::object();
    json["source"] = text(fileURL(file.source, false));
    json["root"] = text(fileURL(file.root, true));
    json["relative"] = text(file.relative);
    json["pack"] = text(file.pack);
    json["subfolders"] = texts(file.subfolders);
    json["category"] = text(file.category);
    json["stamp"] = encodeStamp(file.stamp);
    // Without a protection the key is left out, not written with an empty text.
    if (file.protection) {
        json["protection"] = text(*file.protection);
    }
    return json;
}

Json encodeEntry(const SoundCentralization::Entry& entry) {
    Json json = Json::object();
    json["file"] = encodeFile(entry.file);
    json["destination"] = text(fileURL(entry.destination, false));
    json["relative"] = text(entry.relative);
    json["operation"] = text(std::string(SoundCentralization::toString(entry.operation)));
    return json;
}

// `operation` and `originalRemoved` are both written because they can differ: a move may have left
// its original in place, and the counts of the report rest on the second. `error` appears just
// when there is one.
Json encodeReceipt(const SoundCentralization::Receipt& receipt) {
    Json json = Json::object();
    json["source"] = text(fileURL(receipt.source, false));
    json["destination"] = text(fileURL(receipt.destination, false));
    json["relative"] = text(receipt.relative);
    json["operation"] = text(std::string(SoundCentralization::toString(receipt.operation)));
    json["digest"] = text(receipt.digest);
    json["originalRemoved"] = Json{receipt.originalRemoved};
    if (receipt.error) {
        json["error"] = text(*receipt.error);
    }
    return json;
}

// Starts at depth 0 and adds no newline after the last bracket.
std::string render(const Json& json) {
    std::string out;
    write(out, json, 0);
    return out;
}

} // namespace

// Entries go into an array, which keeps the order of the plan, unlike the members of an object.
// The same plan gives the same text each time.
std::string SoundCentralization::encode(const Plan& plan) {
    Json json = Json::object();
    json["id"] = text(plan.id.text());
    json["roots"] = paths(plan.roots);
    json["destination"] = text(fileURL(plan.destination, true));
    Json::Array entries;
    for (const Entry& entry : plan.entries) {
        entries.push_back(encodeEntry(entry));
    }
    json["entries"] = Json{std::move(entries)};
    json["cleanEmptyFolders"] = Json{plan.cleanEmptyFolders};
    return render(json);
}

// `planID` ties the report to its plan, whose own id is written under "id". The copied and moved
// counts are not stored, as they follow from the receipts.
std::string SoundCentralization::encode(const Report& report) {
    Json json = Json::object();
    json["planID"] = text(report.planID.text());
    Json::Array receipts;
    for (const Receipt& receipt : report.receipts) {
        receipts.push_back(encodeReceipt(receipt));
    }
    json["receipts"] = Json{std::move(receipts)};
    json["failures"] = texts(report.failures);
    // Written as plain texts, in contrast to the roots of a plan, which become URLs.
    json["removedFolders"] = texts(report.removedFolders);
    json["cancelled"] = Json{report.cancelled};
    if (report.journal) {
        json["journal"] = text(fileURL(*report.journal, false));
    }
    return render(json);
}

} // namespace zav
