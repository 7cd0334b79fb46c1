// Start-up that a user waits for, whole processes on the wall clock:
//   - the plain scenario runner on an empty script (it loads neither Qt nor
//     Regina), beside the runner built with the window driver, which loads
//     both (the yardstick: what the plain runner cost before it was split);
//   - the window, from its start to its main window mapped on the X display
//     (needs an X server, e.g. `xvfb-run -a`, and xwininfo; skipped
//     otherwise). As bench/window/start_time.sh, the time includes the
//     latency of one xwininfo call after the window is mapped.
//
//   build/bench/cradlewise_start_bench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// Starts `args` with its output to /dev/null, or to `outFd` when that is
// not -1, and its errors to /dev/null.
// Returns the process id, or -1.
pid_t start(const std::vector<std::string>& args, int outFd, const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv);
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_ScenarioRunnerStart(benchmark::State& state, const char* program) {
    char script[] = "/tmp/cradlewise-start-XXXXXX";
    const int fd = mkstemp(script);
    if (fd < 0) {
        state.SkipWithError("no temporary file for the empty script");
        return;
    }
    close(fd);
    for (auto _ : state) {
        const pid_t pid = start({program, script}, -1);
        if (pid < 0 || waitFor(pid) != 0) {
            state.SkipWithError("the runner did not run the empty script");
            break;
        }
    }
    unlink(script);
}
BENCHMARK_CAPTURE(BM_ScenarioRunnerStart, plain, CW_SCENARIO)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef CW_SCENARIO_WINDOW
BENCHMARK_CAPTURE(BM_ScenarioRunnerStart, with_window_driver, CW_SCENARIO_WINDOW)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

#ifdef CW_WINDOW
using Clock = std::chrono::steady_clock;

// What `args` writes to its output; empty when it cannot be run.
std::string output(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = start(args, fds[1]);
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    if (pid > 0) waitFor(pid);
    return text;
}

constexpr const char* kCaption = "LOM v 1.00";

bool shown() {
    return output({"xwininfo", "-name", kCaption}).find("Map State: IsViewable") != std::string::npos;
}

void BM_WindowStart(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display (run under xvfb-run -a)");
        return;
    }
    if (output({"xwininfo", "-version"}).empty() && output({"xwininfo", "-root"}).empty()) {
        state.SkipWithError("xwininfo is missing (package x11-utils)");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto begin = Clock::now();
        const pid_t pid = start({CW_WINDOW}, -1, {"QT_QPA_PLATFORM=xcb"});
        if (pid < 0) {
            state.SkipWithError("the window program did not start");
            break;
        }
        bool seen = false;
        while (!(seen = shown()) && Clock::now() - begin < std::chrono::seconds(30)) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) break;  // ended before its window showed
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        if (!seen) {
            state.SkipWithError("no window within 30 s");
            break;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the window goes before the next start
    }
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["least_s"] = times.front();
    state.counters["median_s"] = times[times.size() / 2];
    state.counters["largest_s"] = times.back();
}
BENCHMARK(BM_WindowStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
#endif

}  // namespace

BENCHMARK_MAIN();
