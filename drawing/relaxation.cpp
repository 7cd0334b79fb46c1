// Local/global steps on the symmetric Dirichlet energy (|J|^2 + |J^-1|^2, J
// the map from a triangle's reference shape to its drawn shape), plus plain
// quadratic terms that bend the strands as little as may be and pull each
// crossing towards a right-angled cross. Each step fits every triangle to
// its nearest rotation, weighted to stand in for the energy's curvature, in
// one sparse solve; it then moves towards that fit no further than keeps
// every triangle, the strip to the outer ring included, the right way round,
// and only while the energy falls.
//
// A barycentric start squeezes nested parts of a figure by many orders of
// magnitude, far beyond what a step can mend, so the references are grown in
// stages: each triangle's reference is its present shape stretched by at
// most a bounded factor towards its ideal one, until nearly all are within
// reach.
#include "drawing/relaxation.h"

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "drawing/block_ldlt.h"
#include "drawing/geometry.h"

namespace cw::drawing {
namespace {

using Eigen::Matrix2d;
using Eigen::Vector2d;
using Positions = std::vector<Vector2d>;
// The gradient of each column of J with respect to the three corners: J = P * grad^T,
// P holding the corners' positions as columns.
using Gradient = Eigen::Matrix<double, 2, 3>;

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
constexpr double kMaxWeight = 1e4;
constexpr double kTolerance = 1e-3;  // a step worth taking lowers the energy by this share (0.1%)
constexpr int kIdleSteps = 3;        // ends a run after so many steps in a row that are not

// The length of (x, y): the plain square root where the squares can neither
// overflow nor lose their digits, which is nearly always; std::hypot, many
// times slower, elsewhere.
inline double length(double x, double y) {
    const double m = std::max(std::abs(x), std::abs(y));
    if (m > 1e-150 && m < 1e150) return std::sqrt(x * x + y * y);
    return std::hypot(x, y);
}

// J = U diag(s) V^T with U and V rotations or both reflections.
struct Decomposition {
    Matrix2d u, v;
    Vector2d s;
};
Decomposition decompose(const Matrix2d& j) {
    const Eigen::JacobiSVD<Matrix2d> svd(j, Eigen::ComputeFullU | Eigen::ComputeFullV);
    return {svd.matrixU(), svd.matrixV(), svd.singularValues()};
}

// What a step's fit needs of a triangle's J (det J > 0), in closed form:
// its principal stretches s1 >= s2, the nearest rotation U V^T and, for
// x1, x2 given per stretch, U diag(x1, x2) U^T. J splits into a rotation
// scaled by q and a reflection scaled by r; s1 = q + r.
struct Stretch {
    double e, f, g, h, q, r;
    explicit Stretch(const Matrix2d& j)
        : e((j(0, 0) + j(1, 1)) / 2), f((j(0, 0) - j(1, 1)) / 2), g((j(1, 0) + j(0, 1)) / 2),
          h((j(1, 0) - j(0, 1)) / 2), q(length(e, h)), r(length(f, g)) {
        s1 = q + r;
        s2 = j.determinant() / s1;  // not q - r, which cancels on a squeezed triangle
    }
    double s1 = 0, s2 = 0;
    Matrix2d rotation() const { return (Matrix2d() << e, -h, h, e).finished() / q; }
    Matrix2d along(double x1, double x2) const {
        Matrix2d m = Matrix2d::Identity() * ((x1 + x2) / 2);
        if (r > 0) {
            // The first principal direction at twice its angle.
            const double c = (f * e - g * h) / (r * q), s = (g * e + f * h) / (r * q), k = (x1 - x2) / 2;
            m += k * (Matrix2d() << c, s, s, -c).finished();
        }
        return m;
    }
};

// The weight that makes the quadratic fit stand in for the energy's
// curvature along a principal direction stretched by s.
double curvatureWeight(double s) {
    if (std::abs(s - 1) < 1e-8) return 2.0;
    return std::min(std::sqrt(std::max((s - 1 / (s * s * s)) / (s - 1), 0.0)), kMaxWeight);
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

// Adds quadratic terms into a sparse system over the unknown coordinates
// (2u, 2u + 1 for unknown u). The first assembly finds where each entry
// goes; the later ones, in the same order, add straight there. The matrix
// is symmetric, so only one triangle is stored, in 2 x 2 blocks (a point's
// two coordinates), with the points already in the fill-reducing order the
// factorisation takes them in, so that no step has to reorder a copy of it.
class Assembler {
public:
    Assembler(const std::vector<int>& unknownOf, int unknownCount)
        : unknownOf_(unknownOf), size_(2 * unknownCount) {}

    void begin(const Positions& position) {
        position_ = &position;
        entry_ = 0;
        triangleEntry_ = 0;
        rhs_.setZero(size_);
        if (patterned_) std::fill(values_.begin(), values_.end(), 0.0);
        else {
            triplets_.clear();
            target_.clear();
            triangleRecord_.clear();
        }
    }

    // Adds value * x[(p, q)] x[(p2, q2)] (twice over the symmetric pair) to
    // the energy's quadratic part: one entry of its Hessian over two.
    void addEntry(int point, int coord, int point2, int coord2, double value) {
        if (!patterned_) {
            record(point, coord, point2, coord2, value);
            return;
        }
        // What the first assembly found this entry to be.
        const int target = target_[entry_++];
        if (target >= 0) values_[target] += value;
        else if (target == kFixedColumn) rhs_[2 * unknownOf_[point] + coord] -= value * (*position_)[point2][coord2];
    }
    // Adds a triangle's terms: over its corners' coordinates (corner i,
    // coordinate q) the Hessian's block w2(q, q2) * shape(i, j), and the
    // linear part linear(q, i). Its own record: for each coordinate of a
    // free corner, the entries against fixed corners in order; then the
    // entries that land in the matrix, each with its place.
    void addTriangle(const std::array<int, 3>& corner, const Matrix2d& w2, const Eigen::Matrix3d& shape,
                     const Eigen::Matrix<double, 2, 3>& linear) {
        // The block's entries, numbered row by row (row 3q + i, column 3q2 + j).
        Eigen::Matrix<double, 6, 6, Eigen::RowMajor> block;
        for (int q = 0; q < 2; ++q)
            for (int q2 = 0; q2 < 2; ++q2) block.block<3, 3>(3 * q, 3 * q2) = w2(q, q2) * shape;
        auto value = [&](int code) { return block.data()[code]; };
        if (!patterned_) {
            const std::size_t fixedCount = triangleRecord_.size();
            triangleRecord_.push_back(0);
            std::vector<int> inMatrix;
            for (int q = 0; q < 2; ++q)
                for (int i = 0; i < 3; ++i) {
                    addRhs(corner[i], q, linear(q, i));
                    for (int q2 = 0; q2 < 2; ++q2)
                        for (int j = 0; j < 3; ++j) {
                            const int code = (3 * q + i) * 6 + 3 * q2 + j;
                            const std::size_t before = target_.size();
                            record(corner[i], q, corner[j], q2, value(code));
                            const int target = target_[before];
                            target_.pop_back();
                            if (target == kFixedColumn) {
                                triangleRecord_.push_back(code);
                                ++triangleRecord_[fixedCount];
                            } else if (target >= 0) {
                                inMatrix.push_back(target * static_cast<int>(kCodes) + code);
                            }
                        }
                }
            triangleRecord_.push_back(static_cast<int>(inMatrix.size()));
            triangleRecord_.insert(triangleRecord_.end(), inMatrix.begin(), inMatrix.end());
            return;
        }
        const int* at = triangleRecord_.data() + triangleEntry_;
        // The right-hand side in the first assembly's order, row by row.
        const int* fixed = at + 1;
        const int* fixedEnd = fixed + at[0];
        for (int q = 0; q < 2; ++q)
            for (int i = 0; i < 3; ++i) {
                addRhs(corner[i], q, linear(q, i));
                for (; fixed != fixedEnd && *fixed / 6 == 3 * q + i; ++fixed) {
                    const int column = *fixed % 6;
                    rhs_[2 * unknownOf_[corner[i]] + q] -= value(*fixed) * (*position_)[corner[column % 3]][column / 3];
                }
            }
        const int count = *fixedEnd;
        const int* entry = fixedEnd + 1;
        for (int n = 0; n < count; ++n, ++entry) {
            const auto e = static_cast<unsigned>(*entry);
            values_[e / kCodes] += value(static_cast<int>(e % kCodes));
        }
        triangleEntry_ = static_cast<std::size_t>(entry - triangleRecord_.data());
    }

    // The first assembly's addEntry: finds where the entry goes.
    [[gnu::noinline]] void record(int point, int coord, int point2, int coord2, double value) {
        const int row = unknownOf_[point];
        const int column = unknownOf_[point2];
        const int at = 2 * row + coord, to = 2 * column + coord2;
        if (row < 0 || (column >= 0 && to > at)) {
            target_.push_back(kNowhere);
        } else if (column < 0) {
            target_.push_back(kFixedColumn);
            rhs_[at] -= value * (*position_)[point2][coord2];
        } else {
            target_.push_back(static_cast<int>(triplets_.size()));
            triplets_.emplace_back(at, to, value);
        }
    }
    void addRhs(int point, int coord, double value) {
        if (const int row = unknownOf_[point]; row >= 0) rhs_[2 * row + coord] += value;
    }

    // Adds weight * (sum of coef[i] * x[(points[i], coord)] - target)^2 for
    // `count` points, all along the one coordinate.
    template <std::size_t count>
    void addRow(const std::array<int, count>& points, const std::array<double, count>& coef, int coord, double target,
                double weight) {
        for (std::size_t i = 0; i < count; ++i) {
            addRhs(points[i], coord, weight * coef[i] * target);
            for (std::size_t j = 0; j < count; ++j) addEntry(points[i], coord, points[j], coord, weight * coef[i] * coef[j]);
        }
    }

    // The matrix, ready for the solver; true on the first assembly, when
    // its pattern is new.
    bool finish() {
        if (patterned_) return false;
        // The points' pattern and its fill-reducing order: a point's two
        // coordinates stay together as one block.
        const int points = size_ / 2;
        {
            std::vector<Eigen::Triplet<double>> pairs;
            pairs.reserve(triplets_.size());
            for (const auto& t : triplets_) pairs.emplace_back(t.row() / 2, t.col() / 2, 1.0);
            Eigen::SparseMatrix<double> pattern(points, points);
            pattern.setFromTriplets(pairs.begin(), pairs.end());
            Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> inverse;
            Eigen::AMDOrdering<int>()(pattern, inverse);
            const Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> order = inverse.inverse();
            pointOrder_.assign(order.indices().data(), order.indices().data() + points);
        }
        // The blocks above the diagonal, column by column, in that order.
        rowsAbove_.assign(static_cast<std::size_t>(points), {});
        for (const auto& t : triplets_) {
            const int r = pointOrder_[static_cast<std::size_t>(t.row() / 2)];
            const int c = pointOrder_[static_cast<std::size_t>(t.col() / 2)];
            if (r != c) rowsAbove_[static_cast<std::size_t>(std::max(r, c))].push_back(std::min(r, c));
        }
        std::vector<int> columnStart(static_cast<std::size_t>(points) + 1, points);
        for (std::size_t c = 0; c < rowsAbove_.size(); ++c) {
            auto& rows = rowsAbove_[c];
            std::sort(rows.begin(), rows.end());
            rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
            columnStart[c + 1] = columnStart[c] + static_cast<int>(rows.size());
        }
        // Where each recorded entry lands among the blocks' values (four to
        // a block, row by row): entry (i, j) of the lower triangle is entry
        // (j, i) of the block above the diagonal when the order swaps its
        // points.
        std::vector<int> slot(triplets_.size());
        values_.assign(4 * static_cast<std::size_t>(columnStart[static_cast<std::size_t>(points)]), 0.0);
        for (std::size_t k = 0; k < triplets_.size(); ++k) {
            const auto& t = triplets_[k];
            int r = pointOrder_[static_cast<std::size_t>(t.row() / 2)], c = pointOrder_[static_cast<std::size_t>(t.col() / 2)];
            int a = t.row() % 2, b = t.col() % 2;
            int block = r;  // on the diagonal, where a >= b
            if (r != c) {
                if (r > c) {
                    std::swap(r, c);
                    std::swap(a, b);
                }
                const auto& rows = rowsAbove_[static_cast<std::size_t>(c)];
                block = columnStart[static_cast<std::size_t>(c)] +
                        static_cast<int>(std::lower_bound(rows.begin(), rows.end(), r) - rows.begin());
            }
            slot[k] = 4 * block + 2 * a + b;
            values_[static_cast<std::size_t>(slot[k])] += t.value();
        }
        for (int& target : target_)
            if (target >= 0) target = slot[static_cast<std::size_t>(target)];
        for (std::size_t at = 0; at < triangleRecord_.size();) {
            at += static_cast<std::size_t>(triangleRecord_[at]) + 1;
            const auto count = static_cast<std::size_t>(triangleRecord_[at]);
            for (std::size_t n = 0; n < count; ++n) {
                int& entry = triangleRecord_[at + 1 + n];
                const auto e = static_cast<unsigned>(entry);
                entry = static_cast<int>(static_cast<unsigned>(slot[e / kCodes]) * kCodes + e % kCodes);
            }
            at += count + 1;
        }
        triplets_.clear();
        patterned_ = true;
        return true;
    }

    // The blocks above the diagonal of each block column, points in the
    // solver's order.
    const std::vector<std::vector<int>>& rowsAbove() const { return rowsAbove_; }
    // The diagonal blocks, then the blocks above it, four values each.
    const std::vector<double>& values() const { return values_; }
    // The right-hand side in the coordinates' own order.
    const Eigen::VectorXd& rhs() const { return rhs_; }
    // Point p of the unknowns is block pointOrder()[p] of the matrix.
    const std::vector<int>& pointOrder() const { return pointOrder_; }

private:
    const std::vector<int>& unknownOf_;
    int size_;
    const Positions* position_ = nullptr;
    Eigen::VectorXd rhs_;
    std::vector<Eigen::Triplet<double>> triplets_;
    // Per call of addEntry, in order: where its value goes among the
    // matrix's values, or one of these.
    static constexpr int kNowhere = -1;      // a row of a fixed point, or above the diagonal
    static constexpr int kFixedColumn = -2;  // onto the right-hand side, times a fixed point's coordinate
    std::vector<int> target_;
    std::vector<int> pointOrder_;
    std::vector<std::vector<int>> rowsAbove_;
    // addTriangle's, one after another; an entry in the matrix is recorded
    // as its place times kCodes plus its number in the block.
    static constexpr unsigned kCodes = 64;
    std::vector<int> triangleRecord_;
    std::size_t triangleEntry_ = 0;
    std::vector<double> values_;  // the matrix's values, once its pattern is set
    std::size_t entry_ = 0;
    bool patterned_ = false;
};

class Relaxation {
public:
    Relaxation(const MeshDrawing& drawing, const StrandTerms& strands)
        : mesh_(drawing.mesh), strands_(strands), unknownOf_(&drawing.unknownOf),
          assembler_(drawing.unknownOf, drawing.unknownCount) {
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
    // but a few triangles are within `factor` of their ideal size.
    bool stepReferences(const Positions& position, double factor) {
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
        return far <= inner / 50;
    }

    // Takes up to `maxSteps` steps from `position`; returns the number taken.
    int run(Positions& position, int maxSteps) {
        double energy = this->energy(position);
        int steps = 0;
        Positions direction(position.size()), trial(position.size());
        int idle = 0;  // steps in a row that gained too little
        while (steps < maxSteps && std::isfinite(energy) && idle < kIdleSteps) {
            ++steps;
            assemble(position);
            if (assembler_.finish()) solver_.analyse(assembler_.rowsAbove());
            if (!solver_.factorise(assembler_.values())) break;
            const std::vector<int>& order = assembler_.pointOrder();
            const Eigen::VectorXd& rhs = assembler_.rhs();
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
            for (int tries = 0; tries < 30 && !better; ++tries, step /= 2) {
                for (std::size_t p = 0; p < position.size(); ++p) trial[p] = position[p] + step * direction[p];
                const double e = this->energy(trial);
                if (e < energy) {
                    better = true;
                    worthIt = energy - e >= kTolerance * energy;
                    position.swap(trial);
                    energy = e;
                }
            }
            if (!better) break;
            idle = worthIt ? 0 : idle + 1;
        }
        return steps;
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
        auto bends = [&](const std::vector<std::array<int, 3>>& list, double weight) {
            for (const auto& b : list)
                total += weight * (position[b[0]] + position[b[2]] - 2 * position[b[1]]).squaredNorm();
        };
        bends(strands_.throughCrossing, kStraight);
        bends(strands_.alongPiece, kSmooth);
        for (std::size_t c = 0; c < strands_.arms.size(); ++c) {
            const auto turned = turnedArms(position, strands_.arms[c]);
            const Vector2d mean = meanOf(turned);
            for (const Vector2d& v : turned) total += crossWeight_[c] * (v - mean).squaredNorm();
        }
        return total;
    }

    // The quadratic fit of one step: each triangle towards its nearest
    // rotation, each strand straight, each crossing towards its nearest
    // right-angled cross.
    void assemble(const Positions& position) {
        assembler_.begin(position);
        for (std::size_t k = 0; k < mesh_.triangles.size(); ++k) {
            const Triangle& t = mesh_.triangles[k];
            // det J > 0 in a plane drawing.
            const Stretch d(jacobian(position, k));
            // W = U diag(w1, w2) U^T; the nearest rotation is U V^T.
            const double w1 = curvatureWeight(d.s1), w2nd = curvatureWeight(d.s2);
            const Matrix2d rotation = d.rotation();
            // weight * |W (J - R)|^2: its Hessian is weight * (W^2 kron ref^T ref), its linear part weight * W^2 R ref.
            const Matrix2d w2 = weight_[k] * d.along(w1 * w1, w2nd * w2nd);
            const Eigen::Matrix3d shape = reference_[k].transpose() * reference_[k];
            const Eigen::Matrix<double, 2, 3> linear = w2 * rotation * reference_[k];
            assembler_.addTriangle({t.a, t.b, t.c}, w2, shape, linear);
        }
        for (auto [bends, weight] : {std::pair{&strands_.throughCrossing, kStraight}, std::pair{&strands_.alongPiece, kSmooth}})
            for (const auto& b : *bends)
                for (int q = 0; q < 2; ++q) assembler_.addRow<3>({b[0], b[2], b[1]}, {1, 1, -2}, q, 0.0, weight);
        // Each crossing towards the right-angled cross nearest to it.
        for (std::size_t c = 0; c < strands_.arms.size(); ++c) {
            const auto& a = strands_.arms[c];
            Vector2d arm = meanOf(turnedArms(position, a));
            for (int k = 0; k < 4; ++k) {
                for (int q = 0; q < 2; ++q) assembler_.addRow<2>({a[k + 1], a[0]}, {1, -1}, q, arm[q], crossWeight_[c]);
                arm = {-arm.y(), arm.x()};  // the next arm's a quarter turn on
            }
        }
    }

    const Mesh& mesh_;
    const StrandTerms& strands_;
    const std::vector<int>* unknownOf_ = nullptr;
    std::vector<Gradient> ideal_, reference_;
    std::vector<double> weight_;
    std::vector<double> crossWeight_;
    Assembler assembler_;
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

int relax(MeshDrawing& drawing, const StrandTerms& strands, int maxSteps) {
    if (drawing.unknownCount == 0) return 0;
    Relaxation relaxation(drawing, strands);
    std::vector<Vector2d>& position = drawing.position;
    int steps = 0;
    int budget = maxSteps > 0 ? maxSteps : kDefaultSteps;
    for (int stage = 0; stage < kMaxStages && budget > 0; ++stage) {
        // The last stage aims every triangle at its own size and shape.
        const bool last = relaxation.stepReferences(position, kGrowth) && relaxation.stepReferences(position, 0);
        const int used = relaxation.run(position, last ? budget : std::min(budget, kStageSteps));
        budget -= used;
        steps += used;
        if (last) break;
    }
    // Strands that cross at too sharp an angle read as touching.
    for (int round = 0; round < kSharpenRounds && relaxation.sharpen(position, kLeastAngle) > 0; ++round)
        steps += relaxation.run(position, kSharpenSteps);
    return steps;
}

}  // namespace cw::drawing
