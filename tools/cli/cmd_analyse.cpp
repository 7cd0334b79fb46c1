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
    std::ostringstream s;
    s << in.rdbuf();
    if (in.bad()) {
        err << "cradlewise-cli analyse: cannot read " << path << "\n";
        return false;
    }
    text = s.str();
    return true;
}

void readPlain(const std::string& file, const std::string& text, Inputs& inputs) {
    std::size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string l = text.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (l.find_first_not_of(" \t") == std::string::npos) continue;
        if (l[0] == '#') continue;
        Figure f;
        f.file = file;
        f.line = line;
        if (const auto tab = l.find('\t'); tab != std::string::npos) {
            f.name = l.substr(0, tab);
            f.input = l.substr(tab + 1);
        } else {
            f.input = l;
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
void putString(std::string& out, const std::string& s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out += s;
}

std::string encode(const Outcome& o) {
    std::string body;
    for (const std::string* s : {&o.check, &o.sequence, &o.remaining, &o.message, &o.verdict, &o.knot, &o.design, &o.shape})
        putString(body, *s);
    body += o.accepted ? '1' : '0';
    body += o.unravels ? '1' : '0';
    std::string out;
    putString(out, body);
    return out;
}

std::optional<Outcome> decode(std::string_view body) {
    Outcome o;
    std::size_t pos = 0;
    for (std::string* s : {&o.check, &o.sequence, &o.remaining, &o.message, &o.verdict, &o.knot, &o.design, &o.shape}) {
        std::uint32_t n = 0;
        if (pos + sizeof n > body.size()) return std::nullopt;
        std::memcpy(&n, body.data() + pos, sizeof n);
        pos += sizeof n;
        if (pos + n > body.size()) return std::nullopt;
        s->assign(body.substr(pos, n));
        pos += n;
    }
    if (pos + 2 != body.size()) return std::nullopt;
    o.accepted = body[pos] == '1';
    o.unravels = body[pos + 1] == '1';
    return o;
}

bool writeAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool readExactly(int fd, char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t r = ::read(fd, data, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        data += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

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

// Writes the records in input order as they become ready.
class Writer {
public:
    Writer(const Inputs& in, const Options& o, std::ostream& out) : in_(in), opt_(o), out_(out) {
        ready_.resize(in.figures.size());
        if (opt_.csv) {
            std::vector<std::string> header = {"file", "line", "name", "input", "check", "sequence", "unravels",
                                               "remaining", "message", "verdict", "knot", "design", "shape"};
            header.insert(header.end(), in.extraColumns.begin(), in.extraColumns.end());
            csvRecord(header);
        }
    }

    void put(std::size_t index, Outcome o) {
        ready_[index] = std::move(o);
        while (next_ < ready_.size() && ready_[next_]) {
            write(in_.figures[next_], *ready_[next_]);
            ready_[next_].reset();
            ++next_;
        }
        out_.flush();
    }

private:
    void csvRecord(const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k) line += ',';
            line += csv::field(fields[k]);
        }
        line += "\r\n";
        out_ << line;
    }

    void write(const Figure& f, const Outcome& o) {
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
            csvRecord(fields);
            return;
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
        out_ << s;
    }

    const Inputs& in_;
    const Options& opt_;
    std::ostream& out_;
    std::vector<std::optional<Outcome>> ready_;
    std::size_t next_ = 0;
};

void runInProcess(const Inputs& in, const Options& o, Writer& writer) {
    Progress progress(in.figures.size());
    for (std::size_t k = 0; k < in.figures.size(); ++k) {
        writer.put(k, process(in.figures[k].input, o.timeout));
        progress.update(k + 1);
    }
}

// A worker process: reads figure indices, answers with encoded outcomes,
// ends when its task pipe closes.
[[noreturn]] void workerMain(const Inputs& in, const Options& o, int tasks, int results) {
    std::uint32_t index = 0;
    while (readExactly(tasks, reinterpret_cast<char*>(&index), sizeof index)) {
        if (index >= in.figures.size()) break;
        const std::string msg = encode(process(in.figures[index].input, o.timeout));
        if (!writeAll(results, msg.data(), msg.size())) break;
    }
    ::_exit(0);
}

// Figures handed to a worker before its first answer comes back: enough to
// keep it busy while the parent writes, few enough to share the slow ones.
constexpr std::size_t kInFlight = 8;

struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // parent's write end; closed once every figure is handed out
    int results = -1;  // parent's read end
    std::deque<std::size_t> busy;  // handed out, not yet answered, in order
    std::string buffer;
};

void runWorkers(const Inputs& in, const Options& o, Writer& writer, std::ostream& out) {
    const std::size_t total = in.figures.size();
    const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(o.jobs), total));
    out.flush();
    std::cerr.flush();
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
            workerMain(in, o, t[0], r[1]);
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
    if (workers.empty()) {
        runInProcess(in, o, writer);
        return;
    }

    Progress progress(total);
    std::size_t next = 0, done = 0;
    auto closeTasks = [](Worker& w) {
        if (w.tasks >= 0) ::close(w.tasks);
        w.tasks = -1;
    };
    // A worker that is gone: what it held is done here.
    auto lose = [&](Worker& w) {
        closeTasks(w);
        if (w.results >= 0) ::close(w.results);
        w.results = -1;
        for (const std::size_t index : w.busy) {
            writer.put(index, process(in.figures[index].input, o.timeout));
            progress.update(++done);
        }
        w.busy.clear();
    };
    auto give = [&](Worker& w) {
        while (w.tasks >= 0 && next < total && w.busy.size() < kInFlight) {
            const auto index = static_cast<std::uint32_t>(next);
            if (!writeAll(w.tasks, reinterpret_cast<const char*>(&index), sizeof index)) {
                lose(w);
                return;
            }
            w.busy.push_back(next++);
        }
        if (next >= total) closeTasks(w);
    };
    for (Worker& w : workers) give(w);

    while (done < total) {
        std::vector<pollfd> fds;
        std::vector<Worker*> owners;
        for (Worker& w : workers)
            if (w.results >= 0 && !w.busy.empty()) {
                fds.push_back({w.results, POLLIN, 0});
                owners.push_back(&w);
            }
        if (fds.empty()) {
            // Every worker is gone: finish here.
            for (; next < total; ++next) {
                writer.put(next, process(in.figures[next].input, o.timeout));
                progress.update(++done);
            }
            break;
        }
        if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Worker& w = *owners[k];
            char buf[65536];
            const ssize_t n = ::read(w.results, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                lose(w);  // the worker died
                continue;
            }
            w.buffer.append(buf, static_cast<std::size_t>(n));
            std::size_t used = 0;
            std::uint32_t len = 0;
            while (!w.busy.empty() && w.buffer.size() - used >= sizeof len) {
                std::memcpy(&len, w.buffer.data() + used, sizeof len);
                if (w.buffer.size() - used - sizeof len < len) break;
                auto outcome = decode(std::string_view(w.buffer).substr(used + sizeof len, len));
                used += sizeof len + len;
                const std::size_t index = w.busy.front();
                w.busy.pop_front();
                writer.put(index, outcome ? std::move(*outcome) : process(in.figures[index].input, o.timeout));
                progress.update(++done);
            }
            w.buffer.erase(0, used);
            give(w);
        }
    }
    for (Worker& w : workers) {
        closeTasks(w);
        if (w.results >= 0) ::close(w.results);
        w.results = -1;
        int status = 0;
        while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

}  // namespace

int runAnalyse(const Args& args, std::ostream& out, std::ostream& err) {
    const auto options = parseOptions(args, err);
    if (!options) return 2;
    Inputs inputs;
    for (const std::string& file : options->files) {
        std::string text;
        if (!readAll(file, text, err)) return 2;
        if (file != "-" && endsWithCsv(file)) {
            if (!readCollection(file, text, inputs, err)) return 2;
        } else {
            readPlain(file, text, inputs);
        }
    }
    // A reader that goes away early ends the output, not the program.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    Writer writer(inputs, *options, out);
    if (options->jobs <= 1 || inputs.figures.size() <= 1)
        runInProcess(inputs, *options, writer);
    else
        runWorkers(inputs, *options, writer, out);
    out.flush();
    ::sigaction(SIGPIPE, &previous, nullptr);
    return 0;
}

}  // namespace cw::cli
