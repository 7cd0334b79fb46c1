// The sandbox: children watched by their own CPU time (a sleeping child is
// left alone, a spinning one is stopped at its allowance, idle or loaded),
// the stall backstop, the CPU account of a verdict, and the child kept for
// many requests (its answers, and what a spin, a stall, a crash or a fork
// does to it).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/topology/cpu_burners.h"
#include "topology/sandbox.h"

namespace cw::topology {
namespace {

using namespace std::chrono_literals;

constexpr CpuTime kPlenty = 2s;
// How far past its allowance a spinning child may get before it is stopped:
// the parent looks no later than the child could reach it, so this is the
// latency of the parent's wake-up and of the kill.
constexpr CpuTime kOvershoot = 150ms;

// Spends `cpu` of this thread's CPU time.
void spin(CpuTime cpu) {
    const CpuTime until = threadCpuTime() + cpu;
    volatile unsigned long count = 0;
    while (threadCpuTime() < until) count = count + 1;
}

[[noreturn]] void spinForever() {
    volatile unsigned long count = 0;
    while (true) count = count + 1;
}

// The loads every CPU-time case runs under: none, and burners keeping
// every CPU busy twice over.
const unsigned kLoads[] = {0, CpuBurners::forEveryCpu(2)};

TEST(RunInChild, EndsByItsOwnCpuTimeIdleOrLoaded) {
    struct Case {
        const char* what;
        std::function<std::int32_t()> step;
        CpuTime allowance;
        ChildEnd end;
        std::int32_t value;
    };
    const Case cases[] = {
        {"answers at once", [] { return 7; }, kPlenty, ChildEnd::Answered, 7},
        {"sleeps far past its allowance", [] { std::this_thread::sleep_for(800ms); return 8; }, 100ms,
         ChildEnd::Answered, 8},
        {"works within its allowance", [] { spin(100ms); return 9; }, kPlenty, ChildEnd::Answered, 9},
        {"spins past its allowance", []() -> std::int32_t { spinForever(); }, 300ms, ChildEnd::OutOfCpu, -1},
        {"throws", []() -> std::int32_t { throw std::runtime_error("no"); }, kPlenty, ChildEnd::Failed, -1},
        {"answers a negative number", [] { return -3; }, kPlenty, ChildEnd::Failed, -1},
        {"crashes", []() -> std::int32_t { std::abort(); }, kPlenty, ChildEnd::Failed, -1},
        {"has no allowance", [] { return 7; }, 0ms, ChildEnd::OutOfCpu, -1},
    };
    for (const unsigned load : kLoads) {
        const CpuBurners burners(load);
        ASSERT_EQ(burners.size(), load);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(load) + " burners");
            const ChildRun run = runInChild(c.step, c.allowance, 0);
            EXPECT_EQ(run.end, c.end);
            EXPECT_EQ(run.value, c.value);
            if (c.end == ChildEnd::OutOfCpu && c.allowance > 0ms) {
                EXPECT_GE(run.cpu, c.allowance);
                EXPECT_LT(run.cpu, c.allowance + kOvershoot);
            } else {
                EXPECT_LE(run.cpu, c.allowance);
            }
        }
    }
}

TEST(CpuAccount, ChargesChildrenTheirCpuAndNotTheWait) {
    for (const unsigned load : kLoads) {
        SCOPED_TRACE(std::to_string(load) + " burners");
        const CpuBurners burners(load);
        CpuAccount account(10s);
        EXPECT_EQ(account.budget(), 10s);
        EXPECT_LT(account.spent(), 20ms);

        // A child that sleeps costs next to nothing, however long it takes.
        EXPECT_EQ(askInChild([] { std::this_thread::sleep_for(500ms); return true; }, 100ms, 0, account),
                  Answer::Yes);
        EXPECT_LT(account.spent(), 50ms);

        // One stopped at its allowance is charged exactly that.
        const CpuTime before = account.spent();
        EXPECT_EQ(askInChild([]() -> bool { spinForever(); }, 300ms, 0, account), Answer::NoAnswer);
        EXPECT_GE(account.spent() - before, 300ms);
        EXPECT_LT(account.spent() - before, 350ms);

        // This thread's own work counts as it goes.
        const CpuTime mine = account.spent();
        spin(200ms);
        EXPECT_GE(account.spent() - mine, 200ms);
        EXPECT_LT(account.spent() - mine, 250ms);
        // What is left is what was not spent: at most the budget less the
        // half second charged above.
        EXPECT_LE(account.left(), account.budget() - 500ms);
        EXPECT_GT(account.left(), account.budget() - 650ms);
    }
}

