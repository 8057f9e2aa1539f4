/*
 * Reads the AI switch and mode from the state, with a fixed fallback for missing or mistyped
 * entries, and builds the two texts that start the program with --mcp. Both texts hold the
 * executable's path, each escaped for its own reader: a shell or a JSON parser.
 */
#include "ai/StudioAIEnablement.h"

#include <cstdio>
#include <limits.h>
#include <unistd.h>

namespace zav {

bool isStudioAIEnabled(const nlohmann::json& state) {
    if (!state.is_object()) {
        return false;
    }
    const auto found = state.find(kStudioAIEnabledKey);
    // Only a real JSON true counts; the number 1 or the string "true" reads as off.
    return found != state.end() && found->is_boolean() && found->get<bool>();
}

std::string storedStudioAIMode(const nlohmann::json& state) {
    if (state.is_object()) {
        const auto found = state.find(kStudioAIModeKey);
        if (found != state.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return "guided";
}

bool isStudioAIFreeChosen(const nlohmann::json& state) {
    if (!state.is_object()) {
        return false;
    }
    const auto found = state.find(kStudioAIModeKey);
    return found != state.end() && found->is_string() && found->get_ref<const std::string&>() == "free";
}

std::string studioAIExecutablePath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // is treated as cut and dropped.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return {};
    }
    return std::string(path, static_cast<std::size_t>(length));
}

std::string studioAICommandLine(std::string_view executablePath) {
    std::string quoted;
    for (const char c : executablePath) {
        if (c == '\'') {
            // Closes the quoted run, adds an escaped apostrophe and opens a new run: it's becomes
            // 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return "'" + quoted + "' --mcp";
}

std::string studioAISetupText(std::string_view executablePath) {
    std::string escaped;
    for (const char c : executablePath) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass the
        // control character test below without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"') {
            escaped += "\\\"";
        } else if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", byte);
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return "{\n"
           "  \"mcpServers\": {\n"
           "    \"zav-vorlek\": {\n"
           "      \"command\": \"" +
           escaped +
           "\",\n"
           "      \"args\": [\"--mcp\"]\n"
           "    }\n"
           "  }\n"
           "}";
}

} // namespace zav
