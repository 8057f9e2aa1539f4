#pragma once

#include "storage/library/LibraryStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The kind and the outcome of one batch change of library files. Pure values; any thread.
namespace zav {

enum class LibraryFileAction { duplicate, trash };

struct LibraryFileActionResult {
    struct Failure {
        std::string relativePath;
        std::string message; // the error's sentence
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    LibraryFileAction action = LibraryFileAction::duplicate;
    std::optional<std::string> sourcePath; // the source folder while the batch ran
    std::int64_t requested = 0;
    std::vector<std::string> completed;
    std::vector<Failure> failures;
    std::vector<std::string> remaining; // not attempted because the batch was stopped

    // "Duplicated 3 of 4 sounds." or "Moved to Trash 2 of 2 sounds."
    std::string summary() const;

    // None when nothing failed or remained; else the error of code 7 whose message is the summary, up to
    // ten lines "<path>: <message>", "<n> more sounds could not be changed." and "<n> sounds were not
    // changed because the operation stopped.", joined by line feeds.
    std::optional<LibraryStoreError> failureError() const;
};

} // namespace zav
