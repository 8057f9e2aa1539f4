#include "RunningApplication.h"

#include "QtTestSupport.h"
#include "TestAudioSink.h"
#include "TestSounds.h"
#include "app/CompositionRoot.h"
#include "controls/dialogs/NativeInlineDialog.h"
#include "controls/menus/NativeChoiceRow.h"
#include "controls/menus/NativeCommandMenu.h"
#include "pages/explorer/NativeExplorerController.h"
#include "platform/Diagnostics.h"
#include "platform/ThreadPool.h"
#include "player/DevicePlayerServices.h"
#include "shell/NativeSystemNotifications.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QWindow>
#include <QTableView>
#include <QTimer>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
    // The sockets (single instance, the AI connection) in a runtime folder of this run alone.
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
}

// The main queue lives as long as the process, as the program's own entry has it: work a closed session
// left on threads of its own (an analysis ending on the audio index's queue) still hands its end to it
// after the session has gone, and a session started after it runs on the same queue.
QtMainQueue& processQueue() {
    static QtMainQueue queue(QApplication::instance());
    return queue;
}

} // namespace

RunningApplication::RunningApplication()
    : RunningApplication(nullptr, {}) {}

RunningApplication::RunningApplication(std::shared_ptr<testing::TemporaryFolder> home,
                                       std::vector<std::string> moreTones, bool desktopNotifications,
                                       std::optional<double> searchIdleRelease)
    : home_(home ? std::move(home) : std::make_shared<testing::TemporaryFolder>("running-home"))
    , sounds_(home_->path() / "Sounds")
    , queue_(processQueue()) {
    setPrivateHome(home_->path());
    // The program times its main thread's turns; each test prints them and fails on a freeze.
    ::setenv(MainThreadTurnWatch::kVariable, "1", 1);
    const bool generated = std::filesystem::exists(sounds_);
    std::filesystem::create_directories(sounds_);
    for (const GeneratedSound& sound : kGeneratedSounds) {
        names_.emplace_back(sound.name);
        if (generated) {
            continue; // an earlier run's folder, as it left it
        }
        constexpr int kRate = 44100;
        constexpr std::int64_t kFrames = kRate * 3 / 2;
        const auto samples = sound.hz > 0 ? test_sounds::sine(2, kFrames, kRate, sound.hz, 0.4f)
                                          : test_sounds::noise(2, kFrames, 0.3f);
        if (!test_sounds::writeSound(sounds_ / sound.name, samples, kRate, sound.format)) {
            throw std::runtime_error(std::string("could not write ") + sound.name);
        }
    }
    for (std::string& name : moreTones) {
        const auto samples = test_sounds::sine(2, 44100, 44100, 1000, 0.4f);
        if (!generated && !test_sounds::writeSound(sounds_ / name, samples, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16)) {
            throw std::runtime_error("could not write " + name);
        }
        names_.push_back(std::move(name));
    }

    AppDelegate::Options options;
    options.quit = [] {};
    ApplicationServices services =
        desktopNotifications
            ? makeApplicationServices(queue_, std::make_unique<NativeSystemNotifications>(
                                                  std::make_unique<FreedesktopNotificationSink>(), true))
            : makeApplicationServices(queue_);
    services.model.player = makeDevicePlayerServices(queue_, soundServer());
    services.model.searchIdleRelease = searchIdleRelease;
    // The smart search says when its models come and go; counted here, and logged as always.
    services.model.semanticIndexEnvironment.logFootprint = [events = searchModels_](std::string_view message) {
        if (message.starts_with("Smart search models loaded")) {
            events->loads.fetch_add(1);
        } else if (message.starts_with("Smart search models released")) {
            events->releases.fetch_add(1);
        }
        logMemoryFootprint(message);
    };
    delegate_ = std::make_unique<AppDelegate>(queue_, std::move(services), std::move(options));
    delegate_->buildMainMenu();
    delegate_->applicationDidFinishLaunching();
    QWidget& shown = mainWindow();
    shown.activateWindow();
    if (!QTest::qWaitForWindowExposed(&shown)) {
        throw std::runtime_error("the main window was never shown");
    }
    if (!delegate_->turnWatch()) {
        throw std::runtime_error("the program does not time its turns");
    }
    // Start-up may take long on a loaded machine: shown, never counted as a freeze.
    reportTurns("start-up");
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

StallableAudioDevice& RunningApplication::soundServer() {
    // Lives as long as the process: a stream may still be on its way after the window has gone.
    static StallableAudioDevice device(systemAudioDevice());
    return device;
}

std::vector<MainThreadTurnWatch::Turn> RunningApplication::reportTurns(const std::string& title,
                                                                      bool everyListed) {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    MainThreadTurnWatch::Record record = delegate_->turnWatch()->take();
    std::printf("[  turns   ] %s: %zu turns, the longest %.1f ms\n", title.c_str(), record.turns,
                Milliseconds(record.longest.busy).count());
    std::vector<MainThreadTurnWatch::Turn> shown = record.listed;
    if (!everyListed) {
        constexpr std::size_t kShown = 5;
        std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.busy > b.busy; });
        shown.resize(std::min(shown.size(), kShown));
        if (shown.empty() && record.longest.busy > MainThreadTurnWatch::Clock::duration::zero()) {
            shown.push_back(record.longest);
        }
    }
    for (const MainThreadTurnWatch::Turn& turn : shown) {
        std::string ran;
        for (const std::string& event : turn.ran) {
            ran += (ran.empty() ? "" : "; ") + event;
        }
        std::printf("[  turns   ]   %8.1f ms (%.1f ms waiting for a processor, %.1f ms on one): %s\n",
                    Milliseconds(turn.busy).count(), Milliseconds(turn.waited).count(),
                    Milliseconds(turn.onProcessor).count(), ran.c_str());
    }
    std::fflush(stdout);
    std::vector<MainThreadTurnWatch::Turn> freezes;
    std::copy_if(record.listed.begin(), record.listed.end(), std::back_inserter(freezes),
                 [](const MainThreadTurnWatch::Turn& turn) {
                     return turn.onProcessor > kFreeze || turn.own() - turn.onProcessor > kBlocked;
                 });
    return freezes;
}

