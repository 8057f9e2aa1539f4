#pragma once

#include "studio/views/NativeStudioPill.h"

#include <span>
#include <vector>

class QWidget;

namespace zav {

// The pills among `views`, in their order; other views are passed over.
inline std::vector<NativeStudioPill*> pillsAmong(std::span<QWidget* const> views) {
    std::vector<NativeStudioPill*> pills;
    for (QWidget* view : views) {
        if (auto* pill = dynamic_cast<NativeStudioPill*>(view)) {
            pills.push_back(pill);
        }
    }
    return pills;
}

} // namespace zav
