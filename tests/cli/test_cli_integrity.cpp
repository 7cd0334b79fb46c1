// cradlewise-cli analyse, code and trace as a careless or hostile
// surrounding treats them: sequences no plane figure has, any number of
// jobs, a worker killed while it writes, a full or closed output, a reader
// that goes away, standard input that is a directory, bytes that are not
// UTF-8, a parent killed while its workers wait on a FIFO, byte order marks,
// ambiguous collection headers, and one rule for options. Every run is a
// real process.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/even_gap_sequence.h"
#include "core/diagram_faces.h"
#include "core/sequence.h"
#include "tools/corpus/corpus.h"
#include "topology/decide.h"
#include "ui/catalogue.h"

namespace cw {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kCli = CRADLEWISE_CLI_PROGRAM;

// A temporary folder, removed with what is in it.
struct TempDir {
    fs::path path;
    TempDir() {
        char name[] = "/tmp/cw-integrity-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name, const std::string& text = {}) const {
        const fs::path p = path / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
};

// A started program: its pid and our ends of the pipes asked for.
struct Child {
    pid_t pid = -1;
    int out = -1;  // read end of its standard output, when piped
    int err = -1;  // read end of its standard error
};

// How standard output is given to the child.
struct OutputTo {
    enum Kind { Pipe, File, Closed } kind = Pipe;
    std::string path;
};

// Starts cradlewise-cli with `args`; standard input from `inputPath` (empty:
// /dev/null), standard error always piped.
Child start(const std::vector<std::string>& args, const std::string& inputPath = {}, OutputTo output = {}) {
    int outPipe[2] = {-1, -1}, errPipe[2];
    if (output.kind == OutputTo::Pipe && ::pipe2(outPipe, O_CLOEXEC) != 0) return {};
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(inputPath.empty() ? "/dev/null" : inputPath.c_str(), O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0) ::_exit(125);
        if (output.kind == OutputTo::Pipe) {
            ::dup2(outPipe[1], 1);
        } else if (output.kind == OutputTo::File) {
            const int fd = ::open(output.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(125);
        } else {
            ::close(1);
        }
        ::dup2(errPipe[1], 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(kCli));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(kCli, argv.data());
        ::_exit(127);
    }
    Child c;
    c.pid = pid;
    if (output.kind == OutputTo::Pipe) {
        ::close(outPipe[1]);
        c.out = outPipe[0];
    }
    ::close(errPipe[1]);
    c.err = errPipe[0];
    return c;
}

std::string readAll(int fd) {
    std::string text;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

struct Ended {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Waits for the child, with what it wrote.
Ended finish(Child c) {
    Ended e;
    // Both pipes drained together, so that neither fills up.
    std::thread errReader([&] { e.err = readAll(c.err); });
    if (c.out >= 0) e.out = readAll(c.out);
    errReader.join();
    if (c.out >= 0) ::close(c.out);
    ::close(c.err);
    int status = 0;
    while (::waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
    }
    e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return e;
}

Ended run(const std::vector<std::string>& args, const std::string& input = {}) {
    TempDir dir;
    return finish(start(args, input.empty() ? std::string() : dir.file("input.txt", input)));
}

// The processes whose parent is `pid`.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = ::readdir(proc)) {
        const pid_t p = static_cast<pid_t>(std::atoi(e->d_name));
        if (p <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        if (parent == pid && state != 'Z') found.push_back(p);
    }
    ::closedir(proc);
    return found;
}

bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const auto close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Waits up to `limit` for every process of `pids` to be gone.
bool allGone(const std::vector<pid_t>& pids, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (std::none_of(pids.begin(), pids.end(), alive)) return true;
        std::this_thread::sleep_for(20ms);
    }
    return std::none_of(pids.begin(), pids.end(), alive);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// A field of a JSON record as written ("verdict": "unknot" -> unknot).
std::string field(const std::string& record, const std::string& name) {
    const std::string key = "\"" + name + "\": ";
    const auto at = record.find(key);
    if (at == std::string::npos) return "?";
    const auto from = at + key.size();
    if (record.compare(from, 4, "null") == 0) return "null";
    return record.substr(from + 1, record.find('"', from + 1) - from - 1);
}

using cw::testing::evenGapSequence;

// Whether some plane figure has the sequence, by trying every handedness of
// its crossings (independent of the topology library).
bool planarByEveryHandedness(const std::vector<int>& terms) {
    const SequenceCheck checked = Sequence::check(terms);
    if (!checked.ok()) return false;
    const int n = checked.sequence->crossingCount();
    std::vector<int> sign(static_cast<std::size_t>(n));
    for (unsigned bits = 0; bits < (1u << n); ++bits) {
        for (int k = 0; k < n; ++k) sign[static_cast<std::size_t>(k)] = (bits >> k) & 1 ? 1 : -1;
        if (diagramFaces(*checked.sequence, sign)) return true;
    }
    return false;
}

std::string text(const std::vector<int>& terms) {
    std::string s;
    for (const int t : terms) s += (s.empty() ? "" : " ") + std::to_string(t);
    return s;
}

// Every verdict is given only to a sequence some plane figure has, and is
// then the knot the whole sequence is (decided on it, not on what the moves
// leave).
TEST(CliIntegrity, VerdictsOnlyForSequencesAPlaneFigureHas) {
    std::mt19937 rng(20261217);
    std::vector<std::vector<int>> figures;
    std::string input;
    for (int k = 0; k < 240; ++k) {
        figures.push_back(evenGapSequence(3 + k % 7, rng));
        input += text(figures.back()) + "\n";
    }
    const Ended e = run({"analyse", "--jobs", "2"}, input);
    ASSERT_EQ(e.status, 0) << e.err;
    const std::vector<std::string> records = lines(e.out);
    ASSERT_EQ(records.size(), figures.size());
    int notPlanar = 0, unravelledNotPlanar = 0;
    for (std::size_t k = 0; k < figures.size(); ++k) {
        const std::string& r = records[k];
        ASSERT_EQ(field(r, "check"), "ok") << r;
        const bool planar = planarByEveryHandedness(figures[k]);
        const topology::Verdict whole = topology::decide(figures[k], std::chrono::milliseconds(10000));
        if (!planar) {
            ++notPlanar;
            if (r.find("\"unravels\": true") != std::string::npos) ++unravelledNotPlanar;
            EXPECT_EQ(field(r, "verdict"), "not planar") << r;
            EXPECT_EQ(whole.kind, topology::Verdict::NotPlanar) << r;
            continue;
        }
        const std::string expected = whole.kind == topology::Verdict::Unknot    ? "unknot"
                                     : whole.kind == topology::Verdict::Knotted ? "knotted"
                                                                                : "undecided";
        EXPECT_EQ(field(r, "verdict"), expected) << r;
        if (whole.kind == topology::Verdict::Knotted) {
            EXPECT_EQ(field(r, "knot"), whole.name) << r;
        }
    }
    // The table holds the cases that went wrong: sequences no plane figure
    // has that the moves unravel.
    EXPECT_GT(notPlanar, 20);
    EXPECT_GT(unravelledNotPlanar, 5);
}

// The same records, byte for byte, with 1, 2 and 8 jobs, in JSON and CSV,
// on figures whose verdicts take the helper's slow steps.
TEST(CliIntegrity, SameOutputWhateverTheJobs) {
    TempDir dir;
    std::string plain;
    for (const auto kind : {corpus::Kind::GordianUnknot200, corpus::Kind::Knot100})
        for (const auto& s : corpus::make(kind, 6, 7)) plain += corpus::text(s) + "\n";
    const std::string path = dir.file("hard.txt", plain);
    for (const bool csv : {false, true}) {
        std::vector<std::string> args = {"analyse", "--timeout", "2"};
        if (csv) args.push_back("--csv");
        std::string first;
        for (const char* jobs : {"1", "2", "8"}) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--jobs", jobs, path});
            const Ended e = finish(start(a));
            ASSERT_EQ(e.status, 0) << e.err;
            if (first.empty()) first = e.out;
            EXPECT_EQ(e.out, first) << jobs << " jobs" << (csv ? ", CSV" : "");
        }
        EXPECT_EQ(first.find("undecided"), std::string::npos) << first;
    }
}

// A worker killed while the output is read slowly: every record appears
// once, whole and in order, or the run fails and says what was lost.
TEST(CliIntegrity, AWorkerKilledLeavesNoDuplicateOrTornRecord) {
    TempDir dir;
    std::string plain;
    const int count = 8000;
    for (int k = 0; k < count; ++k) plain += "f" + std::to_string(k) + "\t1 -2 3 -1 2 -3 4 -4\n";
    const std::string path = dir.file("many.txt", plain);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Child c = start({"analyse", "--jobs", "2", path});
        std::string out;
        char buf[4096];
        bool killed = false;
        for (;;) {
            const ssize_t n = ::read(c.out, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
            if (!killed && out.size() > 100000) {
                const std::vector<pid_t> workers = childrenOf(c.pid);
                if (!workers.empty()) {
                    ::kill(workers[static_cast<std::size_t>(attempt) % workers.size()], SIGKILL);
                    killed = true;
                }
            }
            std::this_thread::sleep_for(1ms);  // a slow reader
        }
        c.out = -1;
        const Ended e = finish(c);
        ASSERT_TRUE(killed);
        std::vector<std::string> got = lines(out);
        const bool complete = !out.empty() && out.back() == '\n';
        if (e.status == 0) {
            ASSERT_EQ(got.size(), static_cast<std::size_t>(count));
        } else {
            EXPECT_EQ(e.status, 1);
            EXPECT_NE(e.err.find("ended while writing"), std::string::npos) << e.err;
            if (!complete && !got.empty()) got.pop_back();  // the torn last record is what was lost
        }
        // Whole records, in input order, each once.
        for (std::size_t k = 0; k < got.size(); ++k)
            ASSERT_EQ(field(got[k], "name"), "f" + std::to_string(k)) << "record " << k << ": " << got[k];
    }
}

// A failed write ends the run with a message and status 1: a full device
// and a closed standard output, in JSON and CSV, with one job and two, from
// a file and from standard input; likewise code and trace.
TEST(CliIntegrity, FailedWritesAreNotSuccess) {
    TempDir dir;
    std::string plain;
    for (int k = 0; k < 300; ++k) plain += "1 -2 3 -1 2 -3\n";
    const std::string path = dir.file("figures.txt", plain);
    const std::string tracing = dir.file(
        "t.json", R"({"format": "cradlewise-tracing", "version": 1, "points": [[0,0],[2,2],[2,0],[0,2]], "over": []})");
    struct Case {
        std::vector<std::string> args;
        std::string input;
    };
    const std::vector<Case> cases = {
        {{"analyse", "--jobs", "1", path}, {}},       {{"analyse", "--jobs", "2", path}, {}},
        {{"analyse", "--jobs", "2", "--csv", path}, {}}, {{"analyse", "--jobs", "1", "--csv", "-"}, path},
        {{"analyse", "--jobs", "2", "-"}, path},      {{"code", "1 -2 3 -1 2 -3"}, {}},
        {{"trace", tracing}, {}},
    };
    for (const Case& c : cases) {
        for (const OutputTo& to : {OutputTo{OutputTo::File, "/dev/full"}, OutputTo{OutputTo::Closed, {}}}) {
            const Ended e = finish(start(c.args, c.input, to));
            std::string what = to.kind == OutputTo::Closed ? "closed:" : "full:";
            for (const std::string& a : c.args) what += " " + a;
            EXPECT_EQ(e.status, 1) << what << ": " << e.err;
            EXPECT_NE(e.err.find("cannot write the output: "), std::string::npos) << what << ": " << e.err;
            EXPECT_EQ(std::count(e.err.begin(), e.err.end(), '\n'), 1) << what << ": " << e.err;
        }
    }
}

// A reader that goes away ends the run at once, workers included.
TEST(CliIntegrity, AReaderThatGoesAwayEndsTheRun) {
    TempDir dir;
    std::string plain;
    for (const auto& s : corpus::make(corpus::Kind::Knot100, 400, 3)) plain += corpus::text(s) + "\n";
    const std::string path = dir.file("big.txt", plain);
    for (const char* jobs : {"1", "2"}) {
        Child c = start({"analyse", "--jobs", jobs, path});
        char buf[1];
        ASSERT_EQ(::read(c.out, buf, 1), 1);
        std::this_thread::sleep_for(50ms);
        const std::vector<pid_t> workers = childrenOf(c.pid);
        const auto closed = std::chrono::steady_clock::now();
        ::close(c.out);
        c.out = -1;
        const Ended e = finish(c);
        const auto took = std::chrono::steady_clock::now() - closed;
        EXPECT_LT(took, 5s) << jobs << " jobs";
        EXPECT_EQ(e.status, 128 + SIGPIPE) << e.err;
        EXPECT_EQ(e.err, "");
        EXPECT_TRUE(allGone(workers, 1000ms));
    }
}

// Whatever ends the parent, its workers end within a second, also while
// they wait on a FIFO nobody writes to.
TEST(CliIntegrity, NoWorkerOutlivesItsParent) {
    TempDir dir;
    const std::string fifo = (dir.path / "f").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        Child c = start({"analyse", "--jobs", "2", fifo});
        std::vector<pid_t> workers;
        for (int k = 0; k < 100 && workers.size() < 2; ++k) {
            std::this_thread::sleep_for(10ms);
            workers = childrenOf(c.pid);
        }
        ASSERT_EQ(workers.size(), 2u) << "signal " << sig;
        ::kill(c.pid, sig);
        finish(c);
        EXPECT_TRUE(allGone(workers, 1000ms)) << "signal " << sig;
    }
}

// The verdict helpers of look-alikes end with the command, whatever ends it.
TEST(CliIntegrity, NoHelperOutlivesLookalikes) {
    // Mammoth with its first 24 crossings unknown: long enough to be killed
    // with its helpers at work.
    std::string figure;
    std::istringstream terms{std::string(kSampleCatalogue[11].sequence)};
    for (int t; terms >> t;)
        figure += (figure.empty() ? "" : " ") + (std::abs(t) <= 24 ? "?" + std::to_string(std::abs(t)) : std::to_string(t));
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        Child c = start({"lookalikes", "--jsonl", "--jobs", "2", figure});
        std::vector<pid_t> helpers;
        for (int k = 0; k < 500 && helpers.size() < 2; ++k) {
            std::this_thread::sleep_for(10ms);
            helpers = childrenOf(c.pid);
        }
        ASSERT_FALSE(helpers.empty()) << "signal " << sig;
        ::kill(c.pid, sig);
        finish(c);
        EXPECT_TRUE(allGone(helpers, 1000ms)) << "signal " << sig;
    }
}

