// The repository page as a person sees it, light on the left and dark on the right, written to
// repos-page.png beside the test program: Downloads with scanned and unscanned rows and a selected one,
// the Sources and Cloud folder panes, and the Freesound pane (rendered directly, since no tab offers it)
// with its key row and filters open. repos-page-740.png shows Downloads 740 wide.
#include "ReposPageFixture.h"

#include "controls/buttons/NativeButton.h"
#include "design/NativePalette.h"
#include "design/NativeSurface.h"
#include "pages/repos/NativeReposTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>

#include <gtest/gtest.h>

namespace zav::testing {
namespace {

class ReposLook : public ReposPageFixture {
protected:
    void TearDown() override {
        NativePalette::setMode(savedMode);
        ReposPageFixture::TearDown();
    }

    QImage shot(QWidget& widget) {
        widget.update();
        settle();
        test::advanceAnimations(600);
        queue.advance(1);
        settle();
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The shots of one appearance, stacked top to bottom.
    QImage column(int width) {
        std::vector<QImage> shots;
        page->showWorkspace(NativeReposController::Workspace::downloads);
        queue.advance(1);
        shots.push_back(shot(page->view()));
        page->showWorkspace(NativeReposController::Workspace::sources);
        queue.advance(1);
        shots.push_back(shot(page->view()).copy(0, 0, width, 220));
        page->showWorkspace(NativeReposController::Workspace::cloud);
        queue.advance(1);
        shots.push_back(shot(page->view()).copy(0, 0, width, 260));
        // The Freesound pane, lent for the picture to a window of the page's width.
        QWidget& freesound = *page->panel(NativeReposController::Workspace::freesound);
        QWidget* owner = freesound.parentWidget();
        {
            NativeSurface window(NativeSurface::PaletteRole::fixed, NativePalette::windowBackground(), 0, false, false);
            window.setWindowFlag(Qt::FramelessWindowHint);
            window.resize(width, 576);
            freesound.setParent(&window);
            freesound.setGeometry(24, 8, width - 48, 560);
            freesound.show();
            test::showActive(window);
            shots.push_back(shot(window));
            freesound.hide();
            freesound.setParent(owner);
        }
        return stackedShots(shots, width);
    }

    QImage lightAndDark(int width) {
        NativePalette::setMode(NativePalette::Mode::light);
        NativePalette::repaintAllWindows();
        const QImage light = column(width);
        NativePalette::setMode(NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
        const QImage dark = column(width);
        return lightBesideDark(light, dark);
    }

    void fill() {
        addDownload("Door slam heavy.wav", "CC0", "foley_ana");
        addDownload("Rain on tin roof.wav", "CC-BY", "field_rec");
        addDownload("Thunder far.mp3");
        addDownload("Wind gust.flac", "Sampling+", "wx");
        makePage();
        page->view().setWindowFlag(Qt::FramelessWindowHint);
        show(1180, 520);
        scanDownload("Door slam heavy.wav", 1.42);
        scanDownload("Rain on tin roof.wav", 12.8);
        scanDownload("Wind gust.flac", 4.05);
        page->refresh(true);
        settle();
        page->table(RepoTable::downloads)->selectionModel()->select(
            page->table(RepoTable::downloads)->model()->index(1, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // The Freesound pane with its key row, filters and some results.
        page->authentication()->show();
        page->filters()->show();
        page->filterChoice(FreesoundFilter::license)->choose(2);
        page->keyField()->setText(QStringLiteral("abcdef"));
        FreesoundPage answer;
        answer.results = nlohmann::json::array(
            {{{"name", "Glass break"},
              {"username", "shards"},
              {"license", "http://creativecommons.org/publicdomain/zero/1.0/"},
              {"duration", 1.2},
              {"previews", {{"preview-hq-mp3", "https://cdn.example/1.mp3"}}}},
             {{"name", "Crowd murmur"}, {"username", "city"}, {"license", "https://creativecommons.org/licenses/by-nc/4.0/"}}});
        answer.total = 2;
        page->showResults(answer);
    }

    const NativePalette::Mode savedMode = NativePalette::mode();
};

TEST_F(ReposLook, rendersThePageLightAndDark) {
    fill();
    const QImage sheet = lightAndDark(1180);
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(sheet.save(QDir(QCoreApplication::applicationDirPath()).filePath("repos-page.png")));
    // The columns fit the list at this width: nothing hangs over its right edge.
    NativeReposTable* downloads = page->table(RepoTable::downloads);
    page->showWorkspace(NativeReposController::Workspace::downloads);
    settle();
    int total = 0;
    for (int column = 0; column < downloads->model()->columnCount(); ++column) {
        total += downloads->isColumnHidden(column) ? 0 : downloads->columnWidth(column);
    }
    EXPECT_LE(total, downloads->viewport()->width());

    page->view().resize(740, 520);
    settle();
    NativePalette::setMode(NativePalette::Mode::light);
        NativePalette::repaintAllWindows();
    const QImage light = shot(page->view());
    NativePalette::setMode(NativePalette::Mode::dark);
        NativePalette::repaintAllWindows();
    const QImage dark = shot(page->view());
    const QImage narrow = lightBesideDark(light, dark);
    ASSERT_TRUE(narrow.save(QDir(QCoreApplication::applicationDirPath()).filePath("repos-page-740.png")));
    EXPECT_TRUE(downloads->isColumnHidden(downloads->columnIndex("author")));
    EXPECT_TRUE(downloads->isColumnHidden(downloads->columnIndex("size")));
}

} // namespace
} // namespace zav::testing
