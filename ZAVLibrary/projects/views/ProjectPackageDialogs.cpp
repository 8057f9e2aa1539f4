/*
 * Builds the alerts for exporting and importing a project package. The share sheet is the export
 * alert's accessory: changing its scope asks the stored callback for new estimate text at once,
 * while the check boxes have no effect until choices() collects everything into one value. The
 * import alert is plain text and buttons made from the preview.
 */
#include "projects/views/ProjectPackageDialogs.h"

#include "controls/buttons/NativeCheck.h"
#include "controls/buttons/NativePopup.h"
#include "controls/text/NativeLabel.h"
#include "design/TypeScale.h"
#include "projects/ProjectImport.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zav {

NativeShareProjectSheet::NativeShareProjectSheet(const QString& initialEstimate,
                                                 std::function<QString(ShareScope scope)> estimate, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("shareProjectSheet"));
    setFixedSize(390, 170);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    scope_ = new NativePopup(this);
    // The row number is cast straight to ShareScope, so the rows must stay in the order of that
    // enum. A fourth row would also need the limit of 2 raised in the handler below and in
    // choices().
    scope_->addItems({QStringLiteral("All project sounds"), QStringLiteral("Sounds found in this library"),
                      QStringLiteral("Favorites only")});
    scope_->selectItem(0);
    scope_->setAccessibleName(QStringLiteral("Sounds to share"));
    const auto makeCheck = [this](const QString& title) {
        auto* check = new NativeCheck(title, CheckState::on, {}, this);
        check->setFont(systemFont(13));
        return check;
    };
    audio_ = makeCheck(QStringLiteral("Include copies of the audio"));
    notes_ = makeCheck(QStringLiteral("Include notes"));
    links_ = makeCheck(QStringLiteral("Include reference links"));
    // release() gives up the smart pointer's ownership, and setParent() on the next line passes
    // the label to the sheet, which then deletes it.
    estimate_ = makeWrappingLabel(initialEstimate, TextStyle::caption1, true).release();
    estimate_->setParent(this);
    estimate_->setObjectName(QStringLiteral("shareEstimate"));
    estimate_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    for (QWidget* view : std::initializer_list<QWidget*>{scope_, audio_, notes_, links_}) {
        stack->addWidget(view, 0, Qt::AlignLeft);
    }
    stack->addWidget(estimate_);
    stack->addStretch(1);

    // The guarded pointer turns null when the sheet is destroyed, so a late selection does
    // nothing.
    QPointer<NativeShareProjectSheet> self(this);
    scope_->setHandler([self, estimate = std::move(estimate)](NativePopup& popup) {
        if (self && estimate) {
            const int index = popup.indexOfSelectedItem();
            // No selection (-1) or a row past 2 falls back to scope 0, the same rule choices()
            // applies.
            self->estimate_->setText(estimate(static_cast<ShareScope>(index < 0 || index > 2 ? 0 : index)));
        }
    });
}

ShareChoices NativeShareProjectSheet::choices() const {
    const int index = scope_->indexOfSelectedItem();
    ShareChoices choices;
    choices.scope = static_cast<ShareScope>(index < 0 || index > 2 ? 0 : index);
    choices.includeAudio = audio_->state() == CheckState::on;
    choices.includeNotes = notes_->state() == CheckState::on;
    choices.includeLinks = links_->state() == CheckState::on;
    return choices;
}

NativeAlert makeShareProjectAlert(NativeShareProjectSheet& sheet) {
    NativeAlert alert;
    alert.messageText = QStringLiteral("Share project");
    alert.accessory = &sheet;
    alert.initialFocus = &sheet.scope();
    alert.addButton(QStringLiteral("Export"));
    alert.addButton(QStringLiteral("Cancel"));
    return alert;
}

NativeAlert makeImportPreviewAlert(const ProjectTransfer::Preview& preview, bool hasMatch) {
    NativeAlert alert;
    alert.messageText = QString::fromStdString(importPreviewMessage(preview.manifest));
    alert.informativeText = QString::fromStdString(importPreviewText(preview));
    // The titles come from the import code, so an answer's position has to be read against the
    // list for the same `hasMatch`.
    for (const std::string& title : importPreviewButtons(hasMatch)) {
        alert.addButton(QString::fromStdString(title));
    }
    return alert;
}

} // namespace zav
