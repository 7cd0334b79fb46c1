// The relaxation's energy terms in closed form (triangle_energy.h).
#include "drawing/triangle_energy.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace cw::drawing {

using Eigen::Matrix2d;
using Eigen::Vector2d;

double curvatureWeight(double s) {
    constexpr double kMaxWeight = 1e4;
    if (std::abs(s - 1) < 1e-8) return 2.0;
    return std::min(std::sqrt(std::max((s - 1 / (s * s * s)) / (s - 1), 0.0)), kMaxWeight);
}

NewtonTerms newtonTerms(const Stretch& d, double scale) {
    NewtonTerms n;
    const double s1 = d.s1, s2 = d.s2;
    // The principal directions: u1 at angle theta, u2 a quarter turn on, v = R^T u.
    const Vector2d twice = d.doubleAngle();
    const double cosT = std::sqrt(std::max((1 + twice.x()) / 2, 0.0));
    const double sinT = std::copysign(std::sqrt(std::max((1 - twice.x()) / 2, 0.0)), twice.y());
    const Vector2d u1(cosT, sinT), u2(-sinT, cosT);
    const Matrix2d rotation = d.rotation();
    const Vector2d v1 = rotation.transpose() * u1, v2 = rotation.transpose() * u2;
    // df/ds_i = 2 s_i - 2 / s_i^3 and d2f/ds_i^2 = 2 + 6 / s_i^4, halved.
    const double f1 = s1 - 1 / (s1 * s1 * s1), f2 = s2 - 1 / (s2 * s2 * s2);
    n.gradient = scale * (f1 * u1 * v1.transpose() + f2 * u2 * v2.transpose());
    n.mode[0] = u1 * v1.transpose();
    n.mode[1] = u2 * v2.transpose();
    n.mode[2] = (u2 * v1.transpose() - u1 * v2.transpose()) / std::sqrt(2.0);
    n.mode[3] = (u2 * v1.transpose() + u1 * v2.transpose()) / std::sqrt(2.0);
    n.value[0] = scale * (1 + 3 / (s1 * s1 * s1 * s1));
    n.value[1] = scale * (1 + 3 / (s2 * s2 * s2 * s2));
    n.value[2] = scale * std::abs(f1 + f2) / (s1 + s2);
    // (f1 - f2) / (s1 - s2) without the cancellation: 1 + (s1^2 + s1 s2 + s2^2) / (s1 s2)^3.
    const double p = s1 * s2;
    n.value[3] = scale * (1 + (s1 * s1 + p + s2 * s2) / (p * p * p));
    return n;
}

CrossForm crossForm() {
    // The turned arms from the points: v = B x.
    Eigen::Matrix<double, 8, 10> b = Eigen::Matrix<double, 8, 10>::Zero();
    Matrix2d turn = Matrix2d::Identity();
    for (int k = 0; k < 4; ++k) {
        b.block<2, 2>(2 * k, 2 * (k + 1)) = turn;
        b.block<2, 2>(2 * k, 0) = -turn;
        turn = (Matrix2d() << 0, 1, -1, 0).finished() * turn;  // (x, y) to (y, -x) once more
    }
    // Less the mean: I - (1/4) 1 1^T in each coordinate.
    Eigen::Matrix<double, 8, 8> centre = Eigen::Matrix<double, 8, 8>::Identity();
    for (int k = 0; k < 4; ++k)
        for (int l = 0; l < 4; ++l) centre.block<2, 2>(2 * k, 2 * l) -= Matrix2d::Identity() / 4;
    CrossForm q = b.transpose() * centre * b;
    // Exact zeros where no term is, so that the pattern does not hang on rounding.
    for (double& v : q.reshaped())
        if (std::abs(v) < 1e-12) v = 0;
    return q;
}

}  // namespace cw::drawing
