// The block factorisation against a dense solve, on patterns of the kinds
// the relaxation makes and on the values of later steps over one pattern.
#include "drawing/block_ldlt.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <utility>

namespace cw::drawing {
namespace {

using Edges = std::set<std::pair<int, int>>;  // (smaller, larger) block indices

// A symmetric positive definite matrix with nonzero 2 x 2 blocks on the
// diagonal and at the edges: a weighted sum of terms over the edges plus a
// diagonal that keeps it definite.
Eigen::MatrixXd randomMatrix(int n, const Edges& edges, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1, 1);
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(2 * n, 2 * n);
    for (const auto& [i, j] : edges) {
        // The term |B (x_i - x_j)|^2 with B a random 2 x 2 matrix.
        Eigen::Matrix2d b;
        b << u(rng), u(rng), u(rng), u(rng);
        const Eigen::Matrix2d h = b.transpose() * b;
        a.block<2, 2>(2 * i, 2 * i) += h;
        a.block<2, 2>(2 * j, 2 * j) += h;
        a.block<2, 2>(2 * i, 2 * j) -= h;
        a.block<2, 2>(2 * j, 2 * i) -= h;
    }
    for (int i = 0; i < n; ++i) {
        Eigen::Matrix2d b;
        b << u(rng), u(rng), u(rng), u(rng);
        a.block<2, 2>(2 * i, 2 * i) += b.transpose() * b + 0.01 * Eigen::Matrix2d::Identity();
    }
    return a;
}

// The factorisation's input from a dense matrix over `edges`.
std::vector<std::vector<int>> rowsAbove(int n, const Edges& edges) {
    std::vector<std::vector<int>> rows(static_cast<std::size_t>(n));
    for (const auto& [i, j] : edges) rows[static_cast<std::size_t>(j)].push_back(i);
    for (auto& r : rows) std::sort(r.begin(), r.end());
    return rows;
}
std::vector<double> valuesOf(const Eigen::MatrixXd& a, const std::vector<std::vector<int>>& rows) {
    std::vector<double> v;
    const int n = static_cast<int>(rows.size());
    for (int k = 0; k < n; ++k) v.insert(v.end(), {a(2 * k, 2 * k), 0.0, a(2 * k + 1, 2 * k), a(2 * k + 1, 2 * k + 1)});
    for (int j = 0; j < n; ++j)
        for (int i : rows[static_cast<std::size_t>(j)])
            v.insert(v.end(), {a(2 * i, 2 * j), a(2 * i, 2 * j + 1), a(2 * i + 1, 2 * j), a(2 * i + 1, 2 * j + 1)});
    return v;
}

Edges grid(int w, int h) {
    Edges e;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int k = y * w + x;
            if (x + 1 < w) e.insert({k, k + 1});
            if (y + 1 < h) e.insert({k, k + w});
            if (x + 1 < w && y + 1 < h) e.insert({k, k + w + 1});  // triangles
        }
    return e;
}
Edges path(int n) {
    Edges e;
    for (int k = 0; k + 1 < n; ++k) e.insert({k, k + 1});
    return e;
}
Edges randomEdges(int n, int count, unsigned seed) {
    std::mt19937 rng(seed);
    Edges e;
    while (static_cast<int>(e.size()) < count) {
        const int i = static_cast<int>(rng() % static_cast<unsigned>(n)), j = static_cast<int>(rng() % static_cast<unsigned>(n));
        if (i != j) e.insert({std::min(i, j), std::max(i, j)});
    }
    return e;
}

struct Case {
    const char* name;
    int n;
    Edges edges;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BlockLdltSolves : public ::testing::TestWithParam<Case> {};

TEST_P(BlockLdltSolves, AsADenseSolveOnEveryStep) {
    const Case& c = GetParam();
    const auto rows = rowsAbove(c.n, c.edges);
    BlockLdlt ldlt;
    ldlt.analyse(rows);
    std::mt19937 rng(5);
    // Several value sets on the one pattern, as the steps of a relaxation.
    for (int step = 0; step < 3; ++step) {
        const Eigen::MatrixXd a = randomMatrix(c.n, c.edges, rng);
        ASSERT_TRUE(ldlt.factorise(valuesOf(a, rows)));
        const Eigen::VectorXd b = Eigen::VectorXd::Random(2 * c.n);
        std::vector<double> x(b.data(), b.data() + b.size());
        ldlt.solve(x);
        const Eigen::VectorXd expected = a.ldlt().solve(b);
        const Eigen::VectorXd got = Eigen::Map<const Eigen::VectorXd>(x.data(), 2 * c.n);
        EXPECT_LT((got - expected).norm(), 1e-9 * expected.norm()) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, BlockLdltSolves,
                         ::testing::Values(Case{"one", 1, {}}, Case{"apart", 5, {}}, Case{"path", 30, path(30)},
                                           Case{"grid", 64, grid(8, 8)},
                                           // the points in no helpful order: much fill
                                           Case{"random", 40, randomEdges(40, 90, 3)},
                                           Case{"dense", 8, randomEdges(8, 28, 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BlockLdlt, RefusesAMatrixThatIsNotPositiveDefinite) {
    const Edges edges = path(3);
    const auto rows = rowsAbove(3, edges);
    std::mt19937 rng(2);
    Eigen::MatrixXd a = randomMatrix(3, edges, rng);
    BlockLdlt ldlt;
    ldlt.analyse(rows);
    ASSERT_TRUE(ldlt.factorise(valuesOf(a, rows)));
    // A negative second coordinate on the last block's diagonal.
    a(5, 5) = -1;
    EXPECT_FALSE(ldlt.factorise(valuesOf(a, rows)));
    a(5, 5) = 0;  // singular
    EXPECT_FALSE(ldlt.factorise(valuesOf(a, rows)));
}

}  // namespace
}  // namespace cw::drawing
