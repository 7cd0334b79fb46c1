// The linear system of one relaxation step: quadratic terms over the
// unknown coordinates gathered into a sparse symmetric matrix of 2 x 2
// blocks (a point's x and y) and a right-hand side. The first assembly
// only notes which points each term couples; finish() works out the
// pattern and where each term goes, and every later assembly, with the
// terms in the same order, adds straight into place.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <Eigen/Core>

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
            record(point, coord, point2, coord2);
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

    // Ends an assembly. The first time, it works out the pattern from the
    // terms noted and returns true: the values and the right-hand side are
    // then all zeros, and the same terms must be assembled once more. Every
    // later time it returns false and the system is ready for the solver.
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
    // The first assembly's addEntry: notes the pair of points it couples.
    void record(int point, int coord, int point2, int coord2);
    // Notes the pair of unknowns (row >= column) that a term couples and
    // returns its number among the pairs noted.
    int notePair(int row, int column) {
        pairs_.push_back({row, column});
        return static_cast<int>(pairs_.size()) - 1;
    }
    // Where the block of unknowns (row, column) lies among the blocks
    // (pattern set): its number, times 2, plus 1 when the stored block is
    // its transpose.
    int placeOf(int row, int column) const;

    const std::vector<int>& unknownOf_;
    int size_;
    const Positions* position_ = nullptr;
    Eigen::VectorXd rhs_;
    // The pairs of unknowns (row, column), row >= column, that the first
    // assembly's terms couple, in order.
    std::vector<std::array<int, 2>> pairs_;
    // Per call of addEntry, in order: where its value goes among the
    // matrix's values, or one of these.
    static constexpr int kNowhere = -1;      // a row of a fixed point, or above the diagonal
    static constexpr int kFixedColumn = -2;  // onto the right-hand side, times a fixed point's coordinate
    std::vector<int> target_;
    std::vector<int> pointOrder_;
    std::vector<std::vector<int>> rowsAbove_;
    std::vector<int> columnStart_;  // the number of the first block above the diagonal of each column
    // Per addTriangle, in order: for its corner pairs (0, 1), (0, 2) and
    // (1, 2), the place of their block (placeOf), or -1 when a corner is fixed.
    std::vector<std::array<int, 3>> trianglePlaces_;
    std::size_t triangle_ = 0;
    std::vector<double> values_;  // the matrix's values, once its pattern is set
    std::size_t entry_ = 0;
    bool patterned_ = false;
};

}  // namespace cw::drawing
