// The steps of the relaxation on the symmetric Dirichlet energy
// (|J|^2 + |J^-1|^2, J the map from a triangle's reference shape to its drawn
// shape), plus plain quadratic terms that bend the strands as little as may
// be and pull each crossing towards a right-angled cross. Each step solves
// one sparse system (step_system.h), of one of two kinds: a fit of every
// triangle to its nearest rotation, weighted to stand in for the energy's
// curvature, which is sure to help however far the drawing is from rest; or
// a Newton step on the energy itself, its Hessian kept positive
// semidefinite triangle by triangle, which gets there in far fewer steps
// once the triangles are within reach of their shapes. The step then moves
// towards the solution no further than keeps every triangle, the strip to
// the outer ring included, the right way round, and only while the energy
// falls.
//
// A barycentric start squeezes nested parts of a figure by many orders of
// magnitude, far beyond what a step can mend, so the references are grown in
// stages (fit steps): each triangle's reference is its present shape
// stretched by at most a bounded factor towards its ideal one, until nearly
// all are within reach. The last stage and the sharpening of crossings take
// Newton steps, falling back on the fit where one fails.
#include "drawing/relaxation.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "drawing/block_ldlt.h"
#include "drawing/geometry.h"
#include "drawing/step_system.h"
#include "drawing/triangle_energy.h"

