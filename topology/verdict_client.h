// Runs the verdict in the helper process cradlewise-verdict, so that the
// window never waits for it and never links the topology library: the helper
// can be killed at any moment, which the library's long routines need.
//
// No Qt here. Two levels:
//  - VerdictProcess: one run of the helper; start, then poll() or wait(),
//    or cancel(). Enforces the time limit by killing the helper.
//  - VerdictService: one verdict at a time on its own worker thread; a new
//    request supersedes (kills and discards) the running one; the result is
//    reported through a callback, on the worker thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "topology/verdict.h"

namespace cw::topology {

inline constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};

struct VerdictOptions {
    // The helper executable; empty means defaultHelperPath().
    std::filesystem::path helper;
    // After this long the helper is killed and the verdict is Undecided.
    std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
};

// Where the helper is looked for: next to the running program, then in the
// sibling directory "topology" (the layout of the build tree). Returns the
// first candidate that is an executable file, or the first candidate when
// none is.
std::filesystem::path defaultHelperPath();

class VerdictProcess {
public:
    // Starts the helper on `terms`. When it cannot be started (not found,
    // no resources) the result is at once an Undecided verdict saying why.
    VerdictProcess(const std::vector<int>& terms, const VerdictOptions& options = {});
    ~VerdictProcess();  // kills a helper that is still running
    VerdictProcess(const VerdictProcess&) = delete;
    VerdictProcess& operator=(const VerdictProcess&) = delete;

    // Non-blocking: the verdict once the helper has answered (or the time
    // limit has passed, or it was cancelled), nullopt while it works.
    std::optional<Verdict> poll();
    // Blocks for at most `timeout` (and never past the time limit); nullopt
    // while it still works.
    std::optional<Verdict> waitFor(std::chrono::milliseconds timeout);
    // Blocks until there is a verdict (at most the time limit).
    Verdict wait();
    // Kills the helper; the verdict becomes Undecided ("cancelled") unless
    // it was already known.
    void cancel();

    // The helper's process id while it runs, -1 once it has been reaped or
    // when it never started.
    pid_t pid() const { return pid_; }

private:
    void finish(Verdict v);
    void killAndReap();
    bool readAvailable();  // false once the helper closed its output

    pid_t pid_ = -1;
    int out_ = -1;  // read end of the helper's standard output
    std::string received_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::milliseconds limit_;
    std::optional<Verdict> result_;
};

class VerdictService {
public:
    // Called on the worker thread with the ticket of the request and its
    // verdict; not for a request that was superseded or cancelled before
    // its verdict came, and never after the destructor has returned. A
    // verdict can cross a request made at that very moment: keep the ticket
    // that request() returned and ignore verdicts for other tickets.
    using Callback = std::function<void(std::uint64_t ticket, const Verdict& verdict)>;

    explicit VerdictService(Callback callback, VerdictOptions options = {});
    ~VerdictService();  // cancels the running verdict and joins the worker
    VerdictService(const VerdictService&) = delete;
    VerdictService& operator=(const VerdictService&) = delete;

    // Starts a verdict on `terms`, superseding any earlier request; returns
    // its ticket (1, 2, 3, ...).
    std::uint64_t request(std::vector<int> terms);
    // Discards the running request, if any (its helper is killed).
    void cancel();
    // Whether a request is waiting or running, or a discarded one is still
    // being stopped (its helper is gone once this is false).
    bool busy() const;

private:
    void run();

    Callback callback_;
    VerdictOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::uint64_t latest_ = 0;  // ticket of the newest request
    std::uint64_t wanted_ = 0;  // ticket still wanted (0: none)
    std::vector<int> terms_;
    bool pending_ = false;  // a request not yet picked up by the worker
    bool running_ = false;
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace cw::topology
