// The step system's sparse assembly against a plain dense one: random
// triangles and single entries over points some of which are fixed, the
// matrix read back from its blocks in the solver's order and the
// right-hand side with the fixed points moved over.
#include "drawing/step_system.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

namespace cw::drawing {
namespace {

// One random assembly: how many points, how many of them are fixed, how many triangles and
// symmetric single entries, and the seed that makes the case repeatable.
struct StepCase {
    int points;
    int fixed;  // the first so many points are fixed
    int triangles;
    int entries;
    unsigned seed;
};

class StepSystemAssembly : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepSystemAssembly, MatchesDenseAssembly) {
    const StepCase k = GetParam();
    // Every random draw comes from this one generator, so the seed fixes the positions, the
    // unknown numbering and all values.
    std::mt19937 rng(k.seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::uniform_int_distribution<int> anyPoint(0, k.points - 1);
    // Unknowns numbered in an order of their own, not the points' order.
    std::vector<int> unknownOf(static_cast<std::size_t>(k.points), -1);
    // Fixed points keep -1 in unknownOf; after the shuffle, each free point gets its place in free
    // as its unknown number.
    std::vector<int> free;
    for (int p = k.fixed; p < k.points; ++p) free.push_back(p);
    std::shuffle(free.begin(), free.end(), rng);
    for (std::size_t n = 0; n < free.size(); ++n) unknownOf[static_cast<std::size_t>(free[n])] = static_cast<int>(n);
    const int unknowns = static_cast<int>(free.size());
    // Positions are drawn for every point, but only the fixed ones enter the expected right-hand
    // side.
    StepSystem::Positions position(static_cast<std::size_t>(k.points));
    for (auto& p : position) p = {u(rng), u(rng)};

    using Block6 = Eigen::Matrix<double, 6, 6, Eigen::RowMajor>;
    struct Tri {
        std::array<int, 3> corner;
        // Block row 3*q+i is coordinate q of corner i, so the x coordinates come first and then
        // the y; adding m to its transpose keeps the block symmetric.
        Block6 block;
        Eigen::Matrix<double, 2, 3> linear;
    };
    struct Entry {
        // Coordinate a (0 or 1) of point p against coordinate b of point p2.
        int p, a, p2, b;
        double value;
    };
    std::vector<Tri> tris;
    for (int t = 0; t < k.triangles; ++t) {
        Tri tri;
        // Corners are drawn again until all three differ.
        do tri.corner = {anyPoint(rng), anyPoint(rng), anyPoint(rng)};
        while (tri.corner[0] == tri.corner[1] || tri.corner[1] == tri.corner[2] || tri.corner[0] == tri.corner[2]);
        const Block6 m = Block6::NullaryExpr([&] { return u(rng); });
        tri.block = m + m.transpose();
        tri.linear = Eigen::Matrix<double, 2, 3>::NullaryExpr([&] { return u(rng); });
        tris.push_back(tri);
    }
    std::vector<Entry> entries;
    for (int e = 0; e < k.entries; ++e) entries.push_back({anyPoint(rng), static_cast<int>(rng() % 2), anyPoint(rng),
                                                            static_cast<int>(rng() % 2), u(rng)});

    // The dense form over all points' coordinates.
    const int all = 2 * k.points;
    // Dense index 2*point+coordinate: coordinate 1 of point 3 is index 7.
    Eigen::MatrixXd h = Eigen::MatrixXd::Zero(all, all);
    Eigen::VectorXd g = Eigen::VectorXd::Zero(all);
    for (const Tri& t : tris)
        for (int q = 0; q < 2; ++q)
            for (int i = 0; i < 3; ++i) {
                g[2 * t.corner[i] + q] += t.linear(q, i);
                for (int q2 = 0; q2 < 2; ++q2)
                    for (int j = 0; j < 3; ++j) h(2 * t.corner[i] + q, 2 * t.corner[j] + q2) += t.block(3 * q + i, 3 * q2 + j);
            }
    for (const Entry& e : entries) {
        h(2 * e.p + e.a, 2 * e.p2 + e.b) += e.value;
        // Each entry goes in at both mirrored places but only once on the diagonal, so h stays
        // symmetric; assemble adds entries the same way.
        if (2 * e.p + e.a != 2 * e.p2 + e.b) h(2 * e.p2 + e.b, 2 * e.p + e.a) += e.value;
    }
    Eigen::MatrixXd expected(2 * unknowns, 2 * unknowns);
    Eigen::VectorXd expectedRhs(2 * unknowns);
    // Row r of the expected system is coordinate r%2 of the point free[r/2]; the fixed points'
    // columns leave the matrix and, multiplied by their positions, are subtracted from g.
    for (int r = 0; r < 2 * unknowns; ++r) {
        const int pr = 2 * free[static_cast<std::size_t>(r / 2)] + r % 2;
        expectedRhs[r] = g[pr];
        for (int p = 0; p < k.fixed; ++p)
            for (int c = 0; c < 2; ++c) expectedRhs[r] -= h(pr, 2 * p + c) * position[static_cast<std::size_t>(p)][c];
        for (int c = 0; c < 2 * unknowns; ++c) expected(r, c) = h(pr, 2 * free[static_cast<std::size_t>(c / 2)] + c % 2);
    }

    // The system is told which points are unknowns and what their numbers are; fixed points,
    // marked -1, are left out of its matrix.
    StepSystem system(unknownOf, unknowns);
    auto assemble = [&] {
        system.begin(position);
        for (const Tri& t : tris) system.addTriangle(t.corner, t.block, t.linear);
        for (const Entry& e : entries) {
            system.addEntry(e.p, e.a, e.p2, e.b, e.value);
            if (2 * e.p + e.a != 2 * e.p2 + e.b) system.addEntry(e.p2, e.b, e.p, e.a, e.value);
        }
        return system.finish();
    };
    // The first assembly is expected to return true and lay out the pattern; the identical
    // assemblies after it must return false.
    ASSERT_TRUE(assemble());  // the pattern
    // Twice over: the values must start from zero each time.
    for (int round = 0; round < 2; ++round) {
        ASSERT_FALSE(assemble());
        const std::vector<int>& order = system.pointOrder();
        std::vector<int> unknownAt(order.size());
        // pointOrder maps each unknown to its solver block, and unknownAt inverts that map, so
        // solver block b lands at its unknown's rows in got.
        for (std::size_t n = 0; n < order.size(); ++n) unknownAt[static_cast<std::size_t>(order[n])] = static_cast<int>(n);
        const std::vector<double>& v = system.values();
        Eigen::MatrixXd got = Eigen::MatrixXd::Zero(2 * unknowns, 2 * unknowns);
        for (int b = 0; b < unknowns; ++b) {
            const int x = 2 * unknownAt[static_cast<std::size_t>(b)];
            const std::size_t at = 4 * static_cast<std::size_t>(b);
            // Each diagonal block takes four values; its off-diagonal pair is read from the third,
            // and the second is not read.
            got(x, x) = v[at];
            got(x + 1, x) = got(x, x + 1) = v[at + 2];
            got(x + 1, x + 1) = v[at + 3];
        }
        // Off-diagonal blocks follow the diagonal ones, column by column, in the rows listed above
        // each column, with four row-major values each, written at both mirrored places; pairs not
        // listed stay zero and must be zero in the dense form too.
        std::size_t block = static_cast<std::size_t>(unknowns);
        for (int c = 0; c < unknowns; ++c)
            for (int r : system.rowsAbove()[static_cast<std::size_t>(c)]) {
                const int xr = 2 * unknownAt[static_cast<std::size_t>(r)], xc = 2 * unknownAt[static_cast<std::size_t>(c)];
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b) got(xr + a, xc + b) = got(xc + b, xr + a) = v[4 * block + 2 * static_cast<std::size_t>(a) + static_cast<std::size_t>(b)];
                ++block;
            }
        // Every stored value must belong to a block read above, with none left over.
        EXPECT_EQ(4 * block, v.size());
        EXPECT_LT((got - expected).cwiseAbs().maxCoeff(), 1e-12) << "round " << round;
        EXPECT_LT((system.rhs() - expectedRhs).cwiseAbs().maxCoeff(), 1e-12) << "round " << round;
    }
}

// The cases range from no fixed points and no entries to a third of the points fixed.
INSTANTIATE_TEST_SUITE_P(Random, StepSystemAssembly,
                         ::testing::Values(StepCase{4, 0, 2, 0, 1}, StepCase{6, 2, 5, 4, 2}, StepCase{12, 3, 20, 10, 3},
                                           StepCase{40, 8, 80, 60, 4}, StepCase{40, 0, 80, 0, 5}, StepCase{30, 10, 40, 40, 6}));

}  // namespace
}  // namespace cw::drawing
