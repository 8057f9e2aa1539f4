#pragma once

#include "controls/dialogs/NativeAlert.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace zav {

class NativePopup;

// The confirmation of a guessed sound: "Confirm sound match", the cue's name and "Found: " with the
// proposed sound's path, and "Use this sound", "Choose another…", "Keep unresolved".
NativeAlert makeConfirmMatchAlert(const QString& cueName, const QString& foundRel);

// The question of the add-to-project prompt: `message`, "Add" and "Cancel", and a pop-up (320 × 26,
// not pull-down) of `choices` as accessory. The pop-up goes with the alert; `chosen` follows its
// selection (0 at first) and outlives it.
NativeAlert makeAddToProjectAlert(const QString& message, const QStringList& choices,
                                  const std::shared_ptr<int>& chosen);

} // namespace zav
