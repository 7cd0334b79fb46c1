// The linear solve of the layout's relaxation steps, on the systems the
// relaxation really makes for the benchmark's unknots of 50, 100 and 200
// crossings: every eighth step's matrix and right-hand side of each
// figure's whole relaxation, kept as they were. Each solver has its pattern
// analysed once per figure (outside the timing); a timed step is one
// numeric factorisation and one solve.
//
//  - BM_StepSolveBlock: the hand-written LDLT in 2 x 2 blocks, the points
//    in the block fill-reducing order the system is assembled in;
//  - BM_StepSolveEigen: Eigen's SimplicialLDLT on the same matrix as plain
//    numbers (its upper triangle, in the same order, so that it factorises
//    the input in place with no reordering);
//  - BM_StepSolveEigenAmd: Eigen's SimplicialLDLT with its own AMD order on
//    the matrix in the unknowns' own order (its lower triangle), as a plain
//    use of it would be (it reorders a copy at every factorisation).
//
// The counter per_step is the time of one factorisation and solve;
// residual the largest of |A x - b| / |b| over the steps; refused the
// captured systems left out as not positive definite.
#include "core/sequence.h"
#include "drawing/block_ldlt.h"
#include "drawing/drawing.h"
#include "drawing/mesh.h"
#include "drawing/planar_map.h"
#include "drawing/relaxation.h"
#include "drawing/step_system.h"
#include "tools/corpus/corpus.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCholesky>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

namespace {

using cw::drawing::StepSystem;
using SparseMatrix = Eigen::SparseMatrix<double>;

constexpr int kFiguresPerSize = 4;
constexpr int kStepStride = 8;

// One step's system as the relaxation left it: the blocks' values and the
// right-hand side in the unknowns' own order.
struct StepCapture {
    std::vector<double> values;
    Eigen::VectorXd rhs;
};

// All the captured steps of one figure, with the pattern they share.
struct FigureSystems {
    int unknowns = 0;
    int refused = 0;  // captured systems left out, not positive definite
    std::vector<std::vector<int>> rowsAbove;  // block pattern, in the block order
    std::vector<int> pointOrder;              // unknown point p is block pointOrder[p]
    std::vector<StepCapture> steps;
    // The same matrices as plain numbers: upper triangle in the block order,
    // and lower triangle in the unknowns' own order.
    std::vector<SparseMatrix> upperOrdered, lowerOwn;
};

// The scalar entries (row, column, value) of one captured system, in the
// block order, one triangle (row <= column).
std::vector<Eigen::Triplet<double>> upperEntries(const FigureSystems& f, const std::vector<double>& values) {
    std::vector<Eigen::Triplet<double>> entries;
    const int n = static_cast<int>(f.rowsAbove.size());
    for (int k = 0; k < n; ++k) {
        const std::size_t at = 4 * static_cast<std::size_t>(k);
        // The diagonal block holds (0,0), (1,0) and (1,1).
        entries.emplace_back(2 * k, 2 * k, values[at]);
        entries.emplace_back(2 * k, 2 * k + 1, values[at + 2]);
        entries.emplace_back(2 * k + 1, 2 * k + 1, values[at + 3]);
    }
    std::size_t block = static_cast<std::size_t>(n);
    for (int c = 0; c < n; ++c)
        for (int r : f.rowsAbove[static_cast<std::size_t>(c)]) {
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b)
                    entries.emplace_back(2 * r + a, 2 * c + b, values[4 * block + 2 * static_cast<std::size_t>(a) + static_cast<std::size_t>(b)]);
            ++block;
        }
    return entries;
}

// The right-hand side moved into the block order, and a solution moved back.
std::vector<double> toBlockOrder(const FigureSystems& f, const Eigen::VectorXd& own) {
    std::vector<double> ordered(static_cast<std::size_t>(own.size()));
    for (std::size_t p = 0; p < f.pointOrder.size(); ++p)
        for (std::size_t q = 0; q < 2; ++q)
            ordered[2 * static_cast<std::size_t>(f.pointOrder[p]) + q] = own[static_cast<Eigen::Index>(2 * p + q)];
    return ordered;
}
Eigen::VectorXd fromBlockOrder(const FigureSystems& f, const double* ordered) {
    Eigen::VectorXd own(2 * static_cast<Eigen::Index>(f.pointOrder.size()));
    for (std::size_t p = 0; p < f.pointOrder.size(); ++p)
        for (std::size_t q = 0; q < 2; ++q)
            own[static_cast<Eigen::Index>(2 * p + q)] = ordered[2 * static_cast<std::size_t>(f.pointOrder[p]) + q];
    return own;
}

