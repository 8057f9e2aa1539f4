#pragma once

#include "studio/session/StudioChoices.h"

#include <QString>

#include <cstddef>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QWidget;

namespace zav {

class NativeStudioPill;

// The start page's frame: the assembly of the page around the start buttons and the templates (side bar,
// Home, "Your sounds", Recovery), and the count of stored sounds on the side bar and Home. The page calls
// them when it is built and when its stored sounds change; `makePlainStartPieces` gives the one form, and
// the page fills the lists itself. Main thread only.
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
        // The Your sounds page and its header; none: a page saying what will be listed there.
        QWidget* soundsPage = nullptr;
        QWidget* soundsHeader = nullptr;
        std::function<void(StartSection)> showSection; // what a side bar button does
        // The actions of the side bar's "New sound" and of Home's four cards; a card without one is
        // disabled with a tip saying so.
        std::function<void()> newSound;         // "New sound", "Start from scratch"
        std::function<void()> recordSound;      // "Record a sound"
        std::function<void()> cleanUpRecording; // "Clean up a recording"
        std::function<void()> soundForComp;     // "Sound for my comp"
        // The number of stored Studio sounds, for Home's empty band and the Your sounds item.
        std::function<std::size_t()> storedSoundCount;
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
        // Home's rows, top to bottom: heading, suggestion cards, Recent header, Recent list, empty band.
        std::vector<QWidget*> homeRows;
    };

    virtual ~StudioStartPieces() = default;

    virtual Assembled assemble(const Parts& parts) = 0;
    // Shows the number of stored sounds: the Your sounds item's title, and Home's empty band while none.
    virtual void refreshRecents() = 0;
};

// The start shell with empty lists: the side bar ("New sound", the Record row, "Library…" and the four
// sections), Home with its four ways to start, its Recent row and its empty band, "Your sounds" with a
// line saying what will be listed there, and Recovery. Refreshing the recents only counts the stored
// sounds (the Your sounds item's title and Home's empty band).
std::unique_ptr<StudioStartPieces> makePlainStartPieces();

} // namespace zav
