#include "topology/decide.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>

#include <algebra/grouppresentation.h>
#include <link/link.h>
#include <link/modellinkgraph.h>
#include <maths/laurent.h>
#include <snappea/snappeatriangulation.h>
#include <triangulation/dim3.h>
#include <utilities/randutils.h>

namespace cw::topology {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxTerms = 400;

Verdict make(Verdict::Kind kind, std::string method, int crossingsLeft = -1) {
    Verdict v;
    v.kind = kind;
    v.method = std::move(method);
    v.crossingsLeft = crossingsLeft;
    return v;
}

// Checks the sequence and relabels its crossings 1..n in order of first
// appearance, as the diagram builder needs. Returns a verdict when the
// sequence cannot be decided or cannot be drawn in the plane.
std::optional<Verdict> relabel(const std::vector<int>& terms, std::vector<int>& out) {
    if (terms.empty()) return undecided("no sequence");
    if (terms.size() > kMaxTerms) return undecided("not a valid sequence: more than 400 terms");
    std::unordered_map<long long, int> labelOf;
    std::vector<int> firstSign, count, firstPos;
    out.clear();
    out.reserve(terms.size());
    for (std::size_t pos = 0; pos < terms.size(); ++pos) {
        const int t = terms[pos];
        if (t == 0) return undecided("not a valid sequence: 0 is not a label");
        const long long label = std::llabs(static_cast<long long>(t));
        auto [it, fresh] = labelOf.try_emplace(label, static_cast<int>(labelOf.size()) + 1);
        const int n = it->second;
        if (fresh) {
            firstSign.push_back(t > 0 ? 1 : -1);
            count.push_back(0);
            firstPos.push_back(static_cast<int>(pos));
        }
        const int index = n - 1;
        if (++count[index] > 2)
            return undecided("not a valid sequence: crossing " + std::to_string(label) + " occurs more than twice");
        if (count[index] == 2) {
            if ((t > 0 ? 1 : -1) == firstSign[index])
                return undecided("not a valid sequence: crossing " + std::to_string(label) +
                                 " is passed twice on the same side");
            if ((static_cast<int>(pos) - firstPos[index] - 1) % 2 != 0)
                return make(Verdict::NotPlanar, "an odd number of terms stands between the two passes of crossing " +
                                                    std::to_string(label));
        }
        out.push_back(t > 0 ? n : -n);
    }
    for (std::size_t i = 0; i < count.size(); ++i)
        if (count[i] != 2) return undecided("not a valid sequence: a crossing is passed only once");
    return std::nullopt;
}

bool isOne(const regina::Laurent<regina::Integer>& p) {
    return p.minExp() == 0 && p.maxExp() == 0 && p[0] == 1;
}

// Runs `step` in a child process, with Regina's random numbers seeded by
// `seed`, and returns what it returned; nullopt when it failed or was still
// running at `until` (then it is killed). Regina's long routines cannot be
// interrupted, and some of them (the simplification of a group
// presentation, the solid-torus test) now and then run for minutes on
// inputs that another random choice settles at once.
std::optional<std::string> bounded(const std::function<std::string()>& step, Clock::time_point until,
                                   unsigned seed) {
    if (Clock::now() >= until) return std::nullopt;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        // Die with the process that waits for this one.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        std::string out;
        try {
            regina::RandomEngine().engine().seed(seed);
            out = step();
        } catch (...) {
            ::_exit(1);
        }
        const char* p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ::_exit(1);
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    bool finished = false;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        pollfd fd{fds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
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
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return got;
}

struct Name {
    std::string classical;
    std::string how;
};

const CensusKnot* bySignature(std::string_view sig) {
    static const auto* const index = [] {
        auto* map = new std::unordered_map<std::string_view, const CensusKnot*>();
        for (const auto& k : censusKnots()) map->emplace(k.signature, &k);
        return map;
    }();
    const auto it = index->find(sig);
    return it == index->end() ? nullptr : it->second;
}

// The name of a knotted diagram, when it can be identified with certainty
// as a census knot; empty otherwise.
Name nameOf(const regina::Link& knot, Clock::time_point deadline) {
    if (const auto* k = bySignature(knot.knotSig())) return {std::string(k->classical), "its diagram is in the census"};
    if (Clock::now() >= deadline) return {};

    // Small diagrams: look through the diagrams one Reidemeister move
    // higher for a census diagram (torus knots have no canonical
    // triangulation, so this is their only way).
    if (static_cast<int>(knot.size()) <= kRewriteNameMaxCrossings) {
        const CensusKnot* found = nullptr;
        long visited = 0;
        knot.rewrite(1, 1, nullptr, [&](const std::string& sig, regina::Link&&) {
            found = bySignature(sig);
            return found != nullptr || ++visited >= kRewriteNameMaxDiagrams || Clock::now() >= deadline;
        });
        if (found) return {std::string(found->classical), "an equivalent diagram is in the census"};
        if (Clock::now() >= deadline) return {};
    }

    if (static_cast<int>(knot.size()) > kCanonicalNameMaxCrossings) return {};
    // The canonical triangulation that SnapPea returns is always homeomorphic
    // to the complement, so equal signatures mean homeomorphic complements,
    // and knots with homeomorphic complements are equal up to mirror image.
    std::string complement;
    try {
        regina::SnapPeaTriangulation snap(knot);
        if (snap.isNull()) return {};
        complement = snap.canonise().isoSig();
    } catch (const std::exception&) {
        return {};
    }
    for (const auto& k : censusKnots())
        if (!k.complement.empty() && k.complement == complement)
            return {std::string(k.classical), "its complement is that of a census knot"};
    return {};
}

Verdict knotted(const regina::Link& knot, std::string method, Clock::time_point deadline) {
    Verdict v = make(Verdict::Knotted, std::move(method), static_cast<int>(knot.size()));
    if (const auto* k = bySignature(knot.knotSig())) {
        v.name = std::string(k->classical);
        v.method += "; named because its diagram is in the census";
        return v;
    }
    // The name is an extra: when it cannot be had in time, the verdict
    // stands without it.
    const auto named = bounded(
        [&] {
            const Name name = nameOf(knot, deadline);
            return name.classical.empty() ? std::string() : name.classical + '\t' + name.how;
        },
        deadline, 0);
    if (named) {
        const auto tab = named->find('\t');
        if (tab != std::string::npos) {
            v.name = named->substr(0, tab);
            v.method += "; named because " + named->substr(tab + 1);
        }
    }
    return v;
}

Verdict decideChecked(const std::vector<int>& gauss, Clock::time_point start, std::chrono::milliseconds budget,
                      const DecideLimits& limits) {
    const auto deadline = start + budget;
    const auto outOfTime = [&] {
        return undecided("time limit of " + std::to_string(budget.count()) + " ms reached");
    };

    regina::Link knot;
    try {
        knot = regina::Link::fromGauss(gauss.begin(), gauss.end());
    } catch (const regina::InvalidArgument&) {
        return make(Verdict::NotPlanar, "its crossings cannot be placed in the plane in this order");
    }
    {
        // The builder does not test planarity: the cells of the diagram's
        // graph must form a sphere.
        const regina::ModelLinkGraph graph(knot);
        if (!graph.cells().isValid())
            return make(Verdict::NotPlanar, "the regions of its diagram do not form a sphere");
    }

    const regina::Link drawn = knot;
    knot.intelligentSimplify();
    const int left = static_cast<int>(knot.size());
    if (left == 0) return make(Verdict::Unknot, "its diagram simplifies to no crossings", 0);

    // The knot group, simplified: one generator and no relation means the
    // group is infinite cyclic, which only the unknot's is. How long the
    // group takes to simplify depends on the diagram: from 30 ms to many
    // seconds for the same knot. So the later attempts start from another
    // simplification of the figure's diagram, with other random choices.
    const auto groupIsCyclic = [&](int attempt) {
        return bounded(
            [&] {
                regina::Link k = attempt == 0 ? knot : drawn;
                if (attempt > 0) k.intelligentSimplify();
                if (k.size() == 0) return std::string("Z");
                const regina::GroupPresentation group = k.group(true);
                return std::string(group.countGenerators() == 1 && group.countRelations() == 0 ? "Z" : "other");
            },
            std::min(deadline, Clock::now() + kGroupAttemptTime), static_cast<unsigned>(attempt));
    };
    // The solid-torus test also stalls now and then, but often settles in
    // milliseconds what the group cannot.
    const auto solidTorus = [&](int attempt, Clock::time_point until) {
        return bounded(
            [&] {
                regina::Link k = attempt <= 1 ? knot : drawn;
                if (attempt > 1) k.intelligentSimplify();
                return std::string(k.complement().isSolidTorus() ? "yes" : "no");
            },
            std::min(deadline, until), static_cast<unsigned>(attempt));
    };
    std::optional<std::string> answer;

    // The Jones polynomial of a small diagram takes well under a
    // millisecond: no need for a child process. (A polynomial other than 1
    // and a cyclic group cannot both occur, so the order does not matter.)
    const bool jonesHere = left <= std::min(limits.jonesMaxCrossings, kJonesInProcessMaxCrossings);
    if (jonesHere && !isOne(knot.jones())) return knotted(knot, "its Jones polynomial is not 1", deadline);

    if (groupIsCyclic(0) == "Z") return make(Verdict::Unknot, "its knot group is infinite cyclic", left);
    if (!jonesHere && left <= limits.jonesMaxCrossings) {
        if (bounded([&] { return std::string(isOne(knot.jones()) ? "1" : "other"); }, deadline, 0) == "other")
            return knotted(knot, "its Jones polynomial is not 1", deadline);
    }
    for (int attempt = 1; Clock::now() < deadline; ++attempt) {
        // Every round gives the solid-torus test longer, and the last gets
        // all the time there is.
        const bool last = attempt >= kGroupAttempts;
        answer = solidTorus(attempt, last ? deadline : Clock::now() + attempt * kSolidTorusRoundTime);
        if (answer == "yes") return make(Verdict::Unknot, "its complement is a solid torus", left);
        if (answer == "no") return knotted(knot, "its complement is not a solid torus", deadline);
        if (last) break;
        if (groupIsCyclic(attempt) == "Z") return make(Verdict::Unknot, "its knot group is infinite cyclic", left);
    }
    if (Clock::now() >= deadline) return outOfTime();
    return undecided("the topology library failed on this diagram");
}

}  // namespace

Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget) {
    return decide(terms, budget, DecideLimits{});
}

Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget, const DecideLimits& limits) {
    const auto start = Clock::now();
    try {
        // The same verdict, in the same time, whatever ran before.
        regina::RandomEngine::reseedWithDefault();
        std::vector<int> gauss;
        if (auto refused = relabel(terms, gauss)) return *refused;
        return decideChecked(gauss, start, budget, limits);
    } catch (const std::exception& e) {
        return undecided(std::string("the topology library failed: ") + e.what());
    } catch (...) {
        return undecided("the topology library failed");
    }
}

}  // namespace cw::topology
