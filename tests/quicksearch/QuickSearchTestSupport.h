#pragma once

#include "quicksearch/NativeHotKey.h"

#include <cstdint>
#include <nlohmann/json.hpp>

// Helpers shared by the quick search tests.
namespace zav::quicksearch_test {

// The modifier masks of a hot key.
inline constexpr std::uint32_t kControl = NativeHotKey::kControl;
inline constexpr std::uint32_t kOption = NativeHotKey::kOption;
inline constexpr std::uint32_t kShift = NativeHotKey::kShift;
inline constexpr std::uint32_t kCommand = NativeHotKey::kCommand;

// The desktop's own shortcuts, as the system settings list them, for as long as the object lives.
class SystemHotKeys {
public:
    explicit SystemHotKeys(nlohmann::json entries) {
        setSystemHotKeysReader([entries] { return entries; });
    }
    ~SystemHotKeys() { setSystemHotKeysReader(nullptr); }
};

} // namespace zav::quicksearch_test
