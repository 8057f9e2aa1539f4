#pragma once

#include "design/DynamicColour.h"
#include "voice/VoicePageSamples.h"

#include <QString>
#include <QWidget>

// The voice page's heading in the workspace header: a small dot whose colour tells the voice model's
// state (preparing, ready, speaking, unavailable) beside a one-line status title. Assistive technology
// reads the whole heading as one piece of static text named by the title. Main thread only.
namespace zav {

class NativeLabel;
class NativeSurface;

class NativeVoiceHero final : public QWidget {
    Q_OBJECT

public:
    using Status = VoiceHeroStatus;

    explicit NativeVoiceHero(QWidget* parent = nullptr);
    ~NativeVoiceHero() override;

    NativeLabel& title() const { return *title_; }
    NativeSurface& dot() const { return *dot_; }
    Status status() const { return status_; }

    // Shows `title` (written only when it changed) with the dot of `status`; the title becomes the
    // heading's accessible name.
    void setStatus(const QString& title, Status status);

    // The dot's fill for a status: orange while preparing, green when ready, the speaking tint when busy,
    // the secondary text colour when unavailable.
    static DynamicColour dotColour(Status status);

private:
    NativeLabel* title_;  // a child
    NativeSurface* dot_;  // a child
    Status status_ = Status::preparing;
};

} // namespace zav
