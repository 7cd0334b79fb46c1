// The verdict engine: decides whether a sequence describes an unknot or a
// knotted string, with a proof, and names small prime knots. The window does
// not run it: it asks the helper process that does (verdict_client.h), which
// can be killed when Regina stalls. (Regina is not only here: the handedness
// of the crossings for the drawing, handedness.h, uses it in the window's
// own process.)
#pragma once

#include <chrono>
#include <vector>

#include "topology/naming.h"
#include "topology/verdict.h"

namespace cw::topology {

// Largest simplified diagram whose Jones polynomial is computed. Its cost
// grows steeply with the crossings (seconds at about 100).
inline constexpr int kJonesMaxCrossings = 40;
// Up to this size it is computed in this process (it takes well under a
// millisecond); above, in a child process like the other long steps.
inline constexpr int kJonesInProcessMaxCrossings = 20;
// Attempts at simplifying the knot group (each but the first from another
// simplification of the diagram), each with at most kGroupAttemptTime of CPU
// time; between them the solid-torus test gets kSolidTorusRoundTime times
// the round. Every limit of the verdict is CPU time (sandbox.h).
inline constexpr int kGroupAttempts = 3;
inline constexpr std::chrono::milliseconds kGroupAttemptTime{1000};
inline constexpr std::chrono::milliseconds kSolidTorusRoundTime{1000};

// Decides the sequence `terms` (signed labels: n over crossing n, -n under;
// every label twice with opposite signs). Each step below is a proof and the
// first that settles the question decides:
//   1. the sequence is checked (a malformed one is Undecided, with the
//      reason; one with an odd number of terms between the two passes of a
//      crossing is NotPlanar);
//   2. the crossings are relabelled 1..n in order of first appearance and the
//      diagram is built; if its cells do not form a sphere it is NotPlanar;
//   3. a determinant |Δ(−1)| other than 1: Knotted (it takes well under a
//      millisecond even at 200 crossings; every unknot has determinant 1);
//   4. the diagram is simplified; no crossings left: Unknot;
//   5. the simplified knot group has one generator and no relation: Unknot;
//   6. on at most kJonesMaxCrossings crossings, a Jones polynomial other
//      than 1: Knotted;
//   7. the complement is (Unknot) or is not (Knotted) a solid torus; while
//      this has not settled it, step 5 is tried again on other
//      simplifications of the diagram (kGroupAttempts in all).
// A knotted figure is then named as naming.h says (the method says how).
//
// Regina's routines cannot be interrupted, and some of them now and then run
// for minutes. So steps 5 to 7 and the naming beyond the signature each run
// in a child process (sandbox.h) that is killed when its CPU time passes its
// allowance (see the constants above; the last solid-torus test gets what is
// left of `budget`); only the Jones polynomial of small diagrams is computed
// here, and first, since it is quick.
//
// `budget` is CPU time, not wall time: what this thread spends on the steps
// here and what the children spend on theirs. So the verdict does not depend
// on what else the machine does, nor on how many verdicts run beside it.
// Once the budget is spent the result is Undecided ("time limit of N ms
// reached", N the budget). Random choices are seeded afresh on every call,
// so a sequence always gets the same verdict, whatever was decided before in
// the process. Because it forks, call it only from a single-threaded
// process (the helper, a test, a benchmark). Never throws.
Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget);

// The same with other limits for the costly steps, or without the
// determinant (for tests and measurements of the later steps);
// decide(terms, budget) uses the defaults.
struct DecideLimits {
    int jonesMaxCrossings = kJonesMaxCrossings;
    bool determinant = true;
};
Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget, const DecideLimits& limits);

}  // namespace cw::topology
