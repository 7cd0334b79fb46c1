// cradlewise-verdict: the helper process that decides one sequence.
//
//   cradlewise-verdict [--budget-ms N]
//
// Reads the sequence from standard input (signed decimal labels separated by
// white space) and writes exactly one verdict line (verdict.h, toLine) to
// standard output, then exits with status 0. The budget (default 10000 ms)
// bounds the whole run: when it passes, the line says "undecided" with the
// reason, even inside a library routine that cannot be interrupted.
// Status 2 means the command line was wrong.
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "topology/decide.h"
#include "topology/verdict.h"

namespace {

// The line written when the budget runs out, prepared before the timer is
// armed: the signal handler may only write it and leave.
std::string gTimeUpLine;

extern "C" void onTimeUp(int) {
    const char* p = gTimeUpLine.data();
    std::size_t left = gTimeUpLine.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n <= 0) break;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
}

void writeLine(const cw::topology::Verdict& v) {
    std::cout << cw::topology::toLine(v) << std::flush;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace cw::topology;
    long long budgetMs = 10000;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--budget-ms" && i + 1 < argc) {
            const std::string_view value = argv[++i];
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), budgetMs);
            if (ec != std::errc() || end != value.data() + value.size() || budgetMs <= 0) {
                std::cerr << "cradlewise-verdict: --budget-ms needs a positive number of milliseconds\n";
                return 2;
            }
        } else {
            std::cerr << "usage: cradlewise-verdict [--budget-ms N] < sequence\n";
            return 2;
        }
    }

    const std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::vector<int> terms;
    const char* p = input.data();
    const char* const end = p + input.size();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (true) {
        while (p != end && isSpace(*p)) ++p;
        if (p == end) break;
        int t = 0;
        const auto [next, ec] = std::from_chars(p, end, t);
        if (ec != std::errc() || (next != end && !isSpace(*next))) {
            writeLine(undecided("could not read the sequence"));
            return 0;
        }
        terms.push_back(t);
        p = next;
    }

    gTimeUpLine = toLine(undecided("gave up after the time limit of " + std::to_string(budgetMs) + " ms"));
    struct sigaction action {};
    action.sa_handler = onTimeUp;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(budgetMs / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>((budgetMs % 1000) * 1000);
    setitimer(ITIMER_REAL, &timer, nullptr);

    const Verdict v = decide(terms, std::chrono::milliseconds(budgetMs));

    // Too late to give up now: disarm the timer, then answer.
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    writeLine(v);
    return 0;
}
