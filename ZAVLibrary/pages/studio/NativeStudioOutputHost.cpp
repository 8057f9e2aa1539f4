/*
 * Puts the questions of an export to the user and returns plain standard types, with nullopt when
 * the user gives no answer. makeStudioExportPanel builds the save dialog, and chooseExportFile
 * runs it and then reads the options back from its check boxes by object name. The functions in
 * prompts_ can replace the way a dialog is run or shown. Without them the save dialog and the text
 * prompt run modally by themselves, while a folder choice gives no answer.
 */
#include "pages/studio/NativeStudioOutputHost.h"

#include "controls/dialogs/ErrorPresentation.h"
#include "controls/dialogs/NativeAlert.h"
#include "design/NativePalette.h"
#include "design/TypeScale.h"
#include "platform/FileManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace zav {

std::unique_ptr<QFileDialog> makeStudioExportPanel(QWidget* parent, const QString& fileName, bool mono, bool normalize) {
    auto panel = std::make_unique<QFileDialog>(parent);
    panel->setObjectName(QStringLiteral("studioExportPanel"));
    // Only Qt's own dialog has a layout that the options row can be added to. A platform dialog
    // would show without it.
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setNameFilter(QStringLiteral("WAV audio (*.wav)"));
    // Added when the typed name has no extension, so "kick" is saved as "kick.wav".
    panel->setDefaultSuffix(QStringLiteral("wav"));
    panel->selectFile(fileName);

    // The panel is the parent of the row, and the row of its boxes, so all of them are freed when
    // the returned pointer is.
    auto* accessory = new QWidget(panel.get());
    accessory->setObjectName(QStringLiteral("studioExportOptions"));
    auto* row = new QHBoxLayout(accessory);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(16);
    auto* monoBox = new QCheckBox(QStringLiteral("Mono"), accessory);
    monoBox->setObjectName(QStringLiteral("studioExportMono"));
    monoBox->setChecked(mono);
    auto* peakBox = new QCheckBox(QStringLiteral("Bring the peak to −1 dB"), accessory);
    peakBox->setObjectName(QStringLiteral("studioExportNormalize"));
    peakBox->setChecked(normalize);
    auto* format = new QLabel(QStringLiteral("48 kHz · 24-bit WAV"), accessory);
    format->setObjectName(QStringLiteral("studioExportFormat"));
    format->setWordWrap(true);
    format->setFont(fontForTextStyle(TextStyle::body));
    QPalette palette = format->palette();
    palette.setColor(QPalette::WindowText, NativePalette::textSecondary().resolve());
    format->setPalette(palette);
    format->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(monoBox, 0, Qt::AlignVCenter);
    row->addWidget(peakBox, 0, Qt::AlignVCenter);
    row->addWidget(format, 1, Qt::AlignVCenter);
    // Qt's file dialog lays itself out in a grid. rowCount() is one past the last row, so with 4
    // rows the options land in a new row at index 4, across all columns.
    if (auto* grid = qobject_cast<QGridLayout*>(panel->layout())) {
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    }
    return panel;
}

NativeStudioOutputHost::NativeStudioOutputHost(Prompts prompts)
    : prompts_(std::move(prompts)) {}

std::optional<StudioOutputHost::ExportChoice> NativeStudioOutputHost::chooseExportFile(const std::string& fileName,
                                                                                      bool mono, bool normalize) {
    // With no window function the dialog simply has no parent.
    QWidget* parent = prompts_.window ? prompts_.window() : nullptr;
    const auto panel = makeStudioExportPanel(parent, QString::fromStdString(fileName), mono, normalize);
    const int result = prompts_.runPanel ? prompts_.runPanel(*panel) : panel->exec();
    const QStringList files = panel->selectedFiles();
    // Accepting isn't enough: without a file name there is nothing to write to, so that counts as
    // a cancel too.
    if (result != QDialog::Accepted || files.isEmpty() || files.front().isEmpty()) {
        return std::nullopt;
    }
    ExportChoice choice;
    choice.file = std::filesystem::path(files.front().toStdString());
    // The names must match those set in makeStudioExportPanel, since the boxes are found by name
    // alone. The search goes through nested children, which is how it reaches them inside the
    // options row. The panel has closed by now but lives until this method returns.
    choice.mono = panel->findChild<QCheckBox*>(QStringLiteral("studioExportMono"))->isChecked();
    choice.normalize = panel->findChild<QCheckBox*>(QStringLiteral("studioExportNormalize"))->isChecked();
    return choice;
}

std::optional<std::filesystem::path> NativeStudioOutputHost::chooseFolder(const std::string& prompt) {
    if (!prompts_.chooseFolder) {
        return std::nullopt;
    }
    return prompts_.chooseFolder(prompts_.window ? prompts_.window() : nullptr, QString::fromStdString(prompt));
}

std::optional<std::string> NativeStudioOutputHost::promptForText(const std::string& message,
                                                                 const std::string& informative,
                                                                 const std::string& preset) {
    // Falls back to running the alert modally when no other way of presenting it was given.
    const auto present = prompts_.present ? prompts_.present : [](const NativeAlert& alert) { return alert.runModal(); };
    // The zav:: prefix is needed: inside this method the plain name would find the member function
    // itself and not the free function that builds the prompt.
    const auto answer = zav::promptForText(QString::fromStdString(message), QString::fromStdString(preset),
                                           QString::fromStdString(informative), present);
    if (!answer) {
        return std::nullopt;
    }
    return answer->toStdString();
}

void NativeStudioOutputHost::presentError(const std::string& message) {
    if (prompts_.presentError) {
        prompts_.presentError(message);
    }
}

void NativeStudioOutputHost::reveal(const std::filesystem::path& file) {
    revealInFileManager(file);
}

void NativeStudioOutputHost::beep() {
    QApplication::beep();
}

} // namespace zav
