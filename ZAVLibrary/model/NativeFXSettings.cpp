#include "model/NativeFXSettings.h"

namespace zav {

bool NativeFXSettings::hasEffects() const {
    return pitch != 0 || reverse || channels != "none" || fade || normalize || speed != 1 || lowCut > 0 ||
           highCut > 0 || room != "none" || echo || gainDb != 0;
}

} // namespace zav
