#pragma once

// The library the pool benchmarks measure: the search tests' synthetic library of 50,000 sounds (10 %
// placed by hand) in a private model over the fixture's pool catalogue, with the model's fake services.

#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"
#include "search/SearchLibraryFixture.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zav::pool_bench {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr std::size_t kSounds = 50'000;

struct Library {
    ManualMainQueue queue;
    fakes::FakeServices fakes;
    std::shared_ptr<NativeLibraryModel> model;

    Library() {
        std::string pattern = (testRunFolder() / "pool-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const fs::path folder = pattern;
        const auto inputs = search_fixture::makeInputs(kSounds, 7);
        json state = json::object();
        std::vector<LibrarySnapshot::Item> items;
        items.reserve(inputs.size());
        for (const auto& input : inputs) {
            if (input.savedPool) {
                state["zavlib:pool:" + input.item.id] = *input.savedPool;
            }
            items.push_back(input.item);
        }
        writeFileAtomically(folder / "native-state.json", state.dump());
        writeFileAtomically(folder / "catalog.json", json{{"pools", search_fixture::poolList()}}.dump());
        auto services = fakes.services();
        services.catalogFile = folder / "catalog.json";
        model = NativeLibraryModel::make(queue, std::move(services), folder);
        model->content().setItems(std::move(items));
        model->resetDerivedState();
    }
    ~Library() { model->shutDown(); }
};

inline std::unique_ptr<Library>& libraryHolder() {
    static std::unique_ptr<Library> holder;
    return holder;
}

// Made on first use; released by `releaseLibrary` before the test run's folder goes.
inline Library& library() {
    if (!libraryHolder()) {
        libraryHolder() = std::make_unique<Library>();
    }
    return *libraryHolder();
}

inline void releaseLibrary() {
    libraryHolder().reset();
}

} // namespace zav::pool_bench
