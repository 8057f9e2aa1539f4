#pragma once

#include "composition/model/StudioNote.h"

#include <cstdint>

// A note of an instrument part for tests: its pitch, start and length in seconds, velocity 96 unless
// given, and a fresh id.
namespace zav::test {

inline StudioNote testNote(std::int64_t pitch, double start, double length, std::int64_t velocity = 96) {
    StudioNote note;
    note.pitch = pitch;
    note.start = start;
    note.length = length;
    note.velocity = velocity;
    return note;
}

} // namespace zav::test
