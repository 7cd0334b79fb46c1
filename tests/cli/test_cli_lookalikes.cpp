// cradlewise-cli lookalikes run as a program: the three forms of output
// against each other and against the list sorted as strings, a full disk, a
// reader that goes away early (the run ends, its helpers with it), and the
// usage rules shared by every subcommand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/lookalikes/marked.h"
#include "ui/catalogue.h"

namespace {

using Clock = std::chrono::steady_clock;
using cw::marked;

struct Outcome {
    int status = -1;  // exit status, or 128 + the signal that ended it
    std::string out, err;
};

// Where the program's standard output goes.
enum class Sink { Capture, DevFull, ClosedAfter50 };

std::string readAll(int fd) {
    std::string text;
    char piece[1 << 16];
    for (ssize_t n; (n = ::read(fd, piece, sizeof piece)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(piece, static_cast<std::size_t>(n));
    }
    return text;
}

// Runs cradlewise-cli with `args`; stderr is always captured (a pipe, so
// not a terminal: no progress line). With ClosedAfter50 the output pipe is
// closed once 50 bytes have been read, as `| head -c 50` does, and the run
// is killed if it has not ended within `limit`.
Outcome run(const std::vector<std::string>& args, Sink sink = Sink::Capture,
        std::chrono::seconds limit = std::chrono::seconds(60)) {
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (sink == Sink::DevFull) {
            const int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, 1);
        } else {
            ::dup2(outPipe[1], 1);
        }
        ::dup2(errPipe[1], 2);
        std::vector<char*> argv;
        std::string program = CRADLEWISE_CLI_PROGRAM;
        argv.push_back(program.data());
        std::vector<std::string> own(args);
        for (std::string& a : own) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Outcome r;
    std::thread errReader([&] { r.err = readAll(errPipe[0]); });
    if (sink == Sink::ClosedAfter50) {
        char piece[50];
        std::size_t got = 0;
        while (got < sizeof piece) {
            const ssize_t n = ::read(outPipe[0], piece + got, sizeof piece - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        r.out.assign(piece, got);
        ::close(outPipe[0]);
    } else {
        r.out = readAll(outPipe[0]);
        ::close(outPipe[0]);
    }
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ADD_FAILURE() << "the run did not end within " << limit.count() << " s";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    errReader.join();
    ::close(errPipe[0]);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// The processes (zombies included) whose parent is this test.
std::vector<std::string> ownChildren() {
    std::vector<std::string> found;
    const pid_t self = ::getpid();
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (parent == self) found.push_back(line.substr(0, close + 1));
    }
    return found;
}

std::set<int> firstLabels(int k) {
    std::set<int> s;
    for (int i = 1; i <= k; ++i) s.insert(i);
    return s;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The text of a line {"lookalike": "..."}; empty when it is not one.
std::string lookalikeOf(const std::string& line) {
    const std::string head = "{\"lookalike\": \"", tail = "\"}";
    if (line.rfind(head, 0) != 0 || line.size() < head.size() + tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return {};
    return line.substr(head.size(), line.size() - head.size() - tail.size());
}

TEST(CliLookalikes, ThreeFormsAgree) {
    const std::vector<std::string> figures = {
        "?1 ?2 ?3 ?1 ?2 ?3",
        "?4 ?4 1 -2 3 -1 2 -3",
        marked(cw::kSampleCatalogue[2].sequence, {1, 3, 5, 7, 9, 11}),
        marked(cw::kSampleCatalogue[11].sequence, firstLabels(12)),
    };
    for (const std::string& figure : figures) {
        const Outcome whole = run({"lookalikes", figure});
        const Outcome streamed = run({"lookalikes", "--jsonl", figure});
        const Outcome counted = run({"lookalikes", "--count-only", figure});
        for (const Outcome* r : {&whole, &streamed, &counted}) {
            EXPECT_EQ(r->status, 0) << figure << ": " << r->err;
            EXPECT_EQ(r->err, "") << figure;
        }
        // The counts: the same line in --count-only and at the end of
        // --jsonl, and the start of the single object.
        const std::vector<std::string> streamedLines = lines(streamed.out);
        ASSERT_FALSE(streamedLines.empty()) << figure;
        const std::string counts = streamedLines.back();
        EXPECT_EQ(counted.out, counts + "\n") << figure;
        ASSERT_GT(counts.size(), 2u);
        // The single object as it was always made: the look-alikes sorted
        // as strings.
        std::vector<std::string> texts;
        for (std::size_t i = 0; i + 1 < streamedLines.size(); ++i) {
            texts.push_back(lookalikeOf(streamedLines[i]));
            EXPECT_FALSE(texts.back().empty()) << streamedLines[i];
        }
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end()) << figure << ": a look-alike twice";
        std::string expected = counts.substr(0, counts.size() - 1) + ", \"lookalikes\": [";
        for (std::size_t i = 0; i < texts.size(); ++i) expected += (i ? ", \"" : "\"") + texts[i] + "\"";
        expected += "]}\n";
        EXPECT_EQ(whole.out, expected) << figure;
        EXPECT_NE(counts.find("\"unknots\": " + std::to_string(texts.size()) + ","), std::string::npos)
            << figure << ": " << counts;
    }
}

TEST(CliLookalikes, TermsAsSeparateArguments) {
    const Outcome one = run({"lookalikes", "?1 -2 3 ?1 2 -3"});
    const Outcome many = run({"lookalikes", "?1", "-2", "3", "?1", "2", "-3"});
    const Outcome jobs = run({"lookalikes", "--jobs", "1", "?1", "-2", "3", "?1", "2", "-3"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_FALSE(one.out.empty());
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(jobs.out, one.out);
}

TEST(CliLookalikes, FullDiskIsAFailure) {
    const std::string figure = marked(cw::kSampleCatalogue[2].sequence, {1, 3, 5, 7, 9, 11});
    for (const char* form : {"--jsonl", "--count-only", "--jobs=2"}) {
        const Outcome r = run({"lookalikes", form, figure}, Sink::DevFull);
        EXPECT_EQ(r.status, 1) << form;
        EXPECT_EQ(lines(r.err).size(), 1u) << form << ": " << r.err;
        EXPECT_NE(r.err.find("cannot write the output"), std::string::npos) << form << ": " << r.err;
    }
}

TEST(CliLookalikes, ReaderGoingAwayEndsTheRunAndItsHelpers) {
    // Orphans of the run come to this test, so a helper left behind is seen.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // Mammoth with 24 crossings unknown takes long to finish; its first
    // look-alikes come at once.
    const std::string big = marked(cw::kSampleCatalogue[11].sequence, firstLabels(24));
    const std::string small = marked(cw::kSampleCatalogue[1].sequence, firstLabels(17));
    struct Row {
        std::vector<std::string> args;
    };
    const Row rows[] = {
        {{"lookalikes", "--jsonl", big}},
        {{"lookalikes", "--jsonl", "--jobs", "2", big}},
        {{"lookalikes", small}},
    };
    for (const Row& row : rows) {
        const Outcome r = run(row.args, Sink::ClosedAfter50, std::chrono::seconds(20));
        EXPECT_EQ(r.out.size(), 50u) << row.args[1];
        EXPECT_EQ(r.status, 128 + SIGPIPE) << row.args[1] << ": " << r.err;
        EXPECT_EQ(r.err, "") << row.args[1];
        const std::vector<std::string> left = ownChildren();
        EXPECT_TRUE(left.empty()) << row.args[1] << ": left behind: " << left.front();
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
}

TEST(CliLookalikes, UsageHelpAndRefusals) {
    struct Row {
        std::vector<std::string> args;
        int status;
        const char* out;  // a part of stdout ("" for nothing)
        const char* err;  // a part of stderr ("" for nothing)
    };
    const Row rows[] = {
        {{"lookalikes", "--help"}, 0, "--jsonl", ""},
        {{"lookalikes", "--version"}, 0, "cradlewise-cli", ""},
        {{"lookalikes"}, 2, "", "sequence"},
        {{"lookalikes", "--jobs", "1000", "?1 ?2 ?3 ?1 ?2 ?3"}, 2, "", "--jobs"},
        {{"lookalikes", "--jobs", "0", "?1 ?2 ?3 ?1 ?2 ?3"}, 2, "", "--jobs"},
        {{"lookalikes", "--jsonl", "--count-only", "?1 ?2 ?3 ?1 ?2 ?3"}, 2, "", "--count-only"},
        {{"lookalikes", "--frobnicate", "?1 ?2 ?3 ?1 ?2 ?3"}, 2, "", "--frobnicate"},
        {{"lookalikes", "?1 2 3 -1 -2 -3"}, 1, "", "marked ? at one place only"},
        {{"lookalikes", "?1 -2 3 ?1 2 -0003"}, 1, "", "under 1000"},
        {{"lookalikes", "?1 ?2 ?1 ?2"}, 1, "", "cradlewise-cli lookalikes: "},
    };
    for (const Row& row : rows) {
        const Outcome r = run(row.args);
        const std::string shown = row.args.size() > 1 ? row.args[1] : "(nothing)";
        EXPECT_EQ(r.status, row.status) << shown << ": " << r.err;
        if (*row.out) {
            EXPECT_NE(r.out.find(row.out), std::string::npos) << shown << ": " << r.out;
        } else {
            EXPECT_EQ(r.out, "") << shown;
        }
        if (*row.err) {
            EXPECT_NE(r.err.find(row.err), std::string::npos) << shown << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << shown;
        }
    }
}

}  // namespace
