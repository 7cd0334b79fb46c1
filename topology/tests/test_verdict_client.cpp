// The client of the verdict helper: starting it, its answers, helpers that
// are missing or misbehave, the time limit, cancelling, and a new sequence
// arriving while a verdict runs. A stand-in helper (fake_helper.cpp) stalls
// or misbehaves on request; the real helper is used where its verdict counts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <link/examplelink.h>
#include <link/link.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "topology/verdict_client.h"

namespace cw::topology {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Gauss data for the trefoil. The real helper names it "3_1" in RealHelperAnswers and
// RealVerdictsInTurn.
const std::vector<int> kTrefoil = {3, -4, -5, -2, 1, -3, 4, 5, 2, -1};  // sample "LOM Figure 1"
const std::vector<int> kOpening = {-1, -2, 2, 1};                    // sample "Opening A"
// The fake helper reads its first term, 9001, as "never answer", so this sequence keeps a helper
// running until it is killed. The second term only makes it a closed pair.
const std::vector<int> kStall = {9001, -9001};

// Both default to a 10000 ms limit, so the fake echoes "--budget-ms 10000" as the start of its
// method (see the service test that expects "--budget-ms 10000 | 5 -5").
VerdictOptions fake(std::chrono::milliseconds limit = 10000ms) { return {CW_FAKE_HELPER, limit}; }
VerdictOptions real(std::chrono::milliseconds limit = 10000ms) { return {CW_VERDICT_HELPER, limit}; }

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// True when this process has no child left, running or unreaped.
bool noChildren() {
    // With WNOHANG, waitpid returns 0 while a child still runs and reaps a finished one. Only -1
    // with ECHILD means none is left. Calling this reaps any zombie it finds.
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// Signal 0 only probes. A zombie still counts as present, so gone() is true only once the process
// has been reaped as well as killed.
bool gone(pid_t pid) { return ::kill(pid, 0) == -1 && errno == ESRCH; }

// A 199-crossing diagram of an unknot that takes the real helper tens of
// milliseconds.
std::vector<int> hardUnknot() {
    regina::Link link = regina::ExampleLink::gordian();
    // A fixed seed makes the grown diagram the same on every run, so the helper's work and timing
    // stay comparable.
    std::mt19937 rng(1);
    // Each r2 move adds two crossings. The loop stops once one more move would pass 200, so the
    // diagram ends with more than 198 crossings.
    while (link.size() + 2 <= 200) {
        const auto n = link.size();
        link.r2(link.crossing(rng() % n)->strand(static_cast<int>(rng() % 2)), static_cast<int>(rng() % 2),
                link.crossing(rng() % n)->strand(static_cast<int>(rng() % 2)), static_cast<int>(rng() % 2));
    }
    return link.gaussData();
}

TEST(VerdictProcess, RealHelperAnswers) {
    struct Case {
        std::vector<int> terms;
        Verdict::Kind kind;
        const char* name;
    };
    // One case per verdict kind. Only the knotted case carries a name, and the others expect an
    // empty one.
    const Case cases[] = {
        {kTrefoil, Verdict::Knotted, "3_1"},
        {kOpening, Verdict::Unknot, ""},
        {{1, -2, 3, -4, 5, -3, 4, -1, 2, -5}, Verdict::NotPlanar, ""},
        {{1, 1}, Verdict::Undecided, ""},
    };
    for (const auto& c : cases) {
        VerdictProcess p(c.terms, real());
        EXPECT_GT(p.pid(), 0);
        const Verdict v = p.wait();
        EXPECT_EQ(v.kind, c.kind) << v.method;
        EXPECT_EQ(v.name, c.name);
        EXPECT_FALSE(v.method.empty());
        // After wait() the process has been reaped, so pid() reports -1.
        EXPECT_EQ(p.pid(), -1);
    }
    EXPECT_TRUE(noChildren());
}

TEST(VerdictProcess, HandsTheSequenceAndTheLimitToTheHelper) {
    // The fake echoes its arguments, then "|", then the terms, and reports the number of terms as
    // crossings left. With 2500 ms and {12, -7, 7, -12} that gives four crossings and "--budget-ms
    // 2500 | 12 -7 7 -12".
    VerdictProcess p({12, -7, 7, -12}, fake(2500ms));
    const Verdict v = p.wait();
    EXPECT_EQ(v.kind, Verdict::Knotted);
    EXPECT_EQ(v.crossingsLeft, 4);
    EXPECT_EQ(v.method, "--budget-ms 2500 | 12 -7 7 -12");
}

TEST(VerdictProcess, MissingOrMisbehavingHelperGivesAClearUndecided) {
    {
        // No process is started, so pid() is -1 and the Undecided verdict is ready on the first
        // poll() without waiting.
        VerdictProcess p(kTrefoil, VerdictOptions{"/nonexistent/cradlewise-verdict", 10000ms});
        EXPECT_EQ(p.pid(), -1);
        const auto v = p.poll();  // known at once
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(v->kind, Verdict::Undecided);
        EXPECT_TRUE(contains(v->method, "verdict helper not found")) << v->method;
    }
    struct Case {
        int first;
        const char* says;
    };
    const Case cases[] = {
        {9002, "gave no answer (exit status 3)"},
        {9003, "gave no answer"},
        {9004, "stopped by signal 9"},
    };
    for (const auto& c : cases) {
        VerdictProcess p({c.first, -c.first}, fake());
        const Verdict v = p.wait();
        EXPECT_EQ(v.kind, Verdict::Undecided);
        EXPECT_TRUE(contains(v.method, c.says)) << v.method;
    }
    EXPECT_TRUE(noChildren());
}

TEST(VerdictProcess, PollDoesNotBlockWhileTheHelperWorks) {
    VerdictProcess p(kStall, fake());
    const auto start = Clock::now();
    // The stalled helper never writes, so both calls must return empty instead of blocking. The
    // one-second bound catches a poll that waits.
    EXPECT_FALSE(p.poll().has_value());
    EXPECT_FALSE(p.waitFor(50ms).has_value());
    EXPECT_LT(Clock::now() - start, 1s);
    const pid_t pid = p.pid();
    EXPECT_GT(pid, 0);
    // Cancelling must kill and reap at once: the next poll() already holds "cancelled", and the
    // pid is gone with no child left.
    p.cancel();
    const auto v = p.poll();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->kind, Verdict::Undecided);
    EXPECT_EQ(v->method, "cancelled");
    EXPECT_TRUE(gone(pid));
    EXPECT_TRUE(noChildren());
}

TEST(VerdictProcess, TimeLimitKillsAStalledHelper) {
    const auto start = Clock::now();
    VerdictProcess p(kStall, fake(300ms));
    const pid_t pid = p.pid();
    const Verdict v = p.wait();
    const auto took = Clock::now() - start;
    EXPECT_EQ(v.kind, Verdict::Undecided);
    EXPECT_TRUE(contains(v.method, "time limit of 300 ms")) << v.method;
    // The verdict must not come before the limit. The upper bound allows the limit, the grace, and
    // scheduling slack.
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 300ms + 1000ms + 2s);  // the limit, the grace, slack for a busy machine
    EXPECT_TRUE(gone(pid));
    EXPECT_TRUE(noChildren());
}

