// cradlewise-cli analyse: the figures analysed in this process or shared
// among worker processes, their records written to standard output in input
// order, each exactly once and whole.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tools/cli/analyse_input.h"
#include "tools/cli/analyse_record.h"
#include "tools/cli/cli_common.h"

namespace cw::cli {

// A worker process and the parent's ends of its two pipes.
struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // parent's write end
    int results = -1;  // parent's read end
    int inHand = 0;    // runs given, not yet done
    std::string buffer;
};

// Starts `count` worker processes, each running body(tasks, results) with
// its own ends of two pipes; each dies with this process. Nothing of ours
// may be left in an output buffer when they start.
std::vector<Worker> startWorkers(int count, const std::function<void(int tasks, int results)>& body);

// Ends the workers (closing their pipes, or killing them when `kill`) and
// waits for them.
void endWorkers(std::vector<Worker>& workers, bool kill = false);

// How a run of the analysis ended.
struct RunEnd {
    int writeError = 0;  // errno of a failed write to standard output
    std::string lost;    // what was lost, when a worker died while writing
    bool ok() const { return writeError == 0 && lost.empty(); }
};

// The loop of one worker process (its body for startWorkers), on its own
// copy of the figures `in` and the ends `tasks` and `results` of its pipes:
// makes the records of the runs the parent hands it and writes each run to
// standard output when the parent says so. A worker started before the
// input was read is sent the parent's count and check of the figures
// (sendInputs) and ends when its own `in` differs. Ends the process when
// its task pipe closes or it is sent anything it does not expect; never
// returns.
[[noreturn]] void workerMain(const Inputs& in, std::chrono::milliseconds budget, const RecordMaker& maker, int tasks,
                             int results);

// Analyses every figure of `in` with `workers` (none: in this process),
// writing the records in input order through `out` (standard output, which
// the workers write to as well). Ends the workers. On a failed write or a
// worker lost while writing, the run stops at once and says so.
RunEnd analyseAll(std::vector<Worker>& workers, const Inputs& in, std::chrono::milliseconds budget,
                  const RecordMaker& maker, Output& out);

// Sends the workers started before the reading the count and check of what
// this process read.
void sendInputs(std::vector<Worker>& workers, const Inputs& in);

}  // namespace cw::cli
