// The linear system of one relaxation step: quadratic terms over the
// unknown coordinates gathered into a sparse symmetric matrix of 2 x 2
// blocks (a point's x and y) and a right-hand side. The first assembly
// works out the pattern and where each term goes; the later ones, with the
// terms in the same order, add straight into place.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <Eigen/Core>
#include <Eigen/SparseCore>

namespace cw::drawing {

// The system over the unknown coordinates 2u, 2u + 1 of unknown u. Only one
// triangle of the symmetric matrix is stored, with the points already in
// the fill-reducing order the factorisation takes them in, so that no step
// has to reorder a copy of it.
class StepSystem {
public:
    using Positions = std::vector<Eigen::Vector2d>;

    // `unknownOf` gives each mesh point's unknown (-1 when fixed); it must
    // outlive the system.
    StepSystem(const std::vector<int>& unknownOf, int unknownCount)
        : unknownOf_(unknownOf), size_(2 * unknownCount) {}

    // Starts an assembly at `position` (kept by reference until the next
    // begin; the fixed points' coordinates are read from it): the matrix
    // and the right-hand side are all zeros.
    void begin(const Positions& position);

    // Adds value * x[(point, coord)] x[(point2, coord2)] (twice over the
    // symmetric pair) to the energy's quadratic part: one entry of its
    // Hessian over two. A fixed point's coordinate goes to the right-hand side.
    void addEntry(int point, int coord, int point2, int coord2, double value) {
        if (!patterned_) {
            record(point, coord, point2, coord2, value);
            return;
        }
        // What the first assembly found this entry to be.
        const int target = target_[entry_++];
        if (target >= 0) values_[static_cast<std::size_t>(target)] += value;
        else if (target == kFixedColumn) rhs_[2 * unknownOf_[point] + coord] -= value * (*position_)[point2][coord2];
    }

    // Adds a triangle's terms: over its corners' coordinates (corner i,
    // coordinate q) the Hessian's block w2(q, q2) * shape(i, j), and the
    // linear part linear(q, i).
    void addTriangle(const std::array<int, 3>& corner, const Eigen::Matrix2d& w2, const Eigen::Matrix3d& shape,
                     const Eigen::Matrix<double, 2, 3>& linear);
    // The same with any symmetric Hessian block over the corners'
    // coordinates, numbered row by row (row 3q + i, column 3q2 + j).
    void addTriangle(const std::array<int, 3>& corner, const Eigen::Matrix<double, 6, 6, Eigen::RowMajor>& block,
                     const Eigen::Matrix<double, 2, 3>& linear);

    // Adds `value` to the right-hand side at (point, coord) when the point is an unknown.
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

    // Ends an assembly: the matrix is ready for the solver. True on the
    // first assembly, when its pattern is new.
    bool finish();

    // The blocks above the diagonal of each block column, points in the
    // solver's order (set by the first finish).
    const std::vector<std::vector<int>>& rowsAbove() const { return rowsAbove_; }
    // The diagonal blocks, then the blocks above it column by column, four
    // values each, row by row.
    const std::vector<double>& values() const { return values_; }
    // The right-hand side in the coordinates' own order.
    const Eigen::VectorXd& rhs() const { return rhs_; }
    // Point p of the unknowns is block pointOrder()[p] of the matrix.
    const std::vector<int>& pointOrder() const { return pointOrder_; }

private:
    // The first assembly's addEntry: finds where the entry goes.
    [[gnu::noinline]] void record(int point, int coord, int point2, int coord2, double value);
    // The first assembly's addTriangle. Its own record: for each coordinate
    // of a free corner, the entries against fixed corners in order; then the
    // entries that land in the matrix, each with its place.
    void recordTriangle(const std::array<int, 3>& corner, const double* block, const Eigen::Matrix<double, 2, 3>& linear);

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

}  // namespace cw::drawing
