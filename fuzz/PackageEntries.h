#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

// The project package's reading as a fuzz entry, in a library of its own: its target links no more than
// the package reader needs, so that building it stays cheap enough for every test run.
namespace zav::fuzz {

// A project package as the opening reads it (an archive, its listing, its expansion, its manifest): a
// package it refuses leaves nothing behind, an accepted one lies wholly in its own owner-only staging
// folder, and nothing is ever written beside the expansions' folder.
void projectPackage(std::span<const std::uint8_t> bytes);

// Its starting inputs, written with the project's own writers into `folder` (created): packages as the
// share makes them (a top folder with the manifest and its audio) and one with the manifest at the top.
void writeProjectPackageSeeds(const std::filesystem::path& folder);

} // namespace zav::fuzz
