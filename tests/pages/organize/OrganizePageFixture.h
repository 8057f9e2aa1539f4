#pragma once

// An Organize page over a private library model on the manual main queue, with the prompts and the
// pool suggestions answered by the test.
#include "QtTestSupport.h"
#include "controls/layout/NativeBoardScrollViews.h"
#include "model/SearchModelSupport.h"
#include "model/tasks/FolderPoolIndex.h"
#include "pages/organize/NativeOrganizeController.h"
#include "pages/organize/NativePoolBoardView.h"
#include "pages/organize/NativePoolColumn.h"
#include "pages/organize/NativePoolSoundCell.h"

#include "design/NativePalette.h"
#include "design/NativeSurface.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zav::testing {

class OrganizePageFixture : public SearchModelFixture {
protected:
    void SetUp() override {
        openSearchModel();
        // The folder board reads the real folder tree.
        fakes.tasks.back()->folderIndex = [](std::string rootName, std::span<const LibrarySnapshot::Item> items) {
            return buildFolderPoolIndex(std::move(rootName), items);
        };
        model->setStateValue("native:search-mode", "keyword");
        makePage();
    }
    void TearDown() override {
        page.reset();
        window.reset();
        dropSpareCards(); // they keep this test's queue
        SearchModelFixture::TearDown();
    }

    void makePage() {
        NativeOrganizeController::Hooks hooks;
        hooks.promptForText = [this](const QString& message) {
            prompts.push_back(message);
            return answer;
        };
        hooks.findNewPools = [this] { ++suggestionRuns; };
        page = std::make_unique<NativeOrganizeController>(*model, queue, std::move(hooks));
        page->onDiscover = [this] { ++discoveries; };
    }

    // Builds the page and shows it as a window `width` × `height`, with its header controls above
    // the board as the window's header holds them.
    QWidget& show(int width = 1300, int height = 700) {
        window = std::make_unique<NativeSurface>(NativeSurface::PaletteRole::fixed, NativePalette::windowBackground(), 0,
                                                 false, false);
        window->resize(width, height + 56);
        QWidget& view = page->view();
        header = new QWidget(window.get()); // owned by the window
        header->setGeometry(0, 0, width, 56);
        QWidget* actions = page->headerActions();
        auto* inner = new QWidget(header);
        inner->setGeometry(0, 0, width, 56);
        auto* innermost = new QWidget(inner);
        innermost->setGeometry(0, 0, width, 56);
        // Right-aligned in a row, as the window's header holds page actions.
        auto* row = new QHBoxLayout(innermost);
        row->setContentsMargins(0, 0, 24, 0);
        row->addStretch(1);
        row->addWidget(actions, 0, Qt::AlignVCenter);
        view.setParent(window.get());
        view.setGeometry(0, 56, width, height);
        test::showActive(*window);
        settle();
        return view;
    }

    // Lets layout passes, queued viewport updates and animations run.
    void settle() {
        for (int pass = 0; pass < 4; ++pass) {
            test::runPostedEvents();
            queue.runPending();
        }
    }

    NativeOrganizeController::Arrangement& board() { return page->currentArrangement(); }

    std::vector<std::string> presentedIDs() {
        const auto& presented = board().presented;
        std::vector<std::string> ids;
        for (const std::string& id : board().ids) {
            if (presented.contains(id)) {
                ids.push_back(id);
            }
        }
        return ids;
    }

    std::unique_ptr<NativeOrganizeController> page;
    std::unique_ptr<QWidget> window;
    QPointer<QWidget> header;
    std::vector<QString> prompts;
    std::optional<QString> answer;
    int suggestionRuns = 0;
    int discoveries = 0;
};

} // namespace zav::testing
