#pragma once

#include "design/NativeSurface.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Two small pieces pages share: the numbered section card of step-by-step pages, and the count text of
// labels ("1 sound", "2,410 sounds"). Main thread only.
namespace zav {

// A card holding a header row above `content` (the views become the card's descendants, in order):
// the header shows the step number when given, the title (truncating before anything else gives way),
// an info button with the details joined by a blank when that text is not empty, and free space; it is
// 24 high with 8 between its views. Below it, 12 apart and aligned on their leading edges, the content
// views; all but controls (buttons, pop-ups, sliders) are made as wide as the card's body. The card is a
// concentric `surfaceFill` surface of radius 16 with a `cardBorder` line, no shadow, a spotlight
// requested, and the body 16 in from its edges.
std::unique_ptr<NativeSurface> makeSectionHeader(const QString& title, const std::optional<QString>& detail,
                                                 const std::optional<QString>& secondDetail,
                                                 std::optional<int> stepNumber,
                                                 const std::vector<QWidget*>& content);

// The text of the info button of a section: the details that are given, joined by a blank.
QString sectionInfoText(const std::optional<QString>& detail, const std::optional<QString>& secondDetail);

// The count in the locale's decimal style (with its grouping), a blank, then `singular` for exactly 1,
// else `plural` when given, else `singular` + "s". Zero and negative counts take the plural.
QString formatCount(long long count, const QString& singular,
                    const std::optional<QString>& plural = std::nullopt);

} // namespace zav
