// cradlewise-cli analyse [--jobs N] [--csv] [--timeout SECONDS] [FILE|-]...
//
// Reads figures from plain text files (one sequence a line, or
// NAME<TAB>SEQUENCE; blank lines and lines starting with '#' skipped) and
// from collection files (by the .csv extension), puts each through Check
// Input and Analyse Sequence exactly as the window does (the same handlers
// on the plain model), decides what is left with the topology library, and
// writes one record per figure in input order: JSON Lines, or CSV with the
// input's extra columns kept.
//
// Work is shared among N worker processes (the verdict forks, so the
// workers are processes, not threads); results are written as soon as all
// before them are. Exit status 0 when every input was read (refused
// sequences are results), 2 on a usage or file error.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/csv.h"
#include "tools/cli/commands.h"
#include "tools/cli/json_escape.h"
#include "topology/posix_io.h"
#include "ui/figure_record.h"

#ifdef CRADLEWISE_CLI_TOPOLOGY
#include "topology/decide.h"
#endif

namespace cw::cli {
namespace {

constexpr std::string_view kAnalyseUsage =
    "usage: cradlewise-cli analyse [--jobs N] [--csv] [--timeout SECONDS] [FILE|-]...\n";

struct Options {
    int jobs = 1;
    bool csv = false;
    std::chrono::milliseconds timeout{10000};
    std::vector<std::string> files;
};

// One figure as read.
struct Figure {
    std::string file;
    int line = 0;
    std::optional<std::string> name;
    std::string input;
    // Values of the extra columns, by their index in the union of all
    // inputs' extra columns (absent: empty).
    std::map<std::size_t, std::string> extra;
};

// What is written about it.
struct Outcome {
    bool accepted = false;
    std::string check;
    std::string sequence;
    bool unravels = false;
    std::string remaining;
    std::string message;
    std::string verdict;
    std::string knot;  // empty: null
    std::string design;
    std::string shape;
};

struct Inputs {
    std::vector<Figure> figures;
    std::vector<std::string> extraColumns;
};

std::optional<Options> parseOptions(const Args& args, std::ostream& err) {
    Options o;
    const unsigned cores = std::thread::hardware_concurrency();
    o.jobs = cores ? static_cast<int>(cores) : 1;
    bool onlyFiles = false;
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (onlyFiles || a == "-" || a.empty() || a[0] != '-') {
            o.files.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyFiles = true;
            continue;
        }
        if (a == "--csv") {
            o.csv = true;
            continue;
        }
        std::string key = a, value;
        if (const auto eq = a.find('='); eq != std::string::npos) {
            key = a.substr(0, eq);
            value = a.substr(eq + 1);
        } else if (a == "--jobs" || a == "--timeout") {
            if (k + 1 >= args.size()) {
                err << "cradlewise-cli analyse: " << a << " needs a value\n" << kAnalyseUsage;
                return std::nullopt;
            }
            value = args[++k];
        }
        if (key == "--jobs") {
            int n = 0;
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec != std::errc() || p != value.data() + value.size() || n < 1 || n > 256) {
                err << "cradlewise-cli analyse: --jobs wants a whole number from 1 to 256, not \"" << value << "\"\n";
                return std::nullopt;
            }
            o.jobs = n;
        } else if (key == "--timeout") {
            double s = 0;
            std::istringstream in(value);
            in >> s;
            if (value.empty() || !in.eof() || in.fail() || !(s > 0) || s > 86400) {
                err << "cradlewise-cli analyse: --timeout wants a number of seconds above 0 (at most 86400), not \""
                    << value << "\"\n";
                return std::nullopt;
            }
            o.timeout = std::chrono::milliseconds(std::max<long long>(1, static_cast<long long>(s * 1000)));
        } else {
            err << "cradlewise-cli analyse: unknown option \"" << a << "\"\n" << kAnalyseUsage;
            return std::nullopt;
        }
    }
    if (o.files.empty()) o.files.push_back("-");
    return o;
}

bool endsWithCsv(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".csv";
}

