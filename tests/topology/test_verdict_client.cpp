// The clients of the verdict helper: what they make of each thing a helper
// can do (answer, stall, write garbage, die, exit), the one helper kept for
// many figures, a new figure superseding the running one, cancelling, and
// the real helper's verdicts. A stand-in helper (fake_helper.cpp) misbehaves
// on request; the real helper is used where its verdict counts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <link/examplelink.h>
#include <link/link.h>

#include <cerrno>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tests/topology/large_knots.h"
#include "topology/verdict_client.h"

namespace cw::topology {
namespace {

using namespace std::chrono_literals;

const std::vector<int> kTrefoil = {3, -4, -5, -2, 1, -3, 4, 5, 2, -1};  // sample "LOM Figure 1"
const std::vector<int> kOpening = {-1, -2, 2, 1};                    // sample "Opening A"
const std::vector<int> kStall = {9001, -9001};
const std::vector<int> kPlain = {12, -7, 7, -12};

// `hang`: the wall-clock limit past which a helper that has not answered is
// killed; zero for the one the time limit gives (hangLimit).
VerdictOptions fake(std::chrono::milliseconds limit = 10000ms, std::chrono::milliseconds hang = 0ms) {
    return {CW_FAKE_HELPER, limit, hang};
}
VerdictOptions real(std::chrono::milliseconds limit = 10000ms) { return {CW_VERDICT_HELPER, limit}; }

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// True when this process has no child left, running or unreaped. (Looks
// without reaping, so as not to take a child from under QProcess.)
bool noChildren() {
    siginfo_t info{};
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

bool gone(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

// Waits (running the event loop) until `done` holds or `timeout` passes.
template <class F>
bool waitUntil(F done, std::chrono::milliseconds timeout = 5000ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// The fake helper's name field: "<pid>/<lines read>".
qint64 pidIn(const Verdict& v) { return v.name.empty() ? -1 : std::stoll(v.name.substr(0, v.name.find('/'))); }

// A 199-crossing diagram of an unknot that takes the real helper tens of
// milliseconds.
std::vector<int> hardUnknot() {
    regina::Link link = regina::ExampleLink::gordian();
    std::mt19937 rng(1);
    while (link.size() + 2 <= 200) {
        const auto n = link.size();
        link.r2(link.crossing(rng() % n)->strand(static_cast<int>(rng() % 2)), static_cast<int>(rng() % 2),
                link.crossing(rng() % n)->strand(static_cast<int>(rng() % 2)), static_cast<int>(rng() % 2));
    }
    return link.gaussData();
}

// Drives one client kind through requests, one at a time.
struct Driver {
    virtual ~Driver() = default;
    virtual Verdict ask(const std::vector<int>& terms) = 0;
    virtual qint64 pid() const = 0;
};

struct ServiceDriver : Driver {
    VerdictService service;
    explicit ServiceDriver(VerdictOptions o) : service({}, std::move(o)) {}
    Verdict ask(const std::vector<int>& terms) override {
        QSignalSpy spy(&service, &VerdictService::verdictReady);
        const quint64 ticket = service.request(terms);
        if (!spy.wait(8000) || spy.size() != 1) return undecided("test: no verdict came");
        EXPECT_EQ(spy[0][0].value<quint64>(), ticket);
        // Nothing awaited any more; a helper killed for this verdict is reaped.
        EXPECT_TRUE(waitUntil([&] { return !service.busy(); }));
        return spy[0][1].value<Verdict>();
    }
    qint64 pid() const override { return service.helperPid(); }
};

struct SessionDriver : Driver {
    VerdictSession session;
    explicit SessionDriver(VerdictOptions o) : session(std::move(o)) {}
    Verdict ask(const std::vector<int>& terms) override { return session.decide(terms); }
    qint64 pid() const override { return session.helperPid(); }
};

// Every way a helper can behave, through the event-driven service and the
// blocking session: the verdict reported, whether the helper was let go,
// and that the next figure is answered all the same (by a fresh helper when
// the old one was let go, by the same one otherwise).
TEST(VerdictClient, WhatEachHelperBehaviourGives) {
    struct Case {
        const char* what;
        std::vector<int> terms;
        Verdict::Kind kind;
        const char* says;  // part of the method
        bool helperKept;
    };
    const Case cases[] = {
        {"answers", kPlain, Verdict::Knotted, "--budget-ms 400 | 12 -7 7 -12", true},
        {"answers slowly, within the limit", {9007, -9007}, Verdict::Knotted, "| 9007 -9007", true},
        {"stalls", kStall, Verdict::Undecided,
         "gave up on the verdict helper after 600 ms without an answer (its time limit is 400 ms of CPU time)", false},
        {"prints garbage", {9003, -9003}, Verdict::Undecided, "not a verdict", false},
        {"dies mid-request", {9004, -9004}, Verdict::Undecided, "stopped by signal 9", false},
        {"exits with a status", {9002, -9002}, Verdict::Undecided, "gave no answer (exit status 3)", false},
        {"exits silently", {9005, -9005}, Verdict::Undecided, "gave no answer (exit status 0)", false},
        {"answers, then exits", {9006, -9006}, Verdict::Knotted, "| 9006 -9006", false},
    };
    for (const bool blocking : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(blocking ? "session, " : "service, ") + c.what);
            std::unique_ptr<Driver> d;
            if (blocking)
                d = std::make_unique<SessionDriver>(fake(400ms, 600ms));
            else
                d = std::make_unique<ServiceDriver>(fake(400ms, 600ms));
            EXPECT_EQ(d->pid(), -1);  // started at the first verdict only
            const Verdict first = d->ask(kPlain);
            const qint64 pid = d->pid();
            ASSERT_GT(pid, 0);
            EXPECT_EQ(pidIn(first), pid);

            QElapsedTimer took;
            took.start();
            const Verdict v = d->ask(c.terms);
            EXPECT_EQ(v.kind, c.kind) << v.method;
            EXPECT_TRUE(contains(v.method, c.says)) << v.method;
            if (c.kind == Verdict::Undecided) {
                EXPECT_EQ(v.crossingsLeft, -1);
                EXPECT_TRUE(v.name.empty());
            }
            if (contains(c.says, "without an answer")) {
                EXPECT_GE(took.elapsed(), 600);
            }
            if (!c.helperKept) {
                EXPECT_TRUE(waitUntil([&] { return gone(pid); }));
                EXPECT_NE(d->pid(), pid);
            }

            const Verdict next = d->ask(kOpening);
            EXPECT_EQ(next.kind, Verdict::Knotted) << next.method;
            EXPECT_EQ(next.method, "--budget-ms 400 | -1 -2 2 1");
            EXPECT_EQ(pidIn(next) == pid, c.helperKept) << next.name;
            EXPECT_EQ(next.name, std::to_string(pidIn(next)) + (c.helperKept ? "/3" : "/1"));
        }
        EXPECT_TRUE(waitUntil(noChildren));
    }
}

// The helper keeps its time limit in CPU time; the client waits far longer
// in wall time, so a helper slowed down by a loaded machine still answers.
TEST(VerdictClient, ASlowHelperIsNotKilledForBeingSlow) {
    const VerdictOptions options = fake(200ms);
    EXPECT_GE(hangLimit(options), kHangFactor * options.timeLimit + kHangGrace);
    EXPECT_EQ(hangLimit(fake(200ms, 700ms)), 700ms);
    const std::vector<int> slow = {9008, -9008};
    ServiceDriver service(options);
    SessionDriver session(options);
    for (Driver* d : {static_cast<Driver*>(&service), static_cast<Driver*>(&session)}) {
        const Verdict v = d->ask(slow);
        EXPECT_EQ(v.kind, Verdict::Knotted) << v.method;
        EXPECT_EQ(v.method, "--budget-ms 200 | 9008 -9008");
        EXPECT_EQ(pidIn(v), d->pid());  // the same helper, still there
    }
    VerdictProcess p(slow, options);
    const Verdict v = p.wait();
    EXPECT_EQ(v.kind, Verdict::Knotted) << v.method;
}

TEST(VerdictClient, MissingHelperGivesAClearUndecided) {
    const VerdictOptions missing{"/nonexistent/cradlewise-verdict", 10000ms};
    {
        VerdictService service({}, missing);
        QSignalSpy spy(&service, &VerdictService::verdictReady);
        const quint64 ticket = service.request(kTrefoil);
        EXPECT_EQ(spy.size(), 0);  // after request() has returned, not during it
        ASSERT_TRUE(spy.wait(2000));
        EXPECT_EQ(spy[0][0].value<quint64>(), ticket);
        const auto v = spy[0][1].value<Verdict>();
        EXPECT_EQ(v.kind, Verdict::Undecided);
        EXPECT_TRUE(contains(v.method, "verdict helper not found")) << v.method;
    }
    VerdictSession session(missing);
    EXPECT_TRUE(contains(session.decide(kTrefoil).method, "verdict helper not found"));
    VerdictProcess p(kTrefoil, missing);
    EXPECT_EQ(p.pid(), -1);
    const auto v = p.poll();  // known at once
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(contains(v->method, "verdict helper not found")) << v->method;
}

TEST(VerdictService, ManyFiguresInARowThroughOneHelper) {
    VerdictService service({}, fake());
    QSignalSpy spy(&service, &VerdictService::verdictReady);
    qint64 pid = -1;
    for (int i = 1; i <= 6; ++i) {
        const quint64 ticket = service.request({i, -i});
        ASSERT_TRUE(spy.wait(5000));
        ASSERT_EQ(spy.size(), i);
        EXPECT_EQ(spy.back()[0].value<quint64>(), ticket);
        const auto v = spy.back()[1].value<Verdict>();
        if (i == 1) pid = service.helperPid();
        EXPECT_EQ(v.name, std::to_string(pid) + "/" + std::to_string(i));
        EXPECT_EQ(v.method, "--budget-ms 10000 | " + std::to_string(i) + " -" + std::to_string(i));
        EXPECT_FALSE(service.busy());
    }
    EXPECT_EQ(service.helperPid(), pid);
}

TEST(VerdictService, ANewFigureSupersedesTheRunningOne) {
    struct Case {
        const char* what;
        std::vector<int> running;
        bool killed;  // whether the helper must be replaced for the new figure
    };
    const Case cases[] = {
        {"a stalled helper", kStall, true},
        {"a slow answer", {9007, -9007}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::uint64_t, Verdict>> called;
        {
            VerdictService service([&](std::uint64_t t, const Verdict& v) { called.emplace_back(t, v); }, fake());
            QSignalSpy spy(&service, &VerdictService::verdictReady);
            const auto first = service.request(c.running);
            ASSERT_TRUE(waitUntil([&] { return service.helperPid() > 0; }));
            const qint64 pid = service.helperPid();
            QElapsedTimer took;
            took.start();
            const auto second = service.request(kPlain);
            EXPECT_LT(took.elapsed(), 100);  // the caller never waits
            EXPECT_NE(first, second);
            EXPECT_TRUE(service.busy());
            ASSERT_TRUE(spy.wait(5000));
            EXPECT_FALSE(spy.wait(600));  // nothing more comes, the slow answer neither
            ASSERT_EQ(spy.size(), 1);
            EXPECT_EQ(spy[0][0].value<quint64>(), second);
            const auto v = spy[0][1].value<Verdict>();
            EXPECT_EQ(v.method, "--budget-ms 10000 | 12 -7 7 -12");
            EXPECT_EQ(pidIn(v) != pid, c.killed);
            EXPECT_TRUE(gone(pid));
            // The callback saw the same, on this thread.
            ASSERT_EQ(called.size(), 1u);
            EXPECT_EQ(called[0].first, second);
        }
        EXPECT_TRUE(noChildren());
    }
    // An idle helper is not replaced: a request after an answer goes to it.
    VerdictService service({}, fake());
    QSignalSpy spy(&service, &VerdictService::verdictReady);
    service.request(kPlain);
    ASSERT_TRUE(spy.wait(5000));
    const qint64 pid = service.helperPid();
    service.request(kOpening);
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(pidIn(spy[1][1].value<Verdict>()), pid);
}

TEST(VerdictService, CancelAndDestructionReportNothingAndLeaveNoHelper) {
    int reported = 0;
    {
        VerdictService service([&](std::uint64_t, const Verdict&) { ++reported; }, fake());
        QSignalSpy spy(&service, &VerdictService::verdictReady);
        service.request(kStall);
        ASSERT_TRUE(waitUntil([&] { return service.helperPid() > 0; }));
        const qint64 pid = service.helperPid();
        service.cancel();
        EXPECT_TRUE(waitUntil([&] { return !service.busy(); }, 2000ms));
        EXPECT_TRUE(gone(pid));
        EXPECT_TRUE(noChildren());
        // A cancel after the answer has been read but not delivered.
        service.request(kPlain);
        ASSERT_TRUE(waitUntil([&] { return service.helperPid() > 0; }));
        QThread::msleep(200);
        service.cancel();
        QCoreApplication::processEvents();
        EXPECT_FALSE(spy.wait(300));

        service.request(kStall);  // still running when the service goes
        QThread::msleep(100);
        EXPECT_EQ(spy.size(), 0);
    }
    EXPECT_EQ(reported, 0);
    EXPECT_TRUE(noChildren());
}

// The real helper, kept for several figures, gives the engine's verdicts;
// the one-shot process gives the same.
TEST(VerdictClient, RealHelperAnswers) {
    struct Case {
        std::vector<int> terms;
        Verdict::Kind kind;
        const char* name;
    };
    const Case cases[] = {
        {kTrefoil, Verdict::Knotted, "3_1"},
        {kOpening, Verdict::Unknot, ""},
        {{1, -2, 3, -4, 5, -3, 4, -1, 2, -5}, Verdict::NotPlanar, ""},
        {{1, 1}, Verdict::Undecided, ""},
        {{}, Verdict::Undecided, ""},
    };
    ServiceDriver service(real());
    SessionDriver session(real());
    qint64 servicePid = -1, sessionPid = -1;
    for (const auto& c : cases) {
        for (Driver* d : {static_cast<Driver*>(&service), static_cast<Driver*>(&session)}) {
            const Verdict v = d->ask(c.terms);
            EXPECT_EQ(v.kind, c.kind) << v.method;
            EXPECT_EQ(v.name, c.name);
            EXPECT_FALSE(v.method.empty());
        }
        VerdictProcess p(c.terms, real());
        EXPECT_GT(p.pid(), 0);
        const Verdict v = p.wait();
        EXPECT_EQ(v.kind, c.kind) << v.method;
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(p.pid(), -1);  // a one-shot helper leaves once it has answered
        if (servicePid < 0) servicePid = service.pid();
        if (sessionPid < 0) sessionPid = session.pid();
        EXPECT_EQ(service.pid(), servicePid);
        EXPECT_EQ(session.pid(), sessionPid);
    }
}

// Two 200-crossing knots that the slow steps cannot settle in the time
// limit: their determinant does, through a fresh helper, within a second.
TEST(VerdictClient, LargeKnotsAreSettledWithinASecond) {
    const std::vector<int> cases[] = {withKinks(twist(199), 1), withKinks(trefoilChain(66), 2)};
    for (const auto& terms : cases) {
        ASSERT_EQ(terms.size(), 400u);
        QElapsedTimer t;
        t.start();
        ServiceDriver service(real());
        const Verdict v = service.ask(terms);
        EXPECT_LT(t.elapsed(), 1000);
        EXPECT_EQ(v.kind, Verdict::Knotted) << v.method;
        EXPECT_EQ(v.method, "its determinant is not 1");
    }
}

// The helper's own protocol: one verdict line for each line read, in order,
// whatever the line holds, and status 0 at the end of the input.
TEST(VerdictHelper, AnswersEachLineInTurn) {
    struct Case {
        QByteArray line;
        const char* answer;  // the start of the verdict line
    };
    const Case cases[] = {
        {"3 -4 -5 -2 1 -3 4 5 2 -1", "knotted\t3\t3_1\t"},
        {"1 x -1", "undecided\t-1\t\tcould not read the sequence"},
        {"", "undecided\t-1\t\tno sequence"},
        {"\t-1  -2 2\t1\r", "unknot\t0\t\t"},
        {QByteArray("1 -1 ").repeated(14000), "undecided\t-1\t\tcould not read the sequence"},  // too long
        {"99999999999 -99999999999", "undecided\t-1\t\tcould not read the sequence"},
        {"1 -1", "unknot\t0\t\t"},
    };
    QProcess helper;
    helper.start(CW_VERDICT_HELPER, {"--budget-ms", "5000"});
    ASSERT_TRUE(helper.waitForStarted(5000));
    QByteArray input;
    for (const auto& c : cases) input += c.line + '\n';
    helper.write(input);
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(20000));
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    const QList<QByteArray> lines = helper.readAllStandardOutput().split('\n');
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(cases)) + 1);  // and the empty rest
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].answer);
        const QByteArray& line = lines[static_cast<qsizetype>(i)];
        EXPECT_TRUE(line.startsWith(cases[i].answer)) << line.toStdString();
    }
    EXPECT_TRUE(lines.back().isEmpty());

    // A wrong command line is refused with status 2.
    for (const QStringList& args :
         {QStringList{"--budget-ms", "0"}, QStringList{"--budget-ms", "x"}, QStringList{"-v"}}) {
        QProcess bad;
        bad.start(CW_VERDICT_HELPER, args);
        ASSERT_TRUE(bad.waitForFinished(5000));
        EXPECT_EQ(bad.exitCode(), 2);
        EXPECT_TRUE(bad.readAllStandardOutput().isEmpty());
    }
}

