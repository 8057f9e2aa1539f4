#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The readers of outside data, each behind one entry that takes arbitrary bytes. A libFuzzer target per
// entry drives them (fuzz/FuzzTarget.cpp); the ordinary tests replay every input that ever crashed one
// (tests/fixtures/crashes/<entry name>/). An entry returns normally for any input: a reader that refuses
// the bytes is the expected outcome, and a broken promise (a non-finite render, a reader that throws what
// it must not) aborts so that the fuzzer reports it.
namespace zav::fuzz {

using Entry = void (*)(std::span<const std::uint8_t> bytes);

struct NamedEntry {
    std::string_view name;
    Entry entry;
};

// Every entry, by the name of its target and of its fixture folder.
std::span<const NamedEntry> entries();

// The entry named `name`, or null.
Entry entryNamed(std::string_view name);

// Sets the process up as the entries need (a test run: a private per-run folder for the files some
// readers take, removed at exit, and no log lines on stderr); call once, first thing.
void prepareProcess();

} // namespace zav::fuzz
