// cradlewise-cli lookalikes [--jobs N] [--jsonl | --count-only] [--shard I/N] SEQUENCE
// cradlewise-cli lookalikes --merge FILE...
//
// Every weave of the crossings written ?n (at both places), decided. Three
// forms of output:
//  - by default one JSON object with the counts and the look-alikes (the
//    unknots), sorted as text; written once all is decided, the list made
//    from the set of look-alikes in text order (core/lookalike_shard.h);
//  - --jsonl: one line {"lookalike": "..."} for each look-alike as soon as it
//    is proven (in no set order), then the counts on a line of their own;
//  - --count-only: the counts alone.
// --shard I/N decides only the I-th of N ranges of the weaves in text order
// and prints a header line, then that part's output in the chosen form (its
// --jsonl lines in text order, once all is decided); --merge puts the parts
// together (tools/cli/lookalikes_merge.h). A part is decided in rounds of at
// most kRoundWeaves weaves, so that its memory stays bounded.
// The memory taken does not grow with the look-alikes' texts (see
// core/lookalikes.h). A failed write stops the work at once; every verdict
// helper is ended and waited for before the command ends, whatever the path.
// Progress goes to stderr when it is a terminal, and is cleared at the end.
// Exit status: 0 done; 1 refused input, refused parts or a failed write; 2
// usage error.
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
#include "core/lookalike_shard.h"
#include "core/lookalikes.h"
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/lookalikes_merge.h"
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
// The most weaves of a part decided at once: four bytes each while they are
// decided (64 MB), beside the shared analysis's table (at most 50 MB).
constexpr std::uint64_t kRoundWeaves = std::uint64_t{1} << 24;

#ifdef CRADLEWISE_CLI_VERDICT
// The verdict helper where the window finds it, else in the build tree
// (tools/cli beside topology).
std::filesystem::path helperPath() {
    const std::filesystem::path found = topology::defaultHelperPath();
    if (isExecutableFile(found)) return found;
    return findBesideProgram("cradlewise-verdict", {"../../topology"}).value_or(found);
}
#endif

