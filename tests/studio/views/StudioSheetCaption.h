#pragma once

#include "design/NativePalette.h"
#include "design/TypeScale.h"

#include <QPainter>
#include <QWidget>

// A caption of a look sheet of the Studio view tests, drawn in the appearance being drawn.
namespace zav::test {

class StudioSheetCaption final : public QWidget {
public:
    StudioSheetCaption(const QString& text, QWidget* parent)
        : QWidget(parent)
        , text_(text) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(systemFont(10, QFont::Medium));
        painter.setPen(NativePalette::textSecondary().resolve());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

} // namespace zav::test
