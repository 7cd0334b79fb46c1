// Running one of Regina's routines in a child process that can be killed.
//
// Regina's long routines cannot be interrupted, and some of them (the
// simplification of a group presentation, the solid-torus test) now and then
// run for minutes on inputs that another random choice settles at once. No
// library runs a function in a child that can be killed, so this does it by
// hand with fork().
//
// Because it forks, call it only from a single-threaded process (the verdict
// helper, a test, a benchmark).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace cw::topology {

using SandboxClock = std::chrono::steady_clock;

// What a question asked in the sandbox got.
enum class Answer {
    Yes,
    No,
    NoAnswer,  // the child failed, or was still working at the deadline
};

// Asks `question` in a child process, with Regina's random numbers seeded by
// `seed`; the child is killed when it has not answered by `until`.
Answer askInChild(const std::function<bool()>& question, SandboxClock::time_point until, unsigned seed);

// The same for a routine that computes a small number (at least 0); -1 when
// the child failed or was still working at `until`.
std::int32_t computeInChild(const std::function<std::int32_t()>& step, SandboxClock::time_point until,
                            unsigned seed);

}  // namespace cw::topology
