/*
 * Lays text out once as a single unwrapped line that callers can keep and draw repeatedly.
 */
#include "design/ShapedLine.h"

#include <QTextLayout>
#include <QTextOption>

namespace zav {

std::shared_ptr<QTextLayout> shapeOneLine(const QString& text, const QFont& font, QPaintDevice* device,
                                          Qt::LayoutDirection direction) {
    auto layout = std::make_shared<QTextLayout>(text, font, device);
    QTextOption option;
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after the layout ends, so drawing need not shape them again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        // Wide enough that the text does not wrap.
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

} // namespace zav
