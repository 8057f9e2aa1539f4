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

// Rows with both result groups: 3,000 matches, 5,000 similar sounds, the rest by name.
inline NativeSearchRows rowsOf(const std::vector<LibrarySnapshot::Item>& items) {
    NativeSearchReasonMap::Map reasons;
    for (const LibrarySnapshot::Item& item : items) {
        reasons[item.id] = {"name"};
    }
    NativeSearchRows rows = makeSearchRows(items, nullptr, std::move(reasons));
    rows.matchCount = 3'000;
    rows.similarCount = 5'000;
    rows.closeMatch = true;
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
        auto items = library(sounds);
        forward = rowsOf(items);
        model->setSelection({items[1].id, items[4].id, items[7].id}, {items[1].id, items[4].id, items[7].id});
        std::reverse(items.begin(), items.end());
        backward = rowsOf(items);
        model->content().setItems(library(sounds));
        model->content().resetDerivedState();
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
