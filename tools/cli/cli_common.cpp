// What every subcommand of cradlewise-cli shares: see cli_common.h.
#include "tools/cli/cli_common.h"

#include "core/utf8.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>


#ifndef CRADLEWISE_VERSION
// Fallback used in the --version text when the build does not define CRADLEWISE_VERSION.
#define CRADLEWISE_VERSION "unknown"
#endif

namespace cw::cli {

namespace {

bool isOption(const std::string& a) {
    // "-" alone and "-3" are operands: the second character must be '-' or a letter, so negative
    // terms never reach CLI11 as options.
    if (a.size() < 2 || a[0] != '-') return false;
    const auto c = static_cast<unsigned char>(a[1]);
    return a[1] == '-' || std::isalpha(c);
}

// The name of an option as written ("--jobs=4" -> "--jobs", "-o" -> "-o").
std::string optionName(const std::string& a) {
    const auto eq = a.find('=');
    return eq == std::string::npos ? a : a.substr(0, eq);
}

}  // namespace

int maxJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency() may give 0 when unknown, so the floor of 1 makes the limit at least
    // 4; on 8 cores it is 32.
    return 4 * static_cast<int>(std::max(1u, cores));
}

CLI::App makeCommand(const std::string& name, const std::string& description) {
    // Returned as it is made (an App cannot be copied or moved); the help
    // and version flags are set up by parseCommand.
    return CLI::App(description, "cradlewise-cli " + name);
}

CLI::Option* addJobsOption(CLI::App& app, int& jobs) {
    const int most = maxJobs();
    return app
        .add_option_function<std::string>(
            "--jobs",
            [&jobs, most](const std::string& v) {
                int n = 0;
                std::size_t used = 0;
                // The value is taken as a string and checked by hand: at most nine digits, so
                // std::stoi cannot overflow, and no sign or space; "0", "+4" and a ten-digit value
                // are all refused.
                bool digits = !v.empty() && v.size() <= 9 &&
                              std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
                if (digits) n = std::stoi(v, &used);
                if (!digits || n < 1 || n > most)
                    throw CLI::ValidationError("--jobs", "wants a whole number from 1 to " + std::to_string(most) +
                                                             " (four for each core), not \"" + v + "\"");
                jobs = n;
            },
            "Work in N processes (1 to " + std::to_string(most) + "; default: one for each core)")
        ->type_name("N");
}

std::optional<int> parseCommand(CLI::App& app, const Args& args, std::ostream& out, std::ostream& err) {
    // Skipped when the app already has --version, so the flag is registered only once.
    if (!app.get_option_no_throw("--version"))
        app.set_version_flag("--version", std::string("cradlewise-cli ") + CRADLEWISE_VERSION);
    // Options first, in their order, then every operand after "--".
    std::vector<std::string> options, operands;
    bool onlyOperands = false;
    std::string missingValue;  // an option that wants a value and is last
    for (std::size_t k = 0; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (onlyOperands || !isOption(a)) {
            operands.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyOperands = true;
            continue;
        }
        options.push_back(a);
        // An option that takes a value takes the next argument, whatever
        // it looks like, when the value is not joined to it by '='.
        if (a.find('=') != std::string::npos || (a.rfind("--", 0) != 0 && a.size() > 2)) continue;
        // Only an option this app knows and that needs at least one value takes the next argument,
        // so "--jobs 4" stays a pair while a flag such as --csv does not swallow the operand after
        // it.
        const CLI::Option* opt = app.get_option_no_throw(optionName(a));
        if (opt && opt->get_items_expected_min() > 0) {
            if (k + 1 < args.size()) {
                options.push_back(args[++k]);
            } else {
                // Noted rather than reported here, so that it is thrown inside the try below and
                // gets the same message and usage line as CLI11's own errors.
                missingValue = optionName(a);
            }
        }
    }
    // Operands are placed after "--", so CLI11 takes each one as a positional even if it looks
    // like an option; for example, "-3 --jobs 2" becomes "--jobs 2 -- -3" before the reversal.
    std::vector<std::string> all = options;
    if (!operands.empty()) {
        all.push_back("--");
        all.insert(all.end(), operands.begin(), operands.end());
    }
    std::reverse(all.begin(), all.end());  // CLI11 takes them last first
    try {
        if (!missingValue.empty()) throw CLI::ArgumentMismatch(missingValue + ": 1 required value missing");
        app.parse(all);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitOk;
    } catch (const CLI::CallForVersion&) {
        out << app.version() << "\n";
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        std::string message = e.what();
        if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
            std::string extras;
            // The leftovers CLI11 did not place, without the "--" separator, form the message.
            for (const std::string& a : app.remaining())
                if (a != "--") extras += (extras.empty() ? "" : " ") + a;
            message = "unexpected argument: " + extras;
        } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) && message.find("required") != std::string::npos) {
            // Cuts the message at its first colon: "--jobs: 1 required value missing" becomes
            // "--jobs needs a value".
            message = message.substr(0, message.find(':')) + " needs a value";
        }
        // The usage line of the help, "Usage: ...".
        const std::string help = app.help();
        const auto at = help.find("Usage: ");
        // From "Usage: " to the end of that line of the help; empty if the help has no such line.
        const std::string usage = at == std::string::npos ? std::string() : help.substr(at, help.find('\n', at) - at);
        err << app.get_name() << ": " << message << "\n" << usage << "\n";
        return kExitUsage;
    }
    return std::nullopt;
}

