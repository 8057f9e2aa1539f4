/*
 * Brings a failure to the user, as a notice in a registered window or as an alert, and asks for a
 * line of text through an alert with a field. `errorNoticeTargetFor` picks the route from the
 * shared list of targets and `presentError` follows it. The list holds bare pointers, so a target
 * still listed after its destruction would be called through a dangling one.
 */
#include "controls/dialogs/ErrorPresentation.h"

#include "controls/dialogs/NativeAlert.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace zav {
namespace {

// The list is created on first use, so registering works however early it happens.
std::vector<ErrorNoticeTarget*>& noticeTargets() {
    static std::vector<ErrorNoticeTarget*> targets;
    return targets;
}

} // namespace

void registerErrorNoticeTarget(ErrorNoticeTarget& target) {
    std::vector<ErrorNoticeTarget*>& targets = noticeTargets();
    if (std::find(targets.begin(), targets.end(), &target) == targets.end())
        targets.push_back(&target);
}

void unregisterErrorNoticeTarget(ErrorNoticeTarget& target) {
    std::vector<ErrorNoticeTarget*>& targets = noticeTargets();
    // A target that is not listed leaves the list as it was.
    targets.erase(std::remove(targets.begin(), targets.end(), &target), targets.end());
}

QString errorNoticeText(const Failure& failure) {
    const QString message = QString::fromStdString(failure.message()).trimmed();
    const QString suggestion = QString::fromStdString(failure.recoverySuggestion()).trimmed();
    if (message.isEmpty())
        return suggestion;
    if (suggestion.isEmpty())
        return message;
    return message + QLatin1Char(' ') + suggestion;
}

ErrorNoticeTarget* errorNoticeTargetFor(const Failure& failure) {
    if (failure.offersRecovery() || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return nullptr;
    std::vector<ErrorNoticeTarget*> shown;
    for (ErrorNoticeTarget* target : noticeTargets()) {
        QWidget* window = target->noticeWindow();
        if (window != nullptr && window->isVisible() && !window->isMinimized())
            shown.push_back(target);
    }
    if (shown.empty())
        return nullptr;
    // This is null when none of the application's windows is active; the first shown target is
    // then used.
    const QWidget* active = QApplication::activeWindow();
    for (ErrorNoticeTarget* target : shown) {
        if (active != nullptr && target->noticeWindow() == active)
            return target;
    }
    return shown.front();
}

void presentError(const Failure& failure) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (ErrorNoticeTarget* target = errorNoticeTargetFor(failure)) {
        const QString text = errorNoticeText(failure);
        if (!text.isEmpty())
            target->postErrorNotice(text);
        return;
    }
    // Whichever button closes it, nothing is attempted: the answer only dismisses the alert.
    (void)presentAlert(NativeAlert::fromError(failure));
}

std::optional<QString> promptForText(const QString& message, const QString& initialValue,
                                     const QString& informative) {
    return promptForText(message, initialValue, informative,
                         [](const NativeAlert& alert) { return presentAlert(alert); });
}

std::optional<QString> promptForText(const QString& message, const QString& initialValue,
                                     const QString& informative,
                                     const std::function<int(const NativeAlert&)>& present) {
    NativeAlert alert;
    alert.messageText = message;
    alert.informativeText = informative;
    // The dialog owns the field once shown; its text is followed here, since the field may be gone by the
    // time the answer comes back.
    auto* field = new QLineEdit(initialValue);
    field->setGeometry(0, 0, 360, 24);
    // The callback and this function share the string, so it outlives the field. It starts with
    // the initial value because `textChanged` reports only later edits, and "Save" may come
    // without one.
    auto text = std::make_shared<QString>(initialValue);
    QObject::connect(field, &QLineEdit::textChanged, field, [text](const QString& value) { *text = value; });
    QPointer<QLineEdit> guarded(field);
    alert.accessory = field;
    alert.initialFocus = field;
    alert.addButton(QStringLiteral("Save"));
    alert.addButton(QStringLiteral("Cancel"));
    const int response = present(alert);
    // A field deleted along with its dialog makes the pointer null, and a field with a parent
    // belongs to that parent. Only one that `present` never took in is still ours to delete.
    if (!guarded.isNull() && guarded->parent() == nullptr)
        delete guarded.data(); // never shown
    // Closing the alert by any way other than its first button counts as cancelling.
    if (response != kAlertFirstButtonResponse)
        return std::nullopt;
    return text->trimmed();
}

} // namespace zav
