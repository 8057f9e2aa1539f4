/*
 * Answers the layer edits' questions with modal alerts and gives them access to library sounds and
 * the source folder. Each method turns its strings into Qt's, shows the alert and turns the answer
 * back into plain C++ types, so callers handle no Qt values. A missing answer comes back as
 * nullopt. An injected `present_` takes the place of the modal alert wherever it is set.
 */
#include "studio/views/layers/NativeStudioLayerHost.h"

#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "model/NativeLibraryModel.h"
#include "projects/views/LibrarySoundSource.h"
#include "storage/library/LibraryStore.h"

namespace zav {

NativeStudioLayerHost::NativeStudioLayerHost(NativeLibraryModel& model, std::function<int(const NativeAlert&)> present)
    : model_(model)
    , present_(std::move(present)) {}

std::optional<std::string> NativeStudioLayerHost::promptForText(const std::string& title, const std::string& preset,
                                                                const std::string& informative) {
    // Calling an empty std::function throws, so the modal alert is substituted first.
    const auto present = present_ ? present_ : [](const NativeAlert& alert) { return alert.runModal(); };
    const auto answer = zav::promptForText(QString::fromStdString(title), QString::fromStdString(preset),
                                           QString::fromStdString(informative), present);
    if (!answer) {
        return std::nullopt;
    }
    return answer->toStdString();
}

std::optional<StudioLayerHost::LibraryPick> NativeStudioLayerHost::pickLibrarySound(const std::string& title,
                                                                                   const std::string& search) {
    LibrarySoundSource source(model_);
    const auto chosen = pickSoundsInAlert(source, QString::fromStdString(title), QString::fromStdString(search),
                                          false, present_);
    // No answer and an empty selection both count as no pick; front() below needs at least one
    // item.
    if (!chosen || chosen->empty()) {
        return std::nullopt;
    }
    const LibrarySnapshot::Item& item = chosen->front();
    return LibraryPick{item.rel, model_.displayName(item)};
}

FolderAccessScope NativeStudioLayerHost::accessSourceRoot() {
    // Only the library's own error becomes an empty scope; other exceptions pass to the caller.
    try {
        return model_.library().accessSourceRoot();
    } catch (const LibraryStoreError&) {
        return {}; // no source folder, or no access to it
    }
}

std::optional<std::size_t> NativeStudioLayerHost::presentAlert(const std::string& message, const std::string& informative,
                                                               const std::vector<std::string>& buttons) {
    NativeAlert alert;
    alert.messageText = QString::fromStdString(message);
    alert.informativeText = QString::fromStdString(informative);
    for (const std::string& title : buttons) {
        alert.addButton(QString::fromStdString(title));
    }
    // The response is a code that counts up from kAlertFirstButtonResponse. With three buttons,
    // first + 2 gives index 2, while first + 3 gives nullopt.
    const int response = present_ ? present_(alert) : alert.runModal();
    // The lower bound is tested first, because a negative difference cast to size_t would wrap to
    // a huge number.
    if (response < kAlertFirstButtonResponse ||
        static_cast<std::size_t>(response - kAlertFirstButtonResponse) >= buttons.size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(response - kAlertFirstButtonResponse);
}

} // namespace zav