// Lays the figure out as the layout does, keeping every eighth step's system.
std::optional<FigureSystems> capture(const std::vector<int>& terms) {
    const cw::SequenceCheck checked = cw::Sequence::check(terms, {.maxTerms = 0});
    if (!checked.ok()) return std::nullopt;
    const cw::drawing::Handedness handedness = cw::drawing::crossingHandedness(*checked.sequence);
    if (!handedness.error.empty()) return std::nullopt;
    const std::optional<cw::drawing::PlanarMap> map = cw::drawing::buildPlanarMap(*checked.sequence, handedness.sign);
    if (!map) return std::nullopt;
    const cw::drawing::PiecePoints points(*map);
    std::optional<cw::drawing::MeshDrawing> mesh = cw::drawing::tutteStart(*map, points);
    if (!mesh) return std::nullopt;
    FigureSystems f;
    f.unknowns = 2 * mesh->unknownCount;
    int step = 0;
    const cw::drawing::StepObserver keep = [&](const StepSystem& system) {
        if (f.rowsAbove.empty()) {
            f.rowsAbove = system.rowsAbove();
            f.pointOrder = system.pointOrder();
        }
        if (step++ % kStepStride == 0) f.steps.push_back({system.values(), system.rhs()});
    };
    cw::drawing::relax(*mesh, cw::drawing::strandTerms(*map, points, mesh->position), 0, keep);
    // A Newton step's matrix can come out not positive definite in rounding
    // on a badly squeezed mesh; the relaxation then takes a fit step
    // instead. Those systems are left out: no step solves them.
    {
        cw::drawing::BlockLdlt check;
        check.analyse(f.rowsAbove);
        std::erase_if(f.steps, [&](const StepCapture& s) {
            const bool refused = !check.factorise(s.values);
            f.refused += refused;
            return refused;
        });
    }
    for (const StepCapture& s : f.steps) {
        const auto upper = upperEntries(f, s.values);
        SparseMatrix a(f.unknowns, f.unknowns);
        a.setFromTriplets(upper.begin(), upper.end());
        f.upperOrdered.push_back(a);
        // The same entries at the unknowns' own coordinates, in the lower triangle.
        std::vector<int> pointOf(f.pointOrder.size());
        for (std::size_t p = 0; p < f.pointOrder.size(); ++p) pointOf[static_cast<std::size_t>(f.pointOrder[p])] = static_cast<int>(p);
        std::vector<Eigen::Triplet<double>> lower;
        for (const auto& t : upper) {
            int r = 2 * pointOf[static_cast<std::size_t>(t.row() / 2)] + t.row() % 2;
            int c = 2 * pointOf[static_cast<std::size_t>(t.col() / 2)] + t.col() % 2;
            if (r < c) std::swap(r, c);
            lower.emplace_back(r, c, t.value());
        }
        SparseMatrix own(f.unknowns, f.unknowns);
        own.setFromTriplets(lower.begin(), lower.end());
        f.lowerOwn.push_back(own);
    }
    return f;
}

// The first few unknots of the layout benchmark's corpus of this size (same
// kinds, same seed), each with its captured systems.
const std::vector<FigureSystems>& figures(int crossings) {
    using cw::corpus::Kind;
    static std::map<int, std::vector<FigureSystems>> cache;
    if (auto found = cache.find(crossings); found != cache.end()) return found->second;
    static const std::map<int, Kind> kinds{{50, Kind::Unknot50}, {100, Kind::Unknot100}, {200, Kind::Unknot200}};
    const Kind kind = kinds.at(crossings);
    std::vector<FigureSystems> out;
    for (const auto& terms : cw::corpus::make(kind, kFiguresPerSize, 2026 + static_cast<std::uint32_t>(kind)))
        if (auto f = capture(terms)) out.push_back(std::move(*f));
    return cache[crossings] = std::move(out);
}

