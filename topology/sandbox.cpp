// The sandbox: fresh and resident child processes watched by their own CPU
// time, and the account of a verdict's CPU time.
#include "topology/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <utilities/randutils.h>

#include "topology/posix_io.h"

namespace cw::topology {

namespace {

using Wall = std::chrono::steady_clock;

// The parent looks at a working child this often at first, then less and
// less often up to kLongestLook; never later than the child could reach its
// allowance (it cannot spend more CPU time than there is wall time, short of
// running threads of its own), and at once when it answers.
constexpr std::chrono::milliseconds kFirstLook{2};
constexpr std::chrono::milliseconds kLongestLook{100};

CpuTime fromTimespec(const timespec& t) { return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec); }

CpuTime fromTimeval(const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
}

// Reaps `pid` into `status`; returns the CPU time it used over its life.
CpuTime reap(pid_t pid, int& status) {
    rusage usage{};
    status = 0;
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return CpuTime::zero();
    return fromTimeval(usage.ru_utime) + fromTimeval(usage.ru_stime);
}

std::optional<CpuTime> fromProcStat(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    std::FILE* f = std::fopen(path, "re");
    if (!f) return std::nullopt;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    if (!read) return std::nullopt;
    // The name in parentheses may hold spaces; the fields after it start
    // with the state (field 3); utime and stime are fields 14 and 15.
    const char* p = std::strrchr(line, ')');
    if (!p) return std::nullopt;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
        return std::nullopt;
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (ticks <= 0) return std::nullopt;
    const auto total = static_cast<long long>(utime + stime);
    return std::chrono::duration_cast<CpuTime>(std::chrono::duration<double>(static_cast<double>(total) /
                                                                             static_cast<double>(ticks)));
}

// Watches a child working on one request: whether its CPU time on it has
// passed the allowance or it has stalled, and how long to wait before
// looking again.
class Watch {
public:
    Watch(pid_t pid, CpuTime start, CpuTime allowance)
        : pid_(pid), start_(start), allowance_(allowance), stall_(stallSpan(allowance)), last_(start),
          progressAt_(Wall::now()) {}

    // Looks at the child now: why it must be stopped, nullopt while it may go on.
    std::optional<ChildEnd> check() {
        const auto now = Wall::now();
        if (const auto cpu = processCpuTime(pid_)) {
            used_ = *cpu - start_;
            if (used_ > allowance_) return ChildEnd::OutOfCpu;
            if (*cpu > last_) {
                last_ = *cpu;
                progressAt_ = now;
            }
        }
        if (now - progressAt_ > stall_) return ChildEnd::Stalled;
        return std::nullopt;
    }

    // Milliseconds to wait for an answer before the next check (at least 1).
    int nextWait() {
        const auto stallLeft = stall_ - (Wall::now() - progressAt_);
        auto wait = std::min<std::chrono::nanoseconds>({look_, allowance_ - used_, stallLeft});
        look_ = std::min(look_ * 2, std::chrono::nanoseconds(kLongestLook));
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
        return static_cast<int>(std::clamp<long long>(ms, 1, kLongestLook.count()));
    }

private:
    pid_t pid_;
    CpuTime start_;
    CpuTime allowance_;
    std::chrono::nanoseconds stall_;
    CpuTime used_{0};
    CpuTime last_;
    Wall::time_point progressAt_;
    std::chrono::nanoseconds look_ = kFirstLook;
};

}  // namespace

CpuTime threadCpuTime() {
    timespec t{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return CpuTime::zero();
    return fromTimespec(t);
}

std::optional<CpuTime> processCpuTime(pid_t pid) {
    clockid_t clock;
    timespec t{};
    if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &t) == 0) return fromTimespec(t);
    return fromProcStat(pid);
}

std::chrono::nanoseconds stallSpan(CpuTime allowance) {
    return kStallFactor * std::max(allowance, CpuTime::zero()) + kStallGrace;
}

