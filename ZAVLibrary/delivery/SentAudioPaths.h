#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Paths of the sent-audio store: which files lie inside its folder, and which record paths may be used.
namespace zav {

inline constexpr std::string_view kSentAudioFolder = "Sent Audio";
inline constexpr std::string_view kEditorTransfersFolder = "Editor Transfers";

// One folder with its symbolic links resolved once, for many questions about files inside it. The
// folders of the files asked about are resolved once each as well, so ask one object about many files
// and make a new one when the disk may have changed.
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

    // The same, with the file's resolved path relative to the folder.
    struct RecordFile {
        std::filesystem::path file;
        std::string relative;
    };
    // `plainFile`: the caller already knows that the path's last component is no link (it read the file
    // without following links), which spares a look at the disk.
    std::optional<RecordFile> resolveRecord(std::string_view storedPath, bool plainFile = false) const;

private:
    std::optional<std::string> relativeOfResolved(const std::optional<std::string>& path) const;
    std::optional<std::string> resolvedPath(const std::filesystem::path& file, bool plainFile = false) const;

    std::filesystem::path folder_;
    std::string prefix_; // the resolved folder and "/"; empty when it cannot be resolved
    mutable std::unordered_map<std::string, std::optional<std::string>> resolvedParents_;
};

// `text` without blanks (any Unicode space separator) and tabs at either end.
std::string trimmedBlanks(std::string_view text);

} // namespace zav