// What cannot be read is named with the system's reason; - is standard
// input; a byte order mark is skipped; a collection with two name or
// sequence columns is refused at the second.
TEST(CliIntegrity, InputsAreReadOneWay) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string stdinPath;
        int status;
        std::string words;  // in stderr, or in stdout when status is 0
    };
    const std::string bom = dir.file("bom.txt", "\xEF\xBB\xBF" "1 -1\n");
    const std::string twoNames = dir.file("two.csv", "name,sequence,Name\nA,1 -1,B\n");
    const std::string twoSequences = dir.file("twoseq.csv", "name,sequence,notes,SEQUENCE\nA,1 -1,x,2 -2\n");
    const std::string locked = dir.file("locked.txt", "1 -1\n");
    ::chmod(locked.c_str(), 0);
    const bool root = ::geteuid() == 0;
    const std::vector<Case> cases = {
        {{"analyse"}, dir.path.string(), 2, "cannot read standard input: Is a directory"},
        {{"analyse", "-"}, dir.path.string(), 2, "cannot read standard input: Is a directory"},
        {{"analyse", dir.path.string()}, {}, 2, "Is a directory"},
        {{"analyse", bom}, {}, 0, "\"check\": \"ok\""},
        {{"analyse"}, bom, 0, "\"check\": \"ok\""},
        {{"analyse", twoNames}, {}, 2, "line 1, column 15: the header row has a second \"name\" column"},
        {{"analyse", twoSequences}, {}, 2, "line 1, column 21: the header row has a second \"sequence\" column"},
        {{"trace", dir.path.string()}, {}, 2, "cannot read " + dir.path.string() + ": Is a directory"},
        {{"trace", "-"}, dir.path.string(), 2, "cannot read standard input: Is a directory"},
        {{"trace", (dir.path / "none.json").string()}, {}, 2, "No such file or directory"},
        {{"analyse", locked}, {}, root ? 0 : 2, root ? "\"check\": \"ok\"" : "Permission denied"},
    };
    for (const Case& c : cases) {
        const Ended e = finish(start(c.args, c.stdinPath));
        const std::string what = c.args.back();
        EXPECT_EQ(e.status, c.status) << what << ": " << e.err;
        EXPECT_NE((c.status == 0 ? e.out : e.err).find(c.words), std::string::npos) << what << ": " << e.err << e.out;
    }
}

