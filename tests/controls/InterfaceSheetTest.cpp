#include "controls/NativeButton.h"
#include "design/NativeAccessibleMaterial.h"
#include "design/NativeIcons.h"
#include "design/NativePalette.h"
#include "design/NativeSymbols.h"
#include "design/SystemAccessibility.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav {
namespace {

// A sheet of every symbol, every button treatment and the window material (translucent and under Reduce
// Transparency), in light and dark, written next to the test
// program (interface-sheet.png) for a person to look at. It checks only that no cell came out empty.
TEST(InterfaceSheet, everySymbolAndButtonTreatmentInLightAndDark) {
    const std::vector<QString>& symbols = symbolNames();
    const ButtonTreatment treatments[] = {
        ButtonTreatment::standard,    ButtonTreatment::quiet,         ButtonTreatment::utility,
        ButtonTreatment::subtle,      ButtonTreatment::sidebarAction, ButtonTreatment::primary,
        ButtonTreatment::destructive, ButtonTreatment::voice,         ButtonTreatment::navigation,
        ButtonTreatment::play,        ButtonTreatment::cluster,       ButtonTreatment::brand,
    };
    constexpr int symbolCell = 40;
    constexpr int symbolsPerRow = 16;
    constexpr int buttonCellWidth = 150;
    constexpr int buttonCellHeight = 48;
    const int symbolRows = int((symbols.size() + symbolsPerRow - 1) / symbolsPerRow);
    const int buttonRows = 2 * int(std::size(treatments)); // enabled and disabled
    const int half = symbolsPerRow * symbolCell;
    const int height = symbolRows * symbolCell + buttonRows * buttonCellHeight / 2 + 2 * buttonCellHeight;
    QImage sheet(half * 2, height, QImage::Format_ARGB32_Premultiplied);

    const NativePalette::Mode savedMode = NativePalette::mode();
    std::vector<std::pair<QString, QRect>> cells;
    for (int side = 0; side < 2; ++side) {
        NativePalette::setMode(side == 0 ? NativePalette::Mode::light : NativePalette::Mode::dark);
        const Appearance appearance = NativePalette::currentAppearance();
        const QColor background = NativePalette::windowBackground().resolve(appearance);
        const QColor ink = NativePalette::textPrimary().resolve(appearance);
        const int left = side * half;
        QPainter painter(&sheet);
        painter.fillRect(QRect(left, 0, half, height), background);
        for (std::size_t index = 0; index < symbols.size(); ++index) {
            const QRect cell(left + int(index % symbolsPerRow) * symbolCell,
                             int(index / symbolsPerRow) * symbolCell, symbolCell, symbolCell);
            const QImage icon = drawTintedImage(symbolImage(symbols[index]), ink);
            painter.drawImage(QRectF(cell.center().x() - 12 + 0.5, cell.center().y() - 12 + 0.5, 24, 24),
                              icon);
            cells.emplace_back(symbols[index], cell);
        }
        int y = symbolRows * symbolCell + 8;
        for (ButtonTreatment treatment : treatments) {
            for (bool enabled : {true, false}) {
                const bool round = treatment == ButtonTreatment::play;
                NativeButton button(round ? QString() : QString("Treatment %1").arg(int(treatment)),
                                    round ? QString("play.fill") : QString("star"));
                button.setTreatment(treatment);
                button.setEnabled(enabled);
                button.setActive(true);
                if (treatment == ButtonTreatment::navigation)
                    button.setBadgeText(QString("3"));
                const QSize size = button.sizeHint();
                button.resize(round ? QSize(40, 40) : QSize(std::min(size.width(), buttonCellWidth - 8), 32));
                const QRect cell(left + (enabled ? 0 : buttonCellWidth), y, buttonCellWidth,
                                 buttonCellHeight);
                button.render(&painter, cell.topLeft() + QPoint(4, 4), QRegion(), QWidget::DrawChildren);
                cells.emplace_back(QString("button %1%2").arg(int(treatment)).arg(enabled ? "" : " disabled"),
                                   cell);
            }
            y += buttonCellHeight;
        }
        for (bool solid : {false, true}) {
            SystemAccessibility::shared().setReduceTransparency(solid);
            QWidget holder;
            holder.resize(buttonCellWidth - 8, buttonCellHeight - 8);
            std::unique_ptr<NativeAccessibleMaterial> material = makeWindowMaterial();
            material->setParent(&holder);
            material->setGeometry(holder.rect());
            material.release(); // owned by the holder
            auto* label = new QLabel(solid ? "Solid material" : "Window material", &holder);
            label->setGeometry(8, 0, buttonCellWidth - 16, buttonCellHeight - 8);
            QPalette labelPalette = label->palette();
            labelPalette.setColor(QPalette::WindowText, ink);
            label->setPalette(labelPalette);
            const QRect cell(left + (solid ? buttonCellWidth : 0), y, buttonCellWidth, buttonCellHeight);
            holder.render(&painter, cell.topLeft() + QPoint(4, 4), QRegion(), QWidget::DrawChildren);
            cells.emplace_back(QString("material%1").arg(solid ? " solid" : ""), cell);
        }
        SystemAccessibility::shared().setReduceTransparency(false);
    }
    NativePalette::setMode(savedMode);
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath("interface-sheet.png");
    EXPECT_TRUE(sheet.save(path));

    for (const auto& [name, cell] : cells) {
        const QImage part = sheet.copy(cell);
        const QRgb first = part.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < part.height() && !varied; ++y)
            for (int x = 0; x < part.width() && !varied; ++x)
                varied = part.pixel(x, y) != first;
        EXPECT_TRUE(varied) << name.toStdString() << " is empty";
    }
}

} // namespace
} // namespace zav
