#include "topology/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <utilities/randutils.h>

#include "topology/posix_io.h"

namespace cw::topology {

std::int32_t computeInChild(const std::function<std::int32_t()>& step, SandboxClock::time_point until,
                            unsigned seed) {
    if (SandboxClock::now() >= until) return -1;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (child == 0) {
        ::close(fds[0]);
        // Die with the process that waits for this one.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        std::int32_t value = -1;
        try {
            regina::RandomEngine().engine().seed(seed);
            value = step();
        } catch (...) {
            ::_exit(1);
        }
        if (value < 0) ::_exit(1);
        char bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        // Four bytes on a fresh pipe: written at once, or not at all.
        if (::write(fds[1], bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) ::_exit(1);
        ::_exit(0);
    }
    ::close(fds[1]);
    char got[sizeof(std::int32_t)];
    std::size_t have = 0;
    bool finished = false;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - SandboxClock::now()).count();
        if (left <= 0) break;
        pollfd fd{fds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[16];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            const std::size_t take = std::min(static_cast<std::size_t>(n), sizeof got - have);
            std::memcpy(got + have, buffer, take);
            have += take;
        } else if (n == 0) {
            finished = true;
            break;
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(fds[0]);
    if (!finished) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || have != sizeof got) return -1;
    std::int32_t value;
    std::memcpy(&value, got, sizeof value);
    return value;
}

Answer askInChild(const std::function<bool()>& question, SandboxClock::time_point until, unsigned seed) {
    switch (computeInChild([&] { return question() ? 1 : 0; }, until, seed)) {
        case 1: return Answer::Yes;
        case 0: return Answer::No;
        default: return Answer::NoAnswer;
    }
}

ResidentChild::ResidentChild(std::function<std::int32_t(const std::string&)> serve, unsigned seed)
    : serve_(std::move(serve)), seed_(seed) {}

ResidentChild::~ResidentChild() { stop(); }


bool ResidentChild::start() {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
        return false;
    }
    if (child == 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        // Requests until the parent closes its end: a length, then the text.
        std::uint32_t length = 0;
        std::string request;
        while (readExactly(toChild[0], reinterpret_cast<char*>(&length), sizeof length)) {
            request.resize(length);
            if (!readExactly(toChild[0], request.data(), length)) break;
            std::int32_t value = -1;
            try {
                regina::RandomEngine().engine().seed(seed_);
                value = serve_(request);
            } catch (...) {
                value = -1;
            }
            if (!writeAll(fromChild[1], reinterpret_cast<const char*>(&value), sizeof value)) break;
        }
        ::_exit(0);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    pid_ = child;
    owner_ = parent;
    requests_ = toChild[1];
    answers_ = fromChild[0];
    return true;
}

void ResidentChild::stop() {
    if (pid_ < 0 || owner_ != ::getpid()) return;
    ::close(requests_);
    ::close(answers_);
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    requests_ = answers_ = -1;
}

std::int32_t ResidentChild::ask(const std::string& request, SandboxClock::time_point until) {
    if (SandboxClock::now() >= until) return -1;
    if (pid_ >= 0 && owner_ != ::getpid()) {
        // Inherited through a fork: the child is our parent's, not ours.
        ::close(requests_);
        ::close(answers_);
        pid_ = -1;
        requests_ = answers_ = -1;
    }
    if (pid_ < 0 && !start()) return -1;
    const auto length = static_cast<std::uint32_t>(request.size());
    if (!writeAll(requests_, reinterpret_cast<const char*>(&length), sizeof length) ||
        !writeAll(requests_, request.data(), request.size())) {
        stop();
        return -1;
    }
    char got[sizeof(std::int32_t)];
    std::size_t have = 0;
    while (have < sizeof got) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SandboxClock::now()).count();
        if (left <= 0) break;
        pollfd fd{answers_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        const ssize_t n = ::read(answers_, got + have, sizeof got - have);
        if (n > 0) {
            have += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    if (have != sizeof got) {
        // Late, dead or confused: the next request gets a fresh child.
        stop();
        return -1;
    }
    std::int32_t value;
    std::memcpy(&value, got, sizeof value);
    return value;
}

}  // namespace cw::topology
