// Running one of Regina's routines in a child process that can be killed,
// and the CPU time that measures every limit of the verdict.
//
// Regina's long routines cannot be interrupted, and some of them (the
// simplification of a group presentation, the solid-torus test) now and then
// run for minutes on inputs that another random choice settles at once. No
// library runs a function in a child that can be killed, so this does it by
// hand with fork().
//
// Every limit here is CPU time spent on the work itself, never wall time:
// a child is killed when its own CPU time passes its allowance, and an
// answer that came only after more CPU than that is refused, so that the
// same question gets the same answer on an idle machine and on a loaded one.
// Wall time only guards against a child that makes no progress at all
// (stopped, or swapped out for good): see kStallFactor.
//
// Because it forks, call it only from a single-threaded process (the verdict
// helper, a test, a benchmark).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cw::topology {

// CPU time, user and system together.
using CpuTime = std::chrono::nanoseconds;

// The CPU time of the calling thread so far. Never fails (0 if the clock
// cannot be read).
CpuTime threadCpuTime();

// The CPU time of process `pid` so far (all its threads, not its children),
// from its CPU clock or else from /proc; nullopt when neither can be read
// (no such process).
std::optional<CpuTime> processCpuTime(pid_t pid);

// The wall-clock backstop: a child whose CPU time has not grown at all for
// kStallFactor times its allowance plus kStallGrace is killed as stalled.
// A child on a loaded machine still makes progress, however slowly, and is
// left to its CPU allowance; only one that is stopped or never scheduled
// meets this. Returns that span of wall time for `allowance`.
inline constexpr int kStallFactor = 20;
inline constexpr std::chrono::seconds kStallGrace{3};
std::chrono::nanoseconds stallSpan(CpuTime allowance);

// What a question asked in the sandbox got.
enum class Answer {
    Yes,
    No,
    NoAnswer,  // the child failed, or ran out of CPU time, or stalled
};

// How a child's work on one request ended.
enum class ChildEnd {
    Answered,   // it answered within its allowance
    Failed,     // it died, threw, answered nothing or something invalid
    OutOfCpu,   // its CPU time passed its allowance (killed, or its late answer refused)
    Stalled,    // it made no progress for stallSpan(allowance) and was killed
};

struct ChildRun {
    std::int32_t value = -1;  // the answer (at least 0) when Answered, else -1
    ChildEnd end = ChildEnd::Failed;
    CpuTime cpu{0};           // the child's CPU time on the request, as last measured
};

// Computes `step` (a small number, at least 0) in a fresh child process,
// with Regina's random numbers seeded by `seed`; the child is killed once
// its CPU time passes `allowance`. An allowance of zero or less forks
// nothing and gives OutOfCpu.
ChildRun runInChild(const std::function<std::int32_t()>& step, CpuTime allowance, unsigned seed);

// The CPU time a verdict has spent out of its budget: the calling thread's
// own CPU time since the account was opened (less the time it spent waiting
// for children) and what its children were charged. Belongs to one thread.
class CpuAccount {
public:
    // Opens an account of `budget` on the calling thread, counting from now.
    explicit CpuAccount(CpuTime budget);

    CpuTime budget() const { return budget_; }
    // What has been spent so far.
    CpuTime spent() const;
    // What is left of the budget; zero or less once it is spent.
    CpuTime left() const { return budget_ - spent(); }
    bool spentOut() const { return left() <= CpuTime::zero(); }

    // Runs `run` with an allowance of `allowance`, but no more than what is
    // left, and charges the child's CPU time (at most that allowance) in
    // place of this thread's time while it waited. When nothing is left it
    // gives OutOfCpu without calling `run`.
    ChildRun spendInChild(const std::function<ChildRun(CpuTime allowance)>& run, CpuTime allowance);

private:
    CpuTime budget_;
    CpuTime opened_;           // the thread's CPU time at the opening
    CpuTime waited_{0};        // the thread's CPU time spent waiting for children
    CpuTime children_{0};      // charged for the children
};

// Asks `question` in a fresh child (runInChild) with an allowance of
// `allowance`, at most what is left on `account`, which is charged for it.
Answer askInChild(const std::function<bool()>& question, CpuTime allowance, unsigned seed, CpuAccount& account);

// A child process kept for many requests of one kind, so that each does not
// pay for a fork: it answers each request (a text) with `serve`'s small
// number, Regina's random numbers seeded by `seed` before each. A child whose
// CPU time on a request passes the request's allowance is killed (or, had it
// just answered, its answer refused), as is one that stalls (stallSpan) or
// dies; the next request starts another. Single-threaded processes only, as
// above.
class ResidentChild {
public:
    ResidentChild(std::function<std::int32_t(const std::string&)> serve, unsigned seed);
    ~ResidentChild();
    ResidentChild(const ResidentChild&) = delete;
    ResidentChild& operator=(const ResidentChild&) = delete;

    // `serve(request)` as computed in the child, with the CPU time the child
    // spent on it; an allowance of zero or less sends nothing (OutOfCpu).
    ChildRun ask(const std::string& request, CpuTime allowance);

private:
    bool start();
    // Kills the child and waits for it; returns its CPU time over its life
    // (zero when there was none).
    CpuTime stop();

    std::function<std::int32_t(const std::string&)> serve_;
    unsigned seed_;
    pid_t pid_ = -1;
    pid_t owner_ = -1;   // the process that started it (a fork of ours starts its own)
    int requests_ = -1;  // our write end
    int answers_ = -1;   // our read end
};

}  // namespace cw::topology
