/*
 * Builds the payloads for dragging sounds and copying files, and reads a drag's ids and result
 * back. The writer ends an id with a line feed and the reader splits on it, so the two must change
 * together. No state is kept between calls.
 */
#include "delivery/views/SoundDragData.h"

#include <QFile>
#include <QList>
#include <QUrl>

namespace zav {

std::unique_ptr<QMimeData> makeSoundDragData(const std::vector<NativeFileDragItem>& items) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QByteArray ids;
    for (const NativeFileDragItem& item : items) {
        if (!item.file.empty()) {
            urls.push_back(
                QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(item.file.string()))));
        }
        // Such an item still adds its file, and an item without a file still adds its id, so the
        // nth URL need not belong to the nth id.
        if (item.id.find_first_of("\r\n") == std::string::npos) {
            ids += QByteArray::fromStdString(item.id);
            ids += '\n';
        }
    }
    data->setUrls(urls);
    data->setData(QString::fromLatin1(kSoundIDsMimeType), ids);
    return data;
}

std::unique_ptr<QMimeData> copiedFilesData(const std::vector<std::filesystem::path>& files) {
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const std::filesystem::path& file : files) {
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
        urls.push_back(url);
        gnome += '\n';
        gnome += url.toEncoded();
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}

std::vector<std::string> soundIDsFromDragData(const QMimeData& data) {
    std::vector<std::string> ids;
    const QString type = QString::fromLatin1(kSoundIDsMimeType);
    if (!data.hasFormat(type)) {
        return ids;
    }
    for (QByteArray line : data.data(type).split('\n')) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        // Splitting "a\nb\n" gives "a", "b" and an empty last part, which is dropped here.
        if (!line.isEmpty()) {
            ids.push_back(line.toStdString());
        }
    }
    return ids;
}

NativeDragOperation dragOperation(Qt::DropAction action) {
    switch (action) {
    case Qt::CopyAction:
        return NativeDragOperation::copy;
    case Qt::MoveAction:
        return NativeDragOperation::move;
    case Qt::LinkAction:
        return NativeDragOperation::link;
    default:
        return NativeDragOperation::none;
    }
}

} // namespace zav