std::string RunningApplication::describeFreeze(const MainThreadTurnWatch::Turn& freeze) {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    return "the main thread ran for " + std::to_string(Milliseconds(freeze.onProcessor).count()) +
           " ms on a processor and was blocked for " +
           std::to_string(Milliseconds(freeze.own() - freeze.onProcessor).count()) + " ms in one turn, running " +
           ::testing::PrintToString(freeze.ran);
}

void RunningApplication::walkFirstRunSetup() {
    const auto show = [&](const char* name) {
        QWidget* widget = nullptr;
        if (!waitFor([&] { return (widget = find(QString::fromLatin1(name))) != nullptr; })) {
            throw std::runtime_error(std::string("first-run setup never showed ") + name);
        }
        return widget;
    };
    // A person clicks on a page once it has come in: the new page's reveal ends (this program steps
    // animation time) and the page it replaced has been put away. Clicked at once, every click would
    // also paint the page going out, which a person never waits for.
    const auto arrive = [&](const char* next, const char* left) {
        QWidget* widget = show(next);
        test::advanceAnimations(400);
        if (!waitFor([&] { return find(QString::fromLatin1(left)) == nullptr; })) {
            throw std::runtime_error(std::string("first-run setup kept showing ") + left);
        }
        return widget;
    };
    click(*show("setupGetStarted"));
    arrive("setupPracticeContainer", "setupGetStarted");
    click(*show("setupPrimary"));
    arrive("setupShortcutKeyboard", "setupPracticeContainer");
    click(*show("setupSkip"));
    QWidget* choose = arrive("setupChooseFolder", "setupShortcutKeyboard");
    prompts().folder = soundFolder();
    click(*choose);
    click(*show("setupPrimary"));
    if (!waitFor([&] { return listedSounds() == int(soundNames().size()); })) {
        throw std::runtime_error("the generated folder was never listed");
    }
    reportTurns("first-run setup");
}

