/*
 * Turns the lists of one batch into a single sentence, and into an error that starts with that
 * sentence when files failed or were left over.
 */
#include "storage/files/LibraryFileActionResult.h"

#include <cstddef>

namespace zav {

std::string LibraryFileActionResult::summary() const {
    const char* verb = action == LibraryFileAction::duplicate ? "Duplicated" : "Moved to Trash";
    return std::string(verb) + " " + std::to_string(completed.size()) + " of " + std::to_string(requested) +
           " sounds.";
}

std::optional<LibraryStoreError> LibraryFileActionResult::failureError() const {
    // The counts are not compared: a batch with both lists empty is a success, even when requested
    // is 0.
    if (failures.empty() && remaining.empty()) {
        return std::nullopt;
    }
    constexpr std::size_t kListed = 10;
    std::string text = summary();
    for (std::size_t i = 0; i < failures.size() && i < kListed; ++i) {
        text += "\n" + failures[i].relativePath + ": " + failures[i].message;
    }
    // With 12 failures, ten get a line each and this line says "2 more sounds could not be
    // changed."
    if (failures.size() > kListed) {
        text += "\n" + std::to_string(failures.size() - kListed) + " more sounds could not be changed.";
    }
    if (!remaining.empty()) {
        text += "\n" + std::to_string(remaining.size()) +
                " sounds were not changed because the operation stopped.";
    }
    return LibraryStoreError(LibraryStoreError::Code::fileActionFailures, std::move(text));
}

} // namespace zav