namespace cw::drawing {
namespace {

using Eigen::Matrix2d;
using Eigen::Vector2d;
using Positions = std::vector<Vector2d>;
// The gradient of each column of J with respect to the three corners: J = P * grad^T,
// P holding the corners' positions as columns.
using Gradient = Eigen::Matrix<double, 2, 3>;
using Block6 = Eigen::Matrix<double, 6, 6, Eigen::RowMajor>;

// The relaxation grows squeezed triangles towards their size by at most this
// factor per stage, with this many steps per stage, and stops after so many
// steps in all unless told otherwise.
constexpr double kGrowth = 8;
constexpr int kStageSteps = 4;
constexpr int kMaxStages = 40;
constexpr int kDefaultSteps = 200;
// Crossings sharper than this are pulled harder, in up to so many rounds of
// so many more steps.
constexpr double kLeastAngle = 40 * std::numbers::pi / 180;
constexpr int kSharpenRounds = 3;
constexpr int kSharpenSteps = 40;

constexpr double kStraight = 4.0;    // a strand through its crossing
constexpr double kSmooth = 0.5;      // a strand between crossings
constexpr double kCross = 100.0;     // a crossing from a right-angled cross
constexpr double kSharpen = 10.0;    // the pull on a crossing found too sharp
constexpr double kStripWeight = 0.05;
constexpr double kTolerance = 1e-3;  // a step worth taking lowers the energy by this share (0.1%)
constexpr int kIdleSteps = 3;        // ends a run after so many steps in a row that are not
constexpr int kStrictStages = 8;     // stages more at most to grow every triangle within reach
constexpr int kNewtonTries = 10;     // halvings of a Newton step before the fit takes over

// J = U diag(s) V^T with U and V rotations or both reflections.
struct Decomposition {
    Matrix2d u, v;
    Vector2d s;
};
Decomposition decompose(const Matrix2d& j) {
    const Eigen::JacobiSVD<Matrix2d> svd(j, Eigen::ComputeFullU | Eigen::ComputeFullV);
    return {svd.matrixU(), svd.matrixV(), svd.singularValues()};
}

// The four arms of a crossing (counterclockwise), the k-th turned back by k
// quarter turns: a right-angled cross gives four equal vectors.
std::array<Vector2d, 4> turnedArms(const Positions& position, const std::array<int, 5>& arms) {
    std::array<Vector2d, 4> turned;
    for (int k = 0; k < 4; ++k) {
        Vector2d arm = position[arms[k + 1]] - position[arms[0]];
        for (int r = 0; r < k; ++r) arm = {arm.y(), -arm.x()};
        turned[k] = arm;
    }
    return turned;
}
Vector2d meanOf(const std::array<Vector2d, 4>& v) { return (v[0] + v[1] + v[2] + v[3]) / 4; }

// The least positive step along `direction` at which the triangle is flat (infinity if none).
double flipStep(const Positions& position, const Positions& direction, const Triangle& t) {
    const Vector2d e1 = position[t.b] - position[t.a], e2 = position[t.c] - position[t.a];
    const Vector2d d1 = direction[t.b] - direction[t.a], d2 = direction[t.c] - direction[t.a];
    const double qa = cross(d1, d2), qb = cross(e1, d2) + cross(d1, e2), qc = cross(e1, e2);
    double best = std::numeric_limits<double>::infinity();
    auto consider = [&](double r) {
        if (r > 0) best = std::min(best, r);
    };
    if (qa == 0) {
        if (qb != 0) consider(-qc / qb);
    } else if (const double disc = qb * qb - 4 * qa * qc; disc >= 0) {
        const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
        if (q != 0) {
            consider(q / qa);
            consider(qc / q);
        }
    }
    return best;
}

class Relaxation {
public:
    Relaxation(const MeshDrawing& drawing, const StrandTerms& strands, const StepObserver& observe)
        : mesh_(drawing.mesh), strands_(strands), unknownOf_(&drawing.unknownOf),
          system_(drawing.unknownOf, drawing.unknownCount), observe_(observe) {
        // The ideal shape of each triangle, of side 1: equilateral, or in a
        // face's fan a slice of the regular polygon round the face's centre.
        ideal_.resize(mesh_.triangles.size());
        for (std::size_t k = 0; k < mesh_.triangles.size(); ++k) {
            Matrix2d edges;  // the edges from the first corner, as columns
            edges << 1, 0.5, 0, std::sqrt(3.0) / 2;
            if (const int ring = mesh_.triangles[k].fan; ring >= 3) {
                const double half = std::numbers::pi / ring, leg = 0.5 / std::sin(half);
                edges << leg * std::cos(half), leg * std::cos(half), -leg * std::sin(half), leg * std::sin(half);
            }
            const Matrix2d inverse = edges.inverse();
            for (int c = 0; c < 2; ++c)
                ideal_[k].row(c) << -(inverse(0, c) + inverse(1, c)), inverse(0, c), inverse(1, c);
        }
        reference_ = ideal_;
        crossWeight_.assign(strands.arms.size(), kCross);
        weight_.assign(mesh_.triangles.size(), 1.0);
        for (std::size_t k = 0; k < mesh_.triangles.size(); ++k)
            if (mesh_.triangles[k].free) weight_[k] = kStripWeight;
    }

    // Sets each triangle's reference to its present shape stretched along its
    // principal directions by at most `factor` towards the ideal one (0: the
    // ideal itself). The strip keeps its present shape. Returns whether all
    // but a few triangles (`strict`: all) are within `factor` of their ideal size.
    bool stepReferences(const Positions& position, double factor, bool strict) {
        int far = 0, inner = 0;
        auto toward = [&](double s) { return factor > 0 ? std::clamp(1.0, s / factor, s * factor) : 1.0; };
        for (std::size_t k = 0; k < mesh_.triangles.size(); ++k) {
            const Triangle& t = mesh_.triangles[k];
            const Decomposition d = decompose(jacobian(position, k, ideal_[k]));
            const Vector2d reach = t.free ? d.s : Vector2d(toward(d.s[0]), toward(d.s[1]));
            if (!t.free) {
                ++inner;
                const double size = std::sqrt(d.s[0] * d.s[1]);
                far += factor > 0 && (size * factor < 1 || size > factor);
                weight_[k] = reach[0] * reach[1];  // the reference's area against the ideal one
            }
            // The ideal gradients mapped so that J = U diag(s / reach) U^T.
            const Matrix2d map = d.v * reach.cwiseInverse().asDiagonal() * d.u.transpose();
            reference_[k] = map.transpose() * ideal_[k];
        }
        return strict ? far == 0 : far <= inner / 50;
    }

