#pragma once

// How the process's allocator is set up for an interactive application.
namespace zav {

// Turns off glibc's "fast bins" (small freed blocks kept unmerged): merging them all at once, which the
// allocator does on the next large request, took milliseconds on the main thread after every search that
// freed the previous results. Small blocks still come from each thread's own cache. Call once, first
// thing in main, before other threads exist.
void tuneAllocatorForInteractiveUse();

} // namespace zav
