// Processes that keep the CPUs busy while a test runs, to show that what
// the verdict does depends on its own CPU time and not on the load.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

namespace cw::topology {

// Starts `count` processes that spin until the object goes (they die with
// this process too); `count` 0 starts none. Single-threaded callers only.
class CpuBurners {
public:
    explicit CpuBurners(unsigned count) {
        const pid_t parent = ::getpid();
        for (unsigned i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0) break;
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (::getppid() != parent) ::_exit(1);
                volatile unsigned long spin = 0;
                while (true) spin = spin + 1;
            }
            pids_.push_back(pid);
        }
    }
    ~CpuBurners() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    CpuBurners(const CpuBurners&) = delete;
    CpuBurners& operator=(const CpuBurners&) = delete;

    // How many were started.
    std::size_t size() const { return pids_.size(); }

    // Enough to keep every CPU busy `perCpu` times over.
    static unsigned forEveryCpu(unsigned perCpu) {
        return perCpu * std::max(1u, std::thread::hardware_concurrency());
    }

private:
    std::vector<pid_t> pids_;
};

}  // namespace cw::topology
