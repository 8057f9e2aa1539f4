/*
 * Checks the list of diagnostic lines, the report writer that is handed it and the memory log. The
 * lines and the writer belong to the whole process, so lines are counted from what was there
 * before, and a test that sets a writer clears it again.
 */
#include "platform/Diagnostics.h"

#include "platform/AtomicFile.h"
#include "platform/SystemLog.h"

#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

namespace zav {
namespace {

TEST(DiagnosticsTest, linesAreKeptInOrderAndHandedToTheReportWriter) {
    const std::size_t before = diagnosticLines().size();
    std::vector<std::string> reported;
    setDiagnosticReportWriter([&reported](const std::vector<std::string>& lines) { reported = lines; });
    logDiagnostic("index: not used — no stored index", false);
    logDiagnostic("audio output: ready", true);
    // The writer refers to the local vector, so it must be gone before the test returns. It also
    // keeps the next line out of the report.
    setDiagnosticReportWriter({});
    logDiagnostic("after the writer left", true);

    const auto lines = diagnosticLines();
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_EQ(lines[before], "index: not used — no stored index");
    EXPECT_EQ(lines[before + 2], "after the writer left");
    ASSERT_EQ(reported.size(), before + 2) << "the report is rewritten with every line so far";
    EXPECT_EQ(reported.back(), "audio output: ready");
}

TEST(DiagnosticsTest, aThrowingReportWriterDoesNotEscape) {
    setDiagnosticReportWriter([](const std::vector<std::string>&) { throw std::runtime_error("disk full"); });
    EXPECT_NO_THROW(logDiagnostic("still fine", true));
    setDiagnosticReportWriter({});
}

TEST(DiagnosticsTest, theMemoryLogGetsADatedLineWithTheFootprint) {
    EXPECT_GT(memoryFootprintBytes(), 0u);
    logMemoryFootprint("library loaded");
    const std::string log = readFile(logsFolder() / "memory.log");
    // Searches for one whole line anywhere in the log, so entries written earlier do no harm.
    const std::regex line(R"((^|\n)\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ library loaded \(\d+ MB\)\n)");
    EXPECT_TRUE(std::regex_search(log, line)) << log;
}

} // namespace
} // namespace zav
