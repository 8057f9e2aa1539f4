/*
 * Builds a menu button from a list of editors: names and icons are collected in list order, and
 * the index the button reports is mapped back to the destination at that place.
 */
#include "delivery/views/EditorDestinationButton.h"

#include "delivery/views/EditorDestinationIcons.h"

namespace zav {

std::unique_ptr<NativeMenuButton>
makeEditorDestinationButton(const QString& title, std::vector<NativeEditorDestination> destinations,
                            std::function<void(NativeEditorDestination)> handler, QWidget* parent) {
    std::vector<QString> choices;
    std::vector<QImage> images;
    for (const NativeEditorDestination destination : destinations) {
        const std::string_view name = displayName(destination);
        choices.push_back(QString::fromUtf8(name.data(), qsizetype(name.size())));
        images.push_back(editorDestinationIcon(destination));
    }
    // The list is moved into the callback only after the loop has read it. An index outside it,
    // such as -1, or an empty handler makes the choice do nothing.
    auto choose = [destinations = std::move(destinations), handler = std::move(handler)](int index) {
        if (handler && index >= 0 && std::size_t(index) < destinations.size()) {
            handler(destinations[std::size_t(index)]);
        }
    };
    return std::make_unique<NativeMenuButton>(title, std::move(choices), std::move(images), std::move(choose),
                                              parent);
}

} // namespace zav
