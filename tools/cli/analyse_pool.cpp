// cradlewise-cli analyse: the worker processes and the order of the output;
// see analyse_pool.h.
//
// The figures go out in runs of consecutive ones; a worker makes the
// records of a run and keeps them. The records never pass through the
// parent: when every earlier run has been written, the parent tells the
// run's worker to write it to standard output itself. So the parent only
// hands out runs and keeps the order.
//
// Messages are three 32-bit words: to a worker {kRun, first, count},
// {kWrite, first, 0} and, for a worker that read the input itself,
// {kInputs, figures, check}; from a worker {kDone, first, 0},
// {kWritten, first, 0} and {kFailed, first, errno} when its write to
// standard output failed.
//
// A worker lost before it writes a run is replaced by this process, which
// does its runs. A worker lost while writing a run leaves part of it written
// at most: nothing can be written after that without a duplicate or a gap,
// so the run ends there and names what was lost.
#include "tools/cli/analyse_pool.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>
#include <string_view>
#include <utility>

#include "topology/posix_io.h"

namespace cw::cli {

namespace {

using topology::readExactly;
using topology::writeAll;

enum : std::uint32_t { kRun = 1, kWrite = 2, kDone = 3, kWritten = 4, kInputs = 5, kFailed = 6 };

bool sendMessage(int fd, std::uint32_t kind, std::uint32_t first, std::uint32_t count) {
    const std::uint32_t message[3] = {kind, first, count};
    return writeAll(fd, reinterpret_cast<const char*>(message), sizeof message);
}

// How often the progress bar is written at most.
constexpr std::chrono::milliseconds kProgressEvery{100};

// The progress bar of an analysis that began at `start`, with `done` of
// `total` figures done, on `line`: shown only while more than a second of
// work seems left.
void showProgress(ProgressLine& line, ProgressLine::Clock::time_point start, std::size_t done, std::size_t total) {
    if (!line.on() || done == 0) return;
    const auto now = ProgressLine::Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start).count();
    const double left = elapsed / static_cast<double>(done) * static_cast<double>(total - done);
    // The first estimates are too rough to go by.
    if (elapsed < 0.25) return;
    if (done >= total || left <= 1.0) {
        line.clear();
        return;
    }
    if (!line.due(now)) return;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(kWidth * done / total);
    line.show("[" + std::string(static_cast<std::size_t>(filled), '#') +
                  std::string(static_cast<std::size_t>(kWidth - filled), '.') + "] " + std::to_string(done) + "/" +
                  std::to_string(total) + ", about " + std::to_string(static_cast<long>(left + 0.5)) + " s left ",
              now);
}

struct Run {
    std::size_t first = 0, count = 0;
    int worker = -1;  // -1: to be done here
    bool done = false;
};

// The longest run: long enough that the parent wakes seldom.
constexpr std::size_t kLongestRun = 64;

// The runs of `total` figures for `workers` workers, handed out in order, two
// in hand per worker so that none waits. Each is an eighth of what is left
// for a worker (at most kLongestRun), so that the workers finish together;
// but no shorter than a 64th of a worker's share (at most 8 figures): the
// last runs are handed out while the workers are busy, and a parent slow
// to be scheduled on a loaded machine must not leave them waiting.
std::vector<Run> planRuns(std::size_t total, std::size_t workers) {
    const std::size_t shortest = std::clamp<std::size_t>(total / (workers * 64), 1, 8);
    std::vector<Run> runs;
    for (std::size_t first = 0; first < total;) {
        const std::size_t count = std::min(
            total - first, std::clamp<std::size_t>((total - first) / (workers * 8), shortest, kLongestRun));
        runs.push_back({first, count});
        first += count;
    }
    return runs;
}

// Closes a worker's pipes, which ends it.
void closePipes(Worker& w) {
    if (w.tasks >= 0) ::close(w.tasks);
    if (w.results >= 0) ::close(w.results);
    w.tasks = w.results = -1;
}

std::string placeOf(const Figure& f) { return std::string(f.file) + " line " + std::to_string(f.line); }

RunEnd inProcess(const Inputs& in, std::chrono::milliseconds budget, const RecordMaker& maker, Output& out) {
    ProgressLine progress(std::cerr, ProgressLine::stderrIsTerminal(), kProgressEvery);
    const auto start = ProgressLine::Clock::now();
    for (std::size_t k = 0; k < in.figures.size(); ++k) {
        if (!out.write(maker.record(k, analyseOne(in.figures[k].input, budget)))) return {out.error(), {}};
        showProgress(progress, start, k + 1, in.figures.size());
    }
    if (!out.flush()) return {out.error(), {}};
    return {};
}

// The records of a run, in memory mapped for them alone, in whole huge
// pages that the system backs with huge pages where it can: a worker's
// records are its one large use of fresh memory, and every first touch of a
// small page costs a page fault.
class RunBuffer {
public:
    RunBuffer() = default;
    RunBuffer(RunBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    RunBuffer& operator=(RunBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    RunBuffer(const RunBuffer&) = delete;
    RunBuffer& operator=(const RunBuffer&) = delete;
    ~RunBuffer() {
        if (data_) ::munmap(data_, capacity_);
    }

    void clear() { size_ = 0; }
    std::string_view view() const { return {data_, size_}; }
    // Appends `text`; false, with nothing appended, when no memory is left.
    bool append(std::string_view text) {
        if (text.size() > capacity_ - size_ && !grow(size_ + text.size())) return false;
        std::memcpy(data_ + size_, text.data(), text.size());
        size_ += text.size();
        return true;
    }

private:
    static constexpr std::size_t kHugePage = 2 * 1024 * 1024;

    bool grow(std::size_t least) {
        const std::size_t capacity = (std::max(least, 2 * capacity_) + kHugePage - 1) / kHugePage * kHugePage;
        // Mapped a huge page longer, and cut to a start on a huge page.
        void* raw = ::mmap(nullptr, capacity + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return false;
        char* const base = static_cast<char*>(raw);
        const std::size_t head = (kHugePage - reinterpret_cast<std::uintptr_t>(base) % kHugePage) % kHugePage;
        if (head) ::munmap(base, head);
        if (kHugePage - head) ::munmap(base + head + capacity, kHugePage - head);
        char* const data = base + head;
        // Advice only: where it is not taken the pages come one at a time.
        ::madvise(data, capacity, MADV_HUGEPAGE);
        if (size_) std::memcpy(data, data_, size_);
        if (data_) ::munmap(data_, capacity_);
        data_ = data;
        capacity_ = capacity;
        return true;
    }

    char* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace

std::vector<Worker> startWorkers(int count, const std::function<void(int, int)>& body) {
    std::vector<Worker> workers;
    const pid_t parent = ::getpid();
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
            // Die with the parent, however it ends (also if it ended
            // before this line).
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(1);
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

void endWorkers(std::vector<Worker>& workers, bool kill) {
    for (Worker& w : workers) {
        if (kill && w.pid > 0) ::kill(w.pid, SIGKILL);
        closePipes(w);
        int status = 0;
        while (w.pid > 0 && ::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    workers.clear();
}

// Between two figures a worker that holds runs made takes what the parent
// has sent: a run to write is written at once, so that the output never
// waits for the rest of a run, and the runs done but not written (each a
// buffer of records) stay few.
void workerMain(const Inputs& in, std::chrono::milliseconds budget, const RecordMaker& maker, int tasks,
                int results) {
    std::map<std::uint32_t, RunBuffer> made;  // first figure of a run -> its records
    // Buffers of runs written, kept with their room for the next runs: fresh
    // memory costs a page fault a page.
    std::vector<RunBuffer> spare;
    std::deque<std::pair<std::uint32_t, std::uint32_t>> queued;  // runs to do: first, count
    RunBuffer records;       // of the run being made
    bool started = false;    // whether the first queued run is being made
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
        if (m[0] == kInputs) return m[1] == in.figures.size() && m[2] == in.check;
        if (m[0] == kWrite) {
            const auto it = made.find(m[1]);
            if (it == made.end()) return false;
            errno = 0;
            if (!writeAll(STDOUT_FILENO, it->second.view().data(), it->second.view().size())) {
                const int error = errno ? errno : EIO;
                sendMessage(results, kFailed, m[1], static_cast<std::uint32_t>(error));
                ::_exit(1);
            }
            // A few kept; more, after a burst of runs made while an earlier
            // one was slow, would hold memory for nothing.
            if (spare.size() < 2) spare.push_back(std::move(it->second));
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
        // Only a run made can be asked for: with none, the messages wait
        // until the runs queued are done.
        if (!made.empty() && !take(false)) break;
        const auto [first, count] = queued.front();
        if (!started) {
            // A new run: a kept buffer for its records.
            started = true;
            next = first;
            records = RunBuffer();
            if (!spare.empty()) {
                records = std::move(spare.back());
                spare.pop_back();
                records.clear();
            }
        }
        // Out of memory the worker ends, and the parent does its runs.
        if (next < first + count && !records.append(maker.record(next, analyseOne(in.figures[next].input, budget))))
            ::_exit(1);
        if (++next < first + count) continue;
        made[first] = std::move(records);
        started = false;
        queued.pop_front();
        if (!sendMessage(results, kDone, first, 0)) break;
    }
    ::_exit(0);
}

void sendInputs(std::vector<Worker>& workers, const Inputs& in) {
    const std::uint32_t check = in.check;
    for (Worker& w : workers)
        if (!sendMessage(w.tasks, kInputs, static_cast<std::uint32_t>(in.figures.size()), check)) {
            // Lost before it started: the others and this process do its share.
            ::close(w.tasks);
            w.tasks = -1;
        }
    // No more workers than figures, and none that is already lost.
    std::vector<Worker> unused;
    while (workers.size() > std::max<std::size_t>(in.figures.size(), 1)) {
        unused.push_back(workers.back());
        workers.pop_back();
    }
    std::erase_if(workers, [&unused](Worker& w) {
        if (w.tasks >= 0) return false;
        unused.push_back(w);
        return true;
    });
    endWorkers(unused);
}

RunEnd analyseAll(std::vector<Worker>& workers, const Inputs& in, std::chrono::milliseconds budget,
                  const RecordMaker& maker, Output& out) {
    const std::size_t total = in.figures.size();
    if (workers.empty() || total <= 1) {
        endWorkers(workers);
        return inProcess(in, budget, maker, out);
    }
    // Nothing of ours may be left in the buffer when a worker writes.
    if (!out.flush()) {
        endWorkers(workers, true);
        return {out.error(), {}};
    }
    ProgressLine progress(std::cerr, ProgressLine::stderrIsTerminal(), kProgressEvery);
    const auto start = ProgressLine::Clock::now();
    std::vector<Run> runs = planRuns(total, workers.size());
    std::size_t nextRun = 0;    // the next run to hand out
    std::size_t nextWrite = 0;  // the next run to be written
    bool writing = false;       // a worker is writing run nextWrite
    std::size_t done = 0;
    RunEnd end;

    // A worker that is gone: its runs not yet written are done here, unless
    // it was writing one.
    auto lose = [&](int index) {
        Worker& w = workers[static_cast<std::size_t>(index)];
        closePipes(w);
        w.inHand = 0;
        if (writing && runs[nextWrite].worker == index) {
            const Run& run = runs[nextWrite];
            end.lost = "a worker process ended while writing the records from " + placeOf(in.figures[run.first]) +
                       " to " + placeOf(in.figures[run.first + run.count - 1]) +
                       "; the output may hold part of them and holds none after them";
            return;
        }
        for (std::size_t k = nextWrite; k < nextRun; ++k)
            if (runs[k].worker == index) {
                if (!runs[k].done) done += runs[k].count;
                runs[k].worker = -1;
                runs[k].done = true;
            }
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
        while (end.ok() && !writing && nextWrite < runs.size() && runs[nextWrite].done) {
            Run& run = runs[nextWrite];
            if (run.worker < 0) {
                for (std::size_t k = run.first; k < run.first + run.count; ++k)
                    if (!out.write(maker.record(k, analyseOne(in.figures[k].input, budget)))) break;
                if (!out.flush()) {
                    end.writeError = out.error();
                    return;
                }
                ++nextWrite;
                continue;
            }
            if (sendMessage(workers[static_cast<std::size_t>(run.worker)].tasks, kWrite,
                            static_cast<std::uint32_t>(run.first), 0)) {
                writing = true;
            } else {
                // Lost before it was told to write: nothing of it was written.
                lose(run.worker);
            }
        }
    };
    for (int k = 0; k < static_cast<int>(workers.size()); ++k) give(k);

    while (end.ok() && nextWrite < runs.size()) {
        writeReady();
        if (!end.ok() || nextWrite >= runs.size()) break;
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
            writeReady();
            break;
        }
        if (::poll(fds.data(), fds.size(), 200) < 0 && errno != EINTR) break;
        for (std::size_t f = 0; f < fds.size() && end.ok(); ++f) {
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
            while (end.ok() && w.buffer.size() - used >= sizeof m) {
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
                    showProgress(progress, start, done, total);
                } else if (m[0] == kWritten && writing && k == nextWrite) {
                    writing = false;
                    ++nextWrite;
                } else if (m[0] == kFailed) {
                    end.writeError = m[2] ? static_cast<int>(m[2]) : EIO;
                }
            }
            w.buffer.erase(0, used);
            if (end.ok()) give(index);
        }
    }
    // After a failure nothing more is to be done: the workers are killed.
    endWorkers(workers, !end.ok());
    return end;
}

}  // namespace cw::cli
