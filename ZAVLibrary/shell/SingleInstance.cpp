/*
 * Makes sure one copy runs and passes the files of later launches to it. claim decides the role by
 * a lock file; the primary copy then listens on a local socket, and a secondary one calls forward.
 * A message travels as one line of JSON: encode writes it, acceptConnections gathers bytes up to
 * the newline and acknowledges them, and decode checks the line before onMessage gets it.
 */
#include "shell/SingleInstance.h"

#include "platform/Places.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

namespace zav {

namespace {
// The newline ends the reading loop in forward, which then compares the whole answer with these
// bytes.
const QByteArray kAcknowledgement = "ok\n";
}

QByteArray SingleInstance::encode(const Message& message) {
    QJsonArray files;
    for (const std::string& file : message.files) {
        files.append(QString::fromStdString(file));
    }
    QJsonObject object{{QStringLiteral("command"), QStringLiteral("activate")},
                       {QStringLiteral("files"), files}};
    // Compact JSON has no line breaks, and one inside a file name is written as an escape. The
    // newline added here is therefore the only one and marks the end of the message.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<SingleInstance::Message> SingleInstance::decode(const QByteArray& bytes) {
    if (bytes.size() > kMessageLimit || !bytes.endsWith('\n')) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("command")).toString() != QStringLiteral("activate")) {
        return std::nullopt;
    }
    const QJsonValue filesValue = object.value(QStringLiteral("files"));
    // An empty array passes: it asks the running copy to come forward without opening anything.
    if (!filesValue.isArray()) {
        return std::nullopt;
    }
    Message message;
    for (const QJsonValue& file : filesValue.toArray()) {
        // One entry that is not text rejects the whole message, so no partial list of files is
        // opened.
        if (!file.isString()) {
            return std::nullopt;
        }
        message.files.push_back(file.toString().toStdString());
    }
    return message;
}

SingleInstance::SingleInstance(std::filesystem::path folder)
    : folder_(std::move(folder))
    , socketPath_(folder_ / "zav-library.sock") {}

SingleInstance::~SingleInstance() {
    if (server_) {
        server_->close();
    }
}

SingleInstance::Role SingleInstance::claim() {
    makePrivateFolder(folder_);
    lock_ = std::make_unique<QLockFile>(QString::fromStdString((folder_ / "zav-library.lock").string()));
    // A lock left by a copy that crashed names a process that no longer runs; QLockFile takes it over.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return Role::secondary;
    }
    // The lock names our process: readable by us alone, like everything else in the folder.
    QFile::setPermissions(QString::fromStdString((folder_ / "zav-library.lock").string()),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString name = QString::fromStdString(socketPath_.string());
    // Only done once the lock is held; earlier it could delete the socket of a copy that is still
    // running.
    QLocalServer::removeServer(name); // a socket file left by a crash
    server_ = std::make_unique<QLocalServer>();
    // Must be set before listen, which creates the socket with these access rights.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    server_->listen(name);
    return Role::primary;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<SingleInstance> self(this);
        connect(socket, &QLocalSocket::readyRead, socket, [self, socket] {
            // Kept and waiting bytes are added up before reading. With 1,000,000 kept and 50,000
            // waiting the sum exceeds the limit of 1,048,576, and the connection is dropped.
            if (socket->bytesAvailable() + socket->property("zavReceived").toByteArray().size() >
                kMessageLimit) {
                socket->abort();
                return;
            }
            QByteArray received = socket->property("zavReceived").toByteArray() + socket->readAll();
            if (!received.contains('\n')) {
                // A message may arrive in pieces; what has come so far stays on the socket itself,
                // so connections do not mix.
                socket->setProperty("zavReceived", received);
                return;
            }
            const QByteArray line = received.left(received.indexOf('\n') + 1);
            // Sent before decoding, so it says that a full line arrived, and the sender does not
            // wait for onMessage to finish.
            socket->write(kAcknowledgement);
            socket->flush();
            socket->disconnectFromServer();
            const std::optional<Message> message = decode(line);
            if (self && message && self->onMessage) {
                self->onMessage(*message);
            }
        });
    }
}

bool SingleInstance::forward(const Message& message, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath_.string()));
    // The timeout applies to each wait by itself: with 3000, connecting and writing can take up to
    // 6000 ms before the answer is awaited.
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(encode(message));
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs)) {
        answer += socket.readAll();
    }
    answer += socket.readAll(); // what arrived together with the closing
    return answer == kAcknowledgement;
}

} // namespace zav
