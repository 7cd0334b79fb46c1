// The verdict helper as the look-alikes' verdict; see weave_verdict.h.
#include "topology/weave_verdict.h"

#include <memory>

#include "core/knot_determinant.h"
#include "topology/census_screen.h"

namespace cw::topology {

WeaveVerdict weaveVerdictOf(const Verdict& v) {
    switch (v.kind) {
        case Verdict::Unknot: return {WeaveVerdict::Unknot, ""};
        case Verdict::Knotted: return {WeaveVerdict::Knotted, v.name};
        default: return {WeaveVerdict::Undecided, ""};
    }
}

std::function<WeaveVerdictFn()> helperPerWorker(const VerdictOptions& options) {
    return [options]() -> WeaveVerdictFn {
        auto session = std::make_shared<VerdictSession>(options);
        auto work = std::make_shared<DeterminantWorkspace>();
        return [session, work](const std::vector<int>& terms) {
            // Knotted, and no census knot: the helper would say the same
            // and find no name.
            if (determinantRulesOutCensus(terms, *work)) return WeaveVerdict{WeaveVerdict::Knotted, ""};
            return weaveVerdictOf(session->decide(terms));
        };
    };
}

}  // namespace cw::topology