// CSV output is UTF-8 whatever the input held, so the command reads back
// what it wrote.
TEST(CliIntegrity, CsvOutputReadsBack) {
    TempDir dir;
    const std::string bad = dir.file("bad.txt", "bad \xff\xfe name\t1 -2 3 -1 2 -3\nLatin \xe9\t-1 -2 2 1\n");
    const std::string out = (dir.path / "o.csv").string();
    Ended e = finish(start({"analyse", "--csv", bad}, {}, {OutputTo::File, out}));
    ASSERT_EQ(e.status, 0) << e.err;
    e = run({"analyse", out});
    ASSERT_EQ(e.status, 0) << e.err;
    const auto records = lines(e.out);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(field(records[0], "name"), "bad \xEF\xBF\xBD\xEF\xBF\xBD name");
    EXPECT_EQ(field(records[1], "name"), "Latin \xEF\xBF\xBD");
}

// Without XDG_RUNTIME_DIR (a plain login, a cron job) the commands that
// use Qt still print nothing but their own output.
TEST(CliIntegrity, NothingButTheCommandsOwnMessagesOnStderr) {
    TempDir dir;
    const std::string tracing = dir.file(
        "t.json", R"({"format": "cradlewise-tracing", "version": 1, "points": [[0,0],[2,2],[2,0],[0,2]], "over": []})");
    const std::string picture = (dir.path / "p.svg").string();
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::vector<std::vector<std::string>> commands = {
        {"draw", "-o", picture, "1 -2 3 -1 2 -3"},
        {"trace", tracing},
        {"lookalikes", "?1 -2 3 ?1 2 -3"},
    };
    for (const auto& args : commands) {
        const Ended e = run(args);
        EXPECT_EQ(e.status, 0) << args[0] << ": " << e.err;
        EXPECT_EQ(e.err, "") << args[0];
        EXPECT_EQ(std::count(e.out.begin(), e.out.end(), '\n'), args[0] == "draw" ? 0 : 1) << args[0] << ": " << e.out;
    }
}

