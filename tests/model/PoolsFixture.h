#pragma once

#include "ModelFixture.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zav::testing {

// A private model over a small catalogue of five pools ending with "misc", with helpers to give it sounds.
class PoolsFixture : public ModelFixture {
protected:
    using json = nlohmann::json;

    static json smallCatalog() {
        return json::parse(R"({
            "pools": [
                ["impacts", "Impacts", ["impact", "hit", "slam", "thud"]],
                ["whooshes", "Whooshes", ["whoosh", "swish"]],
                ["doors", "Doors", ["door", "creak", "hinge"]],
                ["ambience", "Ambience", ["rain", "wind", "room"]],
                ["misc", "Misc", []]
            ],
            "poolColors": {"impacts": "#112233", "doors": "#445566"}
        })");
    }

    // Opens the model over `catalog`, with `state` as its stored state when given.
    std::shared_ptr<NativeLibraryModel>& openPools(const json& catalog = smallCatalog(),
                                                   const json& state = nullptr) {
        if (!state.is_null()) {
            writeState(state);
        }
        const auto catalogFile = folder / "catalog.json";
        writeFileAtomically(catalogFile, catalog.dump());
        auto modelServices = services();
        modelServices.catalogFile = catalogFile;
        model = NativeLibraryModel::make(queue, std::move(modelServices), folder);
        model->onChange = [this] { ++changes; };
        return model;
    }

    // The item a scan makes of a relative path.
    static LibrarySnapshot::Item sound(const std::string& rel) {
        LibrarySnapshot::Item item;
        const auto link = NativeLibraryModel::Link::fromRelativePath(rel);
        item.id = link.id;
        item.rel = rel;
        const auto slash = rel.rfind('/');
        item.file = slash == std::string::npos ? rel : rel.substr(slash + 1);
        item.name = item.file.substr(0, item.file.rfind('.'));
        const auto first = rel.find('/');
        item.pack = first == std::string::npos ? "(root)" : rel.substr(0, first);
        item.category = item.pack;
        return item;
    }

    // Makes `items` the library, with the bookkeeping a scan runs.
    void setItems(std::vector<LibrarySnapshot::Item> items) {
        model->content().setItems(std::move(items));
        model->resetDerivedState();
    }

    // `count` sounds named after what they are ("Pack/Door Creak 7.wav").
    static std::vector<LibrarySnapshot::Item> sounds(const std::string& what, std::size_t count,
                                                     const std::string& pack = "Pack") {
        std::vector<LibrarySnapshot::Item> items;
        for (std::size_t i = 0; i < count; ++i) {
            items.push_back(sound(pack + "/" + what + " " + std::to_string(i) + ".wav"));
        }
        return items;
    }

    fakes::FakePromptScorer& scorer() { return *fakes.scorer; }
    std::string placementKey(const LibrarySnapshot::Item& item) const { return "zavlib:pool:" + item.id; }
};

} // namespace zav::testing
