#pragma once

#include "design/NativeSurface.h"

#include <memory>

class QLineEdit;
class QWidget;

// The look of text fields inside alerts: a one-line field drawn on a rounded input surface, and the
// editable fields of an accessory restyled to the application's input look. Main thread only.
namespace zav {

// `field` inside a 32-high surface (radius 10, `inputFill`, a `separator` border), 12 in from either
// side and vertically centred; the field itself draws no frame or background. The surface owns it.
std::unique_ptr<NativeSurface> wrapPromptField(QLineEdit& field);

// Every editable line edit in `view` (the view itself included): 13-pt system font, `textPrimary` on
// `inputFill`, no frame of its own.
void styleAccessoryTextFields(QWidget& view);

} // namespace zav
