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
// before them are, and do not depend on N. Exit status 0 when every input
// was read and every record written (refused sequences are results), 1 when
// the output could not be written whole, 2 on a usage or file error.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "tools/cli/analyse_input.h"
#include "tools/cli/analyse_pool.h"
#include "tools/cli/analyse_record.h"
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"

namespace cw::cli {

namespace {

struct Options {
    int jobs = 1;
    bool csv = false;
    std::chrono::milliseconds timeout{10000};
    std::vector<std::string> files;
};

}  // namespace

int runAnalyse(const Args& args, std::ostream& out, std::ostream& err) {
    Options o;
    o.jobs = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    double seconds = 10;
    CLI::App app = makeCommand("analyse",
                               "Checks and analyses every figure of the files (one sequence a line, NAME<TAB>SEQUENCE, "
                               "or a .csv collection; - or none: standard input) and writes one record a figure, "
                               "in input order.");
    addJobsOption(app, o.jobs);
    app.add_flag("--csv", o.csv, "Write CSV, with the input's extra columns, instead of JSON Lines");
    app.add_option_function<std::string>(
           "--timeout",
           [&seconds](const std::string& v) {
               std::size_t used = 0;
               double s = 0;
               try {
                   s = std::stod(v, &used);
               } catch (const std::exception&) {
                   used = 0;
               }
               if (used == 0 || used != v.size() || !(s > 0) || s > 86400)
                   throw CLI::ValidationError("--timeout", "wants a number of seconds above 0 (at most 86400), not \"" +
                                                               v + "\"");
               seconds = s;
           },
           "Time for each figure's verdict, in seconds of its own work (CPU time; default 10)")
        ->type_name("SECONDS");
    app.add_option("files", o.files, "Input files; - is standard input")->type_name("FILE");
    if (const auto status = parseCommand(app, args, out, err)) return *status;
    o.timeout = std::chrono::milliseconds(std::max<long long>(1, std::llround(seconds * 1000)));
    if (o.files.empty()) o.files.push_back("-");

    // A reader that goes away early makes the next write fail (EPIPE), in
    // this process and in the workers, which then end the run.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);

    // With files to read, the workers start at once and read them
    // themselves, beside this process: what they then write is their own
    // memory, not pages shared with this process that each first write
    // copies. Standard input can be read only once, so with it they start
    // after the reading and share it, as they do when there are more of
    // them than cores (they would gain nothing from starting early, and
    // only read the input over and over).
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    const bool early = o.jobs > 1 && static_cast<unsigned>(o.jobs) <= cores &&
                       std::find(o.files.begin(), o.files.end(), "-") == o.files.end();
    out.flush();
    err.flush();
    std::vector<Worker> workers;
    if (early) {
        workers = startWorkers(o.jobs, [&o](int tasks, int results) {
            Inputs own;
            std::string ignored;  // what is wrong with a file is for the parent to say
            if (!readInputs(o.files, own, ignored)) return;
            const RecordMaker maker(own, o.csv);
            workerMain(own, o.timeout, maker, tasks, results);
        });
    }
    Inputs inputs;
    std::string error;
    if (!readInputs(o.files, inputs, error)) {
        endWorkers(workers, true);
        err << "cradlewise-cli analyse: " << error << "\n";
        return kExitUsage;
    }
    const RecordMaker maker(inputs, o.csv);
    Output output;
    output.write(maker.header());
    if (early) {
        sendInputs(workers, inputs);
    } else if (o.jobs > 1 && inputs.figures.size() > 1) {
        // Forked now, the workers share what this process read.
        if (!output.flush()) return writeFailed("analyse", output.error(), err);
        const int count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(o.jobs), inputs.figures.size()));
        workers = startWorkers(count, [&](int tasks, int results) {
            workerMain(inputs, o.timeout, maker, tasks, results);
        });
        // Told nothing before they start, they take the parent's figures.
        sendInputs(workers, inputs);
    }
    const RunEnd end = analyseAll(workers, inputs, o.timeout, maker, output);
    if (end.writeError) return writeFailed("analyse", end.writeError, err);
    if (!end.lost.empty()) {
        err << "cradlewise-cli analyse: " << end.lost << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace cw::cli
