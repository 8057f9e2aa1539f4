#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Paths of the sent-audio store: which files lie inside its folder, and which record paths may be used.
namespace zav {

inline constexpr std::string_view kSentAudioFolder = "Sent Audio";
inline constexpr std::string_view kEditorTransfersFolder = "Editor Transfers";

// One folder with its symbolic links resolved once, for many questions about files inside it.
class InsideFolder {
public:
    explicit InsideFolder(const std::filesystem::path& folder);

    // The file's path relative to the folder, "/" between components, with symbolic links and "." and
    // ".." resolved on both sides (as far as the file exists); none when the file is not inside the
    // folder. The folder itself is not inside it.
    std::optional<std::string> relativePath(const std::filesystem::path& file) const;

    // The file a stored relative path names: none when the path is empty, absolute, holds a NUL or a ".."
    // component, or leads (through links) out of the folder.
    std::optional<std::filesystem::path> recordFile(std::string_view storedPath) const;

private:
    std::filesystem::path folder_;
    std::string prefix_; // the resolved folder and "/"; empty when it cannot be resolved
};

// `text` without blanks (any Unicode space separator) and tabs at either end.
std::string trimmedBlanks(std::string_view text);

} // namespace zav
