// The verdict engine: decides whether a sequence describes an unknot or a
// knotted string, with a proof, and names small prime knots. This is the only
// code that uses the Regina library; the window reaches it through the
// helper process (verdict_client.h) and never links it.
#pragma once

#include <chrono>
#include <span>
#include <string_view>
#include <vector>

#include "topology/verdict.h"

namespace cw::topology {

// Largest simplified diagram whose Jones polynomial is computed. Its cost
// grows steeply with the crossings (seconds at about 100).
inline constexpr int kJonesMaxCrossings = 40;
// Up to this size it is computed in this process (it takes well under a
// millisecond); above, in a child process like the other long steps.
inline constexpr int kJonesInProcessMaxCrossings = 20;
// Attempts at simplifying the knot group (each but the first from another
// simplification of the diagram), each at most kGroupAttemptTime; between
// them the solid-torus test gets kSolidTorusRoundTime times the round.
inline constexpr int kGroupAttempts = 3;
inline constexpr std::chrono::milliseconds kGroupAttemptTime{1000};
inline constexpr std::chrono::milliseconds kSolidTorusRoundTime{1000};
// Largest simplified diagram, and most diagrams, searched for a census
// diagram one Reidemeister move higher.
inline constexpr int kRewriteNameMaxCrossings = 14;
inline constexpr long kRewriteNameMaxDiagrams = 20000;
// Largest simplified diagram for which the name is sought through the
// canonical triangulation of the complement.
inline constexpr int kCanonicalNameMaxCrossings = 60;

// Decides the sequence `terms` (signed labels: n over crossing n, -n under;
// every label twice with opposite signs). Each step below is a proof and the
// first that settles the question decides:
//   1. the sequence is checked (a malformed one is Undecided, with the
//      reason; one with an odd number of terms between the two passes of a
//      crossing is NotPlanar);
//   2. the crossings are relabelled 1..n in order of first appearance and the
//      diagram is built; if its cells do not form a sphere it is NotPlanar;
//   3. the diagram is simplified; no crossings left: Unknot;
//   4. the simplified knot group has one generator and no relation: Unknot;
//   5. on at most kJonesMaxCrossings crossings, a Jones polynomial other
//      than 1: Knotted;
//   6. the complement is (Unknot) or is not (Knotted) a solid torus; while
//      this has not settled it, step 4 is tried again on other
//      simplifications of the diagram (kGroupAttempts in all).
// A knotted figure is named when its simplified diagram, or one reached
// from it by Reidemeister moves, is a minimal diagram of a census knot of at
// most 10 crossings, or when the canonical triangulation of its complement
// is that of such a knot; the method then says which.
//
// Regina's routines cannot be interrupted, and some of them now and then run
// for minutes. So steps 4 to 6 and the naming beyond the signature each run
// in a child process (fork) that is killed when its time is up (see the
// constants above; the last solid-torus test gets what is left of
// `budget`); only the Jones polynomial of small diagrams is computed here,
// and first, since it is quick. Once the budget is
// spent the result is Undecided. Random choices are seeded afresh on every
// call, so a sequence always gets the same verdict.
// Because it forks, call it only from a single-threaded process (the
// helper, a test, a benchmark): the window uses the helper through
// verdict_client.h. Never throws.
Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget);

// The same with other size limits for the costly steps (for tests and
// measurements); decide(terms, budget) uses the defaults.
struct DecideLimits {
    int jonesMaxCrossings = kJonesMaxCrossings;
};
Verdict decide(const std::vector<int>& terms, std::chrono::milliseconds budget, const DecideLimits& limits);

// The knots that can be named: the minimal diagrams of the prime knots of at
// most 10 crossings in the census that Regina ships, read from it when this
// library was built.
struct CensusKnot {
    std::string_view classical;   // e.g. "3_1"
    std::string_view census;      // the census's own name, e.g. "3a_1"
    std::string_view signature;   // knot signature of the census diagram
    std::string_view complement;  // isomorphism signature of the canonical
                                  // triangulation of the complement; empty
                                  // when it has none (torus knots)
};
std::span<const CensusKnot> censusKnots();

}  // namespace cw::topology