// One rule for options: --help and --version work everywhere and exit 0;
// usage errors exit 2; --jobs has a bound; terms are never options.
TEST(CliIntegrity, OneRuleForOptions) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string words;
    };
    const std::vector<Case> cases = {
        {{"--version"}, 0, "cradlewise-cli "},
        {{"analyse", "--help"}, 0, "Usage: cradlewise-cli analyse"},
        {{"analyse", "--version"}, 0, "cradlewise-cli "},
        {{"code", "--help"}, 0, "Usage: cradlewise-cli code"},
        {{"code", "--version"}, 0, "cradlewise-cli "},
        {{"trace", "--help"}, 0, "Usage: cradlewise-cli trace"},
        {{"analyse", "--jobs", "10000"}, 2, "--jobs: wants a whole number from 1 to"},
        {{"analyse", "--jobs=0"}, 2, "--jobs: wants a whole number"},
        {{"analyse", "--nothing"}, 2, "unexpected argument: --nothing"},
        {{"code"}, 2, "Usage: cradlewise-cli code"},
        {{"trace"}, 2, "Usage: cradlewise-cli trace"},
        {{"trace", "a.json", "b.json"}, 2, "unexpected argument: b.json"},
        {{"code", "-1", "1"}, 1, "\"check\""},
        {{"code", "-1 1"}, 0, "\"design\""},
    };
    for (const Case& c : cases) {
        const Ended e = run(c.args);
        std::string all;
        for (const auto& a : c.args) all += a + " ";
        EXPECT_EQ(e.status, c.status) << all << e.err;
        EXPECT_NE((e.status == 0 || e.status == 1 ? e.out : e.err).find(c.words), std::string::npos)
            << all << e.out << e.err;
    }
}

}  // namespace
}  // namespace cw
