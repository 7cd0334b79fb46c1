// cradlewise-cli lookalikes [--jobs N] SEQUENCE
//
// Every weave of the crossings written ?n (at both places), decided; prints
// one JSON object with the counts and the look-alikes (the unknots), sorted
// as text. Bad input: exit status 1 and the reason on stderr.
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "core/lookalikes.h"
#include "tools/cli/commands.h"
#include "tools/cli/json_escape.h"
#ifdef CRADLEWISE_CLI_VERDICT
#include "topology/verdict_client.h"
#endif

namespace cw::cli {

namespace {

#ifdef CRADLEWISE_CLI_VERDICT
std::filesystem::path helperPath() {
    namespace fs = std::filesystem;
    fs::path found = topology::defaultHelperPath();
    std::error_code ec;
    if (fs::is_regular_file(found, ec)) return found;
    // The build tree: tools/cli next to topology.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path candidate = self.parent_path() / ".." / ".." / "topology" / "cradlewise-verdict";
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return found;
}

WeaveVerdict fromVerdict(const topology::Verdict& v) {
    switch (v.kind) {
        case topology::Verdict::Unknot: return {WeaveVerdict::Unknot, ""};
        case topology::Verdict::Knotted: return {WeaveVerdict::Knotted, v.name};
        default: return {WeaveVerdict::Undecided, ""};
    }
}
#endif

}  // namespace

int runLookalikes(const Args& args, std::ostream& out, std::ostream& err) {
    int jobs = 0;
    std::string sequence;
    bool haveSequence = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--jobs") {
            if (i + 1 >= args.size()) {
                err << "cradlewise-cli lookalikes: --jobs needs a number\n";
                return 1;
            }
            const std::string& v = args[++i];
            const bool digits = !v.empty() && v.size() < 5 && std::all_of(v.begin(), v.end(), ::isdigit);
            jobs = digits ? std::stoi(v) : 0;
            if (jobs < 1) {
                err << "cradlewise-cli lookalikes: --jobs needs a number of at least 1, not \"" << v << "\"\n";
                return 1;
            }
        } else if (!haveSequence) {
            sequence = args[i];
            haveSequence = true;
        } else {
            sequence += " " + args[i];  // the terms given as separate arguments
        }
    }
    if (!haveSequence) {
        err << "usage: cradlewise-cli lookalikes [--jobs N] SEQUENCE\n";
        return 1;
    }
    auto prepared = prepareLookalikes(sequence);
    if (auto* message = std::get_if<std::string>(&prepared)) {
        err << "cradlewise-cli lookalikes: " << *message << "\n";
        return 1;
    }
    const LookalikeProblem& problem = std::get<LookalikeProblem>(prepared);

    LookalikeOptions options;
#ifdef CRADLEWISE_CLI_VERDICT
    topology::VerdictOptions vopt;
    vopt.helper = helperPath();
    vopt.timeLimit = std::chrono::milliseconds(5000);
    topology::VerdictSession session(vopt);
    // One verdict on the drawing as written says whether it is a plane figure
    // at all (every weave shares the drawing).
    const topology::Verdict first = session.decide(problem.terms());
    if (first.kind == topology::Verdict::NotPlanar) {
        err << "cradlewise-cli lookalikes: not a figure in the plane: " << first.method << "\n";
        return 1;
    }

    // One helper per worker, each started and used on its worker's thread.
    options.verdictWorkers = jobs > 0 ? jobs : std::max(1, QThread::idealThreadCount());
    options.verdictFactory = [vopt]() -> WeaveVerdictFn {
        auto own = std::make_shared<topology::VerdictSession>(vopt);
        return [own](const std::vector<int>& terms) { return fromVerdict(own->decide(terms)); };
    };
#endif

    QThreadPool pool;
    if (jobs > 0) pool.setMaxThreadCount(jobs);
    options.parallelFor = [&pool](std::size_t count, const std::function<void(std::size_t)>& task) {
        std::vector<std::size_t> index(count);
        std::iota(index.begin(), index.end(), std::size_t{0});
        QtConcurrent::blockingMap(&pool, index, [&task](std::size_t i) { task(i); });
    };
    const LookalikeResult result = solveLookalikes(problem, options);
    const LookalikeSummary& s = result.summary;

    std::vector<std::string> texts;
    texts.reserve(result.lookalikes.size());
    for (std::uint64_t bits : result.lookalikes) texts.push_back(lookalikeText(problem.weaveTerms(bits)));
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> names;
    for (const auto& [name, count] : s.knotted) names.push_back(name);
    std::sort(names.begin(), names.end(), knotNameLess);

    out << "{\"unknown\": " << s.unknown << ", \"weaves\": " << s.weaves << ", \"unknots\": " << s.unknots
        << ", \"knotted\": {";
    for (std::size_t i = 0; i < names.size(); ++i)
        out << (i ? ", " : "") << jsonString(names[i]) << ": " << s.knotted.at(names[i]);
    out << "}, \"undecided\": " << s.undecided << ", \"lookalikes\": [";
    for (std::size_t i = 0; i < texts.size(); ++i) out << (i ? ", " : "") << jsonString(texts[i]);
    out << "]}\n";
    return 0;
}

}  // namespace cw::cli