    // Takes up to `maxSteps` steps from `position`, Newton steps when
    // `newton` until one fails, fit steps after that; returns the number
    // taken. stuck() tells afterwards whether the run ended on a fit step
    // that found no lower energy.
    int run(Positions& position, int maxSteps, bool newton) {
        double energy = this->energy(position);
        int steps = 0;
        Positions direction(position.size()), trial(position.size());
        int idle = 0;  // steps in a row that gained too little
        stuck_ = false;
        while (steps < maxSteps && std::isfinite(energy) && idle < kIdleSteps) {
            ++steps;
            assemble(position, newton);
            if (system_.finish()) {
                // The first assembly only set the pattern: now the values.
                solver_.analyse(system_.rowsAbove());
                assemble(position, newton);
                system_.finish();
            }
            if (observe_) observe_(system_);
            if (!solver_.factorise(system_.values())) {
                stuck_ = !newton;
                if (!newton) break;
                newton = false;
                continue;
            }
            const std::vector<int>& order = system_.pointOrder();
            const Eigen::VectorXd& rhs = system_.rhs();
            ordered_.resize(static_cast<std::size_t>(rhs.size()));
            for (std::size_t p = 0; p < order.size(); ++p) {
                ordered_[2 * static_cast<std::size_t>(order[p])] = rhs[2 * static_cast<Eigen::Index>(p)];
                ordered_[2 * static_cast<std::size_t>(order[p]) + 1] = rhs[2 * static_cast<Eigen::Index>(p) + 1];
            }
            solver_.solve(ordered_);
            fit_.resize(rhs.size());
            for (std::size_t p = 0; p < order.size(); ++p) {
                fit_[2 * static_cast<Eigen::Index>(p)] = ordered_[2 * static_cast<std::size_t>(order[p])];
                fit_[2 * static_cast<Eigen::Index>(p) + 1] = ordered_[2 * static_cast<std::size_t>(order[p]) + 1];
            }
            const Eigen::VectorXd& fit = fit_;
            const std::vector<int>& unknownOf = unknownOfPoint();
            for (std::size_t p = 0; p < position.size(); ++p)
                direction[p] = unknownOf[p] < 0 ? Vector2d(Vector2d::Zero())
                                                : Vector2d(fit.segment<2>(2 * unknownOf[p]) - position[p]);
            double step = 1;
            for (const Triangle& t : mesh_.triangles) step = std::min(step, 0.8 * flipStep(position, direction, t));
            bool better = false, worthIt = false;
            for (int tries = 0; tries < (newton ? kNewtonTries : 30) && !better; ++tries, step /= 2) {
                for (std::size_t p = 0; p < position.size(); ++p) trial[p] = position[p] + step * direction[p];
                const double e = this->energy(trial);
                if (e < energy) {
                    better = true;
                    worthIt = energy - e >= kTolerance * energy;
                    position.swap(trial);
                    energy = e;
                }
            }
            if (!better) {
                // Too far from a minimum for the energy's own curvature:
                // the fit takes the rest of the run.
                stuck_ = !newton;
                if (!newton) break;
                newton = false;
                continue;
            }
            idle = worthIt ? 0 : idle + 1;
        }
        return steps;
    }

    bool stuck() const { return stuck_; }

