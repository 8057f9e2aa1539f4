#include "projects/views/LibrarySoundSource.h"

#include "controls/dialogs/NativeAlert.h"
#include "model/NativeLibraryModel.h"
#include "search/NativeMatchScoring.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zav {

namespace {

// Holds the picker while an alert shows it, and hands it back (unparented) when the alert's window
// goes, so that the choice can still be read.
class PickerHolder final : public QWidget {
public:
    explicit PickerHolder(QWidget& picker)
        : picker_(&picker) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&picker);
        const QSize size = picker.size().isEmpty() ? picker.sizeHint() : picker.size();
        resize(size);
    }
    ~PickerHolder() override {
        if (picker_) {
            picker_->hide();
            picker_->setParent(nullptr);
        }
    }

private:
    QPointer<QWidget> picker_;
};

} // namespace

const std::vector<LibrarySnapshot::Item>& LibrarySoundSource::items() const {
    return model_.items();
}

std::string LibrarySoundSource::displayName(const LibrarySnapshot::Item& item) const {
    return model_.displayName(item);
}

std::function<bool(const LibrarySnapshot::Item&)> LibrarySoundSource::matcher(const std::string& query) {
    const NativeSearch& search = model_.cachedSearchResults(query);
    return [&search](const LibrarySnapshot::Item& item) { return matchReason(search, item).score > 0; };
}

void LibrarySoundSource::playSound(const LibrarySnapshot::Item& item) {
    model_.playSound(item, false, false, std::nullopt, std::nullopt);
}

std::optional<std::vector<LibrarySnapshot::Item>>
pickSoundsInAlert(NativeSoundPickerSource& source, const QString& message, const QString& query, bool multiple,
                  const std::function<int(const NativeAlert&)>& present) {
    return pickLibrarySounds(source, message, query, multiple, [&present](const SoundPickerAlert& request) {
        NativeAlert alert;
        alert.messageText = request.messageText;
        for (const QString& button : request.buttons) {
            alert.addButton(button);
        }
        if (request.accessory != nullptr) {
            alert.accessory = new PickerHolder(*request.accessory);
        }
        alert.initialFocus = request.initialFocus;
        return present ? present(alert) : alert.runModal();
    });
}

} // namespace zav