TEST(VerdictClient, HelperGivesUpWhenItsBudgetIsSpent) {
    VerdictSession session(real(1ms));
    const Verdict v = session.decide(hardUnknot());
    EXPECT_EQ(v.kind, Verdict::Undecided);
    EXPECT_TRUE(contains(v.method, "time limit of 1 ms")) << v.method;
}

TEST(VerdictProcess, HandsTheSequenceAndTheLimitToTheHelper) {
    VerdictProcess p(kPlain, fake(2500ms));
    const Verdict v = p.wait();
    EXPECT_EQ(v.kind, Verdict::Knotted);
    EXPECT_EQ(v.crossingsLeft, 4);
    EXPECT_EQ(v.method, "--budget-ms 2500 | 12 -7 7 -12");
}

TEST(VerdictProcess, PollDoesNotBlockAndCancelStopsTheHelper) {
    VerdictProcess p(kStall, fake());
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(p.poll().has_value());
    EXPECT_FALSE(p.waitFor(50ms).has_value());
    EXPECT_LT(t.elapsed(), 1000);
    const qint64 pid = p.pid();
    EXPECT_GT(pid, 0);
    p.cancel();
    const auto v = p.poll();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->kind, Verdict::Undecided);
    EXPECT_EQ(v->method, "cancelled");
    EXPECT_EQ(p.pid(), -1);
    EXPECT_TRUE(gone(pid));
    EXPECT_TRUE(noChildren());
}