TEST(CpuAccount, NoChildGetsMoreThanIsLeft) {
    CpuAccount account(200ms);
    CpuTime given{0};
    const ChildRun run = account.spendInChild(
        [&](CpuTime allowance) {
            given = allowance;
            return runInChild([]() -> std::int32_t { spinForever(); }, allowance, 0);
        },
        10s);
    EXPECT_LE(given, 200ms);
    EXPECT_GT(given, 150ms);
    EXPECT_EQ(run.end, ChildEnd::OutOfCpu);
    EXPECT_TRUE(account.spentOut());
    EXPECT_LE(account.left(), 0ms);
    // Once it is spent nothing more is started.
    bool ran = false;
    const ChildRun none = account.spendInChild(
        [&](CpuTime) {
            ran = true;
            return ChildRun{};
        },
        1s);
    EXPECT_FALSE(ran);
    EXPECT_EQ(none.end, ChildEnd::OutOfCpu);
    EXPECT_EQ(askInChild([] { return true; }, 1s, 0, account), Answer::NoAnswer);
}

// "length": the request's length; "pid": the child's process id (to tell
// children apart); "nap": sleeps 800 ms, then answers 5; "work": spends
// 100 ms of CPU time, then answers 6; "spin": spins for ever; "stop": stops
// itself (makes no progress at all); "crash": dies.
std::int32_t serve(const std::string& request) {
    if (request == "pid") return static_cast<std::int32_t>(::getpid());
    if (request == "nap") {
        std::this_thread::sleep_for(800ms);
        return 5;
    }
    if (request == "work") {
        spin(100ms);
        return 6;
    }
    if (request == "spin") spinForever();
    if (request == "stop") std::raise(SIGSTOP);
    if (request == "crash") std::abort();
    return static_cast<std::int32_t>(request.size());
}

std::int32_t answer(ResidentChild& child, const std::string& request) {
    const ChildRun run = child.ask(request, kPlenty);
    return run.end == ChildEnd::Answered ? run.value : -1;
}

TEST(ResidentChild, AnswersManyRequestsInOneChild) {
    ResidentChild child(serve, 0);
    const std::int32_t pid = answer(child, "pid");
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, ::getpid());
    for (const std::string& request : std::initializer_list<std::string>{"", "a", "three", std::string(100000, 'x')})
        EXPECT_EQ(answer(child, request), static_cast<std::int32_t>(request.size()));
    EXPECT_EQ(answer(child, "pid"), pid);
}

// Each request is measured by the child's CPU time on it alone: work and
// sleep within the allowance keep the child; a spin past the allowance, a
// stall and a crash cost the answer and the child, and the next request
// gets a new one.
TEST(ResidentChild, WhatEachRequestCostsTheChild) {
    struct Case {
        const char* request;
        CpuTime allowance;
        ChildEnd end;
        std::int32_t value;
        bool kept;
    };
    const Case cases[] = {
        {"work", 1s, ChildEnd::Answered, 6, true},
        {"nap", 100ms, ChildEnd::Answered, 5, true},
        {"spin", 300ms, ChildEnd::OutOfCpu, -1, false},
        {"crash", kPlenty, ChildEnd::Failed, -1, false},
        // Stopped: no CPU time is spent, only the backstop ends it.
        {"stop", 20ms, ChildEnd::Stalled, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        ResidentChild child(serve, 0);
        const std::int32_t first = answer(child, "pid");
        ASSERT_GT(first, 0);
        const ChildRun run = child.ask(c.request, c.allowance);
        EXPECT_EQ(run.end, c.end);
        EXPECT_EQ(run.value, c.value);
        if (c.end == ChildEnd::OutOfCpu) {
            EXPECT_GE(run.cpu, c.allowance);
            EXPECT_LT(run.cpu, c.allowance + kOvershoot);
        } else {
            EXPECT_LE(run.cpu, c.allowance);
        }
        if (std::string(c.request) == "work") {
            EXPECT_GE(run.cpu, 100ms);
        }
        EXPECT_EQ(::kill(first, 0) == 0, c.kept);
        const std::int32_t second = answer(child, "pid");
        EXPECT_GT(second, 0);
        EXPECT_EQ(second == first, c.kept);
        EXPECT_EQ(answer(child, "four"), 4);
    }
    ResidentChild child(serve, 0);
    EXPECT_EQ(child.ask("late", 0ms).end, ChildEnd::OutOfCpu);
    EXPECT_EQ(child.ask("late", -1ms).end, ChildEnd::OutOfCpu);
}

TEST(ResidentChild, AForkedProcessStartsItsOwn) {
    ResidentChild child(serve, 0);
    const std::int32_t mine = answer(child, "pid");
    ASSERT_GT(mine, 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t fork = ::fork();
    ASSERT_GE(fork, 0);
    if (fork == 0) {
        const std::int32_t theirs = answer(child, "pid");
        const std::int32_t length = answer(child, "abc");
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
    EXPECT_EQ(answer(child, "pid"), mine);
}

TEST(ProcessCpuTime, ReadsAChildsClockAndKnowsNoStranger) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        spinForever();
    }
    std::this_thread::sleep_for(200ms);
    const auto cpu = processCpuTime(child);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(cpu.has_value());
    EXPECT_GT(*cpu, 0ms);
    EXPECT_FALSE(processCpuTime(child).has_value());  // reaped: no such process
}

}  // namespace
}  // namespace cw::topology