bool RunningApplication::waitForOutputReadings() {
    // The observer begins a reading only once the one before was compared: a third listing shows that
    // the second reading begun from here has been compared.
    const int from = soundServer().listings();
    // The program listens to the server it found; a test that named another one meanwhile has it
    // found again, as a restarted server would be. Each watch made again leads to a reading.
    for (int reading = 1; reading <= 3; ++reading) {
        soundServer().rewatch();
        if (!waitFor([&] { return soundServer().listings() >= from + reading; })) {
            return false;
        }
    }
    return true;
}

double RunningApplication::levelPlayedOn(const std::string& sink, const std::function<void()>& during,
                                         std::chrono::milliseconds listen) {
    test_audio::MonitorRecording recording(sink);
    if (!recording.readSamples(2'400)) {
        return -1;
    }
    const auto level = [&] {
        const std::vector<float> samples = recording.samples();
        double sum = 0;
        for (const float sample : samples) {
            sum += double(sample) * sample;
        }
        return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
    };
    during();
    // A null sink renders ahead while idle, so the first sound may take a while to come out: listened to
    // half a second at a time, the events of the window handled in between.
    const auto until = std::chrono::steady_clock::now() + listen;
    while (level() <= 0.01 && std::chrono::steady_clock::now() < until) {
        waitFor([] { return false; }, std::chrono::milliseconds(100));
        if (!recording.readSamples(24'000)) {
            break;
        }
    }
    return level();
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

void RunningApplication::clickThroughWindow(QWidget& widget) {
    QWidget& top = *widget.window();
    QWindow* handle = top.windowHandle();
    const QPoint at = widget.mapTo(&top, widget.rect().center());
    QTest::mouseMove(handle, at);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
}

bool RunningApplication::turnWheel(QWidget& top, QPoint point, int angle) {
    const QPointF global = top.mapToGlobal(QPointF(point));
    // A wheel sent from here never passes itself on (Qt marks it as the program's own), so the walk up
    // the parents is done here.
    for (QWidget* receiver = top.childAt(point); receiver != nullptr; receiver = receiver->parentWidget()) {
        QWheelEvent wheel(receiver->mapFromGlobal(global), global, QPoint(), QPoint(0, angle), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(receiver, &wheel);
        if (wheel.isAccepted()) {
            return true;
        }
        if (receiver->isWindow() || receiver->testAttribute(Qt::WA_NoMousePropagation)) {
            break;
        }
    }
    return false;
}

Qt::DropAction RunningApplication::dropAt(const QMimeData& data, QPoint global, Qt::DropActions offered) {
    QWidget& top = mainWindow();
    QWidget* target = top.childAt(top.mapFromGlobal(global));
    while (target != nullptr && !target->acceptDrops()) {
        target = target->parentWidget();
    }
    if (target == nullptr) {
        return Qt::IgnoreAction;
    }
    const QPoint local = target->mapFromGlobal(global);
    QDragEnterEvent enter(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return Qt::IgnoreAction;
    }
    QDragMoveEvent move(local, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return Qt::IgnoreAction;
    }
    QDropEvent drop(QPointF(local), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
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

RunningApplication::Observation RunningApplication::observe() {
    Observation seen;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Tool tips come and go with the pointer's rest, not with a click.
        if (window->isVisible() && window != &mainWindow() &&
            !window->inherits("QTipLabel")) {
            seen.windows.push_back(QString::fromLatin1(window->metaObject()->className()) + ":" +
                                   window->objectName() + ":" + window->windowTitle());
        }
    }
    std::sort(seen.windows.begin(), seen.windows.end());
    seen.menu = openMenuTitles();
    for (QWidget* widget : mainWindow().findChildren<QWidget*>()) {
        if (widget->isVisible()) {
            seen.shown.push_back(widget);
        }
    }
    std::sort(seen.shown.begin(), seen.shown.end());
    const NativeLibraryModel& model = window().model();
    seen.revisions = {model.stateWriteRevision(), model.statusRevision(), model.listRevision(),
                      model.searchRevision(),     model.libraryRevision(), model.sourceRevision(),
                      model.poolGroupingRevision()};
    seen.prompts = static_cast<int>(prompts_.alerts.size() + prompts_.failures.size()) + prompts_.folderPanels +
                   prompts_.filePanels;
    seen.playing = model.isPlaying();
    seen.focus = QApplication::focusWidget();
    // A layout toggle counts from the moment it starts its motion, however slowly the motion runs.
    seen.sidebarCollapsed = window().sidebarEndsCollapsed();
    return seen;
}

bool RunningApplication::clickChanges(QWidget& widget, const Observation& before,
                                      const std::function<bool()>& alsoChanged) {
    bool changed = false;
    // A click that opens a modal dialog (at once, or from work it started) returns only once the dialog
    // is answered: look while it shows, then answer its cancel button (or close the modal window).
    QTimer watch;
    watch.setInterval(100);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        changed = changed || !(observe() == before);
        if (NativeInlineDialog* dialog = NativeInlineDialog::current(); dialog && dialog->isRunning()) {
            changed = true;
            dialog->finish(dialog->cancelIndex());
        } else if (QWidget* modal = QApplication::activeModalWidget()) {
            changed = true;
            modal->close();
        }
    });
    watch.start();
    const QPointer<QWidget> guarded(&widget);
    click(widget);
    // Most controls answer at once; work a control starts (a search, a send) or a motion that ends in a
    // change (the sidebar folding away) is waited for, as long as a wait for any event (only a control
    // that changes nothing waits that long). `alsoChanged` answers for a change the observation does
    // not see.
    (void)QTest::qWaitFor(
        [&] { return changed || !guarded || !(observe() == before) || (alsoChanged && alsoChanged()); },
        static_cast<int>(std::chrono::milliseconds(kEventDeadline).count()));
    QTest::qWait(30);
    changed = changed || !guarded || !(observe() == before) || (alsoChanged && alsoChanged());
    watch.stop();
    return changed;
}

void RunningApplication::settle() {
    // A dialog that work started earlier may open while this waits (a late send failure): it is answered
    // with its cancel button, so that the wait cannot stop in the dialog's own loop.
    QTimer answer;
    answer.setInterval(100);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (NativeInlineDialog* dialog = NativeInlineDialog::current(); dialog && dialog->isRunning()) {
            dialog->finish(dialog->cancelIndex());
        }
    });
    answer.start();
    NativeCommandMenu::dismissCurrent(false);
    for (int round = 0; round < 3; ++round) {
        bool closed = false;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window != &mainWindow() && !window->inherits("QTipLabel")) {
                window->close();
                window->hide();
                closed = true;
            }
        }
        QTest::qWait(closed ? 30 : 0);
    }
    if (window().model().isPlaying()) {
        window().model().togglePlayback();
    }
    // Notices that came up meanwhile would count down under the next click.
    window().toasts().removeAll();
    window().showScreen(QStringLiteral("explorer"));
    window().showAllSounds();
    QTest::qWait(30);
}

QString RunningApplication::describe(const QWidget& widget) {
    if (!widget.objectName().isEmpty()) {
        return widget.objectName();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget); button && !button->text().isEmpty()) {
        return button->text();
    }
    if (!widget.accessibleName().isEmpty()) {
        return widget.accessibleName();
    }
    if (!widget.toolTip().isEmpty()) {
        return widget.toolTip();
    }
    return QString::fromLatin1(widget.metaObject()->className());
}

} // namespace zav::app_test