    // The energy with every triangle against its ideal shape at weight 1,
    // the strip left out, and every crossing at its plain weight: the same
    // measure whatever the stages and the sharpening did.
    double plainEnergy(const Positions& position) const {
        double total = 0;
        for (std::size_t k = 0; k < mesh_.triangles.size(); ++k) {
            if (mesh_.triangles[k].free) continue;
            if (twiceArea(position, mesh_.triangles[k]) <= 0) return std::numeric_limits<double>::infinity();
            const Matrix2d j = jacobian(position, k, ideal_[k]);
            const double det = j.determinant(), frobenius = j.squaredNorm();
            total += frobenius + frobenius / (det * det);
        }
        return total + strandEnergy(position, [](std::size_t) { return kCross; });
    }
    // Crossings where a strand bends by more than `least` (radians) or the
    // two meet at a sharper angle are pulled harder towards a right-angled
    // cross. Returns how many.
    int sharpen(const Positions& position, double least) {
        int sharp = 0;
        auto unit = [](const Vector2d& v) -> Vector2d { return v / std::max(v.norm(), 1e-300); };
        for (std::size_t c = 0; c < strands_.arms.size(); ++c) {
            const auto& a = strands_.arms[c];
            const Vector2d at = position[a[0]];
            // Arms 1 and 3 are one strand, 2 and 4 the other.
            const Vector2d in1 = unit(at - position[a[3]]), out1 = unit(position[a[1]] - at);
            const Vector2d in2 = unit(at - position[a[4]]), out2 = unit(position[a[2]] - at);
            const Vector2d strand1 = unit(position[a[1]] - position[a[3]]);
            const Vector2d strand2 = unit(position[a[2]] - position[a[4]]);
            const bool bent = in1.dot(out1) < std::cos(least) || in2.dot(out2) < std::cos(least);
            if (bent || std::abs(strand1.dot(strand2)) > std::cos(least)) {
                crossWeight_[c] *= kSharpen;
                ++sharp;
            }
        }
        return sharp;
    }

private:
    Matrix2d jacobian(const Positions& position, std::size_t k) const { return jacobian(position, k, reference_[k]); }
    Matrix2d jacobian(const Positions& position, std::size_t k, const Gradient& gradient) const {
        const Triangle& t = mesh_.triangles[k];
        Eigen::Matrix<double, 2, 3> corners;
        corners << position[t.a], position[t.b], position[t.c];
        return corners * gradient.transpose();
    }

    const std::vector<int>& unknownOfPoint() const { return *unknownOf_; }

    // The energy, infinite once any triangle is flat or turned over.
    double energy(const Positions& position) const {
        double total = 0;
        for (std::size_t k = 0; k < mesh_.triangles.size(); ++k) {
            if (twiceArea(position, mesh_.triangles[k]) <= 0) return std::numeric_limits<double>::infinity();
            const Matrix2d j = jacobian(position, k);
            const double det = j.determinant(), frobenius = j.squaredNorm();
            total += weight_[k] * (frobenius + frobenius / (det * det));
        }
        return total + strandEnergy(position, [&](std::size_t c) { return crossWeight_[c]; });
    }

    // The strands' bends and the crossings' distance from right-angled
    // crosses, crossing c weighted by crossWeight(c).
    template <class CrossWeight>
    double strandEnergy(const Positions& position, const CrossWeight& crossWeight) const {
        double total = 0;
        auto bends = [&](const std::vector<std::array<int, 3>>& list, double weight) {
            for (const auto& b : list)
                total += weight * (position[b[0]] + position[b[2]] - 2 * position[b[1]]).squaredNorm();
        };
        bends(strands_.throughCrossing, kStraight);
        bends(strands_.alongPiece, kSmooth);
        for (std::size_t c = 0; c < strands_.arms.size(); ++c) {
            const auto turned = turnedArms(position, strands_.arms[c]);
            const Vector2d mean = meanOf(turned);
            for (const Vector2d& v : turned) total += crossWeight(c) * (v - mean).squaredNorm();
        }
        return total;
    }

