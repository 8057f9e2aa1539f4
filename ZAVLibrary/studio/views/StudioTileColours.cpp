/*
 * Keeps the two adaptive colours of the cover gradient as function-local statics, each built on
 * its first call and then returned by reference.
 */
#include "studio/views/StudioTileColours.h"

#include "design/ColourHelpers.h"

namespace zav {

const DynamicColour& studioCoverGradientStart() {
    static const DynamicColour colour = adaptiveHexColour("#FFFFFF", "#191B21");
    return colour;
}

const DynamicColour& studioCoverGradientEnd() {
    static const DynamicColour colour = adaptiveHexColour("#E6EDFC", "#202838");
    return colour;
}

} // namespace zav
