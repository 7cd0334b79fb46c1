#include "topology/naming.h"

#include <exception>
#include <string>
#include <unordered_map>

#include <link/link.h>
#include <snappea/snappeatriangulation.h>
#include <triangulation/dim3.h>

namespace cw::topology {

namespace {

// How a name was found; the reasons read "named because ...".
enum class NameSource : std::int32_t { CensusDiagram = 0, EquivalentDiagram = 1, Complement = 2 };
constexpr std::int32_t kNameSources = 3;

std::string_view because(NameSource how) {
    switch (how) {
        case NameSource::CensusDiagram: return "its diagram is in the census";
        case NameSource::EquivalentDiagram: return "an equivalent diagram is in the census";
        case NameSource::Complement: break;
    }
    return "its complement is that of a census knot";
}

struct Found {
    const CensusKnot* knot = nullptr;
    NameSource how = NameSource::CensusDiagram;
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

// The slow ways, in the child: a census diagram one Reidemeister move away
// (torus knots have no canonical triangulation, so this is their only way),
// then the canonical triangulation of the complement.
Found search(const regina::Link& knot, SandboxClock::time_point deadline) {
    if (static_cast<int>(knot.size()) <= kRewriteNameMaxCrossings) {
        const CensusKnot* found = nullptr;
        long visited = 0;
        knot.rewrite(1, 1, nullptr, [&](const std::string& sig, regina::Link&&) {
            found = bySignature(sig);
            return found != nullptr || ++visited >= kRewriteNameMaxDiagrams || SandboxClock::now() >= deadline;
        });
        if (found) return {found, NameSource::EquivalentDiagram};
        if (SandboxClock::now() >= deadline) return {};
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
        if (!k.complement.empty() && k.complement == complement) return {&k, NameSource::Complement};
    return {};
}

void setName(Verdict& v, const Found& found) {
    v.name = std::string(found.knot->classical);
    v.method += "; named because ";
    v.method += because(found.how);
}

}  // namespace

void nameKnotted(const regina::Link& knot, Verdict& v, SandboxClock::time_point deadline) {
    if (const auto* k = bySignature(knot.knotSig())) {
        setName(v, {k, NameSource::CensusDiagram});
        return;
    }
    if (SandboxClock::now() >= deadline) return;
    // The name is an extra: when it cannot be had in time, the verdict
    // stands without it. The child answers with the knot's place in the
    // census and how it was found.
    const auto knots = censusKnots();
    const std::int32_t code = computeInChild(
        [&]() -> std::int32_t {
            const Found found = search(knot, deadline);
            if (!found.knot) return -1;
            return static_cast<std::int32_t>(found.knot - knots.data()) * kNameSources +
                   static_cast<std::int32_t>(found.how);
        },
        deadline, 0);
    if (code < 0) return;
    const auto index = static_cast<std::size_t>(code / kNameSources);
    if (index >= knots.size()) return;
    setName(v, {&knots[index], static_cast<NameSource>(code % kNameSources)});
}

}  // namespace cw::topology