    // The system of one step: each triangle towards its nearest rotation
    // (the fit) or its Newton step (`newton`), each strand straight, each
    // crossing towards the right-angled crosses. The two kinds add the same
    // entries in the same order, so that they share one pattern.
    void assemble(const Positions& position, bool newton) {
        system_.begin(position);
        for (std::size_t k = 0; k < mesh_.triangles.size(); ++k) {
            const Triangle& t = mesh_.triangles[k];
            const std::array<int, 3> corner{t.a, t.b, t.c};
            const Gradient& g = reference_[k];
            // det J > 0 in a plane drawing.
            const Stretch d(jacobian(position, k));
            if (!newton) {
                // W = U diag(w1, w2) U^T; the nearest rotation is U V^T.
                const double w1 = curvatureWeight(d.s1), w2nd = curvatureWeight(d.s2);
                const Matrix2d rotation = d.rotation();
                // weight * |W (J - R)|^2: its Hessian is weight * (W^2 kron ref^T ref), its linear part weight * W^2 R ref.
                const Matrix2d w2 = weight_[k] * d.along(w1 * w1, w2nd * w2nd);
                const Eigen::Matrix3d shape = g.transpose() * g;
                const Eigen::Matrix<double, 2, 3> linear = w2 * rotation * g;
                system_.addTriangle(corner, w2, shape, linear);
                continue;
            }
            const NewtonTerms n = newtonTerms(d, weight_[k] / 2);
            // Over the corners' coordinates (row 3q + i): the modes of J
            // carried back through the reference's gradients.
            Block6 block = Block6::Zero();
            for (int m = 0; m < 4; ++m) {
                if (n.value[m] <= 0) continue;
                const Eigen::Matrix<double, 2, 3> a = n.mode[m] * g;
                const Eigen::Matrix<double, 6, 1> v = Eigen::Map<const Eigen::Matrix<double, 6, 1>>(
                    Eigen::Matrix<double, 2, 3, Eigen::RowMajor>(a).data());
                block.noalias() += n.value[m] * v * v.transpose();
            }
            // The right-hand side H p - g, so that the solution is the present
            // positions plus the Newton step.
            Eigen::Matrix<double, 2, 3, Eigen::RowMajor> corners;
            corners << position[t.a], position[t.b], position[t.c];
            const Eigen::Matrix<double, 6, 1> here =
                Eigen::Map<const Eigen::Matrix<double, 6, 1>>(corners.data());
            const Eigen::Matrix<double, 2, 3, Eigen::RowMajor> slope = n.gradient * g;
            const Eigen::Matrix<double, 6, 1> rhs =
                block * here - Eigen::Map<const Eigen::Matrix<double, 6, 1>>(slope.data());
            Eigen::Matrix<double, 2, 3> linear;
            for (int q = 0; q < 2; ++q)
                for (int i = 0; i < 3; ++i) linear(q, i) = rhs[3 * q + i];
            system_.addTriangle(corner, block, linear);
        }
        for (auto [bends, weight] : {std::pair{&strands_.throughCrossing, kStraight}, std::pair{&strands_.alongPiece, kSmooth}})
            for (const auto& b : *bends)
                for (int q = 0; q < 2; ++q) system_.addRow<3>({b[0], b[2], b[1]}, {1, 1, -2}, q, 0.0, weight);
        // Each crossing's distance from the right-angled crosses, all of
        // them at once (it is quadratic in the points).
        static const CrossForm form = crossForm();
        for (std::size_t c = 0; c < strands_.arms.size(); ++c) {
            const auto& a = strands_.arms[c];
            for (int i = 0; i < 10; ++i)
                for (int j = 0; j < 10; ++j)
                    if (form(i, j) != 0)
                        system_.addEntry(a[static_cast<std::size_t>(i / 2)], i % 2, a[static_cast<std::size_t>(j / 2)], j % 2,
                                         crossWeight_[c] * form(i, j));
        }
    }

