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

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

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

// A child process kept for many requests of one kind, so that each does not
// pay for a fork: it answers each request (a text) with `serve`'s small
// number, Regina's random numbers seeded by `seed` before each. A child that
// has not answered by the request's deadline is killed; the next request
// starts another. Single-threaded processes only, as above.
class ResidentChild {
public:
    ResidentChild(std::function<std::int32_t(const std::string&)> serve, unsigned seed);
    ~ResidentChild();
    ResidentChild(const ResidentChild&) = delete;
    ResidentChild& operator=(const ResidentChild&) = delete;

    // `serve(request)` as computed in the child (at least 0); -1 when the
    // child failed or was still working at `until`.
    std::int32_t ask(const std::string& request, SandboxClock::time_point until);

private:
    bool start();
    void stop();

    std::function<std::int32_t(const std::string&)> serve_;
    unsigned seed_;
    pid_t pid_ = -1;
    pid_t owner_ = -1;   // the process that started it (a fork of ours starts its own)
    int requests_ = -1;  // our write end
    int answers_ = -1;   // our read end
};

}  // namespace cw::topology
