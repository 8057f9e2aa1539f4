#include "RunningApplication.h"

#include "TestSounds.h"
#include "controls/NativeChoiceRow.h"
#include "controls/NativeCommandMenu.h"
#include "pages/explorer/NativeExplorerController.h"
#include "platform/ThreadPool.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTest>

#include <cstdlib>

namespace zav::app_test {
namespace {

// The generated library: short tones and noises under names a newcomer's folder might hold.
struct GeneratedSound {
    const char* name;
    double hz; // 0: noise
    int format;
};

constexpr GeneratedSound kGeneratedSounds[] = {
    {"Rain_Heavy_Roof.wav", 0, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"Thunder_Far_Rumble.wav", 60, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"Door_Wood_Close.wav", 180, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"Bell_Ding_Single.flac", 880, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"Whoosh_Fast_Pass.wav", 0, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
    {"Car_Engine_Idle.flac", 90, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {"Footsteps_Gravel.wav", 0, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {"Glass_Break_Small.wav", 2400, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
};

void setPrivateHome(const std::filesystem::path& home) {
    for (const char* folder : {".config", ".local/share", ".cache", ".local/state"}) {
        std::filesystem::create_directories(home / folder);
    }
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / ".local/state").c_str(), 1);
}

} // namespace

RunningApplication::RunningApplication()
    : sounds_(home_.path() / "Sounds")
    , queue_(QApplication::instance()) {
    setPrivateHome(home_.path());
    std::filesystem::create_directories(sounds_);
    for (const GeneratedSound& sound : kGeneratedSounds) {
        constexpr int kRate = 44100;
        constexpr std::int64_t kFrames = kRate * 3 / 2;
        const auto samples = sound.hz > 0 ? test_sounds::sine(2, kFrames, kRate, sound.hz, 0.4f)
                                          : test_sounds::noise(2, kFrames, 0.3f);
        if (!test_sounds::writeSound(sounds_ / sound.name, samples, kRate, sound.format)) {
            throw std::runtime_error(std::string("could not write ") + sound.name);
        }
        names_.emplace_back(sound.name);
    }

    AppDelegate::Options options;
    options.quit = [] {};
    delegate_ = std::make_unique<AppDelegate>(queue_, makeApplicationServices(queue_), std::move(options));
    delegate_->buildMainMenu();
    delegate_->applicationDidFinishLaunching();
    QWidget& shown = mainWindow();
    shown.activateWindow();
    if (!QTest::qWaitForWindowExposed(&shown)) {
        throw std::runtime_error("the main window was never shown");
    }
}

RunningApplication::~RunningApplication() {
    if (delegate_->native()) {
        delegate_->native()->window().hide();
    }
    delegate_->willTerminate();
    waitFor([this] {
        const NativeWindowController* native = delegate_->native();
        if (!native) {
            return true;
        }
        const LibraryLoading& loading = native->model().loading();
        return (!loading.scanTask().isValid() || loading.scanTask().isDone()) &&
               (!loading.fileActionTask().isValid() || loading.fileActionTask().isDone());
    });
    delegate_.reset();
    for (int round = 0; round < 2; ++round) {
        ThreadPool::shared().waitUntilIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QWidget& RunningApplication::mainWindow() {
    return delegate_->native()->window();
}

QWidget* RunningApplication::find(const QString& objectName) {
    const QList<QWidget*> named = mainWindow().findChildren<QWidget*>(objectName);
    for (QWidget* widget : named) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QTableView* RunningApplication::soundList() {
    auto* page = dynamic_cast<NativeExplorerController*>(window().page(QStringLiteral("explorer")));
    return page ? page->table() : nullptr;
}

int RunningApplication::listedSounds() {
    QTableView* list = soundList();
    return list && list->isVisible() && list->model() ? list->model()->rowCount() : 0;
}

bool RunningApplication::waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

void RunningApplication::click(QWidget& widget) {
    click(widget, widget.rect().center());
}

void RunningApplication::click(QWidget& widget, QPoint point) {
    QTest::mouseMove(&widget, point);
    QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, point);
}

std::vector<QString> RunningApplication::openMenuTitles() {
    std::vector<QString> titles;
    NativeCommandMenu* menu = NativeCommandMenu::current();
    if (!menu || menu->levelCount() == 0) {
        return titles;
    }
    const NativeCommandMenu::Level& level = menu->level(menu->levelCount() - 1);
    for (const auto& row : level.rows) {
        if (row) {
            titles.push_back(row->title());
        }
    }
    return titles;
}

bool RunningApplication::clickMenuItem(const QString& title) {
    NativeCommandMenu* menu = NativeCommandMenu::current();
    if (!menu || menu->levelCount() == 0) {
        return false;
    }
    const NativeCommandMenu::Level& level = menu->level(menu->levelCount() - 1);
    for (const auto& row : level.rows) {
        if (row && row->title() == title && row->isVisible()) {
            click(*row);
            return true;
        }
    }
    return false;
}

} // namespace zav::app_test