TEST(VerdictProcess, TimeLimitAndDestructorStopAStalledHelper) {
    qint64 pid = -1;
    {
        QElapsedTimer t;
        t.start();
        VerdictProcess p(kStall, fake(300ms, 500ms));
        pid = p.pid();
        const Verdict v = p.wait();
        EXPECT_EQ(v.kind, Verdict::Undecided);
        EXPECT_TRUE(contains(v.method, "after 500 ms without an answer")) << v.method;
        EXPECT_TRUE(contains(v.method, "time limit is 300 ms of CPU time")) << v.method;
        EXPECT_GE(t.elapsed(), 500);
        EXPECT_TRUE(gone(pid));
    }
    {
        VerdictProcess p(kStall, fake());
        pid = p.pid();
        ASSERT_GT(pid, 0);
    }
    EXPECT_TRUE(gone(pid));
    EXPECT_TRUE(noChildren());
}

// The blocking clients in a worker thread, as the weave search uses them.
TEST(VerdictSession, WorksInAWorkerThread) {
    std::vector<Verdict> got;
    QThread* worker = QThread::create([&] {
        VerdictSession session(fake());
        for (int i = 1; i <= 3; ++i) got.push_back(session.decide({i, -i}));
        got.push_back(VerdictProcess({4, -4}, fake()).wait());
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got[static_cast<std::size_t>(i)].kind, Verdict::Knotted);
        EXPECT_EQ(pidIn(got[static_cast<std::size_t>(i)]), pidIn(got[0]));
    }
    EXPECT_EQ(got[3].method, "--budget-ms 10000 | 4 -4");
    EXPECT_TRUE(noChildren());
}

}  // namespace
}  // namespace cw::topology

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
