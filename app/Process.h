#pragma once

// How the kastel process uses memory and how it ends, apart from the game itself.
namespace kastel::process {

// True in builds that check leaks and memory use (sanitizers): they keep the system allocator's
// defaults and free everything at exit, so a leak is still reported.
bool Checked();

// Malloc settings for a process that builds a large scene at start and draws full-screen frames:
// big blocks come from the heap and are reused instead of being mapped and unmapped each time, and
// the heap is backed by large pages where the system allows it (far fewer page faults). Call first
// thing in main; a no-op in checked builds.
void TuneMemory();

// Whether the process ends without freeing its scene once everything is durable. The build decides
// (not in checked builds); KASTEL_EXIT=quick or KASTEL_EXIT=teardown in the environment overrides it,
// so that both endings can be run by the same tests.
bool QuickExit();

// Ends the process at once with `status`. Call only once every save is durable: the store closed,
// the quit hooks run. Saves the preference file if it changed, closes the log and flushes stdio.
[[noreturn]] void End(int status);

}  // namespace kastel::process