bool readAll(const std::string& path, std::string& text, std::ostream& err) {
    if (path == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        text = s.str();
        return true;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        err << "cradlewise-cli analyse: " << path << " is a directory\n";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "cradlewise-cli analyse: cannot read " << path << ": " << std::strerror(errno) << "\n";
        return false;
    }
    // Read in pieces straight into the text: no stream buffer that grows
    // and is copied again.
    text.clear();
    // Room for the whole file at once when its size is known, so that the
    // text is not moved as it grows.
    if (const auto size = std::filesystem::file_size(path, ec); !ec) text.reserve(static_cast<std::size_t>(size));
    char piece[1 << 16];
    while (in.read(piece, sizeof piece) || in.gcount() > 0) text.append(piece, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        err << "cradlewise-cli analyse: cannot read " << path << "\n";
        return false;
    }
    return true;
}

void readPlain(const std::string& file, const std::string& text, Inputs& inputs) {
    inputs.figures.reserve(inputs.figures.size() +
                           static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view l(text.data() + pos, end - pos);
        pos = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (l[0] == '#') continue;
        Figure f;
        f.file = file;
        f.line = line;
        if (const auto tab = l.find('\t'); tab != std::string_view::npos) {
            f.name = std::string(l.substr(0, tab));
            f.input = std::string(l.substr(tab + 1));
        } else {
            f.input = std::string(l);
        }
        inputs.figures.push_back(std::move(f));
    }
}

bool readCollection(const std::string& file, const std::string& text, Inputs& inputs, std::ostream& err) {
    csv::Error error;
    const auto table = csv::read(text, error);
    std::optional<csv::CollectionColumns> cols;
    if (table) cols = csv::collectionColumns(*table, error);
    if (!table || !cols) {
        err << "cradlewise-cli analyse: " << file << ": " << error.text() << "\n";
        return false;
    }
    // Extra columns joined by name (the k-th column of a name with the k-th
    // of that name elsewhere).
    std::vector<std::optional<std::size_t>> slot(table->header.size());
    std::map<std::string, int> seen;
    for (std::size_t c = 0; c < table->header.size(); ++c) {
        if (c == cols->name || c == cols->sequence) continue;
        const std::string& h = table->header[c];
        int nth = seen[h]++;
        std::size_t found = inputs.extraColumns.size();
        for (std::size_t u = 0; u < inputs.extraColumns.size(); ++u)
            if (inputs.extraColumns[u] == h && nth-- == 0) {
                found = u;
                break;
            }
        if (found == inputs.extraColumns.size()) inputs.extraColumns.push_back(h);
        slot[c] = found;
    }
    for (std::size_t r = 0; r < table->rows.size(); ++r) {
        const auto& row = table->rows[r];
        Figure f;
        f.file = file;
        f.line = table->rowLine[r];
        f.name = row[cols->name];
        f.input = row[cols->sequence];
        for (std::size_t c = 0; c < row.size(); ++c)
            if (slot[c]) f.extra[*slot[c]] = row[c];
        inputs.figures.push_back(std::move(f));
    }
    return true;
}

std::string verdictWord(int kind) {
#ifdef CRADLEWISE_CLI_TOPOLOGY
    switch (kind) {
        case topology::Verdict::Unknot: return "unknot";
        case topology::Verdict::Knotted: return "knotted";
        case topology::Verdict::NotPlanar: return "not planar";
        default: return "undecided";
    }
#else
    (void)kind;
    return "undecided";
#endif
}

Outcome process(const std::string& input, std::chrono::milliseconds timeout) {
    const FigureRecord r = analyseFigure(input);
    Outcome o;
    o.accepted = r.accepted;
    o.check = r.check;
    if (!r.accepted) return o;
    o.sequence = r.sequence;
    o.unravels = r.unravels;
    o.remaining = r.remaining;
    o.message = r.message;
    o.design = r.design;
    o.shape = r.shape;
    if (r.unravels) {
        // The moves themselves prove it.
        o.verdict = "unknot";
        return o;
    }
#ifdef CRADLEWISE_CLI_TOPOLOGY
    const topology::Verdict v = topology::decide(r.remainingTerms, timeout);
    o.verdict = verdictWord(v.kind);
    if (v.kind == topology::Verdict::Knotted) o.knot = v.name;
#else
    (void)timeout;
    o.verdict = verdictWord(0);
#endif
    return o;
}

