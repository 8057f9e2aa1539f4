// The help pages, headless:
// - the how-to page filtered over 500 catalogued features, one keystroke at a time (goal 10 ms each);
// - the guide's article rebuilt from 40 sections (goal 30 ms).

#include "QtBenchMain.h"
#include "controls/layout/NativeStackView.h"
#include "pages/settings/NativeHowToContent.h"
#include "pages/settings/NativeReferenceController.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// Measures two help pages on generated content. One how-to page is kept and filtered again and
// again, while the guide's article is built anew in each iteration from the same sections. Posted
// events are sent by hand inside the timed loops, so the work they carry is counted. Features go
// round the ten groups and every third one has an action: index 123 falls in g3 and has one.
nlohmann::json largeHelpCatalog() {
    nlohmann::json catalog;
    catalog["groups"] = nlohmann::json::array();
    catalog["features"] = nlohmann::json::array();
    for (int group = 0; group < 10; ++group) {
        catalog["groups"].push_back({{"id", "g" + std::to_string(group)}, {"name", "Topic " + std::to_string(group)},
                                     {"icon", "search"}});
    }
    for (int index = 0; index < 500; ++index) {
        catalog["features"].push_back({{"group", "g" + std::to_string(index % 10)},
                                       {"name", "Feature " + std::to_string(index)},
                                       {"icon", "star"},
                                       {"how", "Describe the sound, drag it into the edit, loop it and keep it close."},
                                       {"action", index % 3 == 0}});
    }
    return catalog;
}

void BM_HowToKeystrokeOver500Features(benchmark::State& state) {
    zav::NativeHowToContent page(largeHelpCatalog(), [](const QString&) {});
    page.resize(820, 900);
    page.show();
    // Takes the first show and layout out of the measurement.
    QApplication::processEvents();
    const QString typed = QStringLiteral("feature 12");
    int length = 0;
    for (auto _ : state) {
        // Runs from 1 to 10 and starts over, since 10 % 10 + 1 = 1: the query grows by a letter,
        // then falls back to "f". The last two steps narrow most, as "feature 1" occurs in 111
        // names and "feature 12" in 11.
        length = length % typed.size() + 1;
        page.applyQuery(typed.left(length));
        QApplication::sendPostedEvents();
    }
}
BENCHMARK(BM_HowToKeystrokeOver500Features)->Unit(benchmark::kMillisecond);

void BM_GuideRebuildOf40Sections(benchmark::State& state) {
    std::vector<zav::GuideSection> sections;
    for (int index = 0; index < 40; ++index) {
        sections.push_back({"Section " + std::to_string(index),
                            "ZAV Library keeps {{soundCount}} sounds in {{packCount}} packs. Press Space to hear "
                            "one. Press L to loop it. Drag it into the edit with Ctrl+T open in another tab."});
    }
    for (auto _ : state) {
        // The article belongs to the loop body, so freeing it is part of each timed iteration.
        auto article = zav::makeGuideArticle(sections, 250000, 1200, false, "");
        // Sized before it is shown, so it first appears at its final width.
        article->resize(760, 4000);
        article->show();
        QApplication::sendPostedEvents();
        benchmark::DoNotOptimize(article.get());
    }
}
BENCHMARK(BM_GuideRebuildOf40Sections)->Unit(benchmark::kMillisecond);

} // namespace