bool readInputFile(const std::string& path, std::string& text, std::string& error) {
    const bool stdinput = path == "-";
    const std::string shown = stdinput ? std::string("standard input") : path;
    // Standard input is never closed here; a file is opened with O_CLOEXEC, so it is closed in any
    // program the process later executes.
    const int fd = stdinput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + shown + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // If fstat fails, reading goes on anyway; a directory is refused with the system's EISDIR
    // text, and a regular file's size only pre-sizes `text`.
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (!stdinput) ::close(fd);
            error = "cannot read " + shown + ": " + std::strerror(EISDIR);
            return false;
        }
        if (S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
    }
    // Clearing after reserve drops any earlier contents but keeps the reserved capacity.
    text.clear();
    char piece[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n > 0) {
            text.append(piece, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) break;
        // A read interrupted by a signal is retried; any other error closes the file, unless it is
        // standard input, and reports the reason.
        if (errno == EINTR) continue;
        error = "cannot read " + shown + ": " + std::strerror(errno);
        if (!stdinput) ::close(fd);
        return false;
    }
    if (!stdinput) ::close(fd);
    // Removes the UTF-8 byte order mark (EF BB BF) only at the very start of the text.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return true;
}

std::string validUtf8(std::string_view text) { return toValidUtf8(text); }

Output::Output(int fd, std::size_t bufferSize) : fd_(fd), bufferSize_(bufferSize) { buffer_.reserve(bufferSize); }

Output::~Output() { flush(); }

bool Output::write(std::string_view text) {
    if (error_) return false;
    // With a 64 KiB buffer holding 60 KiB, a 10 KiB text first flushes the 60 KiB and then is
    // appended; a failed flush refuses the text.
    if (buffer_.size() + text.size() > bufferSize_ && !flush()) return false;
    // Text at least as large as the buffer is written at once after the flush instead of being
    // kept.
    if (text.size() >= bufferSize_) {
        buffer_.assign(text);
        return flush();
    }
    buffer_.append(text);
    return true;
}

bool Output::flush() {
    if (error_) return false;
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A write that returns 0 is recorded as EIO; the buffer is dropped, so the
            // destructor's flush and every later write return false.
            error_ = n < 0 ? errno : EIO;
            buffer_.clear();
            return false;
        }
    }
    buffer_.clear();
    return true;
}

ProgressLine::ProgressLine(std::ostream& err, bool on, std::chrono::milliseconds every)
    : err_(err), on_(on), every_(every) {}

ProgressLine::~ProgressLine() { clear(); }

bool ProgressLine::stderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// True for the first line and right after clear(); otherwise only once `every_` has passed since
// the last show().
bool ProgressLine::due(Clock::time_point now) const { return on_ && (!shown_ || now - last_ >= every_); }

void ProgressLine::show(std::string_view text, Clock::time_point now) {
    if (!on_) return;
    std::string line;
    line.reserve(text.size() + 5);
    // "\r" returns to column 0 and "\x1b[K" erases the rest of the line, so a shorter text leaves
    // no tail of the longer one before it.
    line.append("\r").append(text).append("\x1b[K");
    err_ << line << std::flush;
    shown_ = true;
    last_ = now;
}

void ProgressLine::clear() {
    if (!shown_) return;
    shown_ = false;
    err_ << "\r\x1b[K" << std::flush;
}

int writeFailed(const std::string& command, int error, std::ostream& err) {
    // runAnalyse sets SIGPIPE to be ignored, so here it is reset to its default and raised, and
    // the process ends as killed by that signal; the _exit status 128+SIGPIPE applies only if
    // raise returns. Standard error is flushed first because neither ending flushes streams.
    if (error == EPIPE) {
        // As a filter whose reader has gone: end as SIGPIPE ends it.
        std::cerr.flush();
        ::signal(SIGPIPE, SIG_DFL);
        ::raise(SIGPIPE);
        ::_exit(128 + SIGPIPE);
    }
    err << "cradlewise-cli " << command << ": cannot write the output: " << std::strerror(error) << "\n";
    return kExitFailed;
}

}  // namespace cw::cli