// The solvers, each analysed once per figure; solve() factorises step k's
// matrix and solves for its right-hand side, leaving the solution (in the
// unknowns' own order) in `x`, false when the factorisation fails.
class BlockSolver {
public:
    explicit BlockSolver(const FigureSystems& f) : f_(f) { ldlt_.analyse(f.rowsAbove); }
    bool solve(std::size_t k, Eigen::VectorXd& x) {
        if (!ldlt_.factorise(f_.steps[k].values)) return false;
        std::vector<double> ordered = toBlockOrder(f_, f_.steps[k].rhs);
        ldlt_.solve(ordered);
        x = fromBlockOrder(f_, ordered.data());
        return true;
    }

private:
    const FigureSystems& f_;
    cw::drawing::BlockLdlt ldlt_;
};

class EigenSolver {
public:
    explicit EigenSolver(const FigureSystems& f) : f_(f) { ldlt_.analyzePattern(f.upperOrdered.front()); }
    bool solve(std::size_t k, Eigen::VectorXd& x) {
        ldlt_.factorize(f_.upperOrdered[k]);
        if (ldlt_.info() != Eigen::Success) return false;
        std::vector<double> ordered = toBlockOrder(f_, f_.steps[k].rhs);
        const Eigen::VectorXd solved = ldlt_.solve(Eigen::Map<const Eigen::VectorXd>(ordered.data(), f_.unknowns));
        x = fromBlockOrder(f_, solved.data());
        return true;
    }

private:
    const FigureSystems& f_;
    Eigen::SimplicialLDLT<SparseMatrix, Eigen::Upper, Eigen::NaturalOrdering<int>> ldlt_;
};

class EigenAmdSolver {
public:
    explicit EigenAmdSolver(const FigureSystems& f) : f_(f) { ldlt_.analyzePattern(f.lowerOwn.front()); }
    bool solve(std::size_t k, Eigen::VectorXd& x) {
        ldlt_.factorize(f_.lowerOwn[k]);
        if (ldlt_.info() != Eigen::Success) return false;
        x = ldlt_.solve(f_.steps[k].rhs);
        return true;
    }

private:
    const FigureSystems& f_;
    Eigen::SimplicialLDLT<SparseMatrix, Eigen::Lower, Eigen::AMDOrdering<int>> ldlt_;
};

template <class Solver>
void stepSolve(benchmark::State& state) {
    const auto& all = figures(static_cast<int>(state.range(0)));
    if (all.empty()) {
        state.SkipWithError("no figure could be laid out");
        return;
    }
    std::vector<std::unique_ptr<Solver>> solvers;
    std::size_t steps = 0;
    double unknowns = 0, refused = 0;
    for (const auto& f : all) {
        solvers.push_back(std::make_unique<Solver>(f));
        steps += f.steps.size();
        unknowns += f.unknowns;
        refused += f.refused;
    }
    // Each solution against the system it solves: the residual is small
    // beside the right-hand side (the systems of squeezed meshes are far
    // from well conditioned, hence not the last digits).
    Eigen::VectorXd x;
    double worst = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t k = 0; k < all[i].steps.size(); ++k) {
            if (!solvers[i]->solve(k, x)) {
                state.SkipWithError("a factorisation failed");
                return;
            }
            const Eigen::VectorXd ax = all[i].lowerOwn[k].selfadjointView<Eigen::Lower>() * x;
            const double residual = (ax - all[i].steps[k].rhs).norm(), scale = all[i].steps[k].rhs.norm();
            worst = std::max(worst, residual / scale);
            if (!(residual <= 1e-6 * scale)) {
                std::ostringstream message;
                message << "a solution is off: residual " << residual / scale << " of the right-hand side";
                state.SkipWithError(message.str().c_str());
                return;
            }
        }
    for (auto _ : state)
        for (std::size_t i = 0; i < all.size(); ++i)
            for (std::size_t k = 0; k < all[i].steps.size(); ++k) {
                solvers[i]->solve(k, x);
                benchmark::DoNotOptimize(x.data());
            }
    state.counters["figures"] = static_cast<double>(all.size());
    state.counters["unknowns"] = unknowns / static_cast<double>(all.size());
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["refused"] = refused;
    state.counters["residual"] = worst;  // the largest, against the right-hand side
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(steps),
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StepSolveBlock(benchmark::State& state) { stepSolve<BlockSolver>(state); }
void BM_StepSolveEigen(benchmark::State& state) { stepSolve<EigenSolver>(state); }
void BM_StepSolveEigenAmd(benchmark::State& state) { stepSolve<EigenAmdSolver>(state); }
BENCHMARK(BM_StepSolveBlock)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepSolveEigen)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepSolveEigenAmd)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