    const Mesh& mesh_;
    const StrandTerms& strands_;
    bool stuck_ = false;  // the last run ended with no step that lowered the energy
    const std::vector<int>* unknownOf_ = nullptr;
    std::vector<Gradient> ideal_, reference_;
    std::vector<double> weight_;
    std::vector<double> crossWeight_;
    StepSystem system_;
    const StepObserver& observe_;
    // The matrix comes in the order to factorise it in.
    BlockLdlt solver_;
    std::vector<double> ordered_;
    Eigen::VectorXd fit_;
};

}  // namespace

StrandTerms strandTerms(const PlanarMap& map, const PiecePoints& points, const std::vector<Vector2d>& position) {
    StrandTerms terms;
    const int m = map.pieceCount;
    auto arrivingAt = [&](int term) { return points.last(map.pieceBefore(term)); };
    for (int i = 0; i < m; ++i) {
        terms.throughCrossing.push_back({arrivingAt(i), map.crossingAt[i], points.first(i)});
        // The piece from its crossing through its points to the next crossing.
        auto along = [&](int j) {
            if (j == 0) return map.crossingAt[i];
            if (j == points.count(i) + 1) return map.crossingAt[(i + 1) % m];
            return points.at(i, j - 1);
        };
        for (int k = 0; k < points.count(i); ++k) terms.alongPiece.push_back({along(k), along(k + 1), along(k + 2)});
    }
    for (int c = 0; c < map.crossingCount; ++c) {
        const int over = map.overTerm[c], under = map.underTerm[c];
        const int overOut = points.first(over), overIn = arrivingAt(over);
        const int underOut = points.first(under), underIn = arrivingAt(under);
        terms.arms.push_back(map.handedness[c] > 0 ? std::array<int, 5>{c, overOut, underOut, overIn, underIn}
                                                  : std::array<int, 5>{c, overOut, underIn, overIn, underOut});
    }
    if (!terms.arms.empty()) {
        // Counterclockwise the four turns from arm to arm add up to one whole
        // turn, clockwise to three: then the order is reversed.
        const auto& a = terms.arms[0];
        auto angle = [&](int v) {
            const Vector2d d = position[v] - position[a[0]];
            return std::atan2(d.y(), d.x());
        };
        double turn = 0;
        for (int k = 0; k < 4; ++k) {
            double d = angle(a[(k + 1) % 4 + 1]) - angle(a[k + 1]);
            while (d <= 0) d += 2 * std::numbers::pi;
            turn += d;
        }
        if (turn > 4 * std::numbers::pi)
            for (auto& b : terms.arms) std::swap(b[2], b[4]);
    }
    return terms;
}

Relaxed relax(MeshDrawing& drawing, const StrandTerms& strands, int maxSteps, const StepObserver& observe) {
    if (drawing.unknownCount == 0) return {};
    Relaxation relaxation(drawing, strands, observe);
    std::vector<Vector2d>& position = drawing.position;
    int steps = 0;
    int budget = maxSteps > 0 ? maxSteps : kDefaultSteps;
    bool strict = false;
    int strictStages = 0;
    for (int stage = 0; stage < kMaxStages && budget > 0; ++stage) {
        // The last stage aims every triangle at its own size and shape.
        const bool grown = relaxation.stepReferences(position, kGrowth, strict) ||
                           (strict && ++strictStages > kStrictStages);
        const bool last = grown && relaxation.stepReferences(position, 0, false);
        const int used = relaxation.run(position, last ? budget : std::min(budget, kStageSteps), last);
        budget -= used;
        steps += used;
        if (last && relaxation.stuck() && !strict) {
            // A triangle left far from its size blocks the way: grow them all within reach first.
            strict = true;
            continue;
        }
        if (last) break;
    }
    // Strands that cross at too sharp an angle read as touching.
    for (int round = 0; round < kSharpenRounds && relaxation.sharpen(position, kLeastAngle) > 0; ++round)
        steps += relaxation.run(position, kSharpenSteps, true);
    return {steps, relaxation.plainEnergy(position)};
}

}  // namespace cw::drawing
