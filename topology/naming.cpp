// Naming a knotted diagram from the census: its signature, a search of
// nearby diagrams, and the canonical triangulation of its complement.
#include "topology/naming.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <link/link.h>
#include <snappea/snappeatriangulation.h>
#include <triangulation/dim3.h>

#include "topology/census_keys.h"
#include "topology/decide.h"

namespace cw::topology {

namespace {

// How a name was found; the reasons read "named because ...".
enum class NameSource { CensusDiagram, EquivalentDiagram, Complement };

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

// A census diagram one Reidemeister move away (torus knots have no
// canonical triangulation, so this is their only way). Bounded by the number
// of diagrams and the CPU time left on `account`, so it runs in this
// process. `complete`: the search was not cut short for want of time.
const CensusKnot* equivalentCensusDiagram(const regina::Link& knot, const CpuAccount& account, bool& complete) {
    complete = true;
    if (static_cast<int>(knot.size()) > kRewriteNameMaxCrossings) return nullptr;
    const CensusKnot* found = nullptr;
    long visited = 0;
    bool late = false;
    // The CPU clock is a system call, dearer than a diagram's look-up: it is
    // read at the first diagram and then every kClockEvery.
    constexpr long kClockEvery = 32;
    knot.rewrite(1, 1, nullptr, [&](const std::string& sig, regina::Link&&) {
        found = bySignature(sig);
        if (visited % kClockEvery == 0) late = account.spentOut();
        return found != nullptr || ++visited >= kRewriteNameMaxDiagrams || late;
    });
    complete = found != nullptr || !late;
    return found;
}

// What the slow ways found for a diagram, by its signature, when they ran to
// their end: figures often simplify to the same diagram. No knot: none.
class Remembered {
public:
    std::optional<Found> find(const std::string& signature) {
        const std::lock_guard<std::mutex> hold(lock_);
        const auto it = found_.find(signature);
        if (it == found_.end()) return std::nullopt;
        return it->second;
    }
    void keep(const std::string& signature, const Found& found) {
        const std::lock_guard<std::mutex> hold(lock_);
        if (found_.size() < kNamesRemembered) found_.emplace(signature, found);
    }

private:
    std::mutex lock_;
    std::unordered_map<std::string, Found> found_;
};

Remembered& remembered() {
    static Remembered* const r = new Remembered();
    return *r;
}

// The slow way, in the child: the canonical triangulation of the complement.
const CensusKnot* byComplement(const regina::Link& knot) {
    if (static_cast<int>(knot.size()) > kCanonicalNameMaxCrossings) return nullptr;
    // The canonical triangulation that SnapPea returns is always homeomorphic
    // to the complement, so equal signatures mean homeomorphic complements,
    // and knots with homeomorphic complements are equal up to mirror image.
    std::string complement;
    try {
        regina::SnapPeaTriangulation snap(knot);
        if (snap.isNull()) return nullptr;
        complement = snap.canonise().isoSig();
    } catch (const std::exception&) {
        return nullptr;
    }
    for (const auto& k : censusKnots())
        if (!k.complement.empty() && k.complement == complement) return &k;
    return nullptr;
}

void setName(Verdict& v, const Found& found) {
    v.name = std::string(found.knot->classical);
    v.method += "; named because ";
    v.method += because(found.how);
}

}  // namespace

std::vector<const CensusKnot*> censusCandidates(const regina::Link& knot, int jonesMaxCrossings) {
    std::vector<const CensusKnot*> candidates;
    const std::uint32_t det = foldedDeterminant(knot);
    for (const auto& k : censusKnots())
        if (det >= kCensusDeterminantPrime || k.determinant == det) candidates.push_back(&k);
    if (candidates.empty() || static_cast<int>(knot.size()) > jonesMaxCrossings) return candidates;
    const std::string jones = mirrorFreeJones(knot.jones());
    std::erase_if(candidates, [&](const CensusKnot* k) { return k->jones != jones; });
    return candidates;
}

void nameKnotted(const regina::Link& knot, Verdict& v, CpuAccount& account) {
    // The determinant and a Jones polynomial already at hand (or quick to
    // have) rule out most knots that are not in the census before anything
    // else is computed.
    const auto candidates = censusCandidates(knot, kJonesInProcessMaxCrossings);
    if (candidates.empty()) return;
    const std::string signature = knot.knotSig();
    if (const auto* k = bySignature(signature)) {
        setName(v, {k, NameSource::CensusDiagram});
        return;
    }
    if (const auto before = remembered().find(signature)) {
        if (before->knot) setName(v, *before);
        return;
    }
    if (account.spentOut()) return;
    const auto some = [&](bool hyperbolic) {
        return std::any_of(candidates.begin(), candidates.end(),
                           [&](const CensusKnot* k) { return k->complement.empty() != hyperbolic; });
    };
    // Torus knots have no canonical triangulation: a census diagram nearby
    // is their only way. The hyperbolic ones are told by their complement,
    // which is quicker than a long search of diagrams that finds nothing.
    bool complete = true;
    if (some(false)) {
        if (const auto* k = equivalentCensusDiagram(knot, account, complete)) {
            const Found found{k, NameSource::EquivalentDiagram};
            remembered().keep(signature, found);
            setName(v, found);
            return;
        }
    }
    if (some(true) && !account.spentOut()) {
        // The name is an extra: when it cannot be had in time, the verdict
        // stands without it. SnapPea may stall, so it runs in a child kept
        // for the purpose, which answers with the knot's place in the census
        // (the table's size: none); it is sent the diagram as it is.
        const auto knots = censusKnots();
        static ResidentChild complements(
            [](const std::string& diagram) -> std::int32_t {
                const auto table = censusKnots();
                const CensusKnot* found = byComplement(regina::Link::fromKnotSig(diagram));
                return static_cast<std::int32_t>(found ? found - table.data() : std::ssize(table));
            },
            0);
        const std::string diagram = knot.knotSig(false, false);
        const ChildRun run = account.spendInChild(
            [&](CpuTime allowance) { return complements.ask(diagram, allowance); }, account.left());
        const std::int32_t code = run.end == ChildEnd::Answered ? run.value : -1;
        if (code >= 0 && static_cast<std::size_t>(code) < knots.size()) {
            const Found found{&knots[static_cast<std::size_t>(code)], NameSource::Complement};
            remembered().keep(signature, found);
            setName(v, found);
            return;
        }
        complete = complete && code >= 0;
    } else if (some(true)) {
        complete = false;
    }
    if (complete) remembered().keep(signature, Found{});
}

}  // namespace cw::topology