// Outcomes between processes: each string as a 4-byte length and its bytes.

using topology::readExactly;
using topology::writeAll;

// The progress bar on standard error, shown only on a terminal and only
// while more than a second of work seems left.
class Progress {
public:
    explicit Progress(std::size_t total)
        : total_(total), start_(std::chrono::steady_clock::now()), tty_(::isatty(STDERR_FILENO) == 1) {}
    ~Progress() { clear(); }

    void update(std::size_t done) {
        if (!tty_ || done == 0) return;
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double left = elapsed / static_cast<double>(done) * static_cast<double>(total_ - done);
        // The first estimates are too rough to go by.
        if (elapsed < 0.25) return;
        if (done >= total_ || left <= 1.0) {
            clear();
            return;
        }
        if (shown_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        constexpr int kWidth = 30;
        const int filled = static_cast<int>(kWidth * done / total_);
        std::string bar = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " + std::to_string(done) +
                          "/" + std::to_string(total_) + ", about " + std::to_string(static_cast<long>(left + 0.5)) +
                          " s left \x1b[K";
        writeAll(STDERR_FILENO, bar.data(), bar.size());
        shown_ = true;
    }

private:
    void clear() {
        if (!shown_) return;
        static constexpr char kClear[] = "\r\x1b[K";
        writeAll(STDERR_FILENO, kClear, sizeof kClear - 1);
        shown_ = false;
    }

    std::size_t total_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_{};
    bool tty_;
    bool shown_ = false;
};

// Makes each figure's record (a JSON line or a CSV row) and writes the
// records in input order as they become ready.
class Writer {
public:
    Writer(const Inputs& in, const Options& o, std::ostream& out) : in_(in), opt_(o), out_(out) {
        ready_.resize(in.figures.size());
        if (opt_.csv) {
            std::vector<std::string> header = {"file", "line", "name", "input", "check", "sequence", "unravels",
                                               "remaining", "message", "verdict", "knot", "design", "shape"};
            header.insert(header.end(), in.extraColumns.begin(), in.extraColumns.end());
            out_ << csvRecord(header);
        }
    }

    // The record of figure `index` (the workers make them too).
    std::string record(std::size_t index, const Outcome& o) const {
        const Figure& f = in_.figures[index];
        if (opt_.csv) {
            std::vector<std::string> fields = {f.file, std::to_string(f.line), f.name.value_or(""), f.input, o.check};
            if (o.accepted) {
                for (const std::string& s : {o.sequence, std::string(o.unravels ? "true" : "false"), o.remaining, o.message,
                                             o.verdict, o.knot, o.design, o.shape})
                    fields.push_back(s);
            } else {
                fields.resize(fields.size() + 8);
            }
            for (std::size_t c = 0; c < in_.extraColumns.size(); ++c) {
                const auto it = f.extra.find(c);
                fields.push_back(it == f.extra.end() ? std::string() : it->second);
            }
            return csvRecord(fields);
        }
        std::string s = "{\"file\": " + jsonString(f.file) + ", \"line\": " + std::to_string(f.line) +
                        ", \"name\": " + (f.name ? jsonString(*f.name) : "null") + ", \"input\": " + jsonString(f.input) +
                        ", \"check\": " + jsonString(o.check);
        if (o.accepted) {
            s += ", \"sequence\": " + jsonString(o.sequence) + ", \"unravels\": " + (o.unravels ? "true" : "false") +
                 ", \"remaining\": " + jsonString(o.remaining) + ", \"message\": " + jsonString(o.message) +
                 ", \"verdict\": " + jsonString(o.verdict) + ", \"knot\": " + (o.knot.empty() ? "null" : jsonString(o.knot)) +
                 ", \"design\": " + jsonString(o.design) + ", \"shape\": " + jsonString(o.shape) + "}\n";
        } else {
            s += ", \"sequence\": null, \"unravels\": null, \"remaining\": null, \"message\": null, \"verdict\": null, "
                 "\"knot\": null, \"design\": null, \"shape\": null}\n";
        }
        return s;
    }

