// Layout of a figure: rotation system from the handedness of the crossings,
// faces, a triangulated mesh of the diagram, a barycentric (Tutte) layout with
// the most central face outside, then a relaxation that keeps every triangle
// the right way round, evens out the edges and straightens the strands through
// the crossings.
#include "drawing/drawing.h"

#include <Eigen/Sparse>
#include <LBFGS.h>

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
    bool free = false;  // joins the drawing to the outer circle: only kept from flipping
};

struct Mesh {
    int vertexCount = 0;
    std::vector<Tri> tris;
    std::vector<std::pair<int, int>> edges;
    std::vector<int> boundary;  // in order round the outer face
    std::vector<bool> onCircle;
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

class Energy {
public:
    Energy(const Mesh& mesh, std::vector<Point> fixed, std::vector<int> varIndex, double side,
           std::vector<std::array<int, 3>> straight, std::vector<std::array<int, 3>> smooth,
           std::vector<std::array<int, 4>> square)
        : mesh_(mesh), fixed_(std::move(fixed)), var_(std::move(varIndex)), side_(side),
          straight_(std::move(straight)), smooth_(std::move(smooth)), square_(std::move(square)) {}

    double operator()(const Eigen::VectorXd& x, Eigen::VectorXd& grad) {
        ++evaluations_;
        grad.setZero(x.size());
        auto pos = [&](int v) {
            const int k = var_[v];
            return k < 0 ? fixed_[v] : Point{x[2 * k], x[2 * k + 1]};
        };
        auto add = [&](int v, double gx, double gy) {
            const int k = var_[v];
            if (k >= 0) {
                grad[2 * k] += gx;
                grad[2 * k + 1] += gy;
            }
        };
        double f = 0;
        const double area0 = std::sqrt(3.0) / 4 * side_ * side_;
        for (const Tri& t : mesh_.tris) {
            const Point a = pos(t.a), b = pos(t.b), c = pos(t.c);
            const double A = 0.5 * cross(sub(b, a), sub(c, a));
            if (A <= 0) return std::numeric_limits<double>::infinity();
            const double r = A / area0;
            if (t.free && r >= 1) continue;
            f += kBarrier * (r - 1 - std::log(r));
            const double dA = kBarrier * (1 - 1 / r) / area0;
            // dA/da = 0.5 * perp(c - b) etc.
            add(t.a, dA * 0.5 * (b.y - c.y), dA * 0.5 * (c.x - b.x));
            add(t.b, dA * 0.5 * (c.y - a.y), dA * 0.5 * (a.x - c.x));
            add(t.c, dA * 0.5 * (a.y - b.y), dA * 0.5 * (b.x - a.x));
        }
        for (auto [i, j] : mesh_.edges) {
            if (mesh_.onCircle[i] || mesh_.onCircle[j]) continue;
            const Point d = sub(pos(i), pos(j));
            const double len = std::max(norm(d), 1e-12);
            const double e = (len - side_) / side_;
            f += e * e;
            const double g = 2 * e / side_ / len;
            add(i, g * d.x, g * d.y);
            add(j, -g * d.x, -g * d.y);
        }
        auto bend = [&](const std::array<int, 3>& s, double w) {
            const Point a = pos(s[0]), c = pos(s[1]), b = pos(s[2]);
            const Point r{(a.x + b.x - 2 * c.x) / side_, (a.y + b.y - 2 * c.y) / side_};
            f += w * (r.x * r.x + r.y * r.y);
            const double g = 2 * w / side_;
            add(s[0], g * r.x, g * r.y);
            add(s[2], g * r.x, g * r.y);
            add(s[1], -2 * g * r.x, -2 * g * r.y);
        };
        for (const auto& s : straight_) bend(s, kStraight);
        for (const auto& s : smooth_) bend(s, kSmooth);
        // The two strands at right angles: (over . under)^2 / (|over|^2 |under|^2).
        for (const auto& q : square_) {
            const Point o = sub(pos(q[1]), pos(q[0])), u = sub(pos(q[3]), pos(q[2]));
            const double p = o.x * u.x + o.y * u.y;
            const double A = std::max(o.x * o.x + o.y * o.y, 1e-18), B = std::max(u.x * u.x + u.y * u.y, 1e-18);
            f += kSquare * p * p / (A * B);
            const double go = 2 * kSquare * p / (A * B), gs = 2 * kSquare * p * p / (A * B);
            const Point dO{go * u.x - gs * o.x / A, go * u.y - gs * o.y / A};
            const Point dU{go * o.x - gs * u.x / B, go * o.y - gs * u.y / B};
            add(q[1], dO.x, dO.y);
            add(q[0], -dO.x, -dO.y);
            add(q[3], dU.x, dU.y);
            add(q[2], -dU.x, -dU.y);
        }
        if (f < best_) {
            best_ = f;
            bestX_ = x;
        }
        return f;
    }

