/*
 * Marks the process as a test run before any test starts and removes the run's folder after the
 * last.
 */
#include "CrashTrace.h"
#include "platform/TestRun.h"

#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    zav::markAsTestRun();
    zav::test::installCrashTrace();
    std::setlocale(LC_ALL, "C.UTF-8");
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    zav::removeTestRunFolder();
    return result;
}
