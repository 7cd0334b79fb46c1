#include "topology/decide.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_map>

#include <algebra/grouppresentation.h>
#include <link/link.h>
#include <link/modellinkgraph.h>
#include <maths/laurent.h>
#include <snappea/snappeatriangulation.h>
#include <triangulation/dim3.h>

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
    try {
        Name name = nameOf(knot, deadline);
        if (!name.classical.empty()) {
            v.name = std::move(name.classical);
            v.method += "; named because " + name.how;
        }
    } catch (const std::exception&) {
        v.name.clear();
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

    knot.intelligentSimplify();
    const int left = static_cast<int>(knot.size());
    if (left == 0) return make(Verdict::Unknot, "its diagram simplifies to no crossings", 0);
    if (Clock::now() >= deadline) return outOfTime();

    {
        const regina::GroupPresentation group = knot.group(true);
        if (group.countGenerators() == 1 && group.countRelations() == 0)
            return make(Verdict::Unknot, "its knot group is infinite cyclic", left);
    }
    if (Clock::now() >= deadline) return outOfTime();

    if (left <= limits.jonesMaxCrossings) {
        if (!isOne(knot.jones())) return knotted(knot, "its Jones polynomial is not 1", deadline);
        if (Clock::now() >= deadline) return outOfTime();
    }

    if (knot.complement().isSolidTorus()) return make(Verdict::Unknot, "its complement is a solid torus", left);
    return knotted(knot, "its complement is not a solid torus", deadline);
}

}  // namespace

Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget) {
    return decide(terms, budget, DecideLimits{});
}

Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget, const DecideLimits& limits) {
    const auto start = Clock::now();
    try {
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
