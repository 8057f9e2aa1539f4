#pragma once

#include "model/DeliveryServices.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The stored form of the sent-audio records: "sent-audio.json", one JSON array of record objects,
// pretty-printed with sorted keys, dates as ISO 8601 UTC date-times in whole seconds
// ("2026-03-01T09:30:00Z"). Pure functions; any thread.
namespace zav {

// "2026-03-01T09:30:00Z"; the fraction of a second is dropped (toward the past).
std::string formatSentDate(NativeSentRecord::Date date);

// Exactly the form above; a fraction, another zone, a missing "Z", an impossible day or a date the
// record's clock cannot hold gives none.
std::optional<NativeSentRecord::Date> parseSentDate(std::string_view text);

// The file's bytes. Text that is not UTF-8 is written with U+FFFD in its place, so one odd name never
// keeps the other records from being saved.
std::string encodeSentRecords(const std::vector<NativeSentRecord>& records);

// The records of a file; none when it is not JSON, not an array, or any one record lacks "path",
// "title", "edit", "created", "lastUsed", "uses" or "voice" with its type, or has a "token" or
// "soundID" that is neither text nor null. Other keys are ignored.
std::optional<std::vector<NativeSentRecord>> decodeSentRecords(std::string_view bytes);

} // namespace zav
