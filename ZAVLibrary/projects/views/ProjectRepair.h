#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <optional>
#include <string>

namespace zav {

class NativeLibraryModel;
class NativeSoundPickerSource;

// What reconnecting a project's sounds asks the user, one cue at a time. Modal: each call returns the
// answer, and the document does not change meanwhile. Main thread only.
class ProjectRepairPrompts {
public:
    enum class MatchAnswer { useThisSound, chooseAnother, keepUnresolved };

    virtual ~ProjectRepairPrompts() = default;
    // "Confirm sound match" for the cue named `cueName` ("Sound" when it has none) and the one library
    // sound of that name and a fitting size.
    virtual MatchAnswer confirmMatch(const std::string& cueName, const LibrarySnapshot::Item& proposed) = 0;
    // The library sound picker (single choice) titled `title`, searching `query` at first; none when
    // cancelled or confirmed without a choice.
    virtual std::optional<LibrarySnapshot::Item> pickSound(const std::string& title,
                                                           const std::string& query) = 0;
};

// What one repair did.
struct ProjectRepairResult {
    int reconnected = 0; // cues the user confirmed or picked (found by path alone does not count)
    int unresolved = 0;  // cues afterwards without a sound, or with only a guessed one
    std::string notice;  // the text posted as a notice
};

// Reconnects the sounds of the project `projectID`: cues found by path are re-pointed silently, a single
// guess by name and size is offered for confirmation, and missing or ambiguous cues open the picker. The
// chosen sounds overwrite exactly the keys a new cue has (used marks and unknown keys stay), in one
// change of the project. Ends with a notice on the model's activity center and the model's `onChange`.
// Nothing happens for an unknown project. Main thread only.
ProjectRepairResult findMissingSounds(NativeLibraryModel& model, const std::string& projectID,
                                      ProjectRepairPrompts& prompts);

// "1 sound file reconnected", "2 sound files to review" or "All project sounds are available".
std::string projectRepairNotice(int reconnected, int unresolved);

// The prompts on the application's alerts and sound picker.
class NativeProjectRepairPrompts final : public ProjectRepairPrompts {
public:
    explicit NativeProjectRepairPrompts(NativeSoundPickerSource& source)
        : source_(source) {}

    MatchAnswer confirmMatch(const std::string& cueName, const LibrarySnapshot::Item& proposed) override;
    std::optional<LibrarySnapshot::Item> pickSound(const std::string& title,
                                                   const std::string& query) override;

private:
    NativeSoundPickerSource& source_;
};

} // namespace zav
