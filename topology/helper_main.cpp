// cradlewise-verdict: the helper process that decides sequences for the
// window (verdict_client.h starts it, feeds it and kills it).
//
//   cradlewise-verdict [--budget-ms N]
//
// Reads standard input one line at a time; each line is one sequence
// (signed decimal labels separated by spaces or tabs). For each line it
// writes exactly one verdict line (verdict.h, toLine) to standard output and
// flushes it, then waits for the next line. At the end of its input it exits
// with status 0; status 2 means the command line was wrong. So a client may
// keep it for many sequences, or send one line and close its input.
//
// Each verdict is given the budget N milliseconds of CPU time (default
// 10000): the verdict engine stops its long steps when it is spent and says
// so, however long that takes on a busy machine. The helper itself never
// gives up on a line: a helper that hangs is the client's to stop, by
// killing it (helper_link.h).
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "topology/decide.h"
#include "topology/verdict.h"

namespace {

// Longer lines cannot be a sequence the engine accepts (at most 400 terms).
constexpr std::size_t kMaxLine = 64 * 1024;

bool writeAll(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads one line without its '\n' into `line`; false at the end of the
// input. A line longer than kMaxLine is read to its end and marked `tooLong`.
bool readLine(std::FILE* in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') return true;
        if (line.size() < kMaxLine)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    return any;
}

std::optional<std::vector<int>> parse(std::string_view text) {
    std::vector<int> terms;
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (true) {
        while (p != end && isSpace(*p)) ++p;
        if (p == end) break;
        int t = 0;
        const auto [next, ec] = std::from_chars(p, end, t);
        if (ec != std::errc() || (next != end && !isSpace(*next))) return std::nullopt;
        terms.push_back(t);
        p = next;
    }
    return terms;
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
                std::fputs("cradlewise-verdict: --budget-ms needs a positive number of milliseconds\n", stderr);
                return 2;
            }
        } else {
            std::fputs("usage: cradlewise-verdict [--budget-ms N] < sequences (one a line)\n", stderr);
            return 2;
        }
    }
    // Leave with the client: a helper nobody reads from has nothing to do.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGPIPE, SIG_DFL);

    std::string line;
    bool tooLong = false;
    while (readLine(stdin, line, tooLong)) {
        const auto terms = tooLong ? std::nullopt : parse(line);
        const Verdict v = terms ? decide(*terms, std::chrono::milliseconds(budgetMs))
                                : undecided("could not read the sequence");
        if (!writeAll(toLine(v))) return 1;
    }
    return 0;
}