TEST(VerdictProcess, HelperGivesUpWhenItsBudgetIsSpent) {
    // With a 1 ms budget the real helper runs out on this diagram and reports its own time limit
    // instead of being killed by the client.
    VerdictProcess p(hardUnknot(), real(1ms));
    const Verdict v = p.wait();
    EXPECT_EQ(v.kind, Verdict::Undecided);
    EXPECT_TRUE(contains(v.method, "time limit of 1 ms")) << v.method;
}

TEST(VerdictProcess, DestructorStopsARunningHelper) {
    pid_t pid = -1;
    {
        VerdictProcess p(kStall, fake());
        pid = p.pid();
        ASSERT_GT(pid, 0);
    }
    EXPECT_TRUE(gone(pid));
    EXPECT_TRUE(noChildren());
}

// Collects what a VerdictService reports.
struct Reports {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::uint64_t, Verdict>> got;

    // Reports may be appended while the test thread reads them, so every access takes the mutex
    // and each append wakes waiters on changed.
    VerdictService::Callback callback() {
        return [this](std::uint64_t ticket, const Verdict& v) {
            std::lock_guard lock(mutex);
            got.emplace_back(ticket, v);
            changed.notify_all();
        };
    }
    bool waitForCount(std::size_t n, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return got.size() >= n; });
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return got.size();
    }
};