    void flush() {
        out_.flush();
        unflushed_ = 0;
    }

    // Writes `record` at once, whatever came before (the workers keep the
    // order themselves).
    void emit(const std::string& record) { out_ << record; }

    void put(std::size_t index, std::string record) {
        ready_[index] = std::move(record);
        while (next_ < ready_.size() && ready_[next_]) {
            out_ << *ready_[next_];
            unflushed_ += ready_[next_]->size();
            ready_[next_].reset();
            ++next_;
        }
        // Out in pieces of some size, so that a reader sees records as they
        // come without a write for every one.
        if (unflushed_ >= kFlushBytes || next_ == ready_.size()) {
            out_.flush();
            unflushed_ = 0;
        }
    }

private:
    static std::string csvRecord(const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k) line += ',';
            line += csv::field(fields[k]);
        }
        line += "\r\n";
        return line;
    }

    static constexpr std::size_t kFlushBytes = 64 * 1024;
    std::size_t unflushed_ = 0;
    const Inputs& in_;
    const Options& opt_;
    std::ostream& out_;
    std::vector<std::optional<std::string>> ready_;
    std::size_t next_ = 0;
};

void runInProcess(const Inputs& in, const Options& o, Writer& writer) {
    Progress progress(in.figures.size());
    for (std::size_t k = 0; k < in.figures.size(); ++k) {
        writer.put(k, writer.record(k, process(in.figures[k].input, o.timeout)));
        progress.update(k + 1);
    }
}

// Work shared among worker processes. The figures go out in runs of
// consecutive ones; a worker makes the records of a run and keeps them. The
// records never pass through the parent: when every earlier run has been
// written, the parent tells the run's worker to write it to standard output
// itself. So the parent only hands out runs and keeps the order.
//
// Messages are three 32-bit words: to a worker {kRun, first, count} and
// {kWrite, first, 0}; from a worker {kDone, first, 0} and {kWritten, first, 0}.
// A worker that read the input itself first gets {kInputs, figures, check}:
// the parent's count of figures and check of their texts, and ends when
// its own differ.
enum : std::uint32_t { kRun = 1, kWrite = 2, kDone = 3, kWritten = 4, kInputs = 5 };

// A check of what was read (FNV-1a over every figure's file, line, name and
// input), for a worker to know it read what the parent read.
std::uint32_t inputsCheck(const Inputs& in) {
    std::uint32_t h = 2166136261u;
    const auto mix = [&h](std::string_view text) {
        for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
        h = (h ^ 0xffu) * 16777619u;
    };
    for (const Figure& f : in.figures) {
        mix(f.file);
        mix(std::to_string(f.line));
        mix(f.name ? *f.name : std::string("\x01"));
        mix(f.input);
        for (const auto& [column, value] : f.extra) {
            mix(std::to_string(column));
            mix(value);
        }
    }
    return h;
}

bool sendMessage(int fd, std::uint32_t kind, std::uint32_t first, std::uint32_t count) {
    const std::uint32_t message[3] = {kind, first, count};
    return writeAll(fd, reinterpret_cast<const char*>(message), sizeof message);
}

