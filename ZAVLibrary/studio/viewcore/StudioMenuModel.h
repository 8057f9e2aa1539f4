#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zav {

// One entry of a menu that Studio builds in code, before any toolkit sees it: every Studio menu builder
// gives a list of these, and one adapter turns it into the application's command menu. An entry is an
// item (its closure runs when chosen), a section heading, a separator, or a submenu holding entries.
// Closures that refer to the page hold it weakly and do nothing once it is gone.
struct StudioMenuEntry {
    enum class State { off, on, mixed };

    std::string title;
    bool enabled = true;
    State state = State::off;
    std::string tip;      // the tool tip; empty for none
    std::string key;      // the key equivalent as shown ("Ctrl+D"); empty for none
    bool section = false; // a heading over the items after it
    bool separator = false;
    std::vector<StudioMenuEntry> submenu;
    std::function<void()> run;         // what choosing the item does
    std::optional<std::size_t> swatch; // a layer palette colour drawn beside the title, by palette index

    static StudioMenuEntry item(std::string title, std::function<void()> run) {
        StudioMenuEntry entry;
        entry.title = std::move(title);
        entry.run = std::move(run);
        return entry;
    }
    static StudioMenuEntry heading(std::string title) {
        StudioMenuEntry entry;
        entry.title = std::move(title);
        entry.section = true;
        entry.enabled = false;
        return entry;
    }
    static StudioMenuEntry divider() {
        StudioMenuEntry entry;
        entry.separator = true;
        return entry;
    }
    static StudioMenuEntry nested(std::string title, std::vector<StudioMenuEntry> entries) {
        StudioMenuEntry entry;
        entry.title = std::move(title);
        entry.submenu = std::move(entries);
        return entry;
    }
};

using StudioMenuModel = std::vector<StudioMenuEntry>;

} // namespace zav
