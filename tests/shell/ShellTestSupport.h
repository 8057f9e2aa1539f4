#pragma once

#include <nlohmann/json.hpp>

// Values shared by the shell tests.
namespace zav::shell_test {

// The stored state of a user who agreed to keep the app running in the background after setup.
inline const nlohmann::json kBackground = {
    {"native:background-consent", 1}, {"native:keep-running", true}, {"native:setup-version", 2}};

} // namespace zav::shell_test
