#include "CrashTrace.h"
#include "QtTestSupport.h"
#include "controls/events/NativeApplication.h"
#include "platform/NumberFormat.h"
#include "platform/TestRun.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

// The main of interface tests: the same test-run marking as the engine tests, then a headless Qt
// application with everything that could differ between machines fixed.
int main(int argc, char** argv) {
    zav::markAsTestRun();
    zav::test::installCrashTrace();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    unsetenv("QT_FONT_DPI");
    setenv("TZ", "UTC", 1);
    tzset();
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    zav::setFormattingLocale("en_US"); // the numbers of the views

    zav::NativeApplication application(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    // Made after the application and gone before it, as Qt's animation timer expects.
    zav::test::TestAnimationDriver driver;
    zav::test::installAnimationDriver(driver);

    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    driver.uninstall();
    zav::removeTestRunFolder();
    // A program that ctest runs as one entry (its tests build on each other) ends with the code that
    // ZAV_TEST_SKIPPED_EXIT_CODE names when a test skipped and none failed, so that the entry's
    // SKIP_RETURN_CODE shows it as skipped rather than passed. A failure still ends with 1.
    const testing::UnitTest& run = *testing::UnitTest::GetInstance();
    if (const char* skipped = std::getenv("ZAV_TEST_SKIPPED_EXIT_CODE");
        skipped != nullptr && result == 0 && run.skipped_test_count() > 0) {
        result = std::atoi(skipped);
    }
    return result;
}
