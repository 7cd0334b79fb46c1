// The assembly of a relaxation step's system: the pattern and the
// fill-reducing order found from the pairs of points the first assembly's
// terms couple, the values added straight into place on the later ones.
#include "drawing/step_system.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>

#include <algorithm>

namespace cw::drawing {

void StepSystem::begin(const Positions& position) {
    position_ = &position;
    entry_ = 0;
    triangle_ = 0;
    rhs_.setZero(size_);
    if (patterned_) std::fill(values_.begin(), values_.end(), 0.0);
    else {
        pairs_.clear();
        target_.clear();
        trianglePlaces_.clear();
    }
}

void StepSystem::addTriangle(const std::array<int, 3>& corner, const Eigen::Matrix2d& w2, const Eigen::Matrix3d& shape,
                             const Eigen::Matrix<double, 2, 3>& linear) {
    Eigen::Matrix<double, 6, 6, Eigen::RowMajor> block;
    for (int q = 0; q < 2; ++q)
        for (int q2 = 0; q2 < 2; ++q2) block.block<3, 3>(3 * q, 3 * q2) = w2(q, q2) * shape;
    addTriangle(corner, block, linear);
}

void StepSystem::addTriangle(const std::array<int, 3>& corner, const Eigen::Matrix<double, 6, 6, Eigen::RowMajor>& block,
                             const Eigen::Matrix<double, 2, 3>& linear) {
    const std::array<int, 3> unknown{unknownOf_[corner[0]], unknownOf_[corner[1]], unknownOf_[corner[2]]};
    static constexpr std::array<std::array<int, 2>, 3> kPairs{{{0, 1}, {0, 2}, {1, 2}}};
    if (!patterned_) {
        std::array<int, 3> noted{-1, -1, -1};
        for (std::size_t k = 0; k < 3; ++k) {
            const int a = unknown[static_cast<std::size_t>(kPairs[k][0])], b = unknown[static_cast<std::size_t>(kPairs[k][1])];
            if (a >= 0 && b >= 0) noted[k] = notePair(std::max(a, b), std::min(a, b));
        }
        trianglePlaces_.push_back(noted);
        return;
    }
    const double* v = block.data();  // row 3q + i, column 3q2 + j
    auto at = [v](int q, int i, int q2, int j) { return v[(3 * q + i) * 6 + 3 * q2 + j]; };
    // The right-hand side: each free corner's linear part, then its
    // entries against the fixed corners, coordinate by coordinate.
    const bool allFree = unknown[0] >= 0 && unknown[1] >= 0 && unknown[2] >= 0;
    for (int q = 0; q < 2; ++q)
        for (int i = 0; i < 3; ++i) {
            const int u = unknown[static_cast<std::size_t>(i)];
            if (u < 0) continue;
            double& r = rhs_[2 * u + q];
            r += linear(q, i);
            if (allFree) continue;
            for (int q2 = 0; q2 < 2; ++q2)
                for (int j = 0; j < 3; ++j)
                    if (unknown[static_cast<std::size_t>(j)] < 0) r -= at(q, i, q2, j) * (*position_)[corner[static_cast<std::size_t>(j)]][q2];
        }
    // The diagonal blocks: their lower triangle.
    for (int i = 0; i < 3; ++i) {
        const int u = unknown[static_cast<std::size_t>(i)];
        if (u < 0) continue;
        double* d = values_.data() + 4 * static_cast<std::size_t>(pointOrder_[static_cast<std::size_t>(u)]);
        d[0] += at(0, i, 0, i);
        d[2] += at(1, i, 0, i);
        d[3] += at(1, i, 1, i);
    }
    // Between corners: the block whose rows are the corner of the larger unknown.
    const std::array<int, 3>& places = trianglePlaces_[triangle_++];
    for (std::size_t k = 0; k < 3; ++k) {
        if (places[k] < 0) continue;
        int row = kPairs[k][0], column = kPairs[k][1];
        if (unknown[static_cast<std::size_t>(row)] < unknown[static_cast<std::size_t>(column)]) std::swap(row, column);
        double* b = values_.data() + 4 * static_cast<std::size_t>(places[k] / 2);
        if (places[k] % 2 == 0) {
            for (int q = 0; q < 2; ++q)
                for (int q2 = 0; q2 < 2; ++q2) b[2 * q + q2] += at(q, row, q2, column);
        } else {
            for (int q = 0; q < 2; ++q)
                for (int q2 = 0; q2 < 2; ++q2) b[2 * q2 + q] += at(q, row, q2, column);
        }
    }
}

void StepSystem::record(int point, int coord, int point2, int coord2) {
    const int row = unknownOf_[point];
    const int column = unknownOf_[point2];
    const int at = 2 * row + coord, to = 2 * column + coord2;
    if (row < 0 || (column >= 0 && to > at)) target_.push_back(kNowhere);
    else if (column < 0) target_.push_back(kFixedColumn);
    else target_.push_back(4 * notePair(row, column) + 2 * coord + coord2);
}

int StepSystem::placeOf(int row, int column) const {
    const int r = pointOrder_[static_cast<std::size_t>(row)], c = pointOrder_[static_cast<std::size_t>(column)];
    const int low = std::min(r, c), high = std::max(r, c);
    const auto& rows = rowsAbove_[static_cast<std::size_t>(high)];
    const int block = columnStart_[static_cast<std::size_t>(high)] +
                      static_cast<int>(std::lower_bound(rows.begin(), rows.end(), low) - rows.begin());
    return 2 * block + (r > c ? 1 : 0);
}

bool StepSystem::finish() {
    if (patterned_) return false;
    const int points = size_ / 2;
    const auto n = static_cast<std::size_t>(points);
    // The points' pattern (lower triangle, every diagonal block) and its
    // fill-reducing order: a point's two coordinates stay together as one block.
    std::vector<std::vector<int>> below(n);  // per column, its rows below the diagonal
    for (const auto& [row, column] : pairs_)
        if (row != column) below[static_cast<std::size_t>(column)].push_back(row);
    std::size_t count = n;
    for (auto& rows : below) {
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        count += rows.size();
    }
    {
        Eigen::SparseMatrix<double> pattern(points, points);
        pattern.reserve(static_cast<Eigen::Index>(count));
        for (int column = 0; column < points; ++column) {
            pattern.startVec(column);
            pattern.insertBack(column, column) = 1;
            for (int row : below[static_cast<std::size_t>(column)]) pattern.insertBack(row, column) = 1;
        }
        pattern.finalize();
        Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> inverse;
        Eigen::AMDOrdering<int>()(pattern, inverse);
        const Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> order = inverse.inverse();
        pointOrder_.assign(order.indices().data(), order.indices().data() + points);
    }
    // The blocks above the diagonal, column by column, in that order.
    rowsAbove_.assign(n, {});
    for (std::size_t column = 0; column < n; ++column)
        for (int row : below[column]) {
            const int r = pointOrder_[static_cast<std::size_t>(row)], c = pointOrder_[column];
            rowsAbove_[static_cast<std::size_t>(std::max(r, c))].push_back(std::min(r, c));
        }
    below = {};
    columnStart_.assign(n + 1, points);
    for (std::size_t c = 0; c < n; ++c) {
        auto& rows = rowsAbove_[c];
        std::sort(rows.begin(), rows.end());
        columnStart_[c + 1] = columnStart_[c] + static_cast<int>(rows.size());
    }
    values_.assign(4 * static_cast<std::size_t>(columnStart_[n]), 0.0);
    // Where each entry lands among the blocks' values (four to a block, row
    // by row): entry (a, b) of a block stored as its transpose is its (b, a).
    for (int& target : target_) {
        if (target < 0) continue;
        const auto& [row, column] = pairs_[static_cast<std::size_t>(target / 4)];
        const int a = target / 2 % 2, b = target % 2;
        if (row == column) {
            target = 4 * pointOrder_[static_cast<std::size_t>(row)] + 2 * a + b;
            continue;
        }
        const int place = placeOf(row, column);
        target = 4 * (place / 2) + (place % 2 ? 2 * b + a : 2 * a + b);
    }
    for (auto& places : trianglePlaces_)
        for (int& place : places)
            if (place >= 0) {
                const auto& [row, column] = pairs_[static_cast<std::size_t>(place)];
                place = placeOf(row, column);
            }
    pairs_ = {};
    rhs_.setZero(size_);
    patterned_ = true;
    return true;
}

}  // namespace cw::drawing
