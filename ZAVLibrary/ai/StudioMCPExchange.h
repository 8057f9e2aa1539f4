#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The three files the running application and the AI relay share in the user's private temporary
// folder: the listening socket, the current token and the AI mode. The relay reads them, the
// application writes them; both find the folder with `studioMCPExchangeFolder`.
namespace zav {

inline constexpr std::string_view kStudioMCPSocketFile = "zav-mcp.sock";
inline constexpr std::string_view kStudioMCPTokenFile = "zav-mcp.token";
inline constexpr std::string_view kStudioMCPModeFile = "zav-mcp.mode";

// The folder of the three files (`privateTemporaryFolder`); none when it cannot be had.
std::optional<std::filesystem::path> studioMCPExchangeFolder();

// The bytes of `path` when it is a regular file of this user no longer than `longest` bytes, opened
// without following a symbolic link and without waiting on a FIFO; none otherwise.
std::optional<std::string> readOwnSmallFile(const std::filesystem::path& path, std::size_t longest);

// The token in the token file of `folder`, as well-formed UTF-8 without blanks or line breaks at
// either end; none when it cannot be read (the application is not running, or AI is off there).
std::optional<std::string> readStudioMCPToken(const std::filesystem::path& folder);

// Whether the mode file of `folder` holds UTF-8 text beginning with "free". A missing or unreadable
// file, or any other text, is guided mode.
bool isStudioMCPFreeMode(const std::filesystem::path& folder);

// Writes the mode file of `folder` (0600, replacing the old one). A failure is ignored.
void writeStudioMCPMode(const std::filesystem::path& folder, std::string_view mode);

} // namespace zav
