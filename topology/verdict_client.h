// Runs the verdict in the helper process cradlewise-verdict, so that the
// window never waits for it and the topology library's long routines can be
// stopped at any moment by killing the helper.
//
// The helper is persistent: started at the first verdict, it is fed one
// sequence after another, one a line, and answers each with one line
// (helper_link.h holds the protocol and the one place that enforces the
// wall-clock limit against a hung helper; the helper keeps its CPU-time
// limit itself). Three ways to use it, on Qt Core only:
//  - VerdictService: for a thread with an event loop (the window). A request
//    returns at once; the verdict comes as the signal verdictReady() and
//    through the callback, on the thread that owns the service. A new request
//    supersedes the running one.
//  - VerdictSession: blocking verdicts one after another through one helper,
//    for a worker thread without an event loop (a search).
//  - VerdictProcess: one blocking verdict through a helper of its own.
// A helper dies with the thread that started it (it asks the system to kill
// it when its parent thread ends), so keep each client on one thread for
// its whole life, as the classes below require anyway.
#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "topology/verdict.h"

namespace cw::topology {

class HelperLink;

inline constexpr std::chrono::milliseconds kDefaultTimeLimit{10000};
// The helper's time limit is CPU time, which it keeps itself (decide.h). The
// client only guards against a helper that hangs, by wall time: it kills one
// that has not answered after kHangFactor times that limit plus kHangGrace,
// well past what a helper slowed down by a loaded machine needs.
inline constexpr int kHangFactor = 4;
inline constexpr std::chrono::milliseconds kHangGrace{10000};

struct VerdictOptions {
    // The helper executable; empty means defaultHelperPath().
    std::filesystem::path helper;
    // The helper's budget of CPU time for one verdict; once it is spent the
    // helper answers Undecided ("time limit of N ms reached").
    std::chrono::milliseconds timeLimit = kDefaultTimeLimit;
    // Wall time after which a helper that has not answered is killed and the
    // verdict is Undecided; zero (the default) means hangLimit(timeLimit).
    std::chrono::milliseconds hangAfter{0};
};

// The wall-clock limit for a helper given `cpuLimit` of CPU time:
// kHangFactor × cpuLimit + kHangGrace.
std::chrono::milliseconds hangLimit(std::chrono::milliseconds cpuLimit);
// The wall-clock limit that `options` sets: its hangAfter when positive,
// else hangLimit of its time limit.
std::chrono::milliseconds hangLimit(const VerdictOptions& options);

// Where the helper is looked for, relative to the directory of the running
// program: that directory, then ../libexec/cradlewise (an installation),
// then ../topology (the build tree). Returns the first candidate that is an
// executable file, or the first candidate when none is.
std::filesystem::path defaultHelperPath();

class VerdictService : public QObject {
    Q_OBJECT
public:
    // Called with the ticket of the request and its verdict, on the thread
    // that owns the service, from its event loop; not for a request that
    // was superseded or cancelled before its verdict came, and never after
    // the destructor has returned. May be empty (then use the signal).
    using Callback = std::function<void(std::uint64_t ticket, const Verdict& verdict)>;

    explicit VerdictService(Callback callback = {}, VerdictOptions options = {}, QObject* parent = nullptr);
    ~VerdictService() override;  // kills the helper and waits for it
    VerdictService(const VerdictService&) = delete;
    VerdictService& operator=(const VerdictService&) = delete;

    // Starts a verdict on `terms`, superseding any earlier request (the
    // helper is killed and restarted only when it still works on that one);
    // returns its ticket (1, 2, 3, ...). Never blocks.
    std::uint64_t request(std::vector<int> terms);
    // Discards the running request, if any (its helper is killed).
    void cancel();
    // Whether a request awaits its verdict, or a killed helper has not been
    // reaped yet (no helper is stopping once this is false).
    bool busy() const;
    // The process id of the running helper, -1 when none runs.
    qint64 helperPid() const;

signals:
    void verdictReady(quint64 ticket, cw::topology::Verdict verdict);

private:
    void deliver(quint64 ticket, const cw::topology::Verdict& verdict);

    Callback callback_;
    HelperLink* link_;
    std::uint64_t latest_ = 0;  // ticket of the newest request
    std::uint64_t wanted_ = 0;  // ticket still awaited (0: none)
};

class VerdictSession {
public:
    explicit VerdictSession(VerdictOptions options = {});
    ~VerdictSession();  // ends the helper
    VerdictSession(const VerdictSession&) = delete;
    VerdictSession& operator=(const VerdictSession&) = delete;

    // The verdict on `terms`; blocks for at most the wall-clock limit
    // (hangLimit). Call from the thread that created the session.
    Verdict decide(const std::vector<int>& terms);
    // The process id of the running helper, -1 when none runs.
    qint64 helperPid() const;

private:
    std::unique_ptr<HelperLink> link_;
    std::optional<Verdict> answer_;
};

class VerdictProcess {
public:
    // Starts a helper on `terms`. When it cannot be started (not found, no
    // resources) the verdict is at once an Undecided one saying why. All
    // calls from the thread that created it.
    explicit VerdictProcess(const std::vector<int>& terms, const VerdictOptions& options = {});
    ~VerdictProcess();  // kills a helper that is still running
    VerdictProcess(const VerdictProcess&) = delete;
    VerdictProcess& operator=(const VerdictProcess&) = delete;

    // Non-blocking: the verdict once the helper has answered (or the
    // wall-clock limit has passed, or it was cancelled), nullopt while it
    // works.
    std::optional<Verdict> poll();
    // Blocks for at most `timeout` (and never past the wall-clock limit);
    // nullopt while it still works.
    std::optional<Verdict> waitFor(std::chrono::milliseconds timeout);
    // Blocks until there is a verdict (at most the wall-clock limit).
    Verdict wait();
    // Kills the helper; the verdict becomes Undecided ("cancelled") unless
    // it was already known.
    void cancel();

    // The helper's process id while it runs, -1 once it has ended or when
    // it never started.
    qint64 pid() const;

private:
    void settle();

    std::unique_ptr<HelperLink> link_;
    std::optional<Verdict> result_;
};

}  // namespace cw::topology
