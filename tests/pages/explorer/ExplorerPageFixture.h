#pragma once

// An Explorer page over a private library model on the manual main queue. The library is filled
// directly; searches are either the model's own (keyword mode, so nothing loads a model of meaning)
// or rows the test publishes in the model's place.
#include "QtTestSupport.h"
#include "model/SearchModelSupport.h"
#include "pages/explorer/NativeExplorerController.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

class ExplorerPageFixture : public SearchModelFixture {
protected:
    void SetUp() override {
        openSearchModel();
        model->setStateValue("native:search-mode", "keyword");
        page = std::make_unique<NativeExplorerController>(*model, queue);
    }
    void TearDown() override {
        page.reset();
        SearchModelFixture::TearDown();
    }

    // Builds the page and shows it as a window `width` × `height`.
    QWidget& show(int width = 1300, int height = 700) {
        QWidget& view = page->view();
        view.resize(width, height);
        test::showActive(view);
        test::runPostedEvents();
        page->layoutColumns();
        page->placeCells();
        return view;
    }

    // Refresh takes `rows` as the published search rows from now on (none: nothing published), with
    // a search pending as `pending` says.
    void publish(std::optional<NativeSearchRows> rows, bool pending = false) {
        published = std::move(rows);
        searchPending = pending;
        // Publishing is a new search revision, as the model's own search counts it.
        model->librarySearch().raiseSearchRevision();
        page->setSearchSource({[this](const std::optional<std::string>&, bool, bool) {
                                   return published ? &*published : nullptr;
                               },
                               [this] { return searchPending; }});
    }

    // Search rows over `items` with the given counts.
    static NativeSearchRows searchRows(const std::vector<LibrarySnapshot::Item>& items,
                                       std::optional<int> matchCount, std::optional<int> similarCount) {
        NativeSearchReasonMap::Map reasons;
        for (const LibrarySnapshot::Item& item : items) {
            reasons[item.id] = {"name"};
        }
        NativeSearchRows rows = makeSearchRows(items, nullptr, std::move(reasons));
        rows.matchCount = matchCount;
        rows.similarCount = similarCount;
        rows.closeMatch = true;
        rows.packCount = 1;
        return rows;
    }

    std::vector<std::string> displayedIDs() const {
        std::vector<std::string> ids;
        for (const auto& item : page->displayed()) {
            ids.push_back(item.id);
        }
        return ids;
    }

    std::unique_ptr<NativeExplorerController> page;
    std::optional<NativeSearchRows> published;
    bool searchPending = false;
};

} // namespace zav::testing
