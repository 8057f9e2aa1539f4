#pragma once

#include "controls/dialogs/NativeSoundPicker.h"

// The sound picker's reading of the library model: its sounds and names, the model's prepared search of
// a query, and the preview with the default options. Main thread only; the model outlives it.
namespace zav {

class NativeAlert;
class NativeLibraryModel;

class LibrarySoundSource final : public NativeSoundPickerSource {
public:
    explicit LibrarySoundSource(NativeLibraryModel& model)
        : model_(model) {}

    const std::vector<LibrarySnapshot::Item>& items() const override;
    std::string displayName(const LibrarySnapshot::Item& item) const override;
    std::function<bool(const LibrarySnapshot::Item&)> matcher(const std::string& query) override;
    void playSound(const LibrarySnapshot::Item& item) override;

private:
    NativeLibraryModel& model_;
};

// The picker in the application's alert, shown through `present` (`NativeAlert::runModal` when none):
// library sounds chosen, none when cancelled.
std::optional<std::vector<LibrarySnapshot::Item>>
pickSoundsInAlert(NativeSoundPickerSource& source, const QString& message, const QString& query, bool multiple,
                  const std::function<int(const NativeAlert&)>& present = {});

} // namespace zav
