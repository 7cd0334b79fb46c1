// The verdict engine's steps, in order, each a proof; the long ones in the
// sandbox, all within one CPU-time budget.
#include "topology/decide.h"

#include <exception>
#include <optional>
#include <string>

#include <algebra/grouppresentation.h>
#include <link/link.h>
#include <maths/laurent.h>
#include <triangulation/dim3.h>
#include <utilities/randutils.h>

#include "core/diagram_faces.h"
#include "core/knot_determinant.h"
#include "core/sequence.h"
#include "topology/handedness.h"
#include "topology/naming.h"
#include "topology/sandbox.h"

namespace cw::topology {

namespace {

Verdict make(Verdict::Kind kind, std::string method, int crossingsLeft = -1) {
    Verdict v;
    v.kind = kind;
    v.method = std::move(method);
    v.crossingsLeft = crossingsLeft;
    return v;
}

// Checks the sequence (the builder needs its crossings numbered 1..n in
// order of first appearance: the checked sequence's Gauss code). Returns the
// verdict for a sequence that cannot be decided or cannot be drawn in the plane.
std::optional<Verdict> refusal(const SequenceCheck& checked) {
    if (checked.ok()) return std::nullopt;
    if (checked.problem.kind == SequenceProblem::Kind::OddGap)
        return make(Verdict::NotPlanar, checked.problem.message);
    return undecided(checked.problem.message);
}

bool isOne(const regina::Laurent<regina::Integer>& p) {
    return p.minExp() == 0 && p.maxExp() == 0 && p[0] == 1;
}

// A knotted verdict on the simplified `knot`, named when it can be.
Verdict knotted(const regina::Link& knot, std::string method, CpuAccount& account) {
    Verdict v = make(Verdict::Knotted, std::move(method), static_cast<int>(knot.size()));
    nameKnotted(knot, v, account);
    return v;
}

Verdict decideChecked(const Sequence& sequence, CpuAccount& account, std::chrono::milliseconds budget,
                      const DecideLimits& limits) {
    const std::vector<int>& gauss = sequence.gaussCode();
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
        // The builder does not test planarity: with the handedness it chose
        // for each crossing, the faces of the diagram must form a sphere.
        const Handedness signs = handednessOf(knot, sequence);
        if (!signs.error.empty()) return undecided("the topology library failed: " + signs.error);
        if (!diagramFaces(sequence, signs.sign))
            return make(Verdict::NotPlanar, "the regions of its diagram do not form a sphere");
    }

    // Every unknot has determinant 1, so any other proves a knot at once;
    // only the figures of determinant 1 need the slow steps below.
    const bool determinantKnotted = limits.determinant && determinantProvesKnotted(gauss);

    const regina::Link drawn = knot;
    knot.intelligentSimplify();
    const int left = static_cast<int>(knot.size());
    if (determinantKnotted) return knotted(knot, "its determinant is not 1", account);
    if (left == 0) return make(Verdict::Unknot, "its diagram simplifies to no crossings", 0);

    // The knot group, simplified: one generator and no relation means the
    // group is infinite cyclic, which only the unknot's is. How long the
    // group takes to simplify depends on the diagram: from 30 ms to many
    // seconds for the same knot. So the later attempts start from another
    // simplification of the figure's diagram, with other random choices.
    const auto groupIsCyclic = [&](int attempt) {
        return askInChild(
            [&] {
                regina::Link k = attempt == 0 ? knot : drawn;
                if (attempt > 0) k.intelligentSimplify();
                if (k.size() == 0) return true;
                const regina::GroupPresentation group = k.group(true);
                return group.countGenerators() == 1 && group.countRelations() == 0;
            },
            kGroupAttemptTime, static_cast<unsigned>(attempt), account);
    };
    // The solid-torus test also stalls now and then, but often settles in
    // milliseconds what the group cannot.
    const auto solidTorus = [&](int attempt, CpuTime allowance) {
        return askInChild(
            [&] {
                regina::Link k = attempt <= 1 ? knot : drawn;
                if (attempt > 1) k.intelligentSimplify();
                return k.complement().isSolidTorus();
            },
            allowance, static_cast<unsigned>(attempt), account);
    };

    // The Jones polynomial of a small diagram takes well under a
    // millisecond: no need for a child process. (A polynomial other than 1
    // and a cyclic group cannot both occur, so the order does not matter.)
    const bool jonesHere = left <= std::min(limits.jonesMaxCrossings, kJonesInProcessMaxCrossings);
    if (jonesHere && !isOne(knot.jones())) return knotted(knot, "its Jones polynomial is not 1", account);

    if (groupIsCyclic(0) == Answer::Yes) return make(Verdict::Unknot, "its knot group is infinite cyclic", left);
    if (!jonesHere && left <= limits.jonesMaxCrossings) {
        if (askInChild([&] { return isOne(knot.jones()); }, account.left(), 0, account) == Answer::No)
            return knotted(knot, "its Jones polynomial is not 1", account);
    }
    for (int attempt = 1; !account.spentOut(); ++attempt) {
        // Every round gives the solid-torus test longer, and the last gets
        // all the time there is.
        const bool last = attempt >= kGroupAttempts;
        const Answer solid = solidTorus(attempt, last ? account.left() : CpuTime(attempt * kSolidTorusRoundTime));
        if (solid == Answer::Yes) return make(Verdict::Unknot, "its complement is a solid torus", left);
        if (solid == Answer::No) return knotted(knot, "its complement is not a solid torus", account);
        if (last) break;
        if (groupIsCyclic(attempt) == Answer::Yes)
            return make(Verdict::Unknot, "its knot group is infinite cyclic", left);
    }
    if (account.spentOut()) return outOfTime();
    return undecided("the topology library failed on this diagram");
}

}  // namespace

Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget) {
    return decide(terms, budget, DecideLimits{});
}

Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget, const DecideLimits& limits) {
    // Counted from here, so that checking the sequence is paid for too.
    CpuAccount account(budget);
    try {
        // The same verdict, in the same time, whatever ran before.
        regina::RandomEngine::reseedWithDefault();
        const SequenceCheck checked = Sequence::check(terms);
        if (auto refused = refusal(checked)) return *refused;
        return decideChecked(*checked.sequence, account, budget, limits);
    } catch (const std::exception& e) {
        return undecided(std::string("the topology library failed: ") + e.what());
    } catch (...) {
        return undecided("the topology library failed");
    }
}

}  // namespace cw::topology
