#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <cstdint>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string_view>
#include <vector>

// The shared pieces of the library's JSON output (index and snapshot), written with RapidJSON. Strings
// must be valid UTF-8: a writer that meets anything else fails, so no file is ever written that the
// reader would refuse.
namespace zav::index_json {

using Buffer = rapidjson::StringBuffer;
using Writer = rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                                 rapidjson::kWriteValidateEncodingFlag>;

inline bool key(Writer& writer, std::string_view name) {
    return writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
}

inline bool string(Writer& writer, std::string_view text) {
    return writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Each function stops at the first value that cannot be written and answers false; the writer is
// then unusable.
inline bool heights(Writer& writer, const std::vector<std::uint8_t>& values) {
    if (!writer.StartArray()) {
        return false;
    }
    for (const std::uint8_t value : values) {
        if (!writer.Uint(value)) {
            return false;
        }
    }
    return writer.EndArray();
}

// {"d":…,"r":…,"c":…,"p":[…]} with "pc" only when present; a duration that is not finite fails.
inline bool peaks(Writer& writer, const PeakSnapshot& peak) {
    if (!(writer.StartObject() && key(writer, "d") && writer.Double(peak.d) && key(writer, "r") &&
          writer.Int64(peak.r) && key(writer, "c") && writer.Int64(peak.c) && key(writer, "p") &&
          heights(writer, peak.p))) {
        return false;
    }
    if (peak.pc) {
        if (!(key(writer, "pc") && writer.StartArray())) {
            return false;
        }
        for (const auto& channel : *peak.pc) {
            if (!heights(writer, channel)) {
                return false;
            }
        }
        if (!writer.EndArray()) {
            return false;
        }
    }
    return writer.EndObject();
}

inline bool peaksByID(Writer& writer, const PeaksByID& all) {
    if (!writer.StartObject()) {
        return false;
    }
    for (const auto& [id, peak] : all) {
        if (!(key(writer, id) && peaks(writer, peak))) {
            return false;
        }
    }
    return writer.EndObject();
}

} // namespace zav::index_json