// A worker process; ends when its task pipe closes or it is told something
// it does not expect. Between two figures it takes what the parent has
// sent: a run to write is written at once, so that the output never waits
// for the rest of a run, and the runs done but not written (each a buffer
// of records) stay few.
[[noreturn]] void workerMain(const Inputs& in, const Options& o, const Writer& writer, int tasks, int results) {
    std::map<std::uint32_t, std::string> made;  // first figure of a run -> its records
    // Buffers of runs written, kept with their room for the next runs: fresh
    // memory costs a page fault a page, and a buffer grown by doubling is
    // copied as often.
    std::vector<std::string> spare;
    std::deque<std::pair<std::uint32_t, std::uint32_t>> queued;  // runs to do: first, count
    std::string records;   // of the run being made
    bool started = false;  // whether the first queued run is being made
    std::uint32_t next = 0;  // its next figure
    // Takes one message, waiting for it when `wait`; false when the worker
    // must end.
    const auto take = [&](bool wait) {
        if (!wait) {
            pollfd p{tasks, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return true;
        }
        std::uint32_t m[3] = {0, 0, 0};
        if (!readExactly(tasks, reinterpret_cast<char*>(m), sizeof m)) return false;
        if (m[0] == kRun) {
            if (m[1] >= in.figures.size() || m[2] > in.figures.size() - m[1]) return false;
            queued.emplace_back(m[1], m[2]);
            return true;
        }
        if (m[0] == kInputs) return m[1] == in.figures.size() && m[2] == inputsCheck(in);
        if (m[0] == kWrite) {
            const auto it = made.find(m[1]);
            if (it == made.end()) return false;
            if (!writeAll(STDOUT_FILENO, it->second.data(), it->second.size())) return false;
            spare.push_back(std::move(it->second));
            made.erase(it);
            return sendMessage(results, kWritten, m[1], 0);
        }
        return false;
    };
    for (;;) {
        if (queued.empty()) {
            if (!take(true)) break;
            continue;
        }
        if (!take(false)) break;
        const auto [first, count] = queued.front();
        if (!started) {
            // A new run: a kept buffer for its records.
            started = true;
            next = first;
            records = std::string();
            if (!spare.empty()) {
                records = std::move(spare.back());
                spare.pop_back();
                records.clear();
            }
        }
        if (next < first + count) records += writer.record(next, process(in.figures[next].input, o.timeout));
        if (++next < first + count) continue;
        made[first] = std::move(records);
        started = false;
        queued.pop_front();
        if (!sendMessage(results, kDone, first, 0)) break;
    }
    ::_exit(0);
}

// Runs are short enough that the slow figures are shared out, long enough
// that the parent wakes seldom; two in hand per worker, so that none waits.
std::size_t runLength(std::size_t total, std::size_t workers) {
    return std::clamp<std::size_t>(total / (workers * 8), 1, 64);
}

struct Run {
    std::size_t first = 0, count = 0;
    int worker = -1;   // -1: to be done here
    bool done = false;
};

struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // parent's write end
    int results = -1;  // parent's read end
    int inHand = 0;    // runs given, not yet done
    std::string buffer;
};

// Starts `count` worker processes, each running body(tasks, results) with
// its own ends of two pipes. Nothing of ours may be left in a buffer when
// they start.
template <typename Body>
std::vector<Worker> startWorkers(int count, Body body) {
    std::vector<Worker> workers;
    for (int w = 0; w < count; ++w) {
        int t[2], r[2];
        if (::pipe(t) != 0) break;
        if (::pipe(r) != 0) {
            ::close(t[0]);
            ::close(t[1]);
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Only this worker's own ends stay open, so that every other
            // worker sees its task pipe close.
            for (const Worker& other : workers) {
                ::close(other.tasks);
                ::close(other.results);
            }
            ::close(t[1]);
            ::close(r[0]);
            body(t[0], r[1]);
            ::_exit(0);
        }
        ::close(t[0]);
        ::close(r[1]);
        if (pid < 0) {
            ::close(t[1]);
            ::close(r[0]);
            break;
        }
        Worker worker;
        worker.pid = pid;
        worker.tasks = t[1];
        worker.results = r[0];
        workers.push_back(std::move(worker));
    }
    return workers;
}

// Closes a worker's pipes, which ends it.
void closePipes(Worker& w) {
    if (w.tasks >= 0) ::close(w.tasks);
    if (w.results >= 0) ::close(w.results);
    w.tasks = w.results = -1;
}

