#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

// What the fuzz entries share: the input as text, the abort of a broken promise and a scratch folder for
// the readers that take files.
namespace zav::fuzz {

std::string_view textOf(std::span<const std::uint8_t> bytes);

// A broken promise of a reader: reported the way the fuzzer notices (an abort).
[[noreturn]] void brokenPromise(const char* what);

// The per-process scratch folder, removed at exit: in memory (/dev/shm) where the system has it, since the
// file-backed entries write a file or two per input, else inside the test-run folder.
const std::filesystem::path& scratch();

// A plain write: nothing here needs to survive a crash, and a sync per input would slow the fuzzer tenfold.
void writePlainly(const std::filesystem::path& file, std::string_view bytes);

// `bytes` written plainly (no sync) as `name` in the scratch folder; its path.
std::filesystem::path scratchFile(std::string_view name, std::span<const std::uint8_t> bytes);

} // namespace zav::fuzz
