// Layout of a figure: rotation system from the handedness of the crossings,
// faces, a triangulated mesh of the diagram, a barycentric (Tutte) layout with
// the most central face outside, then a relaxation that keeps every triangle
// the right way round while it opens out the squeezed parts, rounds the
// faces, straightens the strands and squares the crossings.
#include "drawing/drawing.h"
#include "drawing/labels.h"

#include <Eigen/Sparse>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <numbers>
#include <queue>
#include <set>

namespace cw::drawing {
namespace {

struct Tri {
    int a, b, c;
    bool free = false;  // in the strip that joins the drawing to the outer circle
    int fan = 0;        // from a face's centre (a) to its ring of this many points
};

struct Mesh {
    int vertexCount = 0;
    std::vector<Tri> tris;
    std::vector<std::pair<int, int>> edges;
    std::vector<int> boundary;  // in order round the outer face
    std::vector<int> centres;  // the centre points of the faces
    int longestRing = 0;       // the most points round one face
};

double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
double norm(Point a) { return std::hypot(a.x, a.y); }

// Centripetal Catmull-Rom through p1..p2 with neighbours p0 and p3, sampled.
void catmullRom(Point p0, Point p1, Point p2, Point p3, int samples, std::vector<Point>& out) {
    auto knot = [](Point a, Point b) { return std::sqrt(std::max(norm(sub(b, a)), 1e-12)); };
    const double t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    auto lerp = [](Point a, Point b, double ta, double tb, double t) {
        const double u = (t - ta) / (tb - ta);
        return Point{a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
    };
    for (int s = 1; s <= samples; ++s) {
        const double t = t1 + (t2 - t1) * s / samples;
        const Point a1 = lerp(p0, p1, t0, t1, t), a2 = lerp(p1, p2, t1, t2, t), a3 = lerp(p2, p3, t2, t3, t);
        const Point b1 = lerp(a1, a2, t0, t2, t), b2 = lerp(a2, a3, t1, t3, t);
        out.push_back(lerp(b1, b2, t1, t2, t));
    }
}

bool segmentsCross(Point a, Point b, Point c, Point d) {
    const double d1 = cross(sub(b, a), sub(c, a)), d2 = cross(sub(b, a), sub(d, a));
    const double d3 = cross(sub(d, c), sub(a, c)), d4 = cross(sub(d, c), sub(b, c));
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

// The relaxation: local/global steps on the symmetric Dirichlet energy
// (|J|^2 + |J^-1|^2, J the map from a triangle's reference shape to its
// drawn shape), plus plain quadratic terms that bend the strands as little as
// may be and pull each crossing towards a right-angled cross. Each step fits
// every triangle to its nearest rotation, weighted to stand in for the
// energy's curvature, in one sparse solve; it then moves towards that fit no
// further than keeps every triangle, the strip to the outer ring included,
// the right way round, and only while the energy falls.
//
// A barycentric start squeezes nested parts of a figure by many orders of
// magnitude, far beyond what a step can mend, so the references are grown in
// stages: each triangle's reference is its present shape stretched by at most
// a bounded factor towards its ideal one, until nearly all are within reach.
class Relaxation {
public:
    using Grad = std::array<std::array<double, 3>, 2>;  // d(J column)/d(corner)

    Relaxation(const Mesh& mesh, const std::vector<int>& var, int unknowns,
               const std::vector<std::array<int, 3>>& straight, const std::vector<std::array<int, 3>>& smooth,
               const std::vector<std::array<int, 5>>& arms)
        : mesh_(mesh), var_(var), unknowns_(unknowns), straight_(straight), smooth_(smooth), arms_(arms) {
        // The ideal shape of each triangle, of side 1: equilateral, or in a
        // face's fan a slice of the regular polygon round the face's centre.
        ideal_.resize(mesh.tris.size());
        for (size_t k = 0; k < mesh.tris.size(); ++k) {
            double bx = 1, by = 0, cx = 0.5, cy = std::sqrt(3.0) / 2;
            if (const int ring = mesh.tris[k].fan; ring >= 3) {
                const double half = std::numbers::pi / ring, leg = 0.5 / std::sin(half);
                bx = cx = leg * std::cos(half);
                by = -leg * std::sin(half);
                cy = leg * std::sin(half);
            }
            const double det = bx * cy - cx * by;
            const double inv[2][2] = {{cy / det, -cx / det}, {-by / det, bx / det}};
            for (int c = 0; c < 2; ++c) ideal_[k][c] = {-(inv[0][c] + inv[1][c]), inv[0][c], inv[1][c]};
        }
        reference_ = ideal_;
        crossWeight_.assign(arms.size(), kCross);
        weight_.assign(mesh.tris.size(), 1.0);
        for (size_t k = 0; k < mesh.tris.size(); ++k)
            if (mesh.tris[k].free) weight_[k] = kStripWeight;
    }

    // Sets each triangle's reference to its present shape stretched along its
    // principal directions by at most `factor` towards the ideal one (0: the
    // ideal itself). The strip keeps its present shape. Returns whether all
    // but a few triangles are within `factor` of their ideal size.
    bool stepReferences(const std::vector<Point>& pos, double factor) {
        int far = 0, inner = 0;
        for (size_t k = 0; k < mesh_.tris.size(); ++k) {
            const Tri& t = mesh_.tris[k];
            const Svd d = svd(jacobianWith(pos, k, ideal_[k]));
            auto toward = [&](double s) { return factor > 0 ? std::clamp(1.0, s / factor, s * factor) : 1.0; };
            const double r1 = t.free ? d.s1 : toward(d.s1), r2 = t.free ? d.s2 : toward(d.s2);
            if (!t.free) {
                ++inner;
                const double size = std::sqrt(d.s1 * d.s2);
                far += factor > 0 && (size * factor < 1 || size > factor);
                weight_[k] = r1 * r2;  // the reference's area against the ideal one
            }
            // reference gradients = ideal ones times rot(-theta) diag(1/r1, 1/r2) rot(-phi)
            const double ct = std::cos(d.theta), st = std::sin(d.theta), cp = std::cos(d.phi), sp = std::sin(d.phi);
            const double A[2][2] = {{ct / r1, st / r2}, {-st / r1, ct / r2}};
            const double M[2][2] = {{A[0][0] * cp - A[0][1] * sp, A[0][0] * sp + A[0][1] * cp},
                                    {A[1][0] * cp - A[1][1] * sp, A[1][0] * sp + A[1][1] * cp}};
            for (int c = 0; c < 2; ++c)
                for (int corner = 0; corner < 3; ++corner)
                    reference_[k][c][corner] = ideal_[k][0][corner] * M[0][c] + ideal_[k][1][corner] * M[1][c];
        }
        return far <= inner / 50;
    }

    // Takes up to `maxSteps` steps from `pos`; returns the number taken.
    int run(std::vector<Point>& pos, int maxSteps) {
        double energy = this->energy(pos);
        int steps = 0;
        std::vector<Eigen::Triplet<double>> trip;
        std::vector<Point> dir(pos.size()), trial(pos.size());
        int idle = 0;  // steps in a row that gained too little
        while (steps < maxSteps && std::isfinite(energy) && idle < kIdleSteps) {
            ++steps;
            // The matrix keeps its pattern from step to step: the first step
            // finds where each entry goes, the others add straight there.
            trip.clear();
            size_t entry = 0;
            double* values = matrix_.valuePtr();
            if (patterned_) std::fill(values, values + matrix_.nonZeros(), 0.0);
            Eigen::VectorXd rhs = Eigen::VectorXd::Zero(2 * unknowns_);
            // A residual row: sum of coef * coordinate, to equal target.
            struct Entry {
                int vertex, coord;
                double coef;
            };
            // Adds the terms sum over rows of weight * (row . x - target)^2
            // for rows over the same `count` coordinates.
            auto addTerms = [&](const Entry* vars, int count, const double (*coef)[6], const double* target, int rows,
                                double weight) {
                double K[6][6] = {}, r[6] = {};
                for (int row = 0; row < rows; ++row)
                    for (int i = 0; i < count; ++i) {
                        r[i] += weight * coef[row][i] * target[row];
                        for (int j = 0; j < count; ++j) K[i][j] += weight * coef[row][i] * coef[row][j];
                    }
                for (int i = 0; i < count; ++i) {
                    const int vi = var_[vars[i].vertex];
                    if (vi < 0) continue;
                    const int at = 2 * vi + vars[i].coord;
                    rhs[at] += r[i];
                    for (int j = 0; j < count; ++j) {
                        const int vj = var_[vars[j].vertex];
                        if (vj < 0) {
                            const Point p = pos[vars[j].vertex];
                            rhs[at] -= K[i][j] * (vars[j].coord == 0 ? p.x : p.y);
                        } else if (patterned_) {
                            values[slot_[entry++]] += K[i][j];
                        } else {
                            trip.emplace_back(at, 2 * vj + vars[j].coord, K[i][j]);
                        }
                    }
                }
            };
            auto addRow = [&](const Entry* e, int count, double target, double weight) {
                double coef[1][6] = {};
                for (int i = 0; i < count; ++i) coef[0][i] = e[i].coef;
                addTerms(e, count, coef, &target, 1, weight);
            };
            for (size_t k = 0; k < mesh_.tris.size(); ++k) {
                const Tri& t = mesh_.tris[k];
                const Svd d = svd(jacobian(pos, k));
                // W = U diag(w1, w2) U^T with U = rot(phi); the nearest rotation turns by phi + theta.
                auto weightFor = [](double s) {
                    if (std::abs(s - 1) < 1e-8) return 2.0;
                    return std::min(std::sqrt(std::max((s - 1 / (s * s * s)) / (s - 1), 0.0)), kMaxWeight);
                };
                const double w1 = weightFor(d.s1), w2 = weightFor(d.s2);
                const double cu = std::cos(d.phi), su = std::sin(d.phi);
                const double W[2][2] = {{w1 * cu * cu + w2 * su * su, (w1 - w2) * cu * su},
                                        {(w1 - w2) * cu * su, w1 * su * su + w2 * cu * cu}};
                const double cr = std::cos(d.phi + d.theta), sr = std::sin(d.phi + d.theta);
                const double R[2][2] = {{cr, -sr}, {sr, cr}};
                const int v[3] = {t.a, t.b, t.c};
                // Coordinates: x of the three corners, then y.
                Entry vars[6];
                for (int q = 0; q < 2; ++q)
                    for (int corner = 0; corner < 3; ++corner) vars[3 * q + corner] = {v[corner], q, 0};
                double coef[4][6] = {}, target[4] = {};
                for (int r = 0; r < 2; ++r)
                    for (int c = 0; c < 2; ++c) {
                        const int row = 2 * r + c;
                        for (int q = 0; q < 2; ++q) {
                            target[row] += W[r][q] * R[q][c];
                            for (int corner = 0; corner < 3; ++corner)
                                coef[row][3 * q + corner] = W[r][q] * reference_[k][c][corner];
                        }
                    }
                addTerms(vars, 6, coef, target, 4, weight_[k]);
            }
            auto addBends = [&](const std::vector<std::array<int, 3>>& bends, double w) {
                for (const auto& b : bends)
                    for (int q = 0; q < 2; ++q) {
                        const Entry e[3] = {{b[0], q, 1}, {b[2], q, 1}, {b[1], q, -2}};
                        addRow(e, 3, 0.0, w);
                    }
            };
            addBends(straight_, kStraight);
            addBends(smooth_, kSmooth);
            // Each crossing towards the right-angled cross nearest to it.
            for (size_t c = 0; c < arms_.size(); ++c) {
                const auto& a = arms_[c];
                Point m = meanOf(turnedArms(pos, a));
                for (int k = 0; k < 4; ++k) {
                    for (int q = 0; q < 2; ++q) {
                        const Entry e[2] = {{a[k + 1], q, 1}, {a[0], q, -1}};
                        addRow(e, 2, q == 0 ? m.x : m.y, crossWeight_[c]);
                    }
                    m = {-m.y, m.x};  // the next arm's a quarter turn on
                }
            }
            if (!patterned_) {
                matrix_.resize(2 * unknowns_, 2 * unknowns_);
                matrix_.setFromTriplets(trip.begin(), trip.end());
                slot_.clear();
                const int* outer = matrix_.outerIndexPtr();
                const int* inner = matrix_.innerIndexPtr();
                for (const auto& t : trip)
                    slot_.push_back(static_cast<int>(
                        std::lower_bound(inner + outer[t.col()], inner + outer[t.col() + 1], t.row()) - inner));
                solver_.analyzePattern(matrix_);
                patterned_ = true;
            }
            solver_.factorize(matrix_);
            if (solver_.info() != Eigen::Success) break;
            const Eigen::VectorXd fit = solver_.solve(rhs);
            for (size_t u = 0; u < pos.size(); ++u)
                dir[u] = var_[u] < 0 ? Point{} : Point{fit[2 * var_[u]] - pos[u].x, fit[2 * var_[u] + 1] - pos[u].y};
            double alpha = 1;
            for (const Tri& t : mesh_.tris) alpha = std::min(alpha, 0.8 * flipStep(pos, dir, t));
            bool better = false, worthIt = false;
            for (int tries = 0; tries < 30 && !better; ++tries, alpha /= 2) {
                for (size_t u = 0; u < pos.size(); ++u) trial[u] = {pos[u].x + alpha * dir[u].x, pos[u].y + alpha * dir[u].y};
                const double e = this->energy(trial);
                if (e < energy) {
                    better = true;
                    worthIt = energy - e >= kTolerance * energy;
                    pos.swap(trial);
                    energy = e;
                }
            }
            if (!better) break;
            idle = worthIt ? 0 : idle + 1;
        }
        return steps;
    }

    // The energy, infinite once any triangle is flat or turned over.
    double energy(const std::vector<Point>& pos) const {
        double f = 0;
        for (size_t k = 0; k < mesh_.tris.size(); ++k) {
            const Tri& t = mesh_.tris[k];
            if (cross(sub(pos[t.b], pos[t.a]), sub(pos[t.c], pos[t.a])) <= 0)
                return std::numeric_limits<double>::infinity();
            const Mat J = jacobian(pos, k);
            const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
            const double fro = J[0][0] * J[0][0] + J[0][1] * J[0][1] + J[1][0] * J[1][0] + J[1][1] * J[1][1];
            f += weight_[k] * (fro + fro / (det * det));
        }
        auto bends = [&](const std::vector<std::array<int, 3>>& list, double w) {
            for (const auto& b : list) {
                const Point a = pos[b[0]], c = pos[b[1]], d = pos[b[2]];
                const double x = a.x + d.x - 2 * c.x, y = a.y + d.y - 2 * c.y;
                f += w * (x * x + y * y);
            }
        };
        bends(straight_, kStraight);
        bends(smooth_, kSmooth);
        for (size_t c = 0; c < arms_.size(); ++c) {
            const auto z = turnedArms(pos, arms_[c]);
            const Point m = meanOf(z);
            for (const Point& v : z) {
                const Point d = sub(v, m);
                f += crossWeight_[c] * (d.x * d.x + d.y * d.y);
            }
        }
        return f;
    }

    // Crossings where a strand bends by more than `least` (radians) or the
    // two meet at a sharper angle are pulled harder towards a right-angled
    // cross. Returns how many.
    int sharpen(const std::vector<Point>& pos, double least) {
        int sharp = 0;
        auto unit = [](Point p) {
            const double l = std::max(norm(p), 1e-300);
            return Point{p.x / l, p.y / l};
        };
        auto dot = [](Point a, Point b) { return a.x * b.x + a.y * b.y; };
        for (size_t c = 0; c < arms_.size(); ++c) {
            const auto& a = arms_[c];
            const Point at = pos[a[0]];
            // Arms 1 and 3 are one strand, 2 and 4 the other.
            const Point in1 = unit(sub(at, pos[a[3]])), out1 = unit(sub(pos[a[1]], at));
            const Point in2 = unit(sub(at, pos[a[4]])), out2 = unit(sub(pos[a[2]], at));
            const Point s = unit(sub(pos[a[1]], pos[a[3]])), t = unit(sub(pos[a[2]], pos[a[4]]));
            const bool bent = dot(in1, out1) < std::cos(least) || dot(in2, out2) < std::cos(least);
            if (bent || std::abs(dot(s, t)) > std::cos(least)) {
                crossWeight_[c] *= kSharpen;
                ++sharp;
            }
        }
        return sharp;
    }

private:
    static constexpr double kStraight = 4.0;    // a strand through its crossing
    static constexpr double kSmooth = 0.5;      // a strand between crossings
    static constexpr double kCross = 100.0;     // a crossing from a right-angled cross
    static constexpr double kSharpen = 10.0;    // the pull on a crossing found too sharp
    static constexpr double kStripWeight = 0.05;
    static constexpr double kMaxWeight = 1e4;
    static constexpr double kTolerance = 1e-4;  // a step worth taking lowers the energy by this share
    static constexpr int kIdleSteps = 3;        // ends the run after so many steps in a row that are not

    using Mat = std::array<std::array<double, 2>, 2>;
    struct Svd {
        double s1, s2, phi, theta;  // J = rot(phi) diag(s1, s2) rot(theta)
    };
    static Svd svd(const Mat& J) {
        const double E = (J[0][0] + J[1][1]) / 2, F = (J[0][0] - J[1][1]) / 2;
        const double G = (J[1][0] + J[0][1]) / 2, H = (J[1][0] - J[0][1]) / 2;
        const double Q = std::hypot(E, H), R = std::hypot(F, G);
        const double a1 = std::atan2(G, F), a2 = std::atan2(H, E);
        return {Q + R, Q - R, (a2 + a1) / 2, (a2 - a1) / 2};
    }

    Mat jacobian(const std::vector<Point>& pos, size_t k) const { return jacobianWith(pos, k, reference_[k]); }
    Mat jacobianWith(const std::vector<Point>& pos, size_t k, const Grad& g) const {
        const Tri& t = mesh_.tris[k];
        const Point p[3] = {pos[t.a], pos[t.b], pos[t.c]};
        Mat J{};
        for (int c = 0; c < 2; ++c)
            for (int corner = 0; corner < 3; ++corner) {
                J[0][c] += g[c][corner] * p[corner].x;
                J[1][c] += g[c][corner] * p[corner].y;
            }
        return J;
    }

    // The four arms of a crossing (counterclockwise), the k-th turned back by
    // k quarter turns: a right-angled cross gives four equal vectors.
    static std::array<Point, 4> turnedArms(const std::vector<Point>& pos, const std::array<int, 5>& a) {
        std::array<Point, 4> z;
        for (int k = 0; k < 4; ++k) {
            Point v = sub(pos[a[k + 1]], pos[a[0]]);
            for (int r = 0; r < k; ++r) v = {v.y, -v.x};
            z[k] = v;
        }
        return z;
    }
    static Point meanOf(const std::array<Point, 4>& z) {
        return {(z[0].x + z[1].x + z[2].x + z[3].x) / 4, (z[0].y + z[1].y + z[2].y + z[3].y) / 4};
    }

    // The least positive step along `dir` at which the triangle is flat (infinity if none).
    static double flipStep(const std::vector<Point>& pos, const std::vector<Point>& dir, const Tri& t) {
        const Point e1 = sub(pos[t.b], pos[t.a]), e2 = sub(pos[t.c], pos[t.a]);
        const Point d1 = sub(dir[t.b], dir[t.a]), d2 = sub(dir[t.c], dir[t.a]);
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

    const Mesh& mesh_;
    const std::vector<int>& var_;
    int unknowns_;
    const std::vector<std::array<int, 3>>& straight_;
    const std::vector<std::array<int, 3>>& smooth_;
    const std::vector<std::array<int, 5>>& arms_;
    std::vector<Grad> ideal_, reference_;
    std::vector<double> weight_;
    std::vector<double> crossWeight_;
    Eigen::SparseMatrix<double> matrix_;
    std::vector<int> slot_;  // where each entry of a step goes among the matrix's values
    bool patterned_ = false;
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver_;
};

// The relaxation grows squeezed triangles towards their size by at most this
// factor per stage, with this many steps per stage, and stops after so many
// steps in all unless told otherwise.
constexpr double kGrowth = 8;
constexpr int kStageSteps = 4;
constexpr int kMaxStages = 40;
constexpr int kDefaultSteps = 200;
// The share of the outer circle the drawing's own triangles fill at their
// size; and at least so far from the middle per face on the way out from
// the outer face to the farthest one.
constexpr double kFill = 0.35;
constexpr double kFaceStep = 2.5;
// Crossings sharper than this are pulled harder, in up to so many rounds of
// so many more steps.
constexpr double kLeastAngle = 40 * std::numbers::pi / 180;
constexpr int kSharpenRounds = 3;
constexpr int kSharpenSteps = 40;
// In the barycentric start, the edges from a face's centre pull this much
// against the others: weak, so that the faces that join nested parts to the
// rest open out instead of squeezing them.
constexpr double kFanWeight = 0.01;

Drawing plainLoop() {
    Drawing d;
    d.ok = true;
    d.plainLoop = true;
    Piece p;
    constexpr int kSamples = 64;
    for (int i = 0; i <= kSamples; ++i) {
        const double a = 2 * std::numbers::pi * i / kSamples;
        p.points.push_back({std::cos(a), std::sin(a)});
    }
    d.pieces.push_back(std::move(p));
    d.minX = d.minY = -1;
    d.maxX = d.maxY = 1;
    return d;
}

}  // namespace

Drawing layout(const std::vector<int>& terms, const Options& options) {
    if (terms.empty()) return plainLoop();
    Drawing out;
    const int m = static_cast<int>(terms.size());
    if (m % 2 != 0) {
        out.error = "the sequence has an odd number of terms";
        return out;
    }
    const int n = m / 2;
    // Crossings numbered in order of first occurrence.
    std::map<int, int> indexOf;
    std::vector<int> labelOf, overPos(n, -1), underPos(n, -1), crossingAt(m);
    for (int i = 0; i < m; ++i) {
        const int label = std::abs(terms[i]);
        auto [it, fresh] = indexOf.emplace(label, static_cast<int>(labelOf.size()));
        if (fresh) labelOf.push_back(label);
        if (it->second >= n) {
            out.error = "a crossing does not occur exactly twice";
            return out;
        }
        int& slot = terms[i] > 0 ? overPos[it->second] : underPos[it->second];
        if (slot >= 0 || terms[i] == 0) {
            out.error = "a crossing does not occur once over and once under";
            return out;
        }
        slot = i;
        crossingAt[i] = it->second;
    }
    // The sequence has passed the checks above, so a code the reader refuses
    // is one that no plane figure has.
    const Handedness hand = crossingHandedness(terms);
    if (!hand.error.empty()) {
        out.error = kNotPlane;
        return out;
    }
    std::vector<int> sign(n);
    for (size_t k = 0; k < hand.labels.size(); ++k) sign[indexOf.at(hand.labels[k])] = hand.sign[k];

    // Darts: 2i runs along the piece i (term i to term i+1), 2i+1 back along it.
    const int D = 2 * m;
    auto prevEdge = [&](int p) { return (p - 1 + m) % m; };
    std::vector<int> rotNext(D), rotPrev(D), tailOf(D);
    for (int c = 0; c < n; ++c) {
        const int p = overPos[c], q = underPos[c];
        const int overOut = 2 * p, overIn = 2 * prevEdge(p) + 1, underOut = 2 * q, underIn = 2 * prevEdge(q) + 1;
        // Counterclockwise round the crossing.
        const std::array<int, 4> ring = sign[c] > 0 ? std::array<int, 4>{overOut, underOut, overIn, underIn}
                                                    : std::array<int, 4>{overOut, underIn, overIn, underOut};
        for (int k = 0; k < 4; ++k) {
            rotNext[ring[k]] = ring[(k + 1) % 4];
            rotPrev[ring[k]] = ring[(k + 3) % 4];
            tailOf[ring[k]] = c;
        }
    }
    // Faces: after arriving along d, leave by the dart just clockwise of its reverse.
    std::vector<int> faceOf(D, -1);
    std::vector<std::vector<int>> faces;
    for (int d0 = 0; d0 < D; ++d0) {
        if (faceOf[d0] >= 0) continue;
        std::vector<int> face;
        for (int d = d0; faceOf[d] < 0; d = rotPrev[d ^ 1]) {
            faceOf[d] = static_cast<int>(faces.size());
            face.push_back(d);
        }
        faces.push_back(std::move(face));
    }
    const int F = static_cast<int>(faces.size());
    if (F != n + 2) {
        out.error = kNotPlane;
        return out;
    }

    // Outer faces to try: the most central in the dual graph first (least
    // far from every other face), the larger first among equals.
    std::vector<int> outerOrder(F);
    std::vector<int> ecc(F, 0);
    {
        std::vector<std::set<int>> dual(F);
        for (int d = 0; d < D; ++d) dual[faceOf[d]].insert(faceOf[d ^ 1]);
        for (int f = 0; f < F; ++f) {
            std::vector<int> dist(F, -1);
            std::queue<int> q;
            dist[f] = 0;
            q.push(f);
            while (!q.empty()) {
                const int g = q.front();
                q.pop();
                ecc[f] = std::max(ecc[f], dist[g]);
                for (int h : dual[g])
                    if (dist[h] < 0) {
                        dist[h] = dist[g] + 1;
                        q.push(h);
                    }
            }
        }
        for (int f = 0; f < F; ++f) outerOrder[f] = f;
        std::stable_sort(outerOrder.begin(), outerOrder.end(), [&](int a, int b) {
            return ecc[a] != ecc[b] ? ecc[a] < ecc[b] : faces[a].size() > faces[b].size();
        });
    }

    // Mesh vertices: crossings, then points along each piece, then for each
    // face its corners and centre (the outer face: a ring outside instead).
    int arcEnd = n;
    std::vector<int> arcStart(m), arcCount(m);
    for (int i = 0; i < m; ++i) {
        arcCount[i] = crossingAt[i] == crossingAt[(i + 1) % m] ? 3 : 2;
        arcStart[i] = arcEnd;
        arcEnd += arcCount[i];
    }
    auto arcPoints = [&](int d) {
        const int i = d / 2;
        std::vector<int> pts;
        for (int k = 0; k < arcCount[i]; ++k) pts.push_back(arcStart[i] + k);
        if (d % 2) std::reverse(pts.begin(), pts.end());
        return pts;
    };
    auto buildMesh = [&](int outer) {
        Mesh mesh;
        int next = arcEnd;
        std::set<std::pair<int, int>> edgeSet;
        auto addTri = [&](int a, int b, int c) {
            mesh.tris.push_back({a, b, c});
            for (auto [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
                edgeSet.insert({std::min(u, v), std::max(u, v)});
        };
        for (int f = 0; f < F; ++f) {
            const auto& face = faces[f];
            std::vector<int> ring;
            const int k = static_cast<int>(face.size());
            for (int j = 0; j < k; ++j) {
                const int d = face[j];
                const int corner = next++;
                const int before = arcPoints(face[(j + k - 1) % k]).back();
                const std::vector<int> along = arcPoints(d);
                addTri(before, tailOf[d], corner);
                addTri(corner, tailOf[d], along.front());
                ring.push_back(corner);
                ring.insert(ring.end(), along.begin(), along.end());
            }
            mesh.longestRing = std::max(mesh.longestRing, static_cast<int>(ring.size()));
            if (f == outer) {
                // A ring of extra points round the outside, joined to the
                // face's own ring by a strip, so that the strands along the
                // outer face stay free to move.
                const int r0 = next;
                const int k2 = static_cast<int>(ring.size());
                next += k2;
                for (int j = 0; j < k2; ++j) {
                    const int j1 = (j + 1) % k2;
                    addTri(ring[j], ring[j1], r0 + j1);
                    addTri(ring[j], r0 + j1, r0 + j);
                    mesh.tris.end()[-1].free = mesh.tris.end()[-2].free = true;
                    mesh.boundary.push_back(r0 + j);
                }
                continue;
            }
            const int centre = next++;
            mesh.centres.push_back(centre);
            for (size_t j = 0; j < ring.size(); ++j) {
                addTri(centre, ring[j], ring[(j + 1) % ring.size()]);
                mesh.tris.back().fan = static_cast<int>(ring.size());
            }
        }
        mesh.vertexCount = next;
        mesh.edges.assign(edgeSet.begin(), edgeSet.end());
        return mesh;
    };

    // The start: the outer ring on a circle, every other point at the mean of
    // its neighbours (Tutte). That is a plane drawing in exact arithmetic,
    // but a deeply nested part can shrink below what doubles tell apart; then
    // another outer face is tried.
    Mesh mesh;
    std::vector<Point> pos;
    std::vector<int> var;
    int unknowns = 0;
    int inner = 0;
    double radius = 1;
    bool started = false;
    for (int attempt = 0; attempt < F && !started; ++attempt) {
        mesh = buildMesh(outerOrder[attempt]);
        const int V = mesh.vertexCount;
        inner = 0;
        for (const Tri& t : mesh.tris) inner += !t.free;
        // The circle that the mesh's own triangles, equilateral of side 1,
        // fill to the chosen share.
        radius = std::sqrt(inner * std::sqrt(3.0) / 4 / (kFill * std::numbers::pi));
        // A long chain of faces needs room to stretch out from the middle,
        // and the longest face room to lie across the circle folded double.
        radius = std::max(radius, kFaceStep * ecc[outerOrder[attempt]]);
        radius = std::max(radius, 0.5 * mesh.longestRing);
        pos.assign(V, Point{});
        var.assign(V, 0);
        const int B = static_cast<int>(mesh.boundary.size());
        for (int j = 0; j < B; ++j) {
            const double a = 2 * std::numbers::pi * j / B;
            pos[mesh.boundary[j]] = {radius * std::cos(a), radius * std::sin(a)};
            var[mesh.boundary[j]] = -1;
        }
        unknowns = 0;
        for (int v = 0; v < V; ++v)
            if (var[v] >= 0) var[v] = unknowns++;
        std::vector<Eigen::Triplet<double>> trip;
        Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(unknowns, 2);
        std::vector<double> degree(V, 0);
        std::vector<bool> isCentre(V, false);
        for (int c : mesh.centres) isCentre[c] = true;
        for (const auto& [i, j] : mesh.edges) {
            const double w = isCentre[i] || isCentre[j] ? kFanWeight : 1.0;
            degree[i] += w;
            degree[j] += w;
            for (auto [u, t] : {std::pair{i, j}, std::pair{j, i}}) {
                if (var[u] < 0) continue;
                if (var[t] < 0) {
                    rhs(var[u], 0) += w * pos[t].x;
                    rhs(var[u], 1) += w * pos[t].y;
                } else {
                    trip.emplace_back(var[u], var[t], -w);
                }
            }
        }
        for (int v = 0; v < V; ++v)
            if (var[v] >= 0) trip.emplace_back(var[v], var[v], degree[v]);
        Eigen::SparseMatrix<double> L(unknowns, unknowns);
        L.setFromTriplets(trip.begin(), trip.end());
        Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(L);
        if (solver.info() != Eigen::Success) continue;
        const Eigen::MatrixXd sol = solver.solve(rhs);
        for (int v = 0; v < V; ++v)
            if (var[v] >= 0) pos[v] = {sol(var[v], 0), sol(var[v], 1)};
        // All triangles must turn one way; mirror so that it is counterclockwise.
        int positive = 0, negative = 0;
        for (const Tri& t : mesh.tris) {
            const double a = cross(sub(pos[t.b], pos[t.a]), sub(pos[t.c], pos[t.a]));
            positive += a > 0;
            negative += a < 0;
        }
        const int all = static_cast<int>(mesh.tris.size());
        if (negative == all)
            for (Point& p : pos) p.x = -p.x;
        started = positive == all || negative == all;
    }
    if (!started) {
        out.error = "parts of it are nested too deeply to be laid out";
        return out;
    }

    // The three points through each strand at each crossing, and along each piece.
    std::vector<std::array<int, 3>> straight, smooth;
    for (int i = 0; i < m; ++i) {
        const int before = arcPoints(2 * prevEdge(i)).back();
        straight.push_back({before, crossingAt[i], arcStart[i]});
        for (int k = 0; k + 2 < arcCount[i] + 2; ++k) {
            auto at = [&](int j) {
                return j == 0 ? crossingAt[i] : j == arcCount[i] + 1 ? crossingAt[(i + 1) % m] : arcStart[i] + j - 1;
            };
            smooth.push_back({at(k), at(k + 1), at(k + 2)});
        }
    }
    // The four arms of each crossing, in the order they turn round it.
    std::vector<std::array<int, 5>> arms;
    for (int c = 0; c < n; ++c) {
        const int p = overPos[c], q = underPos[c];
        const int oOut = arcStart[p], oIn = arcPoints(2 * prevEdge(p)).back();
        const int uOut = arcStart[q], uIn = arcPoints(2 * prevEdge(q)).back();
        arms.push_back(sign[c] > 0 ? std::array<int, 5>{c, oOut, uOut, oIn, uIn}
                                   : std::array<int, 5>{c, oOut, uIn, oIn, uOut});
    }
    {
        // Counterclockwise the four turns from arm to arm add up to one whole
        // turn, clockwise to three: then the order is reversed.
        const auto& a = arms[0];
        auto angle = [&](int v) { return std::atan2(pos[v].y - pos[a[0]].y, pos[v].x - pos[a[0]].x); };
        double turn = 0;
        for (int k = 0; k < 4; ++k) {
            double d = angle(a[(k + 1) % 4 + 1]) - angle(a[k + 1]);
            while (d <= 0) d += 2 * std::numbers::pi;
            turn += d;
        }
        if (turn > 4 * std::numbers::pi)
            for (auto& b : arms) std::swap(b[2], b[4]);
    }
    const double side = 1;  // the length the relaxation gives the mesh's edges
    if (options.optimise && unknowns > 0) {
        Relaxation relax(mesh, var, unknowns, straight, smooth, arms);
        int budget = options.maxIterations > 0 ? options.maxIterations : kDefaultSteps;
        for (int stage = 0; stage < kMaxStages && budget > 0; ++stage) {
            // The last stage aims every triangle at its own size and shape.
            const bool last = relax.stepReferences(pos, kGrowth) && relax.stepReferences(pos, 0);
            const int used = relax.run(pos, last ? budget : std::min(budget, kStageSteps));
            budget -= used;
            out.iterations += used;
            if (last) break;
        }
        // Strands that cross at too sharp an angle read as touching.
        for (int round = 0; round < kSharpenRounds && relax.sharpen(pos, kLeastAngle) > 0; ++round)
            out.iterations += relax.run(pos, kSharpenSteps);
    }
    // Match the handedness of the drawing to that of the crossings.
    {
        const int p = overPos[0], q = underPos[0];
        const Point o = sub(pos[arcStart[p]], pos[arcPoints(2 * prevEdge(p)).back()]);
        const Point u = sub(pos[arcStart[q]], pos[arcPoints(2 * prevEdge(q)).back()]);
        if ((cross(o, u) > 0) != (sign[0] > 0))
            for (Point& pt : pos) pt.x = -pt.x;
    }

    // The pieces: smooth curves through the points, straight where smoothing crosses.
    std::vector<std::vector<int>> chain(m);
    for (int i = 0; i < m; ++i) {
        chain[i].push_back(crossingAt[i]);
        for (int k = 0; k < arcCount[i]; ++k) chain[i].push_back(arcStart[i] + k);
        chain[i].push_back(crossingAt[(i + 1) % m]);
    }
    auto controls = [&](int i) {
        std::vector<Point> c;
        c.push_back(pos[arcPoints(2 * prevEdge(i)).back()]);
        for (int v : chain[i]) c.push_back(pos[v]);
        c.push_back(pos[arcStart[(i + 1) % m]]);
        return c;
    };
    std::vector<std::vector<Point>> straightPieces(m), smoothPieces(m);
    for (int i = 0; i < m; ++i) {
        const std::vector<Point> c = controls(i);
        straightPieces[i].assign(c.begin() + 1, c.end() - 1);
        std::vector<Point>& s = smoothPieces[i];
        s.push_back(c[1]);
        for (size_t k = 1; k + 2 < c.size(); ++k) catmullRom(c[k - 1], c[k], c[k + 1], c[k + 2], 6, s);
    }
    // A smoothed piece keeps its curve only if it meets no other piece (and
    // not itself) away from its ends. Straight pieces follow the mesh, so
    // they never meet; each round that changes something straightens one
    // more piece, so the rounds end.
    struct Box {
        double x0, y0, x1, y1;
    };
    auto boxOf = [](const std::vector<Point>& a) {
        Box b{a[0].x, a[0].y, a[0].x, a[0].y};
        for (const Point& p : a) b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
        return b;
    };
    auto meets = [](const std::vector<Point>& a, const std::vector<Point>& b, bool same) {
        for (size_t i = 0; i + 1 < a.size(); ++i)
            for (size_t j = same ? i + 2 : 0; j + 1 < b.size(); ++j)
                if (segmentsCross(a[i], a[i + 1], b[j], b[j + 1])) return true;
        return false;
    };
    std::vector<std::vector<Point>> chosen = smoothPieces;
    std::vector<Box> boxes;
    for (const auto& c : chosen) boxes.push_back(boxOf(c));
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < m; ++i) {
            if (chosen[i] == straightPieces[i]) continue;
            bool bad = meets(chosen[i], chosen[i], true);
            for (int j = 0; j < m && !bad; ++j) {
                const Box& a = boxes[i];
                const Box& b = boxes[j];
                if (j == i || a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0) continue;
                bad = meets(chosen[i], chosen[j], false);
            }
            if (bad) {
                chosen[i] = straightPieces[i];
                boxes[i] = boxOf(chosen[i]);
                changed = true;
            }
        }
    }
    for (int i = 0; i < m; ++i) out.pieces.push_back({i, chosen[i]});

    // Crossings, gaps and labels.
    for (int c = 0; c < n; ++c) {
        const Point at = pos[c];
        Crossing cr{labelOf[c], at, at, sign[c]};
        const int q = underPos[c];
        const Point a = out.pieces[prevEdge(q)].points.end()[-2], b = out.pieces[q].points[1];
        Point dir = sub(b, a);
        const double len = std::max(norm(dir), 1e-12);
        dir = {dir.x / len, dir.y / len};
        const double room = std::min(norm(sub(a, at)), norm(sub(b, at)));
        out.gaps.push_back({labelOf[c], at, dir, std::min(0.2 * side, 0.45 * room)});
        // The label in the widest free sector between the four strands.
        std::vector<double> angles;
        for (Point p : {a, b, out.pieces[prevEdge(overPos[c])].points.end()[-2], out.pieces[overPos[c]].points[1]})
            angles.push_back(std::atan2(p.y - at.y, p.x - at.x));
        std::sort(angles.begin(), angles.end());
        double widest = -1, mid = 0;
        for (size_t k = 0; k < 4; ++k) {
            const double from = angles[k], to = k + 1 < 4 ? angles[k + 1] : angles[0] + 2 * std::numbers::pi;
            if (to - from > widest) {
                widest = to - from;
                mid = (from + to) / 2;
            }
        }
        const double r = 0.6 * std::min(side, room * 1.5);
        cr.labelAt = {at.x + r * std::cos(mid), at.y + r * std::sin(mid)};
        out.crossings.push_back(cr);
    }
    out.minX = out.minY = std::numeric_limits<double>::infinity();
    out.maxX = out.maxY = -std::numeric_limits<double>::infinity();
    for (const Piece& p : out.pieces)
        for (Point pt : p.points) {
            out.minX = std::min(out.minX, pt.x);
            out.maxX = std::max(out.maxX, pt.x);
            out.minY = std::min(out.minY, pt.y);
            out.maxY = std::max(out.maxY, pt.y);
        }
    out.ok = true;
    assignLabelPositions(out);
    return out;
}

}  // namespace cw::drawing