ChildRun runInChild(const std::function<std::int32_t()>& step, CpuTime allowance, unsigned seed) {
    ChildRun run;
    if (allowance <= CpuTime::zero()) {
        run.end = ChildEnd::OutOfCpu;
        return run;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return run;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (child == 0) {
        ::close(fds[0]);
        // Die with the process that waits for this one.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        std::int32_t value = -1;
        try {
            regina::RandomEngine().engine().seed(seed);
            value = step();
        } catch (...) {
            ::_exit(1);
        }
        if (value < 0) ::_exit(1);
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        // Four bytes on a fresh pipe: written at once, or not at all.
        if (::write(fds[1], bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The child's whole life is spent on the step.
    Watch watch(child, CpuTime::zero(), allowance);
    char got[sizeof(std::int32_t)];
    std::size_t have = 0;
    bool finished = false;
    std::optional<ChildEnd> cut;
    while (!(cut = watch.check())) {
        pollfd fd{fds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, watch.nextWait());
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t take = std::min(static_cast<std::size_t>(n), sizeof got - have);
            std::memcpy(got + have, buffer, take);
            have += take;
        } else if (n == 0) {
            finished = true;
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    run.cpu = reap(child, status);
    // Whether the answer counts depends on the CPU time the child spent, not
    // on when this process happened to look.
    if (run.cpu > allowance) {
        run.end = ChildEnd::OutOfCpu;
        return run;
    }
    if (cut) {
        run.end = *cut;
        return run;
    }
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || have != sizeof got) return run;
    std::memcpy(&run.value, got, sizeof run.value);
    run.end = ChildEnd::Answered;
    return run;
}

CpuAccount::CpuAccount(CpuTime budget) : budget_(budget), opened_(threadCpuTime()) {}

CpuTime CpuAccount::spent() const { return threadCpuTime() - opened_ - waited_ + children_; }

ChildRun CpuAccount::spendInChild(const std::function<ChildRun(CpuTime allowance)>& run, CpuTime allowance) {
    const CpuTime given = std::min(allowance, left());
    if (given <= CpuTime::zero()) return ChildRun{-1, ChildEnd::OutOfCpu, CpuTime::zero()};
    const CpuTime before = threadCpuTime();
    ChildRun r = run(given);
    // How often this thread looked at the child depends on the load; what
    // the child did does not.
    waited_ += threadCpuTime() - before;
    children_ += std::clamp(r.cpu, CpuTime::zero(), given);
    return r;
}

Answer askInChild(const std::function<bool()>& question, CpuTime allowance, unsigned seed, CpuAccount& account) {
    const ChildRun run = account.spendInChild(
        [&](CpuTime given) { return runInChild([&] { return question() ? 1 : 0; }, given, seed); }, allowance);
    if (run.end != ChildEnd::Answered) return Answer::NoAnswer;
    switch (run.value) {
        case 1: return Answer::Yes;
        case 0: return Answer::No;
        default: return Answer::NoAnswer;
    }
}

ResidentChild::ResidentChild(std::function<std::int32_t(const std::string&)> serve, unsigned seed)
    : serve_(std::move(serve)), seed_(seed) {}

ResidentChild::~ResidentChild() { stop(); }

bool ResidentChild::start() {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
        return false;
    }
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        // Requests until the parent closes its end: a length, then the text.
        std::uint32_t length = 0;
        std::string request;
        while (readExactly(toChild[0], reinterpret_cast<char*>(&length), sizeof length)) {
            request.resize(length);
            if (!readExactly(toChild[0], request.data(), length)) break;
            std::int32_t value = -1;
            try {
                regina::RandomEngine().engine().seed(seed_);
                value = serve_(request);
            } catch (...) {
                value = -1;
            }
            if (!writeAll(fromChild[1], reinterpret_cast<const char*>(&value), sizeof value)) break;
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    pid_ = child;
    owner_ = parent;
    requests_ = toChild[1];
    answers_ = fromChild[0];
    return true;
}

CpuTime ResidentChild::stop() {
    if (pid_ < 0 || owner_ != ::getpid()) return CpuTime::zero();
    ::close(requests_);
    ::close(answers_);
    ::kill(pid_, SIGKILL);
    int status = 0;
    const CpuTime life = reap(pid_, status);
    pid_ = -1;
    requests_ = answers_ = -1;
    return life;
}

ChildRun ResidentChild::ask(const std::string& request, CpuTime allowance) {
    ChildRun run;
    if (allowance <= CpuTime::zero()) {
        run.end = ChildEnd::OutOfCpu;
        return run;
    }
    if (pid_ >= 0 && owner_ != ::getpid()) {
        // Inherited through a fork: the child is our parent's, not ours.
        ::close(requests_);
        ::close(answers_);
        pid_ = -1;
        requests_ = answers_ = -1;
    }
    if (pid_ < 0 && !start()) return run;
    // Between requests the child waits for the next one and spends nothing.
    const std::optional<CpuTime> before = processCpuTime(pid_);
    const auto length = static_cast<std::uint32_t>(request.size());
    if (!before || !writeAll(requests_, reinterpret_cast<const char*>(&length), sizeof length) ||
        !writeAll(requests_, request.data(), request.size())) {
        stop();
        return run;
    }
    Watch watch(pid_, *before, allowance);
    char got[sizeof(std::int32_t)];
    std::size_t have = 0;
    std::optional<ChildEnd> cut;
    while (have < sizeof got && !(cut = watch.check())) {
        pollfd fd{answers_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, watch.nextWait());
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(answers_, got + have, sizeof got - have);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    if (have == sizeof got) {
        if (const auto after = processCpuTime(pid_)) {
            run.cpu = *after - *before;
            std::int32_t value;
            std::memcpy(&value, got, sizeof value);
            // A late answer is refused, but the child is sound: it stays.
            if (run.cpu > allowance) {
                run.end = ChildEnd::OutOfCpu;
            } else if (value >= 0) {
                run.value = value;
                run.end = ChildEnd::Answered;
            }
            return run;
        }
    }
    // Over its allowance, stalled, dead or confused: the next request gets a
    // fresh child.
    const CpuTime life = stop();
    run.cpu = std::max(life - *before, CpuTime::zero());
    run.end = run.cpu > allowance ? ChildEnd::OutOfCpu : cut.value_or(ChildEnd::Failed);
    return run;
}

}  // namespace cw::topology
