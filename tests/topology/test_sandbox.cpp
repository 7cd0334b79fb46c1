// The child kept for many requests: its answers, and what a stall, a crash
// or a fork does to it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>

#include "topology/sandbox.h"

namespace cw::topology {
namespace {

using namespace std::chrono_literals;

// "length": the request's length; "pid": the child's process id (to tell
// children apart); "stall": sleeps past any deadline; "crash": dies.
std::int32_t serve(const std::string& request) {
    if (request == "pid") return static_cast<std::int32_t>(::getpid());
    if (request == "stall") std::this_thread::sleep_for(60s);
    if (request == "crash") std::abort();
    return static_cast<std::int32_t>(request.size());
}

SandboxClock::time_point soon() { return SandboxClock::now() + 2s; }

TEST(ResidentChild, AnswersManyRequestsInOneChild) {
    ResidentChild child(serve, 0);
    const std::int32_t pid = child.ask("pid", soon());
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, ::getpid());
    for (const std::string& request : std::initializer_list<std::string>{"", "a", "three", std::string(100000, 'x')})
        EXPECT_EQ(child.ask(request, soon()), static_cast<std::int32_t>(request.size()));
    EXPECT_EQ(child.ask("pid", soon()), pid);
}

TEST(ResidentChild, StallsAndCrashesCostOneAnswerAndAChild) {
    struct Case {
        const char* request;
        std::chrono::milliseconds limit;
    };
    for (const Case c : {Case{"stall", 300ms}, Case{"crash", 2000ms}}) {
        SCOPED_TRACE(c.request);
        ResidentChild child(serve, 0);
        const std::int32_t first = child.ask("pid", soon());
        ASSERT_GT(first, 0);
        const auto start = SandboxClock::now();
        EXPECT_EQ(child.ask(c.request, start + c.limit), -1);
        EXPECT_LT(SandboxClock::now() - start, c.limit + 1s);
        // The old child is gone; the next request gets a new one.
        EXPECT_NE(::kill(first, 0), 0);
        const std::int32_t second = child.ask("pid", soon());
        EXPECT_GT(second, 0);
        EXPECT_NE(second, first);
        EXPECT_EQ(child.ask("four", soon()), 4);
    }
    ResidentChild child(serve, 0);
    EXPECT_EQ(child.ask("late", SandboxClock::now() - 1ms), -1);
}

TEST(ResidentChild, AForkedProcessStartsItsOwn) {
    ResidentChild child(serve, 0);
    const std::int32_t mine = child.ask("pid", soon());
    ASSERT_GT(mine, 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t fork = ::fork();
    ASSERT_GE(fork, 0);
    if (fork == 0) {
        const std::int32_t theirs = child.ask("pid", soon());
        const std::int32_t length = child.ask("abc", soon());
        const char ok = theirs > 0 && theirs != mine && length == 3 ? 'y' : 'n';
        [[maybe_unused]] const auto written = ::write(pipeFds[1], &ok, 1);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char ok = 0;
    EXPECT_EQ(::read(pipeFds[0], &ok, 1), 1);
    ::close(pipeFds[0]);
    ::waitpid(fork, nullptr, 0);
    EXPECT_EQ(ok, 'y');
    // Ours is untouched by the fork's.
    EXPECT_EQ(child.ask("pid", soon()), mine);
}

}  // namespace
}  // namespace cw::topology