    const Eigen::VectorXd& best() const { return bestX_; }
    int evaluations() const { return evaluations_; }

private:
    static constexpr double kBarrier = 1.0;
    static constexpr double kStraight = 4.0;
    static constexpr double kSmooth = 0.5;
    static constexpr double kSquare = 100.0;
    const Mesh& mesh_;
    std::vector<Point> fixed_;
    std::vector<int> var_;
    double side_;
    std::vector<std::array<int, 3>> straight_, smooth_;
    std::vector<std::array<int, 4>> square_;
    double best_ = std::numeric_limits<double>::infinity();
    int evaluations_ = 0;
    Eigen::VectorXd bestX_;
};

constexpr int kMaxReweightRounds = 40;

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
    const Handedness hand = crossingHandedness(terms);
    if (!hand.error.empty()) {
        out.error = hand.error;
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
        out.error = "the sequence cannot be drawn in the plane";
        return out;
    }

    // The outer face: the most central one in the dual graph.
    int outer = 0;
    {
        std::vector<std::set<int>> dual(F);
        for (int d = 0; d < D; ++d) dual[faceOf[d]].insert(faceOf[d ^ 1]);
        int bestEcc = std::numeric_limits<int>::max();
        size_t bestSize = 0;
        for (int f = 0; f < F; ++f) {
            std::vector<int> dist(F, -1);
            std::queue<int> q;
            dist[f] = 0;
            q.push(f);
            int ecc = 0;
            while (!q.empty()) {
                const int g = q.front();
                q.pop();
                ecc = std::max(ecc, dist[g]);
                for (int h : dual[g])
                    if (dist[h] < 0) {
                        dist[h] = dist[g] + 1;
                        q.push(h);
                    }
            }
            if (ecc < bestEcc || (ecc == bestEcc && faces[f].size() > bestSize)) {
                bestEcc = ecc;
                bestSize = faces[f].size();
                outer = f;
            }
        }
    }