TEST(VerdictService, NewSequenceWhileAVerdictRunsDiscardsTheOldOne) {
    Reports reports;
    {
        VerdictService service(reports.callback(), fake());
        const auto first = service.request(kStall);
        std::this_thread::sleep_for(100ms);  // the stalled helper is running
        EXPECT_TRUE(service.busy());
        // The second request replaces the stalled first one. Only the second ticket may ever be
        // reported, and the 100 ms sleep below checks that no late report follows.
        const auto second = service.request({5, -5});
        EXPECT_NE(first, second);
        ASSERT_TRUE(reports.waitForCount(1, 5s));
        std::this_thread::sleep_for(100ms);  // nothing more may come
        std::lock_guard lock(reports.mutex);
        ASSERT_EQ(reports.got.size(), 1u);
        EXPECT_EQ(reports.got[0].first, second);
        EXPECT_EQ(reports.got[0].second.method, "--budget-ms 10000 | 5 -5");
    }
    EXPECT_TRUE(noChildren());  // the stalled helper was killed and reaped
}

TEST(VerdictService, RealVerdictsInTurn) {
    Reports reports;
    VerdictService service(reports.callback(), real());
    const auto a = service.request(kTrefoil);
    ASSERT_TRUE(reports.waitForCount(1, 10s));
    const auto b = service.request(kOpening);
    ASSERT_TRUE(reports.waitForCount(2, 10s));
    std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.got[0].first, a);
    EXPECT_EQ(reports.got[0].second.name, "3_1");
    EXPECT_EQ(reports.got[1].first, b);
    EXPECT_EQ(reports.got[1].second.kind, Verdict::Unknot);
}

TEST(VerdictService, TimeLimitIsReportedAsUndecided) {
    Reports reports;
    VerdictService service(reports.callback(), fake(200ms));
    const auto ticket = service.request(kStall);
    ASSERT_TRUE(reports.waitForCount(1, 5s));
    std::lock_guard lock(reports.mutex);
    EXPECT_EQ(reports.got[0].first, ticket);
    EXPECT_EQ(reports.got[0].second.kind, Verdict::Undecided);
    EXPECT_TRUE(contains(reports.got[0].second.method, "time limit")) << reports.got[0].second.method;
}

TEST(VerdictService, CancelAndDestructionReportNothingAndLeaveNoHelper) {
    Reports reports;
    {
        VerdictService service(reports.callback(), fake());
        service.request(kStall);
        std::this_thread::sleep_for(100ms);
        service.cancel();
        const auto start = Clock::now();
        while (service.busy() && Clock::now() - start < 2s) std::this_thread::sleep_for(10ms);
        EXPECT_FALSE(service.busy());
        EXPECT_TRUE(noChildren());

        service.request(kStall);  // still running when the service goes
        std::this_thread::sleep_for(100ms);
    }
    // Neither the cancelled request nor the one cut off by destruction may reach the callback.
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_TRUE(noChildren());
}

}  // namespace
}  // namespace cw::topology
