#pragma once

#include "studio/session/StudioChoices.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QWidget;

namespace zav {

class NativeStudioPill;

// The start page's pieces that belong to its drafts and recovery side: the assembly of the page around
// the start buttons and the templates (side bar, Home, "Your sounds", Recovery), the lists of stored
// sounds, and the check for an After Effects comp when the application comes back. The page calls them
// at the moments its build and its sections name; `makePlainStartPieces` gives the plain form that shows
// empty lists. Main thread only.
class StudioStartPieces {
public:
    using StartSection = StudioChoices::StartSection;

    // What the page hands the assembly: its own buttons and the holders it filled, all parented by the
    // assembly into the page it returns.
    struct Parts {
        QWidget* blank = nullptr;   // "Blank canvas"
        QWidget* library = nullptr; // "Library…"
        QWidget* voice = nullptr;   // "AI voice…"
        QWidget* record = nullptr;  // the Record pill
        QWidget* recordLabel = nullptr;
        QWidget* yourSounds = nullptr; // the "Your sounds" button
        QWidget* templates = nullptr;  // the Templates page (its scroll view)
        QWidget* recentHolder = nullptr;
        QWidget* recoveryHolder = nullptr;
        std::function<void(StartSection)> showSection; // what a side bar button does
    };

    // The assembled page: its root, the other three section pages, the header of "Your sounds" (kept by
    // the page while not shown) and the side bar's buttons by section.
    struct Assembled {
        QWidget* root = nullptr;
        QWidget* home = nullptr;
        QWidget* sounds = nullptr;
        QWidget* recovery = nullptr;
        QWidget* soundsHeader = nullptr;
        std::vector<std::pair<StartSection, NativeStudioPill*>> nav;
    };

    virtual ~StudioStartPieces() = default;

    virtual Assembled assemble(const Parts& parts) = 0;
    // Fills the home page's list of stored sounds, then their tile waveforms.
    virtual void refreshRecents() = 0;
    virtual void loadCardWaveforms() = 0;
    // Refills "Your sounds" when it is shown.
    virtual void refreshYourSounds() = 0;
    // The application became active: a comp chosen meanwhile in After Effects is read for the next sound.
    virtual void checkCompOnActivation() = 0;
};

// The plain pieces: a side bar of the four sections, Home with the ways to start, and "Your sounds" and
// Recovery with a line saying what will be listed there.
std::unique_ptr<StudioStartPieces> makePlainStartPieces();

} // namespace zav
