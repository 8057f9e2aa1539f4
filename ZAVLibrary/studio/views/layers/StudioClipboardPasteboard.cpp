/*
 * Stores and fetches byte strings on the system clipboard under a caller-given MIME type. Without
 * a clipboard, writing does nothing and reading gives nullopt.
 */
#include "studio/views/layers/StudioClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace zav {

void StudioClipboardPasteboard::write(std::string_view type, const std::string& data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        return;
    }
    auto mime = std::make_unique<QMimeData>();
    // The explicit length keeps zero bytes inside the data, and QByteArray makes its own copy.
    mime->setData(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())),
                  QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    clipboard->setMimeData(mime.release()); // the clipboard takes it
}

std::optional<std::string> StudioClipboardPasteboard::read(std::string_view type) const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    const QString format = QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
    // Nullopt means the format is absent; a format present with no bytes gives an empty string.
    if (mime == nullptr || !mime->hasFormat(format)) {
        return std::nullopt;
    }
    const QByteArray data = mime->data(format);
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

} // namespace zav
