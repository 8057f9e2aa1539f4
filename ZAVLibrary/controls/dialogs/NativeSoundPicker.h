#pragma once

#include "storage/library/LibrarySnapshot.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zav {

class NativeButton;
class NativeSearchField;
class SoundPickerRows;

// What the sound picker reads from the library model: its sounds, their names, the prepared search of
// a query (cached per query by the model) and the preview. Main thread only.
class NativeSoundPickerSource {
public:
    virtual ~NativeSoundPickerSource() = default;

    virtual const std::vector<LibrarySnapshot::Item>& items() const = 0;
    virtual std::string displayName(const LibrarySnapshot::Item& item) const = 0;
    // Whether an item matches `query`: the prepared search's match reason scores it above 0.
    virtual std::function<bool(const LibrarySnapshot::Item&)> matcher(const std::string& query) = 0;
    virtual void playSound(const LibrarySnapshot::Item& item) = 0;
};

// Library sounds to choose from, as an alert's accessory: a search field, a two-column table of the
// matching sounds sorted by name, and a preview button. Every keystroke lists the model's current
// sounds again. Main thread only.
class NativeSoundPicker final : public QWidget {
    Q_OBJECT

public:
    NativeSoundPicker(NativeSoundPickerSource& source, const QString& query, bool multiple,
                      QWidget* parent = nullptr);
    ~NativeSoundPicker() override;

    NativeSearchField& searchField() const;
    QTableView& table() const { return *table_; }
    NativeButton& previewButton() const;
    bool allowsMultipleSelection() const { return multiple_; }

    // The sounds listed, in display order.
    const std::vector<LibrarySnapshot::Item>& rows() const;

    // Lists the sounds matching the trimmed query (all of them for an empty one) by display name.
    void reloadRows();
    // Plays the selected sound; nothing without a selection.
    void previewSelectedSound();
    // The rows at the table's selected indexes, ascending; indexes no longer valid are left out.
    std::vector<LibrarySnapshot::Item> selectedSounds() const;

private:
    NativeSoundPickerSource& source_;
    QPointer<NativeSearchField> search_;
    QPointer<QTableView> table_;
    QPointer<NativeButton> preview_;
    SoundPickerRows* rows_ = nullptr; // owned by the picker as Qt child
    struct SortName {
        std::string id;
        std::string name;
        std::string key; // collation key of the name
    };
    std::vector<SortName> sortNames_; // by position in the library's list
    bool multiple_;
};

// The alert the picker runs in: its message, the picker as accessory, the buttons in order and the
// widget that first takes focus. The runner presents it modally and answers 1000 + the chosen button's
// index (anything else for a closed alert). The accessory stays the caller's: the runner lends it to the
// alert and takes it out again before the alert is destroyed.
struct SoundPickerAlert {
    QString messageText;
    QWidget* accessory = nullptr;
    QStringList buttons;
    QWidget* initialFocus = nullptr;
};
using SoundPickerAlertRunner = std::function<int(const SoundPickerAlert&)>;

// Lets the user choose library sounds in a modal alert: "Add selected" (several may be chosen) or
// "Use selected sound", and "Cancel". Returns the chosen sounds, an empty list when confirmed without
// a selection, and none when cancelled.
std::optional<std::vector<LibrarySnapshot::Item>> pickLibrarySounds(NativeSoundPickerSource& source,
                                                                    const QString& messageText,
                                                                    const QString& query, bool multiple,
                                                                    const SoundPickerAlertRunner& runAlert);

} // namespace zav
