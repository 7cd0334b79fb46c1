#include "topology/verdict_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

extern char** environ;

namespace cw::topology {

namespace {

using Clock = std::chrono::steady_clock;

// Extra time the helper gets beyond its own budget to write its answer
// before it is killed.
constexpr std::chrono::milliseconds kGrace{1000};
constexpr std::chrono::milliseconds kServicePoll{20};

constexpr const char* kHelperName = "cradlewise-verdict";

bool isExecutableFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string sequenceText(const std::vector<int>& terms) {
    std::string text;
    for (int t : terms) {
        text += std::to_string(t);
        text += ' ';
    }
    text += '\n';
    return text;
}

}  // namespace

std::filesystem::path defaultHelperPath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto dir = ec ? std::filesystem::current_path(ec) : self.parent_path();
    const std::filesystem::path candidates[] = {
        dir / kHelperName,
        dir.parent_path() / "topology" / kHelperName,
    };
    for (const auto& c : candidates)
        if (isExecutableFile(c)) return c;
    return candidates[0];
}

VerdictProcess::VerdictProcess(const std::vector<int>& terms, const VerdictOptions& options)
    : limit_(options.timeLimit) {
    const std::filesystem::path helper = options.helper.empty() ? defaultHelperPath() : options.helper;
    if (!isExecutableFile(helper)) {
        finish(undecided("verdict helper not found: " + helper.string()));
        return;
    }

    int input[2] = {-1, -1};   // a socket, so that writing to a helper that
                               // died early gives an error, not SIGPIPE
    int output[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
        finish(undecided(std::string("could not start the verdict helper: ") + std::strerror(errno)));
        return;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const int err = errno;
        closeFd(input[0]);
        closeFd(input[1]);
        finish(undecided(std::string("could not start the verdict helper: ") + std::strerror(err)));
        return;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The helper relies on its alarm; the caller's threads may block signals.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGALRM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string path = helper.string();
    const std::string budget = std::to_string(limit_.count());
    std::string arg0 = path, arg1 = "--budget-ms", arg2 = budget;
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    pid_t child = -1;
    const int rc = ::posix_spawn(&child, path.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    closeFd(input[1]);
    closeFd(output[1]);
    if (rc != 0) {
        closeFd(input[0]);
        closeFd(output[0]);
        finish(undecided(std::string("could not start the verdict helper: ") + std::strerror(rc)));
        return;
    }
    pid_ = child;
    out_ = output[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    deadline_ = Clock::now() + limit_ + kGrace;

    // At most 400 terms: far less than a socket buffer, so this does not
    // block. A helper that died early shows up as a missing answer.
    const std::string text = sequenceText(terms);
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(input[0], text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    closeFd(input[0]);
}

VerdictProcess::~VerdictProcess() { killAndReap(); }

void VerdictProcess::finish(Verdict v) {
    if (!result_) result_ = std::move(v);
}

void VerdictProcess::killAndReap() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    closeFd(out_);
}

bool VerdictProcess::readAvailable() {
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n > 0) {
            // One line is expected; anything far longer is not a verdict.
            if (received_.size() < 65536) received_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

std::optional<Verdict> VerdictProcess::waitFor(std::chrono::milliseconds timeout) {
    if (result_) return result_;
    const auto until = std::min(Clock::now() + timeout, deadline_);
    while (true) {
        const auto now = Clock::now();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        pollfd fd{out_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready > 0) {
            if (readAvailable()) {
                if (Clock::now() < until) continue;
            } else {
                // The helper closed its output: it has finished.
                closeFd(out_);
                int status = 0;
                pid_t got;
                while ((got = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
                }
                pid_ = -1;
                const auto eol = received_.find('\n');
                std::optional<Verdict> answer;
                if (eol != std::string::npos) answer = fromLine(std::string_view(received_).substr(0, eol));
                if (answer) {
                    finish(std::move(*answer));
                } else if (got > 0 && WIFSIGNALED(status)) {
                    finish(undecided("the verdict helper was stopped by signal " + std::to_string(WTERMSIG(status))));
                } else {
                    finish(undecided("the verdict helper gave no answer (exit status " +
                                     std::to_string(got > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")"));
                }
                return result_;
            }
        }
        if (Clock::now() >= deadline_) {
            killAndReap();
            finish(undecided("gave up after the time limit of " + std::to_string(limit_.count()) + " ms"));
            return result_;
        }
        if (Clock::now() >= until) return std::nullopt;
    }
}

std::optional<Verdict> VerdictProcess::poll() { return waitFor(std::chrono::milliseconds(0)); }

Verdict VerdictProcess::wait() {
    while (true)
        if (auto v = waitFor(limit_ + kGrace)) return *v;
}

void VerdictProcess::cancel() {
    if (result_) return;
    killAndReap();
    finish(undecided("cancelled"));
}

VerdictService::VerdictService(Callback callback, VerdictOptions options)
    : callback_(std::move(callback)), options_(std::move(options)), worker_([this] { run(); }) {}

VerdictService::~VerdictService() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        wanted_ = 0;
    }
    wake_.notify_all();
    worker_.join();
}

std::uint64_t VerdictService::request(std::vector<int> terms) {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        ticket = ++latest_;
        wanted_ = ticket;
        terms_ = std::move(terms);
        pending_ = true;
    }
    wake_.notify_all();
    return ticket;
}

void VerdictService::cancel() {
    {
        std::lock_guard lock(mutex_);
        wanted_ = 0;
        pending_ = false;
    }
    wake_.notify_all();
}

bool VerdictService::busy() const {
    std::lock_guard lock(mutex_);
    return pending_ || running_;
}

void VerdictService::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) return;
        const std::uint64_t ticket = wanted_;
        const std::vector<int> terms = std::move(terms_);
        pending_ = false;
        running_ = true;
        lock.unlock();

        std::optional<Verdict> verdict;
        {
            VerdictProcess process(terms, options_);
            while (true) {
                verdict = process.waitFor(kServicePoll);
                lock.lock();
                const bool wanted = !stop_ && wanted_ == ticket;
                lock.unlock();
                if (!wanted) {
                    process.cancel();
                    verdict.reset();
                    break;
                }
                if (verdict) break;
            }
        }  // the helper is reaped here
        if (verdict && callback_) callback_(ticket, *verdict);

        lock.lock();
        running_ = false;
    }
}

}  // namespace cw::topology
