#pragma once

// A library model with the search fixture's synthetic library (names, folders, saved tags, pools and
// display names in the state, waveform durations, measurements and heard labels), on a manual main
// queue with the tests' fake services. For the benchmarks of the model's searches.

#include "../tests/search/SearchLibraryFixture.h"
#include "model/LibraryContent.h"
#include "model/LibraryModelFakes.h"
#include "model/NativeLibraryModel.h"
#include "platform/AtomicFile.h"
#include "platform/ManualMainQueue.h"
#include "platform/TestRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav::bench {

struct SearchModelLibrary {
    ManualMainQueue queue;
    fakes::FakeServices fakes;
    std::shared_ptr<NativeLibraryModel> model;

    // `customize` changes the fake services before the model is made. With `tagged`, exactly that many
    // sounds carry the user's tags (the fixture's own tag lists, spread evenly over the library) instead
    // of the fixture's share.
    explicit SearchModelLibrary(std::size_t count,
                                const std::function<void(NativeLibraryModel::Services&)>& customize = {},
                                std::optional<std::size_t> tagged = std::nullopt) {
        auto inputs = search_fixture::makeInputs(count, 2026);
        if (tagged) {
            std::vector<std::vector<std::string>> tagLists;
            for (auto& input : inputs) {
                if (!input.savedTags.empty()) {
                    tagLists.push_back(std::move(input.savedTags));
                }
                input.savedTags.clear();
            }
            const std::size_t step = std::max<std::size_t>(1, count / std::max<std::size_t>(1, *tagged));
            for (std::size_t i = 0, done = 0; i < count && done < *tagged && !tagLists.empty();
                 i += step, ++done) {
                inputs[i].savedTags = tagLists[done % tagLists.size()];
            }
        }
        std::string pattern = (testRunFolder() / "search-model-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        nlohmann::json state = nlohmann::json::object();
        nlohmann::json tags = nlohmann::json::object();
        for (const auto& input : inputs) {
            if (!input.savedTags.empty()) {
                tags[input.item.id] = input.savedTags;
            }
            if (input.savedPool) {
                state["zavlib:pool:" + input.item.id] = *input.savedPool;
            }
            if (input.title != input.item.name) {
                state["zavlib:name:" + input.item.id] = input.title;
            }
        }
        state["zavlib:tags"] = std::move(tags);
        writeFileAtomically(std::filesystem::path(pattern) / "native-state.json", state.dump());
        auto services = fakes.services();
        if (customize) {
            customize(services);
        }
        model = NativeLibraryModel::make(queue, std::move(services), std::filesystem::path(pattern));

        std::vector<LibrarySnapshot::Item> items;
        PeaksByID peaks;
        items.reserve(inputs.size());
        LibraryContent& content = model->content();
        for (const auto& input : inputs) {
            items.push_back(input.item);
            PeakSnapshot peak;
            peak.d = input.duration;
            peak.r = 44100;
            peak.c = 1;
            peaks.emplace(input.item.id, std::move(peak));
            if (input.measurement) {
                content.measurements.emplace(input.item.id, *input.measurement);
            }
            if (!input.detectedTags.empty()) {
                std::map<std::string, double> confidences;
                for (const auto& label : input.detectedTags) {
                    confidences[label] = 0.9;
                }
                if (auto classes = SoundClasses::fromConfidences(confidences)) {
                    content.soundClasses.emplace(input.item.id, std::move(*classes));
                }
            }
        }
        content.setItems(std::move(items));
        content.resetDerivedState();
        content.setPeaks(std::move(peaks));
    }

    ~SearchModelLibrary() {
        model->shutDown();
        model.reset();
        queue.runPending();
    }

    // Runs the main queue until `job` ended.
    template <class T>
    void finish(const Job<T>& job) {
        if (!queue.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(600))) {
            std::abort();
        }
    }
};

} // namespace zav::bench