// Ends the workers and waits for them.
void endWorkers(std::vector<Worker>& workers) {
    for (Worker& w : workers) {
        closePipes(w);
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    workers.clear();
}

// Hands the runs to the workers and keeps the order of their output.
void coordinate(std::vector<Worker>& workers, const Inputs& in, const Options& o, Writer& writer) {
    const std::size_t total = in.figures.size();
    if (workers.empty()) {
        runInProcess(in, o, writer);
        return;
    }
    Progress progress(total);
    const std::size_t length = runLength(total, workers.size());
    std::vector<Run> runs;
    for (std::size_t first = 0; first < total; first += length) runs.push_back({first, std::min(length, total - first)});
    std::size_t nextRun = 0;      // the next run to hand out
    std::size_t nextWrite = 0;    // the next run to be written
    bool writing = false;         // a worker is writing run nextWrite
    std::size_t done = 0;

    // A worker that is gone: its runs not yet written are done here.
    auto lose = [&](int index) {
        Worker& w = workers[static_cast<std::size_t>(index)];
        closePipes(w);
        w.inHand = 0;
        for (std::size_t k = nextWrite; k < nextRun; ++k)
            if (runs[k].worker == index) {
                if (!runs[k].done) done += runs[k].count;
                runs[k].worker = -1;
                runs[k].done = true;
            }
        if (writing && runs[nextWrite].worker == -1) writing = false;
    };
    auto give = [&](int index) {
        Worker& w = workers[static_cast<std::size_t>(index)];
        while (w.tasks >= 0 && nextRun < runs.size() && w.inHand < 2) {
            Run& run = runs[nextRun];
            if (!sendMessage(w.tasks, kRun, static_cast<std::uint32_t>(run.first), static_cast<std::uint32_t>(run.count))) {
                lose(index);
                return;
            }
            run.worker = index;
            ++nextRun;
            ++w.inHand;
        }
    };
    // Writes what is ready in order: runs of a lost worker here, the others
    // by their workers, one at a time.
    auto writeReady = [&] {
        while (!writing && nextWrite < runs.size() && runs[nextWrite].done) {
            Run& run = runs[nextWrite];
            if (run.worker < 0) {
                for (std::size_t k = run.first; k < run.first + run.count; ++k)
                    writer.emit(writer.record(k, process(in.figures[k].input, o.timeout)));
                writer.flush();
                ++nextWrite;
                continue;
            }
            Worker& w = workers[static_cast<std::size_t>(run.worker)];
            if (sendMessage(w.tasks, kWrite, static_cast<std::uint32_t>(run.first), 0)) {
                writing = true;
            } else {
                lose(run.worker);
            }
        }
    };
    // Nothing of ours may be left in a buffer when a worker writes.
    writer.flush();
    for (int k = 0; k < static_cast<int>(workers.size()); ++k) give(k);

    while (nextWrite < runs.size()) {
        writeReady();
        if (nextWrite >= runs.size()) break;
        std::vector<pollfd> fds;
        std::vector<int> owners;
        for (int k = 0; k < static_cast<int>(workers.size()); ++k)
            if (workers[static_cast<std::size_t>(k)].results >= 0) {
                fds.push_back({workers[static_cast<std::size_t>(k)].results, POLLIN, 0});
                owners.push_back(k);
            }
        if (fds.empty()) {
            // Every worker is gone: the rest is done here.
            for (std::size_t k = nextRun; k < runs.size(); ++k) runs[k] = {runs[k].first, runs[k].count, -1, true};
            nextRun = runs.size();
            writing = false;
            writeReady();
            break;
        }
        if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
        for (std::size_t f = 0; f < fds.size(); ++f) {
            if (!(fds[f].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const int index = owners[f];
            Worker& w = workers[static_cast<std::size_t>(index)];
            char buf[4096];
            const ssize_t n = ::read(w.results, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                lose(index);  // the worker died
                continue;
            }
            w.buffer.append(buf, static_cast<std::size_t>(n));
            std::size_t used = 0;
            std::uint32_t m[3];
            while (w.buffer.size() - used >= sizeof m) {
                std::memcpy(m, w.buffer.data() + used, sizeof m);
                used += sizeof m;
                // The run the message speaks of, among those handed out.
                std::size_t k = nextWrite;
                while (k < nextRun && runs[k].first != m[1]) ++k;
                if (k >= nextRun || runs[k].worker != index) continue;
                if (m[0] == kDone && !runs[k].done) {
                    runs[k].done = true;
                    --w.inHand;
                    done += runs[k].count;
                    progress.update(done);
                } else if (m[0] == kWritten && writing && k == nextWrite) {
                    writing = false;
                    ++nextWrite;
                }
            }
            w.buffer.erase(0, used);
            give(index);
        }
    }
    endWorkers(workers);
}

// Workers forked once the input is read: they share it with this process.
void runWorkers(const Inputs& in, const Options& o, Writer& writer, std::ostream& out) {
    writer.flush();
    out.flush();
    std::cerr.flush();
    const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(o.jobs), in.figures.size()));
    std::vector<Worker> workers =
        startWorkers(count, [&](int tasks, int results) { workerMain(in, o, writer, tasks, results); });
    coordinate(workers, in, o, writer);
}

// Reads every input; false, with a message on err, on a file error.
bool readInputs(const Options& o, Inputs& inputs, std::ostream& err) {
    for (const std::string& file : o.files) {
        std::string text;
        if (!readAll(file, text, err)) return false;
        if (file != "-" && endsWithCsv(file)) {
            if (!readCollection(file, text, inputs, err)) return false;
        } else {
            readPlain(file, text, inputs);
        }
    }
    return true;
}

}  // namespace

