// The pieces of the relaxation's energy that a step works from: a
// triangle's stretches in closed form, the weights of the fit to a
// rotation, the Newton terms of the symmetric Dirichlet energy, and the
// quadratic form of a crossing's distance from the right-angled crosses.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include <Eigen/Core>
#include <Eigen/LU>

namespace cw::drawing {

// The length of (x, y): the plain square root where the squares can neither
// overflow nor lose their digits, which is nearly always; std::hypot, many
// times slower, elsewhere.
inline double planeLength(double x, double y);

// What a step needs of a triangle's J (det J > 0 expected), in closed form:
// its principal stretches s1 >= s2 > 0, the nearest rotation U V^T and, for
// x1, x2 given per stretch, U diag(x1, x2) U^T. J splits into a rotation
// scaled by q and a reflection scaled by r; s1 = q + r.
struct Stretch {
    explicit Stretch(const Eigen::Matrix2d& j);
    double e, f, g, h, q, r;
    double s1 = 0, s2 = 0;
    Eigen::Matrix2d rotation() const;
    Eigen::Matrix2d along(double x1, double x2) const;
    // The first principal direction (U's first column) at twice its angle:
    // (cos, sin); (1, 0) when the stretches are equal.
    Eigen::Vector2d doubleAngle() const;
};

// Small and called per triangle per step: defined here to be inlined.
inline double planeLength(double x, double y) {
    const double m = std::max(std::abs(x), std::abs(y));
    if (m > 1e-150 && m < 1e150) return std::sqrt(x * x + y * y);
    return std::hypot(x, y);
}

inline Stretch::Stretch(const Eigen::Matrix2d& j)
    : e((j(0, 0) + j(1, 1)) / 2), f((j(0, 0) - j(1, 1)) / 2), g((j(1, 0) + j(0, 1)) / 2), h((j(1, 0) - j(0, 1)) / 2),
      q(planeLength(e, h)), r(planeLength(f, g)) {
    s1 = q + r;
    s2 = j.determinant() / s1;  // not q - r, which cancels on a squeezed triangle
}

inline Eigen::Matrix2d Stretch::rotation() const { return (Eigen::Matrix2d() << e, -h, h, e).finished() / q; }

inline Eigen::Vector2d Stretch::doubleAngle() const {
    if (!(r > 0)) return {1, 0};
    return {(f * e - g * h) / (r * q), (g * e + f * h) / (r * q)};
}

inline Eigen::Matrix2d Stretch::along(double x1, double x2) const {
    Eigen::Matrix2d m = Eigen::Matrix2d::Identity() * ((x1 + x2) / 2);
    if (r > 0) {
        const Eigen::Vector2d twice = doubleAngle();
        const double c = twice.x(), s = twice.y(), k = (x1 - x2) / 2;
        m += k * (Eigen::Matrix2d() << c, s, s, -c).finished();
    }
    return m;
}

// The weight that makes the quadratic fit to a rotation stand in for the
// energy's curvature along a principal direction stretched by s (s > 0);
// at most 1e4.
double curvatureWeight(double s);

// Half the energy |J|^2 + |J^-1|^2 of one triangle, times `scale`, to
// second order about J: its gradient in J and its Hessian as four modes
// (2 x 2 matrices, orthonormal) with their curvatures, all at least zero.
// With J = U diag(s1, s2) V^T: the stretches u1 v1^T and u2 v2^T, the
// twist (u2 v1^T - u1 v2^T) / sqrt 2 and the flip (u2 v1^T + u1 v2^T) / sqrt 2.
// Only the twist's curvature can be negative (a triangle squeezed below
// its size); it is taken by its size then, which keeps the sum positive
// definite and its steps short along the twist.
struct NewtonTerms {
    Eigen::Matrix2d gradient;
    std::array<Eigen::Matrix2d, 4> mode;
    std::array<double, 4> value{};
};
NewtonTerms newtonTerms(const Stretch& d, double scale);

// A crossing's term sum |v_k - mean|^2, v_k its k-th arm (from the
// crossing's point) turned back by k quarter turns, as x^T Q x over its
// five points' coordinates: the crossing's point at rows 0, 1, then the
// four arms' ends at 2k, 2k + 1 (k = 1..4). Exact zeros where no term is.
using CrossForm = Eigen::Matrix<double, 10, 10>;
CrossForm crossForm();

}  // namespace cw::drawing
