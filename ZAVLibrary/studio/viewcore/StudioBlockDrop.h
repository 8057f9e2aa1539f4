#pragma once

// What a drop onto Studio carries and where it lands: a block dragged from a tile carries its catalogue
// id as text under the block type (only Studio's canvas, lanes and lanes background read it); files come
// as a URI list. Pure, any thread.
namespace zav {

inline constexpr char kStudioBlockMimeType[] = "application/x-com.zavlib.studio.block";

// The time a drop reports: `time` rounded to hundredths of a second (halves away from zero); the
// timeline's line follows the unrounded time meanwhile. A time that is not a number reports 0.
double studioDropTime(double time);

} // namespace zav
