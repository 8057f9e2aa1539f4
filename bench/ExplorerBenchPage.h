#pragma once

// The Explorer page over a generated library, with the model's fake services from the tests and the
// search rows published in the model's place (the search itself is not measured), shown in an offscreen
// window. Shared by the Explorer's refresh and paint workloads.
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "pages/explorer/NativeExplorerController.h"
#include "platform/ManualMainQueue.h"
#include "platform/Sha256.h"
#include "platform/TestRun.h"
#include "platform/ThreadPool.h"
#include "search/NativeSearchIDIndex.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zav::explorer_bench {

inline std::filesystem::path makeStateFolder() {
    std::string pattern = (testRunFolder() / "explorer-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

inline std::vector<LibrarySnapshot::Item> library(int sounds) {
    std::vector<LibrarySnapshot::Item> items;
    items.reserve(static_cast<std::size_t>(sounds));
    for (int index = 0; index < sounds; ++index) {
        LibrarySnapshot::Item item;
        item.pack = "Pack " + std::to_string(index / 200);
        item.name = "Door " + std::to_string(index);
        item.file = item.name + ".wav";
        item.rel = item.pack + "/" + item.file;
        item.category = item.pack;
        item.id = hexEncodeDigest(sha256(item.rel));
        item.sizeKb = 40 + index % 700;
        items.push_back(std::move(item));
    }
    return items;
}

// The library's search entries as the model makes them (entry i copies item i), with only the items
// filled in: the rows below read them.
struct Entries {
    NativeSharedSearchEntries entries;
    std::shared_ptr<const NativeSearchIDIndex> ids;

    explicit Entries(const SharedLibraryItems& library) {
        std::vector<NativeSearchEntry> made(library->items().size());
        for (std::size_t index = 0; index < made.size(); ++index) {
            made[index].item = library->items()[index];
        }
        entries = std::make_shared<const std::vector<NativeSearchEntry>>(std::move(made));
        ids = NativeSearchIDIndex::make(*entries);
    }
};

// Every sound of the library, first to last or the other way round, as a search over its entries gives
// them, with both result groups: 3,000 matches, 5,000 similar sounds, the rest by name.
inline NativeSearchRows rowsOf(const Entries& shared, const SharedLibraryItems& library, bool reversed) {
    const std::size_t count = shared.entries->size();
    auto positions = std::make_shared<std::vector<std::uint32_t>>(count);
    NativeSearchReasonMap::Map reasons;
    for (std::size_t row = 0; row < count; ++row) {
        (*positions)[row] = static_cast<std::uint32_t>(reversed ? count - 1 - row : row);
        reasons[(*shared.entries)[row].id()] = {"name"};
    }
    NativeSearchRows rows;
    rows.rows = NativeSearchRowList(std::make_shared<const NativeSearchRowStore>(shared.entries, shared.ids),
                                    std::move(positions));
    rows.positionsByID = NativeSearchPositionMap(rows.rows);
    rows.reasons = std::move(reasons);
    rows.packCount = static_cast<int>((count + 199) / 200);
    rows.matchCount = 3'000;
    rows.similarCount = 5'000;
    rows.closeMatch = true;
    rows.itemSource = library;
    return rows;
}

// One page over one model; `forward` and `backward` hold the same sounds in opposite orders, and three
// sounds near the top of `forward` are selected.
struct Page {
    ManualMainQueue queue;
    fakes::FakeServices fakes;
    std::shared_ptr<NativeLibraryModel> model;
    std::unique_ptr<NativeExplorerController> page;
    NativeSearchRows forward;
    NativeSearchRows backward;
    const NativeSearchRows* published = nullptr;
    bool pending = false;

    Page(int sounds, int width, int height) {
        fakes.queue = &queue;
        model = NativeLibraryModel::make(queue, fakes.services(), makeStateFolder());
        model->setStateValue("native:search-mode", "keyword");
        model->content().setItems(library(sounds));
        model->content().resetDerivedState();
        const SharedLibraryItems& items = model->content().sharedItems();
        const Entries entries(items);
        forward = rowsOf(entries, items, false);
        backward = rowsOf(entries, items, true);
        const std::vector<LibrarySnapshot::Item>& shown = items->items();
        model->setSelection({shown[1].id, shown[4].id, shown[7].id}, {shown[1].id, shown[4].id, shown[7].id});
        model->setQuery("door");
        published = &forward;
        page = std::make_unique<NativeExplorerController>(*model, queue);
        page->setSearchSource({[this](const std::optional<std::string>&, bool, bool) { return published; },
                               [this] { return pending; }});
        page->view().resize(width, height);
        page->view().show();
        QApplication::processEvents();
        page->refresh();
        QApplication::processEvents();
    }
    ~Page() {
        page.reset();
        model->shutDown();
        do {
            ThreadPool::shared().waitUntilIdle();
        } while (queue.runPending() > 0);
    }
};

} // namespace zav::explorer_bench
