#include "projects/views/LibrarySoundSource.h"

#include "controls/dialogs/NativeAlert.h"
#include "model/NativeLibraryModel.h"
#include "search/NativeMatchScoring.h"

#include <QPointer>
#include <QVBoxLayout>

#include <memory>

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
        // The dialog that shows the holder owns it from then on; one answered without showing it (a
        // scripted answer) leaves it here, and it goes, handing the picker back, when the answer is in.
        std::unique_ptr<PickerHolder> holder;
        if (request.accessory != nullptr) {
            holder = std::make_unique<PickerHolder>(*request.accessory);
            alert.accessory = holder.get();
        }
        alert.initialFocus = request.initialFocus;
        const int response = present ? present(alert) : alert.runModal();
        if (holder && (alert.accessory == nullptr || alert.accessory->parent() != nullptr)) {
            (void)holder.release(); // shown: its dialog has it, or has deleted it already
        }
        return response;
    });
}

} // namespace zav
