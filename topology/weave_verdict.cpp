// The verdict helper as the look-alikes' verdict; see weave_verdict.h.
#include "topology/weave_verdict.h"

#include <memory>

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
        return [session](const std::vector<int>& terms) { return weaveVerdictOf(session->decide(terms)); };
    };
}

}  // namespace cw::topology