// Reads "I/N" (0 <= I < N, both whole numbers); false when it is not that.
bool readShard(const std::string& text, std::uint64_t& index, std::uint64_t& parts) {
    const auto slash = text.find('/');
    auto number = [](std::string_view digits, std::uint64_t& out) {
        if (digits.empty() || digits.size() > 18) return false;
        out = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') return false;
            out = out * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return true;
    };
    if (slash == std::string::npos) return false;
    const std::string_view all(text);
    return number(all.substr(0, slash), index) && number(all.substr(slash + 1), parts) && parts >= 1 && index < parts;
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
    bool jsonl = false, countOnly = false, merge = false;
    std::string shardText;
    std::vector<std::string> words;
    CLI::App app = makeCommand(kCommand,
                               "Decides every weave of the crossings written ?n (at both of their places) and "
                               "lists the look-alikes: the weaves under which the figure is an unknot.");
    CLI::Option* jobsOption = addJobsOption(app, jobs);
    CLI::Option* lines =
        app.add_flag("--jsonl", jsonl,
                     "One line {\"lookalike\": \"...\"} for each look-alike as soon as it is proven, in no set "
                     "order, then the counts on a line of their own");
    CLI::Option* counts =
        app.add_flag("--count-only", countOnly, "The counts alone, without the look-alikes")->excludes(lines);
    CLI::Option* shard =
        app.add_option("--shard", shardText,
                       "Decide only part I of N (0 <= I < N) of the weaves, in text order, and print a header "
                       "line and that part's output (up to " +
                           std::to_string(kMaxShardedUnknownCrossings) + " unknown crossings); see --merge")
            ->type_name("I/N");
    app.add_flag("--merge", merge,
                 "Put together the outputs of the parts of one run (--shard I/N, every I once, one form) given "
                 "as FILEs: the output one run without --shard prints")
        ->excludes(jobsOption)
        ->excludes(lines)
        ->excludes(counts)
        ->excludes(shard);
    app.add_option("sequence", words,
                   "The sequence with ?n at both places of an unknown crossing: one argument "
                   "(\"?1 ?2 ?3 ?1 ?2 ?3\") or one term an argument; with --merge, the parts' files")
        ->type_name("SEQUENCE|FILE...")
        ->required();
    if (const auto status = parseCommand(app, args, out, err)) return *status;
    out.flush();

    // A reader that goes away is told by EPIPE, so that the work stops and
    // the helpers are ended before the command ends as SIGPIPE would end it.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, nullptr);

    if (merge) {
        Output output;
        std::string error;
        if (!mergeLookalikeParts(words, output, error)) {
            if (output.failed()) return writeFailed(kCommand, output.error(), err);
            output.flush();
            err << "cradlewise-cli " << kCommand << ": " << error << "\n";
            return kExitFailed;
        }
        if (!output.flush()) return writeFailed(kCommand, output.error(), err);
        return kExitOk;
    }

    const bool sharded = !shardText.empty() || shard->count() > 0;
    std::uint64_t partIndex = 0, parts = 1;
    if (sharded && !readShard(shardText, partIndex, parts)) {
        err << "cradlewise-cli " << kCommand << ": --shard wants I/N, two whole numbers with 0 <= I < N, not \""
            << shardText << "\"\n";
        return kExitUsage;
    }
    const LookalikeForm form = jsonl ? LookalikeForm::Jsonl : countOnly ? LookalikeForm::CountOnly : LookalikeForm::Object;

    std::string sequence;
    for (const std::string& w : words) sequence += (sequence.empty() ? "" : " ") + w;
    auto prepared = sharded ? prepareLookalikes(sequence, kMaxShardedUnknownCrossings, {})
                            : prepareLookalikes(sequence, kMaxUnknownCrossings,
                                                " at once (--shard I/N decides a part at a time, with up to " +
                                                    std::to_string(kMaxShardedUnknownCrossings) + ")");
    if (auto* message = std::get_if<std::string>(&prepared)) {
        err << "cradlewise-cli " << kCommand << ": " << *message << "\n";
        return kExitFailed;
    }
    const LookalikeProblem& problem = std::get<LookalikeProblem>(prepared);

    Output output;
    std::atomic<bool> stop{false};
    ProgressLine progress(err, ProgressLine::stderrIsTerminal(), kProgressEvery);
    LookalikeResult result;
    // A part's rounds: the first rank of each and its look-alikes by rank.
    std::vector<std::pair<std::uint64_t, LookalikeSet>> rounds;
    const auto [partFirst, partEnd] = partRange(problem.weaveCount(), partIndex, parts);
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
        if (jsonl && !sharded) {
            options.found = [&](std::uint64_t bits) {
                line.assign("{\"lookalike\": \"");
                problem.appendWeaveText(bits, line);
                line += "\"}\n";
                if (!output.write(line)) stop = true;
            };
        }
        // The tally of the rounds before this one, for the progress line.
        LookalikeSummary before;
        options.progress = [&](const LookalikeSummary& sofar, const std::vector<std::uint64_t>&) {
            // The lines of a task go out when it is done.
            if (jsonl && !sharded && !output.flush()) stop = true;
            if (!progress.due()) return;
            if (!sharded) {
                progress.show(progressText(sofar));
                return;
            }
            LookalikeSummary shown = sofar;
            shown.weaves = partEnd - partFirst;
            shown.done += before.done;
            shown.unknots += before.unknots;
            progress.show(progressText(shown));
        };
        if (!sharded) {
            result = solveLookalikes(problem, options);
        } else {
            LookalikeSummary& sum = result.summary;
            sum.unknown = problem.unknownCount();
            for (std::uint64_t at = partFirst; at < partEnd && !stop; at += kRoundWeaves) {
                const WeaveSlots range(problem, at, std::min(partEnd, at + kRoundWeaves));
                options.weaveSlots = &range;
                LookalikeResult round = solveLookalikes(problem, options);
                const LookalikeSummary& r = round.summary;
                sum.weaves += r.weaves;
                sum.unknots += r.unknots;
                sum.undecided += r.undecided;
                sum.done += r.done;
                sum.cancelled = sum.cancelled || r.cancelled;
                for (const auto& [name, n] : r.knotted) sum.knotted[name] += n;
                before = sum;
                rounds.emplace_back(at, std::move(round.lookalikeSet));
            }
        }
    }
    progress.clear();
    if (output.failed()) return writeFailed(kCommand, output.error(), err);

    const LookalikeSummary& s = result.summary;
    const LookalikeTextWriter writer(problem);
    auto sink = [&](std::string_view piece) { return output.write(piece); };
    if (sharded) output.write(partHeader(problem, partIndex, parts, form));
    if (form == LookalikeForm::Jsonl && sharded) {
        for (const auto& [at, set] : rounds)
            if (!writer.writeList(set, at, "{\"lookalike\": \"", "\"}\n", "", sink)) break;
        output.write("{" + lookalikeCountsJson(s) + "}\n");
    } else if (form != LookalikeForm::Object) {
        output.write("{" + lookalikeCountsJson(s) + "}\n");
    } else {
        output.write("{" + lookalikeCountsJson(s) + ", \"lookalikes\": [");
        if (sharded) {
            bool listed = false;
            for (const auto& [at, set] : rounds) {
                const bool any = std::any_of(set.words().begin(), set.words().end(), [](std::uint64_t w) { return w != 0; });
                if (!any) continue;
                if (listed) output.write(", ");
                listed = true;
                if (!writer.writeList(set, at, "\"", "\"", ", ", sink)) break;
            }
        } else {
            writer.writeList(textOrderedSet(problem, result.lookalikeSet), 0, "\"", "\"", ", ", sink);
        }
        output.write("]}\n");
    }
    if (!output.flush()) return writeFailed(kCommand, output.error(), err);
    return kExitOk;
}

}  // namespace cw::cli
