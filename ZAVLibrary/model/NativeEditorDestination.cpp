#include "model/NativeEditorDestination.h"

namespace zav {

std::string_view toString(NativeEditorDestination destination) {
    switch (destination) {
    case NativeEditorDestination::afterEffects:
        return "after-effects";
    case NativeEditorDestination::premiere:
        return "premiere";
    case NativeEditorDestination::finalCut:
        return "final-cut";
    case NativeEditorDestination::capCut:
        return "capcut";
    case NativeEditorDestination::resolve:
        return "resolve";
    }
    return "after-effects";
}

std::optional<NativeEditorDestination> editorDestinationFromString(std::string_view text) {
    for (const NativeEditorDestination destination : kEditorDestinations) {
        if (toString(destination) == text) {
            return destination;
        }
    }
    return std::nullopt;
}

std::string_view displayName(NativeEditorDestination destination) {
    switch (destination) {
    case NativeEditorDestination::afterEffects:
        return "After Effects";
    case NativeEditorDestination::premiere:
        return "Premiere Pro";
    case NativeEditorDestination::finalCut:
        return "Final Cut Pro";
    case NativeEditorDestination::capCut:
        return "CapCut";
    case NativeEditorDestination::resolve:
        return "DaVinci Resolve";
    }
    return "After Effects";
}

bool usesHandoffWindow(NativeEditorDestination destination) {
    return destination == NativeEditorDestination::finalCut || destination == NativeEditorDestination::resolve;
}

} // namespace zav