int runAnalyse(const Args& args, std::ostream& out, std::ostream& err) {
    const auto options = parseOptions(args, err);
    if (!options) return 2;
    // A reader that goes away early ends the output, not the program.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    const auto done = [&](int status) {
        out.flush();
        ::sigaction(SIGPIPE, &previous, nullptr);
        return status;
    };
    // With files to read, the workers start at once and read them
    // themselves, beside this process: what they then write is their own
    // memory, not pages shared with this process that each first write
    // copies. Standard input can be read only once, so with it they start
    // after the reading and share it, as they do when there are more of
    // them than cores.
    // (More workers than cores gain nothing from starting early; they
    // would only read the input over and over.)
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const bool early = options->jobs > 1 && static_cast<unsigned>(options->jobs) <= cores &&
                       std::find(options->files.begin(), options->files.end(), "-") == options->files.end();
    std::vector<Worker> workers;
    if (early) {
        out.flush();
        std::cerr.flush();
        workers = startWorkers(options->jobs, [&](int tasks, int results) {
            Inputs own;
            std::ostringstream quiet;  // what is wrong with a file is for the parent to say
            if (!readInputs(*options, own, quiet)) return;
            std::ostringstream header;  // the CSV header too
            const Writer writer(own, *options, header);
            workerMain(own, *options, writer, tasks, results);
        });
    }
    Inputs inputs;
    if (!readInputs(*options, inputs, err)) {
        endWorkers(workers);
        return done(2);
    }
    Writer writer(inputs, *options, out);
    if (early) {
        const std::uint32_t check = inputsCheck(inputs);
        for (Worker& w : workers)
            if (!sendMessage(w.tasks, kInputs, static_cast<std::uint32_t>(inputs.figures.size()), check)) {
                // Lost before it started: the others and this process do its share.
                ::close(w.tasks);
                w.tasks = -1;
            }
        if (inputs.figures.size() <= 1) {
            endWorkers(workers);
            runInProcess(inputs, *options, writer);
        } else {
            // No more workers than figures: the rest are ended unused.
            while (workers.size() > inputs.figures.size()) {
                std::vector<Worker> spare{workers.back()};
                workers.pop_back();
                endWorkers(spare);
            }
            std::erase_if(workers, [](Worker& w) {
                if (w.tasks >= 0) return false;
                std::vector<Worker> gone{w};
                endWorkers(gone);
                return true;
            });
            coordinate(workers, inputs, *options, writer);
        }
    } else if (options->jobs <= 1 || inputs.figures.size() <= 1) {
        runInProcess(inputs, *options, writer);
    } else {
        runWorkers(inputs, *options, writer, out);
    }
    return done(0);
}

}  // namespace cw::cli
