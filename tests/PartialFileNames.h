#pragma once

#include "platform/StateFiles.h"

#include <string_view>

// The names the program's writers give their temporary files while they write, so that a test can tell a
// writer's leftover from any other file.
namespace zav::test {

// `prefix`, an upper-case UUID and `suffix`: a temporary a writer named itself around a fresh UUID.
inline bool isNamedPartial(std::string_view name, std::string_view prefix, std::string_view suffix) {
    return name.size() == prefix.size() + 36 + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix) &&
           isUpperCaseUuidText(name.substr(prefix.size(), 36));
}

// A Sound FX render's or a channel copy's temporary: a UUID and ".wav".
inline bool isRenderTemporary(std::string_view name) {
    return isNamedPartial(name, "", ".wav");
}

// A prepared editor copy's temporary: ".preparing-", a UUID and ".wav".
inline bool isPreparingTemporary(std::string_view name) {
    return isNamedPartial(name, ".preparing-", ".wav");
}

// A Studio export's temporary: ".zav-wav-" and a UUID.
inline bool isStudioExportTemporary(std::string_view name) {
    return isNamedPartial(name, ".zav-wav-", "");
}

// A package being written: a full stop, the stem, a hyphen, a UUID and ".zavproj-partial".
inline bool isPartialPackage(std::string_view name) {
    constexpr std::string_view suffix = ".zavproj-partial";
    if (name.size() < 1 + 1 + 36 + suffix.size() || !name.starts_with('.') || !name.ends_with(suffix)) {
        return false;
    }
    const std::string_view head = name.substr(0, name.size() - suffix.size() - 36);
    return head.size() >= 2 && head.ends_with('-') && isNamedPartial(name, head, suffix);
}

} // namespace zav::test
