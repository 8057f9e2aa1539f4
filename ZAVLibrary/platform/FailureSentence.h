#pragma once

#include "platform/Failure.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <string>

namespace zav {

// The one sentence shown for a failed step: a `Failure`'s message, the system's text of a file error
// (capitalised, with a full stop), else the error's own text. Any thread.
inline std::string failureSentence(const std::exception& error) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        return failure->message();
    }
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        std::string text = fileError->code().message();
        if (!text.empty()) {
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
            return text + ".";
        }
    }
    return error.what();
}

} // namespace zav
