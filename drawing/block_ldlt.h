// A sparse symmetric positive definite matrix of 2 x 2 blocks (a point's x
// and y) factorised as L D L^T, L unit lower triangular in blocks and D
// block diagonal. The pattern is analysed once; the values are factorised
// again as often as they change, with no search for the pattern then.
#pragma once

#include <array>
#include <vector>

namespace cw::drawing {

class BlockLdlt {
public:
    using Block = std::array<double, 4>;  // row by row: (0,0) (0,1) (1,0) (1,1)

    // The matrix's pattern: `rowsAbove[j]` the block rows i < j of the
    // nonzero blocks of block column j, ascending. The values come as one
    // block per diagonal entry (of which only (0,0), (1,0) and (1,1) are
    // read), then the blocks above the diagonal column by column in the
    // order of `rowsAbove`, each block as four values row by row.
    void analyse(const std::vector<std::vector<int>>& rowsAbove);
    // False when a pivot is not positive definite.
    bool factorise(const std::vector<double>& values);
    // Solves in place; `x` holds 2 values per block row.
    void solve(std::vector<double>& x) const;

    int size() const { return n_; }

private:
    int n_ = 0;
    // The upper triangle of the matrix, column by column.
    std::vector<int> aStart_, aRow_;
    // L, column by column, rows ascending.
    std::vector<int> lStart_, lRow_;
    std::vector<Block> lValue_;
    // Row k of L: its columns ascending (rowColumn_), each with its place in lRow_ (rowPlace_).
    std::vector<int> rowStart_, rowColumn_, rowPlace_;
    std::vector<Block> inverseD_;
    std::vector<Block> work_;
};

}  // namespace cw::drawing
