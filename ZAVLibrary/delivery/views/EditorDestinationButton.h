#pragma once

#include "controls/buttons/NativeMenuButton.h"
#include "model/NativeEditorDestination.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace zav {

// The menu button that lists editors: its choices are the destinations' display names with their icons,
// in the given order; choosing the i-th calls `handler` with the i-th destination. Main thread only.
std::unique_ptr<NativeMenuButton>
makeEditorDestinationButton(const QString& title, std::vector<NativeEditorDestination> destinations,
                            std::function<void(NativeEditorDestination)> handler, QWidget* parent = nullptr);

} // namespace zav