    // Mesh vertices: crossings, then points along each piece, face centres, corners.
    Mesh mesh;
    int next = n;
    std::vector<int> arcStart(m), arcCount(m);
    for (int i = 0; i < m; ++i) {
        arcCount[i] = crossingAt[i] == crossingAt[(i + 1) % m] ? 3 : 2;
        arcStart[i] = next;
        next += arcCount[i];
    }
    auto arcPoints = [&](int d) {
        const int i = d / 2;
        std::vector<int> pts;
        for (int k = 0; k < arcCount[i]; ++k) pts.push_back(arcStart[i] + k);
        if (d % 2) std::reverse(pts.begin(), pts.end());
        return pts;
    };
    std::set<std::pair<int, int>> edgeSet;
    auto addTri = [&](int a, int b, int c) {
        mesh.tris.push_back({a, b, c, false});
        for (auto [u, v] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) edgeSet.insert({std::min(u, v), std::max(u, v)});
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
        if (f == outer) {
            // A ring of extra points round the outside, joined to the face's
            // own ring by a strip, so that the strands along the outer face
            // stay free to move.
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
        for (size_t j = 0; j < ring.size(); ++j) addTri(centre, ring[j], ring[(j + 1) % ring.size()]);
    }
    mesh.vertexCount = next;
    mesh.onCircle.assign(next, false);
    for (int v : mesh.boundary) mesh.onCircle[v] = true;
    mesh.edges.assign(edgeSet.begin(), edgeSet.end());

    // Tutte: the outer ring on the unit circle, every other vertex at the mean of its neighbours.
    const int V = mesh.vertexCount;
    std::vector<Point> pos(V);
    std::vector<int> var(V, 0);
    const int B = static_cast<int>(mesh.boundary.size());
    for (int j = 0; j < B; ++j) {
        const double a = 2 * std::numbers::pi * j / B;
        pos[mesh.boundary[j]] = {std::cos(a), std::sin(a)};
        var[mesh.boundary[j]] = -1;
    }
    int unknowns = 0;
    for (int v = 0; v < V; ++v)
        if (var[v] >= 0) var[v] = unknowns++;
    // Then a few rounds with each edge weighted by its length: short edges
    // pull less, so that parts squeezed into a corner open out. Any positive
    // weights keep the layout plane.
    std::vector<double> weight(mesh.edges.size(), 1.0);
    const double side0 = std::sqrt(4 * std::numbers::pi / (std::sqrt(3.0) * static_cast<double>(mesh.tris.size())));
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver;
    // In floating point a deeply nested part can collapse to triangles of no
    // area; then the reweighting goes on until every triangle has a side.
    auto allTurnOneWay = [&] {
        int positive = 0, negative = 0;
        for (const Tri& t : mesh.tris) {
            const double a = cross(sub(pos[t.b], pos[t.a]), sub(pos[t.c], pos[t.a]));
            positive += a > 0;
            negative += a < 0;
        }
        return positive == static_cast<int>(mesh.tris.size()) || negative == static_cast<int>(mesh.tris.size());
    };
    for (int round = 0; round <= options.reweightRounds || (round < kMaxReweightRounds && !allTurnOneWay()); ++round) {
        std::vector<Eigen::Triplet<double>> trip;
        Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(unknowns, 2);
        std::vector<double> diagonal(V, 0);
        for (size_t e = 0; e < mesh.edges.size(); ++e) {
            const auto [i, j] = mesh.edges[e];
            const double w = weight[e];
            diagonal[i] += w;
            diagonal[j] += w;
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
            if (var[v] >= 0) trip.emplace_back(var[v], var[v], diagonal[v]);
        Eigen::SparseMatrix<double> L(unknowns, unknowns);
        L.setFromTriplets(trip.begin(), trip.end());
        if (round == 0) solver.analyzePattern(L);
        solver.factorize(L);
        if (solver.info() != Eigen::Success) {
            out.error = "the layout could not be solved";
            return out;
        }
        const Eigen::MatrixXd sol = solver.solve(rhs);
        for (int v = 0; v < V; ++v)
            if (var[v] >= 0) pos[v] = {sol(var[v], 0), sol(var[v], 1)};
        for (size_t e = 0; e < mesh.edges.size(); ++e)
            weight[e] *= std::max(norm(sub(pos[mesh.edges[e].first], pos[mesh.edges[e].second])) / side0, 1e-9);
    }
    // Triangles the other way round: mirror so that all are counterclockwise.
    {
        double total = 0;
        for (const Tri& t : mesh.tris) total += cross(sub(pos[t.b], pos[t.a]), sub(pos[t.c], pos[t.a]));
        if (total < 0)
            for (Point& p : pos) p.x = -p.x;
    }

    // The three points through each strand at each crossing, and along each piece.
    std::vector<std::array<int, 3>> straight, smooth;
    for (int i = 0; i < m; ++i) {
        const int before = arcPoints(2 * prevEdge(i)).back();
        straight.push_back({before, crossingAt[i], arcStart[i]});
        for (int k = 0; k + 2 < arcCount[i] + 2; ++k) {
            auto at = [&](int j) { return j == 0 ? crossingAt[i] : j == arcCount[i] + 1 ? crossingAt[(i + 1) % m] : arcStart[i] + j - 1; };
            smooth.push_back({at(k), at(k + 1), at(k + 2)});
        }
    }
    std::vector<std::array<int, 4>> square;
    for (int c = 0; c < n; ++c) {
        const int p = overPos[c], q = underPos[c];
        square.push_back({arcPoints(2 * prevEdge(p)).back(), arcStart[p], arcPoints(2 * prevEdge(q)).back(), arcStart[q]});
    }
    const double side = std::sqrt(4 * std::numbers::pi / (std::sqrt(3.0) * static_cast<double>(mesh.tris.size())));
    if (options.optimise && unknowns > 0) {
        Energy energy(mesh, pos, var, side, straight, smooth, square);
        Eigen::VectorXd x(2 * unknowns);
        for (int v = 0; v < V; ++v)
            if (var[v] >= 0) {
                x[2 * var[v]] = pos[v].x;
                x[2 * var[v] + 1] = pos[v].y;
            }
        LBFGSpp::LBFGSParam<double> param;
        param.epsilon = 1e-6;
        param.epsilon_rel = 1e-7;
        param.m = 8;
        param.max_linesearch = 60;
        // A failed line search restarts from the best layout so far, with
        // the Wolfe and the plain Armijo condition in turn.
        int left = options.maxIterations > 0 ? options.maxIterations : 1500 + 100 * n;
        for (int attempt = 0; attempt < 12 && left > 0; ++attempt) {
            param.max_iterations = left;
            param.linesearch = attempt % 2 == 0 ? LBFGSpp::LBFGS_LINESEARCH_BACKTRACKING_WOLFE
                                                : LBFGSpp::LBFGS_LINESEARCH_BACKTRACKING_ARMIJO;
            LBFGSpp::LBFGSSolver<double> solver(param);
            double fx = 0;
            if (attempt > 0) x = energy.best();
            const int before = energy.evaluations();
            try {
                solver.minimize(energy, x, fx);
                left -= energy.evaluations() - before;
                break;
            } catch (const std::exception&) {
                left -= std::max(1, energy.evaluations() - before);
                ++out.restarts;
            }
        }
        out.iterations = energy.evaluations();
        const Eigen::VectorXd& best = energy.best();
        if (best.size() == x.size())
            for (int v = 0; v < V; ++v)
                if (var[v] >= 0) pos[v] = {best[2 * var[v]], best[2 * var[v] + 1]};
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
    // not itself) away from its ends.
    auto meets = [](const std::vector<Point>& a, const std::vector<Point>& b, bool same) {
        for (size_t i = 0; i + 1 < a.size(); ++i)
            for (size_t j = same ? i + 2 : 0; j + 1 < b.size(); ++j)
                if (segmentsCross(a[i], a[i + 1], b[j], b[j + 1])) return true;
        return false;
    };
    std::vector<std::vector<Point>> chosen = smoothPieces;
    for (int round = 0; round < 3; ++round) {
        bool changed = false;
        for (int i = 0; i < m; ++i) {
            if (chosen[i] == straightPieces[i]) continue;
            bool bad = meets(chosen[i], chosen[i], true);
            for (int j = 0; j < m && !bad; ++j)
                if (j != i) bad = meets(chosen[i], chosen[j], false);
            if (bad) {
                chosen[i] = straightPieces[i];
                changed = true;
            }
        }
        if (!changed) break;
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
        const double r = 0.45 * std::min(side, room * 1.5);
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
    return out;
}

}  // namespace cw::drawing
