#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The diagnostic lines of the current run and the memory log.
//
// `logDiagnostic` is what the engines call to report something worth a look in the self-check report;
// the application shell, which owns that report, installs a writer that rewrites it. All functions are
// safe from any thread and never throw.
namespace zav {

// Keeps `line` in this run's list, writes it to the system log (category "diagnostics") at the default
// level when `ok` is true and at the error level when it is false, then calls the report writer, if one
// is installed, with every line so far.
void logDiagnostic(std::string_view line, bool ok);

// The lines logged so far in this run (the newest `kDiagnosticLineLimit`), oldest first.
std::vector<std::string> diagnosticLines();

// Forgets the lines logged so far (a self-check starts its report afresh).
void clearDiagnosticLines();

inline constexpr std::size_t kDiagnosticLineLimit = 2000;

// Installs (or with an empty function removes) the writer of the self-check report. It is called after
// every new line, outside any lock of ours, and must not throw.
void setDiagnosticReportWriter(std::function<void(const std::vector<std::string>&)> writer);

// The process's physical memory footprint in bytes (resident plus swapped-out private memory), 0 when
// the system does not tell.
std::uint64_t memoryFootprintBytes();

// Appends "<ISO 8601 date and time> <message> (<footprint ÷ 1,000,000> MB)" to "memory.log" in the logs
// folder when this is the application's own bundle ("com.zavlib.mac"). Every failure is ignored.
void logMemoryFootprint(std::string_view message);

} // namespace zav
