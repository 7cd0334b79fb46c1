// cradlewise-cli lookalikes [--jobs N] [--jsonl | --count-only] SEQUENCE
//
// Every weave of the crossings written ?n (at both places), decided. Three
// forms of output:
//  - by default one JSON object with the counts and the look-alikes (the
//    unknots), sorted as text; written once all is decided, the list made
//    one text at a time in text order (LookalikeProblem::weaveAtTextRank);
//  - --jsonl: one line {"lookalike": "..."} for each look-alike as soon as it
//    is proven (in no set order), then the counts on a line of their own;
//  - --count-only: the counts alone.
// The memory taken does not grow with the look-alikes' texts (see
// core/lookalikes.h). A failed write stops the work at once; every verdict
// helper is ended and waited for before the command ends, whatever the path.
// Progress goes to stderr when it is a terminal, and is cleared at the end.
// Exit status: 0 done; 1 refused input or a failed write; 2 usage error.
#include <QThread>
#include <QThreadPool>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/beside_program.h"
#include "core/lookalikes.h"
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"
#include "core/json_text.h"
#include "ui/pool_parallel_for.h"
#ifdef CRADLEWISE_CLI_VERDICT
#include "topology/verdict_client.h"
#include "topology/weave_verdict.h"
#endif

namespace cw::cli {

namespace {

constexpr const char* kCommand = "lookalikes";
// How often the progress line is written at most.
constexpr std::chrono::milliseconds kProgressEvery{200};

#ifdef CRADLEWISE_CLI_VERDICT
// The verdict helper where the window finds it, else in the build tree
// (tools/cli beside topology).
std::filesystem::path helperPath() {
    const std::filesystem::path found = topology::defaultHelperPath();
    if (isExecutableFile(found)) return found;
    return findBesideProgram("cradlewise-verdict", {"../../topology"}).value_or(found);
}
#endif

// The counts as JSON members, without the braces.
std::string countsJson(const LookalikeSummary& s) {
    std::vector<std::string> names;
    for (const auto& [name, count] : s.knotted) names.push_back(name);
    std::sort(names.begin(), names.end(), knotNameLess);
    std::string text = "\"unknown\": " + std::to_string(s.unknown) + ", \"weaves\": " + std::to_string(s.weaves) +
                       ", \"unknots\": " + std::to_string(s.unknots) + ", \"knotted\": {";
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + jsonString(names[i]) + ": " + std::to_string(s.knotted.at(names[i]));
    text += "}, \"undecided\": " + std::to_string(s.undecided);
    return text;
}

// The progress line's text for the tally so far.
std::string progressText(const LookalikeSummary& s) {
    char line[160];
    if (s.diagramsToName > 0 && s.done == s.weaves)
        std::snprintf(line, sizeof line, "lookalikes: %llu of %llu weaves decided; verdicts: %zu of %zu diagrams",
                      static_cast<unsigned long long>(s.done), static_cast<unsigned long long>(s.weaves),
                      s.diagramsNamed, s.diagramsToName);
    else
        std::snprintf(line, sizeof line, "lookalikes: %llu of %llu weaves decided, %llu look-alikes so far",
                      static_cast<unsigned long long>(s.done), static_cast<unsigned long long>(s.weaves),
                      static_cast<unsigned long long>(s.unknots));
    return line;
}

}  // namespace

int runLookalikes(const Args& args, std::ostream& out, std::ostream& err) {
    int jobs = 0;
    bool jsonl = false, countOnly = false;
    std::vector<std::string> words;
    CLI::App app = makeCommand(kCommand,
                               "Decides every weave of the crossings written ?n (at both of their places) and "
                               "lists the look-alikes: the weaves under which the figure is an unknot.");
    addJobsOption(app, jobs);
    CLI::Option* lines =
        app.add_flag("--jsonl", jsonl,
                     "One line {\"lookalike\": \"...\"} for each look-alike as soon as it is proven, in no set "
                     "order, then the counts on a line of their own");
    app.add_flag("--count-only", countOnly, "The counts alone, without the look-alikes")->excludes(lines);
    app.add_option("sequence", words,
                   "The sequence with ?n at both places of an unknown crossing: one argument "
                   "(\"?1 ?2 ?3 ?1 ?2 ?3\") or one term an argument")
        ->type_name("SEQUENCE")
        ->required();
    if (const auto status = parseCommand(app, args, out, err)) return *status;
    out.flush();

    std::string sequence;
    for (const std::string& w : words) sequence += (sequence.empty() ? "" : " ") + w;
    auto prepared = prepareLookalikes(sequence);
    if (auto* message = std::get_if<std::string>(&prepared)) {
        err << "cradlewise-cli " << kCommand << ": " << *message << "\n";
        return kExitFailed;
    }
    const LookalikeProblem& problem = std::get<LookalikeProblem>(prepared);

    // A reader that goes away is told by EPIPE, so that the work stops and
    // the helpers are ended before the command ends as SIGPIPE would end it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);

    Output output;
    std::atomic<bool> stop{false};
    ProgressLine progress(err, ProgressLine::stderrIsTerminal(), kProgressEvery);
    LookalikeResult result;
    {
        LookalikeOptions options;
        options.cancel = &stop;
        options.listLookalikes = false;
#ifdef CRADLEWISE_CLI_VERDICT
        topology::VerdictOptions vopt;
        vopt.helper = helperPath();
        vopt.timeLimit = std::chrono::milliseconds(5000);
        // One verdict on the drawing as written says whether it is a plane
        // figure at all (every weave shares the drawing). Its helper ends
        // with this block.
        topology::VerdictSession session(vopt);
        const topology::Verdict first = session.decide(problem.terms());
        if (first.kind == topology::Verdict::NotPlanar) {
            err << "cradlewise-cli " << kCommand << ": not a figure in the plane: " << first.method << "\n";
            return kExitFailed;
        }

        // One helper per worker, each started, used and ended on its
        // worker's thread.
        options.verdictWorkers = jobs > 0 ? jobs : std::max(1, QThread::idealThreadCount());
        options.verdictFactory = topology::helperPerWorker(vopt);
#endif
        // The pool is destroyed (its threads waited for) at the end of this
        // block, before anything is written but the streamed lines.
        QThreadPool pool;
        if (jobs > 0) pool.setMaxThreadCount(jobs);
        options.parallelFor = poolParallelFor(&pool);
        std::string line;
        if (jsonl) {
            options.found = [&](std::uint64_t bits) {
                line.assign("{\"lookalike\": \"");
                problem.appendWeaveText(bits, line);
                line += "\"}\n";
                if (!output.write(line)) stop = true;
            };
        }
        options.progress = [&](const LookalikeSummary& sofar, const std::vector<std::uint64_t>&) {
            // The lines of a task go out when it is done.
            if (jsonl && !output.flush()) stop = true;
            if (progress.due()) progress.show(progressText(sofar));
        };
        result = solveLookalikes(problem, options);
    }
    progress.clear();
    if (output.failed()) return writeFailed(kCommand, output.error(), err);

    const LookalikeSummary& s = result.summary;
    if (jsonl || countOnly) {
        output.write("{" + countsJson(s) + "}\n");
    } else {
        output.write("{" + countsJson(s) + ", \"lookalikes\": [");
        std::string text;
        bool firstOne = true;
        for (std::uint64_t rank = 0; rank < s.weaves && !output.failed(); ++rank) {
            const std::uint64_t bits = problem.weaveAtTextRank(rank);
            if (!result.lookalikeSet.contains(bits)) continue;
            text.clear();
            problem.appendWeaveText(bits, text);
            output.write((firstOne ? "" : ", ") + jsonString(text));
            firstOne = false;
        }
        output.write("]}\n");
    }
    if (!output.flush()) return writeFailed(kCommand, output.error(), err);
    return kExitOk;
}

}  // namespace cw::cli
