// The relaxation's energy terms against plain computation: the closed-form
// stretches against an SVD, the Newton terms against finite differences of
// the energy, and the crossing's quadratic form against its sum of squares.
#include "drawing/triangle_energy.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>

namespace cw::drawing {
namespace {

using Eigen::Matrix2d;
using Eigen::Matrix4d;
using Eigen::Vector2d;

// Half of |J|^2 + |J^-1|^2.
double halfEnergy(const Matrix2d& j) {
    const double det = j.determinant();
    return 0.5 * j.squaredNorm() * (1 + 1 / (det * det));
}

struct Shape {
    const char* name;
    Matrix2d j;  // det > 0
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name; }

Matrix2d rotated(double angle, double s1, double s2, double angle2) {
    const Matrix2d u = Eigen::Rotation2Dd(angle).toRotationMatrix(), v = Eigen::Rotation2Dd(angle2).toRotationMatrix();
    return u * Vector2d(s1, s2).asDiagonal() * v.transpose();
}

const Shape kShapes[] = {
    {"identity", Matrix2d::Identity()},
    {"rotation", rotated(0.7, 1, 1, 0)},
    {"evenlyGrown", rotated(-1.2, 2.5, 2.5, 0.3)},
    {"stretched", rotated(0.4, 3, 0.8, -0.9)},
    {"squeezed", rotated(2.0, 1.5, 0.05, 0.6)},      // its twist curves downwards
    {"nearlyEven", rotated(1.1, 1.0 + 1e-7, 1.0, 0.2)},
    {"sheared", (Matrix2d() << 1, 2.5, 0, 1).finished()},
    {"small", rotated(-0.3, 0.2, 0.1, 1.4)},
};

class ForEachShape : public ::testing::TestWithParam<Shape> {};

TEST_P(ForEachShape, StretchesAreTheSingularValues) {
    const Matrix2d& j = GetParam().j;
    const Stretch d(j);
    const Eigen::JacobiSVD<Matrix2d> svd(j, Eigen::ComputeFullU | Eigen::ComputeFullV);
    EXPECT_NEAR(d.s1, svd.singularValues()[0], 1e-12 * svd.singularValues()[0]);
    EXPECT_NEAR(d.s2, svd.singularValues()[1], 1e-9 * svd.singularValues()[0]);
    // The nearest rotation makes J symmetric and positive definite: R^T J.
    const Matrix2d rest = d.rotation().transpose() * j;
    EXPECT_NEAR(rest(0, 1), rest(1, 0), 1e-12 * d.s1);
    EXPECT_GT(rest.trace(), 0);
    EXPECT_NEAR(d.rotation().determinant(), 1, 1e-12);
    // U diag(x1, x2) U^T with J J^T = U diag(s^2) U^T.
    EXPECT_LT((d.along(d.s1 * d.s1, d.s2 * d.s2) - j * j.transpose()).norm(), 1e-10 * d.s1 * d.s1);
}

TEST_P(ForEachShape, NewtonTermsMatchTheEnergy) {
    const Matrix2d& j = GetParam().j;
    constexpr double kScale = 0.7;
    const NewtonTerms n = newtonTerms(Stretch(j), kScale);
    // The modes are orthonormal.
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b)
            EXPECT_NEAR((n.mode[a].array() * n.mode[b].array()).sum(), a == b ? 1.0 : 0.0, 1e-12) << a << " " << b;
    // Central differences of the energy, in steps well below J's smaller stretch.
    const double h = 1e-4 * Eigen::JacobiSVD<Matrix2d>(j).singularValues()[1];
    auto at = [&](int a, double by) {
        Matrix2d m = Matrix2d::Zero();
        m.data()[a] = by;
        return m;
    };
    Matrix2d gradient;
    Matrix4d hessian;
    for (int a = 0; a < 4; ++a) {
        gradient.data()[a] = kScale * (halfEnergy(j + at(a, h)) - halfEnergy(j - at(a, h))) / (2 * h);
        for (int b = 0; b < 4; ++b)
            hessian(a, b) = kScale *
                            (halfEnergy(j + at(a, h) + at(b, h)) - halfEnergy(j + at(a, h) - at(b, h)) -
                             halfEnergy(j - at(a, h) + at(b, h)) + halfEnergy(j - at(a, h) - at(b, h))) /
                            (4 * h * h);
    }
    const double size = hessian.norm();
    EXPECT_LT((n.gradient - gradient).norm(), 1e-6 * std::max(gradient.norm(), size * j.norm()));
    // The curvature along each mode: the energy's own, but for a twist that
    // curves downwards, which is taken by its size.
    for (int m = 0; m < 4; ++m) {
        const Eigen::Map<const Eigen::Vector4d> v(n.mode[m].data());
        const double curvature = v.dot(hessian * v);
        EXPECT_GE(n.value[m], 0);
        EXPECT_NEAR(n.value[m], m == 2 ? std::abs(curvature) : curvature, 1e-5 * size) << "mode " << m;
    }
    // Where no curvature is negative the modes give the Hessian itself.
    const Eigen::Map<const Eigen::Vector4d> twist(n.mode[2].data());
    if (twist.dot(hessian * twist) >= 0) {
        Matrix4d model = Matrix4d::Zero();
        for (int m = 0; m < 4; ++m) {
            const Eigen::Map<const Eigen::Vector4d> v(n.mode[m].data());
            model += n.value[m] * v * v.transpose();
        }
        EXPECT_LT((model - hessian).norm(), 1e-5 * size);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ForEachShape, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriangleEnergy, ASqueezedTriangleHasATwistThatCurvesDownwards) {
    // The case the size of the twist's curvature is there for.
    const Matrix2d j = rotated(0.3, 1.2, 0.1, -0.4);
    const NewtonTerms n = newtonTerms(Stretch(j), 1);
    const double f1 = 1.2 - 1 / (1.2 * 1.2 * 1.2), f2 = 0.1 - 1 / (0.1 * 0.1 * 0.1);
    EXPECT_LT(f1 + f2, 0);
    EXPECT_NEAR(n.value[2], -(f1 + f2) / 1.3, 1e-9);
}

TEST(CrossForm, IsTheSumOfSquaresOfTheTurnedArms) {
    const CrossForm q = crossForm();
    EXPECT_LT((q - q.transpose()).norm(), 1e-15);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-2, 2);
    for (int trial = 0; trial < 20; ++trial) {
        Eigen::Matrix<double, 10, 1> x;
        for (int k = 0; k < 10; ++k) x[k] = u(rng);
        std::array<Vector2d, 4> turned;
        Vector2d mean = Vector2d::Zero();
        for (int k = 0; k < 4; ++k) {
            Vector2d arm = x.segment<2>(2 * (k + 1)) - x.segment<2>(0);
            for (int r = 0; r < k; ++r) arm = {arm.y(), -arm.x()};
            turned[static_cast<std::size_t>(k)] = arm;
            mean += arm / 4;
        }
        double sum = 0;
        for (const Vector2d& v : turned) sum += (v - mean).squaredNorm();
        EXPECT_NEAR(x.dot(q * x), sum, 1e-12 * (1 + sum));
    }
    // A right-angled cross, its arms counterclockwise, anywhere: nothing.
    Eigen::Matrix<double, 10, 1> cross;
    const Vector2d centre(3, -1), arm(0.6, 0.8);
    cross << centre, centre + arm, centre + Vector2d(-arm.y(), arm.x()), centre - arm, centre + Vector2d(arm.y(), -arm.x());
    EXPECT_NEAR(cross.dot(q * cross), 0, 1e-12);
}

TEST(CurvatureWeight, MatchesTheEnergysCurvatureAtRestAndIsBounded) {
    EXPECT_DOUBLE_EQ(curvatureWeight(1), 2);
    EXPECT_NEAR(curvatureWeight(1 + 1e-6), 2, 1e-5);
    EXPECT_NEAR(curvatureWeight(2), std::sqrt((2 - 1 / 8.0) / 1), 1e-12);
    EXPECT_LE(curvatureWeight(1e-9), 1e4);
}

}  // namespace
}  // namespace cw::drawing
