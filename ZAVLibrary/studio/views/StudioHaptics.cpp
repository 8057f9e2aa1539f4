/*
 * Routes three desktop signals through replaceable sinks, each held in a slot of its own. A call
 * runs its sink when one is set; without one the two haptics do nothing, while the beep falls
 * through to Qt.
 */
#include "studio/views/StudioHaptics.h"

#include <QApplication>

#include <utility>

namespace zav {
namespace {

// Built on first use, so a sink can be set at any point of start-up.
StudioHaptics::Sink& alignmentSink() {
    static StudioHaptics::Sink sink;
    return sink;
}

StudioHaptics::Sink& beepSink() {
    static StudioHaptics::Sink sink;
    return sink;
}

StudioHaptics::Sink& genericSink() {
    static StudioHaptics::Sink sink;
    return sink;
}

} // namespace

void StudioHaptics::performAlignment() {
    if (alignmentSink()) {
        alignmentSink()();
    }
}

void StudioHaptics::beep() {
    if (beepSink()) {
        beepSink()();
        return;
    }
    QApplication::beep();
}

void StudioHaptics::performGeneric() {
    if (genericSink()) {
        genericSink()();
    }
}

void StudioHaptics::setGenericSink(Sink sink) {
    genericSink() = std::move(sink);
}

void StudioHaptics::setAlignmentSink(Sink sink) {
    alignmentSink() = std::move(sink);
}

void StudioHaptics::setBeepSink(Sink sink) {
    beepSink() = std::move(sink);
}

} // namespace zav
