/*
 * Builds two alerts without running them; the code that runs one reads the answer by button
 * position, counted from 0 in the order added.
 */
#include "projects/views/ProjectDialogs.h"

#include "controls/buttons/NativePopup.h"

namespace zav {

NativeAlert makeConfirmMatchAlert(const QString& cueName, const QString& foundRel) {
    NativeAlert alert;
    alert.messageText = QStringLiteral("Confirm sound match");
    alert.informativeText = cueName + QStringLiteral("\nFound: ") + foundRel;
    alert.addButton(QStringLiteral("Use this sound"));
    // The repair code tests for positions 0 and 2 and takes everything else as this button, so the
    // order matters.
    alert.addButton(QStringLiteral("Choose another…"));
    alert.addButton(QStringLiteral("Keep unresolved"));
    return alert;
}

NativeAlert makeAddToProjectAlert(const QString& message, const QStringList& choices,
                                  const std::shared_ptr<int>& chosen) {
    auto* popup = new NativePopup;
    popup->addItems(choices);
    popup->setFixedSize(320, 26);
    popup->setAccessibleName(QStringLiteral("Project"));
    *chosen = popup->indexOfSelectedItem();
    // The handler holds its own share of `chosen`, so the write stays valid as long as the pop-up
    // lives.
    popup->setHandler([chosen](NativePopup& source) { *chosen = source.indexOfSelectedItem(); });
    NativeAlert alert;
    alert.messageText = message;
    alert.accessory = popup;
    alert.addButton(QStringLiteral("Add"));
    alert.addButton(QStringLiteral("Cancel"));
    return alert;
}

} // namespace zav
