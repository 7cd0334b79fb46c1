// The verdict helper as the look-alikes' verdict: a helper's verdict read as
// a weave's, and one helper for each worker that decides weaves.
#pragma once

#include <functional>

#include "core/lookalikes.h"
#include "topology/verdict.h"
#include "topology/verdict_client.h"

namespace cw::topology {

// What verdict `v` says of a weave: an unknot, a knot (with v's name, empty
// when the knot is not named), or undecided for any other verdict (not
// planar, undecided).
WeaveVerdict weaveVerdictOf(const Verdict& v);

// A verdict factory for LookalikeOptions::verdictFactory: each call makes a
// verdict function with a helper of its own (a VerdictSession on `options`),
// started at its first verdict and ended when the function is destroyed.
// A diagram whose determinant is no census knot's is answered Knotted
// without a name at once (determinantRulesOutCensus): the helper could
// name it no census knot either. The rest are the helper's.
// Call the returned function, and destroy it, on the thread that made it.
std::function<WeaveVerdictFn()> helperPerWorker(const VerdictOptions& options);

}  // namespace cw::topology
