#include "app/ProcessEntry.h"

#include "ai/StudioMCPRelay.h"
#include "app/CompositionRoot.h"
#include "controls/events/NativeApplication.h"
#include "controls/events/QtMainQueue.h"
#include "platform/AllocatorTuning.h"
#include "platform/BackgroundFileWriter.h"
#include "platform/Places.h"
#include "platform/ThreadPool.h"
#include "projects/ProjectTransfer.h"
#include "shell/AppDelegate.h"
#include "shell/ShellLaunch.h"
#include "shell/SingleInstance.h"
#include "shell/TerminationSignals.h"
#include "storage/app/ApplicationFolders.h"
#include "storage/files/FormatBridge.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace zav {

namespace {

// The file arguments: everything after the program path that is not an option.
std::vector<std::string> fileArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        if (!arguments[index].empty() && arguments[index].front() != '-') {
            files.push_back(arguments[index]);
        }
    }
    return files;
}

} // namespace

int runApplication(int argc, char** argv) {
    tuneAllocatorForInteractiveUse();
    const std::vector<std::string> arguments(argv, argv + argc);
    if (argumentsAskForRelay(arguments)) {
        runMCPRelay(); // before anything of Qt exists; ends the process
    }
    // Before anything is written: private folders, and no temporary files left by an earlier crash.
    prepareApplicationFolders();
    FormatBridge::removeUnfinishedConversions();

    NativeApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zav-library"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zav-library"));
    QApplication::setQuitOnLastWindowClosed(false);

    // Project packages are looked at by the running copy; a later launch sends them there made absolute.
    std::vector<std::string> files;
    for (const std::string& file : fileArguments(arguments)) {
        std::error_code error;
        const auto absolute = std::filesystem::absolute(file, error);
        files.push_back(error ? file : absolute.string());
    }

    SingleInstance instance(privateTemporaryFolder());
    try {
        if (instance.claim() == SingleInstance::Role::secondary) {
            if (!instance.forward({files})) {
                std::fputs("ZAV Library is already running but did not answer.\n", stderr);
            }
            return 0;
        }
        // The only running copy: no import runs yet, so every package expansion there is a leftover.
        removeStalePackageExpansions(privateTemporaryFolder());
    } catch (const std::exception& error) {
        // Without a private runtime folder there is no single-instance check; the copy runs on its own.
        std::fprintf(stderr, "ZAV Library could not check for a running copy: %s\n", error.what());
    }

    QtMainQueue mainQueue(&application);
    AppDelegate::Options options;
    options.loginItem = launchedAsLoginItem(arguments);
    AppDelegate delegate(mainQueue, makeApplicationServices(mainQueue), std::move(options));
    delegate.buildMainMenu();
    instance.onMessage = [&delegate](const SingleInstance::Message& message) {
        delegate.receiveActivation(message.files);
    };
    delegate.openProjectFiles(files);
    TerminationSignals terminationSignals([&delegate] { delegate.requestTermination(); });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.willTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    const int status = application.exec();
    delegate.willTerminate();
    // Background work that was running at the shut-down resumes on the main queue when it ends: let it
    // end, and let what it posted run, before the queue goes.
    for (int round = 0; round < 2; ++round) {
        ThreadPool::shared().waitUntilIdle();
        QCoreApplication::sendPostedEvents();
    }
    // What those events started (a tile's next render, say) would run into the destruction of the
    // process's static objects: no more work starts, and what runs ends first.
    ThreadPool::shared().close();
    ThreadPool::shared().waitUntilIdle();
    // Everything saved before the quit is on disk when the program returns.
    BackgroundFileWriter::shared().flush();
    return status;
}

} // namespace zav
