/*
 * Turns the list of sent records into JSON text and back. Writing appends each record's fields
 * straight to one string; reading parses the whole document, checks every record field by field
 * and gives none if a single one does not fit. Dates travel as UTC text in whole seconds, through
 * a formatter and a strict parser that serve both directions. The two sides must agree on key
 * names and on which fields may be left out.
 */
#include "delivery/SentRecordCoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Utf8.h"

namespace zav {
namespace {

using Date = NativeSentRecord::Date;

// Two to four ASCII digits at `text[at…]` as a number; none when any is not a digit.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    // The caller must have checked that the range lies inside the text; `parseSentDate` does so by
    // its length test. Signs and spaces are refused, and four digits cannot overflow an int.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// An absent key and a null both mean none. A value of another type clears `valid`, which is not
// set back to true here, so one flag can gather the outcome of several calls.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key, bool& valid) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_string()) {
        valid = false;
        return std::nullopt;
    }
    return found->get<std::string>();
}

std::optional<NativeSentRecord> decodeRecord(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    // Hands out a pointer into the parsed object instead of a copy; it holds for as long as
    // `object` does. Null covers both a missing key and a wrong type.
    const auto text = [&](const char* key) -> const std::string* {
        const auto found = object.find(key);
        return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    const std::string* path = text("path");
    const std::string* title = text("title");
    const std::string* edit = text("edit");
    const std::string* created = text("created");
    const std::string* lastUsed = text("lastUsed");
    const auto uses = object.find("uses");
    const auto voice = object.find("voice");
    // These fields are required, unlike the token and the sound's ID. Keys not asked for are
    // ignored, so additional ones do not make a record unreadable.
    if (!path || !title || !edit || !created || !lastUsed || uses == object.end() || !uses->is_array() ||
        voice == object.end() || !voice->is_boolean()) {
        return std::nullopt;
    }
    NativeSentRecord record;
    bool valid = true;
    record.token = optionalText(object, "token", valid);
    record.soundID = optionalText(object, "soundID", valid);
    const std::optional<Date> createdDate = parseSentDate(*created);
    const std::optional<Date> lastUsedDate = parseSentDate(*lastUsed);
    if (!valid || !createdDate || !lastUsedDate) {
        return std::nullopt;
    }
    for (const nlohmann::json& use : *uses) {
        if (!use.is_string()) {
            return std::nullopt;
        }
        record.uses.push_back(use.get<std::string>());
    }
    record.path = *path;
    record.title = *title;
    record.edit = *edit;
    record.created = *createdDate;
    record.lastUsed = *lastUsedDate;
    record.voice = voice->get<bool>();
    return record;
}

} // namespace

std::string formatSentDate(Date date) {
    // Rounds down rather than towards zero, which matters before 1970: half a second before the
    // epoch becomes 1969-12-31T23:59:59Z. It also keeps `seconds - day` from going negative. The
    // fraction is lost, so a date read back can be up to a second earlier.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(date);
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day calendar{day};
    const std::chrono::hh_mm_ss time{seconds - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(calendar.year()),
                  static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::optional<Date> parseSentDate(std::string_view text) {
    // YYYY-MM-DDThh:mm:ssZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day calendar{std::chrono::year{*year},
                                               std::chrono::month{static_cast<unsigned>(*month)},
                                               std::chrono::day{static_cast<unsigned>(*day)}};
    // Catches what the digit checks let through: month 00 or 13, day 00, or 2023-02-29.
    if (!calendar.ok()) {
        return std::nullopt;
    }
    // Widened before multiplying, since the seconds of distant years exceed a 32-bit int.
    // "1970-01-02T01:00:00Z" gives 1 × 86,400 + 3,600 = 90,000.
    const std::int64_t seconds =
        static_cast<std::int64_t>(std::chrono::sys_days{calendar}.time_since_epoch().count()) * 86'400 +
        *hour * 3600 + *minute * 60 + *second;
    // The clock counts in small units; years far from now do not fit.
    const std::int64_t limit =
        std::chrono::duration_cast<std::chrono::seconds>(Date::duration::max()).count() - 1;
    // Compared in whole seconds, before the conversion that could overflow. On a clock counting
    // 64-bit nanoseconds the upper end falls in the year 2262.
    if (seconds > limit || seconds < -limit) {
        return std::nullopt;
    }
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(seconds)));
}

std::string encodeSentRecords(const std::vector<NativeSentRecord>& records) {
    // Written by hand in the layout of a two-space pretty-print with the keys in sorted order: a history
    // of thousands of records is saved on the main thread after every registration.
    std::string out;
    // A guess at the final size that saves repeated growth; longer records merely make the string
    // grow.
    out.reserve(records.size() * 400 + 8);
    if (records.empty()) {
        return "[]\n";
    }
    out += "[\n";
    for (std::size_t index = 0; index < records.size(); ++index) {
        const NativeSentRecord& record = records[index];
        out += "  {\n    \"created\": ";
        appendJSONString(out, formatSentDate(record.created), false);
        out += ",\n    \"edit\": ";
        appendJSONString(out, record.edit, false);
        out += ",\n    \"lastUsed\": ";
        appendJSONString(out, formatSentDate(record.lastUsed), false);
        out += ",\n    \"path\": ";
        appendJSONString(out, record.path, false);
        // An absent value leaves out its key instead of writing null, and `optionalText` reads a
        // missing key as none, so the value survives a round trip. The same goes for `token`
        // below.
        if (record.soundID) {
            out += ",\n    \"soundID\": ";
            appendJSONString(out, *record.soundID, false);
        }
        out += ",\n    \"title\": ";
        appendJSONString(out, record.title, false);
        if (record.token) {
            out += ",\n    \"token\": ";
            appendJSONString(out, *record.token, false);
        }
        out += ",\n    \"uses\": ";
        if (record.uses.empty()) {
            out += "[]";
        } else {
            out += "[\n";
            for (std::size_t use = 0; use < record.uses.size(); ++use) {
                out += "      ";
                appendJSONString(out, record.uses[use], false);
                // The comma follows every use but the last, as JSON allows no trailing one.
                // Records are separated in the same way further down.
                out += use + 1 < record.uses.size() ? ",\n" : "\n";
            }
            out += "    ]";
        }
        out += ",\n    \"voice\": ";
        out += record.voice ? "true" : "false";
        out += index + 1 < records.size() ? "\n  },\n" : "\n  }\n";
    }
    out += "]\n";
    return out;
}

std::optional<std::vector<NativeSentRecord>> decodeSentRecords(std::string_view bytes) {
    // The last argument turns exceptions off: malformed text yields a discarded value, which is
    // tested next.
    nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_array()) {
        return std::nullopt;
    }
    std::vector<NativeSentRecord> records;
    records.reserve(document.size());
    for (const nlohmann::json& object : document) {
        std::optional<NativeSentRecord> record = decodeRecord(object);
        if (!record) {
            // One unreadable record rejects the whole list, so a caller does not get a shortened
            // history that looks complete. None therefore differs from the empty list that "[]"
            // gives.
            return std::nullopt;
        }
        records.push_back(std::move(*record));
    }
    return records;
}

} // namespace zav
