#pragma once

// A small library for the model's search tests: items made from relative paths as a scan makes them,
// a translator whose language services the test answers, and helpers that drive the entries task and
// the interactive search on the manual main queue.

#include "../search/SearchLibraryFixture.h"
#include "ModelFixture.h"
#include "model/LibraryContent.h"
#include "model/LibrarySearch.h"
#include "platform/Failure.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

// Language services that answer from tables: a text recognised as a language (whole text, folded by
// the caller), the pairs that are installed, and translations.
struct FakeLanguages {
    std::map<std::string, LanguageHypothesis> recognized; // text -> hypothesis; others: none
    std::set<std::string> installed;                      // source codes with an installed pair to English
    std::map<std::string, std::string> translations;      // text -> English
    bool translatorFails = false;
    std::shared_ptr<std::atomic<int>> translateCalls = std::make_shared<std::atomic<int>>(0);

    std::optional<LanguageHypothesis> recognize(std::string_view text) const {
        const auto found = recognized.find(std::string(text));
        return found == recognized.end() ? std::nullopt : std::optional(found->second);
    }
};

// The translation services of a model over `languages`, all running on `queue`.
inline LibrarySearch::Translation fakeTranslation(const std::shared_ptr<FakeLanguages>& languages,
                                                  ManualMainQueue& queue) {
    NativeQueryTranslation::Backend backend;
    backend.recognizeLanguage = [languages](std::string_view text) { return languages->recognize(text); };
    backend.availability = [languages](std::string_view source, std::string_view) {
        return languages->installed.contains(std::string(source)) ? TranslationAvailability::installed
                                                                  : TranslationAvailability::supported;
    };
    backend.translate = [languages](std::string text, std::string, std::string) -> Task<std::string> {
        ++*languages->translateCalls;
        if (languages->translatorFails) {
            throw Failure("The translator stopped.");
        }
        const auto found = languages->translations.find(text);
        co_return found == languages->translations.end() ? text : found->second;
    };
    backend.languageName = [](std::string_view code) {
        return code == "de" ? std::string("German") : std::string(code);
    };
    backend.package = [](std::string_view code) -> std::optional<std::string> {
        if (code == "de") {
            return "apertium-deu-eng";
        }
        return std::nullopt;
    };
    backend.executor = &queue;
    backend.blockingExecutor = &queue;
    LibrarySearch::Translation translation;
    translation.translator = std::make_shared<NativeQueryTranslation>(std::move(backend));
    translation.recognizeLanguage = [languages](std::string_view text) { return languages->recognize(text); };
    return translation;
}

// A model fixture whose library the test fills.
class SearchModelFixture : public ModelFixture {
protected:
    std::shared_ptr<NativeLibraryModel>& openSearchModel() {
        auto services = ModelFixture::services();
        services.translation = fakeTranslation(languages, queue);
        model = NativeLibraryModel::make(queue, std::move(services), folder);
        model->onChange = [this] { ++changes; };
        return model;
    }

    // Replaces the library with sounds at `paths` (ids as a scan gives them), with the bookkeeping of a
    // new list of sounds.
    std::vector<LibrarySnapshot::Item> setLibrary(const std::vector<std::string>& paths) {
        std::vector<LibrarySnapshot::Item> items;
        items.reserve(paths.size());
        for (const auto& path : paths) {
            items.push_back(search_fixture::makeItem(path));
        }
        setItems(items);
        return items;
    }
    void setItems(std::vector<LibrarySnapshot::Item> items) {
        model->content().setItems(std::move(items));
        model->content().resetDerivedState();
    }
    // `count` sounds named "Chime 0001" … in one folder.
    std::vector<LibrarySnapshot::Item> numberedLibrary(std::size_t count,
                                                       const std::string& folderName = "Pack") {
        std::vector<std::string> paths;
        for (std::size_t index = 0; index < count; ++index) {
            char name[32];
            std::snprintf(name, sizeof name, "Chime %04zu.wav", index);
            paths.push_back(folderName + "/" + name);
        }
        return setLibrary(paths);
    }

    // Runs the main queue until `job` ended; false when it did not within the time limit.
    template <class T>
    bool finish(const Job<T>& job) {
        return queue.runUntil([&] { return job.isDone(); }, MainQueue::Seconds(60));
    }

    // The entries of the current revision (fails the test when the task does not end with them).
    LibrarySearch::SharedEntries entries() {
        const auto job = model->searchEntries();
        EXPECT_TRUE(finish(job));
        return job.result();
    }

    // Starts the interactive search and runs it to its end; the rows by meaning and by name.
    std::optional<Job<void>> runInteractive(const std::optional<std::string>& sortKey = std::nullopt,
                                            bool ascending = true) {
        auto job = model->startInteractiveSearch(sortKey, ascending);
        if (job) {
            EXPECT_TRUE(finish(*job));
            queue.runPending();
        }
        return job;
    }

    static std::vector<std::string> names(const std::vector<LibrarySnapshot::Item>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) {
            result.push_back(item.name);
        }
        return result;
    }

    std::shared_ptr<FakeLanguages> languages = std::make_shared<FakeLanguages>();
};

} // namespace zav::testing
