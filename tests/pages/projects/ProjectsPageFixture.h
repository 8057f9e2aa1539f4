#pragma once

// A Projects page over a private library model with the real project store, on the manual main queue.
// The library and the projects document are written by the test before the page is built.
#include "../../projects/ProjectStoreFixture.h"
#include "QtTestSupport.h"
#include "pages/projects/NativeProjectsController.h"
#include "platform/NumberFormat.h"

#include <QWidget>

#include <chrono>
#include <memory>

namespace zav::testing {

class ProjectsPageFixture : public ProjectStoreFixture {
protected:
    void SetUp() override {
        setFormattingLocale("en_US");
        openModel();
    }
    void TearDown() override {
        page.reset();
        if (model) {
            settle();
        }
        setFormattingLocale("");
        ProjectStoreFixture::TearDown();
    }

    // Noon, 14 March 2025, UTC.
    static DateTime noon() {
        using namespace std::chrono;
        return DateTime(sys_days(year_month_day(year(2025), month(3), day(14))) + hours(12));
    }

    // Replaces the document with `projects` (and `working`) as the store's own change would.
    void setProjects(nlohmann::json projects, std::optional<std::string> working = std::nullopt) {
        nlohmann::json& document = store().document();
        document["projects"] = std::move(projects);
        document["working"] = working ? nlohmann::json(*working) : nlohmann::json(nullptr);
        store().save();
        settle();
    }

    NativeProjectsController& makePage() {
        page = std::make_unique<NativeProjectsController>(*model, queue);
        page->clock = [] { return noon(); };
        opened.clear();
        page->urlOpener = [this](const QUrl& url) { opened.push_back(url.toString()); };
        return *page;
    }

    // Builds the page and shows it as a window `width` × `height`.
    QWidget& show(int width = 1100, int height = 760) {
        QWidget& view = page->view();
        view.resize(width, height);
        test::showActive(view);
        test::runPostedEvents();
        page->refresh(page->lastQuery());
        test::runPostedEvents();
        return view;
    }

    std::unique_ptr<NativeProjectsController> page;
    std::vector<QString> opened;
};

} // namespace zav::testing
