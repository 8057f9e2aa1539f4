/*
 * Builds a library model on a small catalogue written to the test's folder, and opens help pages
 * over it. A test first calls openWithCatalog, may then fill the library with setSounds, and asks
 * page for controllers. Those controllers refer to the model, so the fixture keeps them in pages
 * and drops them before the model goes.
 */
#pragma once

// Help pages over a private library model whose catalogue the test writes.
#include "QtTestSupport.h"
#include "model/ModelFixture.h"
#include "pages/settings/NativeReferenceController.h"
#include "platform/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace zav::testing {

// Three topics: "find" (three rows, the first drawing the card's symbol), "listen" (two) and "keys"
// (two keyboard entries), and a guide of three sections.
inline nlohmann::json helpTestCatalog() {
    // The tests rely on these counts and words: 3 + 2 + 2 features give the total of 7, and
    // changing a name, icon or sentence can move a query's matches.
    return nlohmann::json::parse(R"({
      "groups": [{"id": "find", "name": "Find sounds", "icon": "search"},
                 {"id": "listen", "name": "Listen and shape", "icon": "play"},
                 {"id": "keys", "name": "Keyboard", "icon": "keys"}],
      "features": [
        {"group": "find", "name": "Search", "icon": "search", "action": true},
        {"group": "find", "name": "Favorites", "icon": "star", "how": "Star a sound to keep it close.", "action": true},
        {"group": "find", "name": "Sound details", "icon": "details"},
        {"group": "listen", "name": "Preview", "icon": "play", "action": true},
        {"group": "listen", "name": "Loop", "icon": "loop", "how": "Repeat the preview.", "note": "Press L.", "action": true},
        {"group": "keys", "name": "Space", "icon": "keys", "how": "Play or stop the selected sound.", "action": true},
        {"group": "keys", "name": "Ctrl+T", "icon": "keys", "how": "Open a new tab."}],
      "guide": [
        {"title": "Your library", "body": "ZAV Library keeps {{soundCount}} sounds in {{packCount}} packs. Scan to find new files."},
        {"title": "Listening", "body": "Select a sound and press Space to hear it. Press L to loop the preview."},
        {"title": "Into the edit", "body": "Drag a sound into your editor. Press S for Direct Drop."}]})");
}

class HelpPagesFixture : public ModelFixture {
protected:
    // Call this before page(): a controller made earlier was built on the model that this call
    // replaces.
    void openWithCatalog(const nlohmann::json& catalog) {
        const auto file = folder / "catalog.json";
        // The file has to exist before make() runs, since the model gets nothing but its path.
        writeFileAtomically(file, catalog.dump());
        auto given = services();
        given.catalogFile = file;
        model = NativeLibraryModel::make(queue, given, folder);
    }

    void TearDown() override {
        // The controllers were constructed on *model, so they go before the base class takes its
        // own state down.
        pages.clear();
        ModelFixture::TearDown();
    }

    // Each call adds a new controller. The returned reference stays valid when the vector grows,
    // because the vector moves the unique_ptr and not the controller.
    NativeReferenceController& page(bool guide) {
        pages.push_back(std::make_unique<NativeReferenceController>(*model, guide));
        return *pages.back();
    }

    void setSounds(const std::vector<std::string>& paths) {
        std::vector<LibrarySnapshot::Item> items;
        for (const std::string& path : paths) {
            items.push_back(itemAt(path));
        }
        model->content().setItems(std::move(items));
    }

    std::vector<std::unique_ptr<NativeReferenceController>> pages;
};

} // namespace zav::testing
