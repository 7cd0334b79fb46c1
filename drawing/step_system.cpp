// The assembly of a relaxation step's system: the pattern and the
// fill-reducing order found on the first assembly, the values added straight
// into place on the later ones.
#include "drawing/step_system.h"

#include <Eigen/OrderingMethods>
#include <Eigen/SparseCore>

#include <algorithm>

namespace cw::drawing {

void StepSystem::begin(const Positions& position) {
    position_ = &position;
    entry_ = 0;
    triangleEntry_ = 0;
    rhs_.setZero(size_);
    if (patterned_) std::fill(values_.begin(), values_.end(), 0.0);
    else {
        triplets_.clear();
        target_.clear();
        triangleRecord_.clear();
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
    if (!patterned_) {
        recordTriangle(corner, block.data(), linear);
        return;
    }
    auto value = [&](int code) { return block.data()[code]; };
    const int* at = triangleRecord_.data() + triangleEntry_;
    // The right-hand side in the first assembly's order, row by row.
    const int* fixed = at + 1;
    const int* fixedEnd = fixed + at[0];
    for (int q = 0; q < 2; ++q)
        for (int i = 0; i < 3; ++i) {
            addRhs(corner[i], q, linear(q, i));
            for (; fixed != fixedEnd && *fixed / 6 == 3 * q + i; ++fixed) {
                const int column = *fixed % 6;
                rhs_[2 * unknownOf_[corner[i]] + q] -= value(*fixed) * (*position_)[corner[column % 3]][column / 3];
            }
        }
    const int count = *fixedEnd;
    const int* entry = fixedEnd + 1;
    for (int n = 0; n < count; ++n, ++entry) {
        const auto e = static_cast<unsigned>(*entry);
        values_[e / kCodes] += value(static_cast<int>(e % kCodes));
    }
    triangleEntry_ = static_cast<std::size_t>(entry - triangleRecord_.data());
}

void StepSystem::recordTriangle(const std::array<int, 3>& corner, const double* block,
                                const Eigen::Matrix<double, 2, 3>& linear) {
    auto value = [&](int code) { return block[code]; };
    const std::size_t fixedCount = triangleRecord_.size();
    triangleRecord_.push_back(0);
    std::vector<int> inMatrix;
    for (int q = 0; q < 2; ++q)
        for (int i = 0; i < 3; ++i) {
            addRhs(corner[i], q, linear(q, i));
            for (int q2 = 0; q2 < 2; ++q2)
                for (int j = 0; j < 3; ++j) {
                    const int code = (3 * q + i) * 6 + 3 * q2 + j;
                    const std::size_t before = target_.size();
                    record(corner[i], q, corner[j], q2, value(code));
                    const int target = target_[before];
                    target_.pop_back();
                    if (target == kFixedColumn) {
                        triangleRecord_.push_back(code);
                        ++triangleRecord_[fixedCount];
                    } else if (target >= 0) {
                        inMatrix.push_back(target * static_cast<int>(kCodes) + code);
                    }
                }
        }
    triangleRecord_.push_back(static_cast<int>(inMatrix.size()));
    triangleRecord_.insert(triangleRecord_.end(), inMatrix.begin(), inMatrix.end());
}

void StepSystem::record(int point, int coord, int point2, int coord2, double value) {
    const int row = unknownOf_[point];
    const int column = unknownOf_[point2];
    const int at = 2 * row + coord, to = 2 * column + coord2;
    if (row < 0 || (column >= 0 && to > at)) {
        target_.push_back(kNowhere);
    } else if (column < 0) {
        target_.push_back(kFixedColumn);
        rhs_[at] -= value * (*position_)[point2][coord2];
    } else {
        target_.push_back(static_cast<int>(triplets_.size()));
        triplets_.emplace_back(at, to, value);
    }
}

bool StepSystem::finish() {
    if (patterned_) return false;
    // The points' pattern and its fill-reducing order: a point's two
    // coordinates stay together as one block.
    const int points = size_ / 2;
    {
        std::vector<Eigen::Triplet<double>> pairs;
        pairs.reserve(triplets_.size());
        for (const auto& t : triplets_) pairs.emplace_back(t.row() / 2, t.col() / 2, 1.0);
        Eigen::SparseMatrix<double> pattern(points, points);
        pattern.setFromTriplets(pairs.begin(), pairs.end());
        Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> inverse;
        Eigen::AMDOrdering<int>()(pattern, inverse);
        const Eigen::PermutationMatrix<Eigen::Dynamic, Eigen::Dynamic, int> order = inverse.inverse();
        pointOrder_.assign(order.indices().data(), order.indices().data() + points);
    }
    // The blocks above the diagonal, column by column, in that order.
    rowsAbove_.assign(static_cast<std::size_t>(points), {});
    for (const auto& t : triplets_) {
        const int r = pointOrder_[static_cast<std::size_t>(t.row() / 2)];
        const int c = pointOrder_[static_cast<std::size_t>(t.col() / 2)];
        if (r != c) rowsAbove_[static_cast<std::size_t>(std::max(r, c))].push_back(std::min(r, c));
    }
    std::vector<int> columnStart(static_cast<std::size_t>(points) + 1, points);
    for (std::size_t c = 0; c < rowsAbove_.size(); ++c) {
        auto& rows = rowsAbove_[c];
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        columnStart[c + 1] = columnStart[c] + static_cast<int>(rows.size());
    }
    // Where each recorded entry lands among the blocks' values (four to
    // a block, row by row): entry (i, j) of the lower triangle is entry
    // (j, i) of the block above the diagonal when the order swaps its
    // points.
    std::vector<int> slot(triplets_.size());
    values_.assign(4 * static_cast<std::size_t>(columnStart[static_cast<std::size_t>(points)]), 0.0);
    for (std::size_t k = 0; k < triplets_.size(); ++k) {
        const auto& t = triplets_[k];
        int r = pointOrder_[static_cast<std::size_t>(t.row() / 2)], c = pointOrder_[static_cast<std::size_t>(t.col() / 2)];
        int a = t.row() % 2, b = t.col() % 2;
        int block = r;  // on the diagonal, where a >= b
        if (r != c) {
            if (r > c) {
                std::swap(r, c);
                std::swap(a, b);
            }
            const auto& rows = rowsAbove_[static_cast<std::size_t>(c)];
            block = columnStart[static_cast<std::size_t>(c)] +
                    static_cast<int>(std::lower_bound(rows.begin(), rows.end(), r) - rows.begin());
        }
        slot[k] = 4 * block + 2 * a + b;
        values_[static_cast<std::size_t>(slot[k])] += t.value();
    }
    for (int& target : target_)
        if (target >= 0) target = slot[static_cast<std::size_t>(target)];
    for (std::size_t at = 0; at < triangleRecord_.size();) {
        at += static_cast<std::size_t>(triangleRecord_[at]) + 1;
        const auto count = static_cast<std::size_t>(triangleRecord_[at]);
        for (std::size_t n = 0; n < count; ++n) {
            int& entry = triangleRecord_[at + 1 + n];
            const auto e = static_cast<unsigned>(entry);
            entry = static_cast<int>(static_cast<unsigned>(slot[e / kCodes]) * kCodes + e % kCodes);
        }
        at += count + 1;
    }
    triplets_.clear();
    patterned_ = true;
    return true;
}

}  // namespace cw::drawing
