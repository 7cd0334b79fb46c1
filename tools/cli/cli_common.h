// What every subcommand of cradlewise-cli shares: the exit statuses, the
// parsing of options (CLI11) with one rule for --help, --version and usage
// errors, the bound on --jobs, reading an input file or standard input with
// the system's reason for a failure, checked writes to standard output, and
// the progress line on a terminal.
#pragma once

#include <CLI/CLI.hpp>

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw::cli {

using Args = std::vector<std::string>;

// Exit statuses of every subcommand.
inline constexpr int kExitOk = 0;
// The input was read but refused, no result could be had, or the output
// could not be written.
inline constexpr int kExitFailed = 1;
// A usage error, or an input file that cannot be read.
inline constexpr int kExitUsage = 2;

// The most jobs --jobs takes: four for every core.
int maxJobs();

// A CLI11 command named "cradlewise-cli NAME"; parseCommand gives it the
// --help and --version of every subcommand.
CLI::App makeCommand(const std::string& name, const std::string& description);

// Adds --jobs N to `app`, checked to lie between 1 and maxJobs().
CLI::Option* addJobsOption(CLI::App& app, int& jobs);

// Parses `args` (the arguments after the subcommand's name). An argument
// that begins with '-' and a letter, or with "--", is an option; any other
// (a term such as -3 or ?2, a sequence, a file name, "-") is an operand and
// goes to the positionals in its order, so terms are never taken for
// options. Returns nothing when the command is to go on; otherwise the exit
// status, after writing the help or version to `out` or the error and the
// usage line to `err`.
std::optional<int> parseCommand(CLI::App& app, const Args& args, std::ostream& out, std::ostream& err);

// Reads the whole file `path` ("-": standard input) into `text`, skipping a
// UTF-8 byte order mark at its start. False, with `error` set to
// "cannot read PATH: REASON" (the system's reason, e.g. "Is a directory"),
// when it cannot be read.
bool readInputFile(const std::string& path, std::string& text, std::string& error);

// `text` with every byte that is not part of well-formed UTF-8 replaced by
// U+FFFD (as the JSON writer does).
std::string validUtf8(std::string_view text);

// Checked writes to a file descriptor (standard output by default), with a
// buffer. A failed write is remembered: `failed()` says so and `error()`
// gives errno; nothing more is written after it.
class Output {
public:
    explicit Output(int fd = 1, std::size_t bufferSize = 64 * 1024);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Appends `text` to the buffer, writing the buffer when it is full.
    // False once a write has failed.
    bool write(std::string_view text);
    // Writes what is buffered. False once a write has failed.
    bool flush();
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    int fd_;
    std::size_t bufferSize_;
    std::string buffer_;
    int error_ = 0;
};

// A progress line on a terminal: each line written over the one before it
// ("\r" TEXT "\x1b[K"), and wiped ("\r\x1b[K") by clear() and at the end.
// When `on` is false (standard error is not a terminal) it writes nothing.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // Writes to `err`, a line at most every `every` (see due()).
    ProgressLine(std::ostream& err, bool on, std::chrono::milliseconds every);
    ~ProgressLine();  // wipes the line if one is shown
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Whether standard error is a terminal: the usual `on`.
    static bool stderrIsTerminal();

    bool on() const { return on_; }
    // Whether a line written at `now` is welcome: on, and no line shown
    // (since the last clear()) less than `every` before `now`.
    bool due(Clock::time_point now = Clock::now()) const;
    // Writes `text` (one line's worth, no line break) over the line shown,
    // noting `now` as the time it was shown. Nothing when off.
    void show(std::string_view text, Clock::time_point now = Clock::now());
    // Wipes the line shown, if any; the next line is due at once.
    void clear();

private:
    std::ostream& err_;
    bool on_;
    std::chrono::milliseconds every_;
    bool shown_ = false;
    Clock::time_point last_{};
};

// Ends the process for a failed write to the output: a reader that went
// away (EPIPE) ends it as SIGPIPE would, silently; any other error is told
// on `err` ("cradlewise-cli COMMAND: cannot write the output: REASON") and
// gives kExitFailed. Returns the exit status for the caller to return when
// the process goes on (it does not for EPIPE).
int writeFailed(const std::string& command, int error, std::ostream& err);

}  // namespace cw::cli
