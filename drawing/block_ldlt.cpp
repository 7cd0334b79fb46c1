/*
 * Factorises a sparse symmetric matrix of 2 x 2 blocks as L D L^T and solves with it. analyse
 * copies the upper-triangle pattern, builds the elimination tree and from it the pattern of every
 * row of L, and lays out L column by column with a link from each row entry to its place.
 * factorise fills L and the inverted diagonal blocks row by row with an up-looking solve, using
 * work_ as a scatter array that it leaves zero. solve applies a forward pass, the diagonal and a
 * backward pass. analyse must come before factorise, and solve needs a factorise that returned
 * true.
 */
#include "drawing/block_ldlt.h"

#include <algorithm>

namespace cw::drawing {
namespace {

using Block = BlockLdlt::Block;

// a -= b * c
inline void subtractProduct(Block& a, const Block& b, const Block& c) {
    // 2 x 2 product in row-major order, subtracted in place.
    a[0] -= b[0] * c[0] + b[1] * c[2];
    a[1] -= b[0] * c[1] + b[1] * c[3];
    a[2] -= b[2] * c[0] + b[3] * c[2];
    a[3] -= b[2] * c[1] + b[3] * c[3];
}

}  // namespace

void BlockLdlt::analyse(const std::vector<std::vector<int>>& rowsAbove) {
    n_ = static_cast<int>(rowsAbove.size());
    const auto n = static_cast<std::size_t>(n_);
    aStart_.assign(n + 1, 0);
    aRow_.clear();
    for (std::size_t j = 0; j < n; ++j) {
        aRow_.insert(aRow_.end(), rowsAbove[j].begin(), rowsAbove[j].end());
        aStart_[j + 1] = static_cast<int>(aRow_.size());
    }
    // The elimination tree, with path compression.
    std::vector<int> parent(n, -1), ancestor(n, -1);
    // Builds the elimination tree with path compression. For each entry (r, k) with r < k, the
    // walk climbs from r through the ancestor links and points each node it passes at k. A root
    // with no ancestor gets k as its parent.
    for (int k = 0; k < n_; ++k)
        for (int p = aStart_[static_cast<std::size_t>(k)]; p < aStart_[static_cast<std::size_t>(k) + 1]; ++p)
            for (int r = aRow_[static_cast<std::size_t>(p)]; r != -1 && r < k;) {
                const int next = ancestor[static_cast<std::size_t>(r)];
                ancestor[static_cast<std::size_t>(r)] = k;
                if (next == -1) {
                    parent[static_cast<std::size_t>(r)] = k;
                    break;
                }
                r = next;
            }
    // Row k of L: every column reached from the rows of A's column k by
    // climbing the tree until k.
    std::vector<int> mark(n, -1), count(n, 0);
    rowStart_.assign(n + 1, 0);
    rowColumn_.clear();
    for (int k = 0; k < n_; ++k) {
        const std::size_t begin = rowColumn_.size();
        // k is marked first so that every climb for row k stops at k.
        mark[static_cast<std::size_t>(k)] = k;
        for (int p = aStart_[static_cast<std::size_t>(k)]; p < aStart_[static_cast<std::size_t>(k) + 1]; ++p)
            for (int r = aRow_[static_cast<std::size_t>(p)]; mark[static_cast<std::size_t>(r)] != k;
                 r = parent[static_cast<std::size_t>(r)]) {
                mark[static_cast<std::size_t>(r)] = k;
                rowColumn_.push_back(r);
                ++count[static_cast<std::size_t>(r)];
            }
        // Sorted ascending because factorise must finish column i before it uses the updates that
        // i sends to later columns.
        std::sort(rowColumn_.begin() + static_cast<std::ptrdiff_t>(begin), rowColumn_.end());
        rowStart_[static_cast<std::size_t>(k) + 1] = static_cast<int>(rowColumn_.size());
    }
    lStart_.assign(n + 1, 0);
    for (std::size_t j = 0; j < n; ++j) lStart_[j + 1] = lStart_[j] + count[j];
    lRow_.assign(static_cast<std::size_t>(lStart_[n]), 0);
    lValue_.assign(lRow_.size(), Block{});
    rowPlace_.assign(rowColumn_.size(), 0);
    // The next free place in each column. Rows are taken in increasing k, so each column's rows
    // come out ascending.
    std::vector<int> filled(lStart_.begin(), lStart_.end() - 1);
    for (int k = 0; k < n_; ++k)
        for (int q = rowStart_[static_cast<std::size_t>(k)]; q < rowStart_[static_cast<std::size_t>(k) + 1]; ++q) {
            const int place = filled[static_cast<std::size_t>(rowColumn_[static_cast<std::size_t>(q)])]++;
            lRow_[static_cast<std::size_t>(place)] = k;
            rowPlace_[static_cast<std::size_t>(q)] = place;
        }
    inverseD_.assign(n, Block{});
    // work_ starts at zero. factorise clears each slot it consumes, so it stays zero between rows.
    work_.assign(n, Block{});
}

bool BlockLdlt::factorise(const std::vector<double>& values) {
    const auto n = static_cast<std::size_t>(n_);
    // Diagonal block b is values[4b..4b+3]. The above-diagonal block at pattern position p comes
    // after all n diagonal blocks, at block n + p.
    auto block = [&](std::size_t b) { return Block{values[4 * b], values[4 * b + 1], values[4 * b + 2], values[4 * b + 3]}; };
    for (std::size_t k = 0; k < n; ++k) {
        // Row k by the up-looking solve L y = A(0:k-1, k), y = D L(k, :)^T.
        for (int p = aStart_[k]; p < aStart_[k + 1]; ++p)
            work_[static_cast<std::size_t>(aRow_[static_cast<std::size_t>(p)])] = block(n + static_cast<std::size_t>(p));
        const Block a = block(k);
        // Only (0,0), (1,0) and (1,1) of the diagonal block are read; (1,0) is mirrored to fill
        // (0,1).
        Block d{a[0], a[2], a[2], a[3]};
        for (int q = rowStart_[k]; q < rowStart_[k + 1]; ++q) {
            const auto i = static_cast<std::size_t>(rowColumn_[static_cast<std::size_t>(q)]);
            const int place = rowPlace_[static_cast<std::size_t>(q)];
            const Block y = work_[i];
            // The slot is cleared once y is taken, which keeps work_ zero for the next row.
            work_[i] = Block{};
            // Column i's entries before `place` are rows above k. They are pushed into work_ for
            // the later columns of this row, which the ascending order still visits.
            for (int r = lStart_[i]; r < place; ++r)
                subtractProduct(work_[static_cast<std::size_t>(lRow_[static_cast<std::size_t>(r)])], lValue_[static_cast<std::size_t>(r)], y);
            // L(k, i) = y^T D_i^-1; D_k -= L(k, i) y.
            const Block& e = inverseD_[i];
            const Block l{y[0] * e[0] + y[2] * e[2], y[0] * e[1] + y[2] * e[3],
                          y[1] * e[0] + y[3] * e[2], y[1] * e[1] + y[3] * e[3]};
            subtractProduct(d, l, y);
            lValue_[static_cast<std::size_t>(place)] = l;
        }
        // D_k is symmetric in exact arithmetic; its two off-diagonal values
        // may differ in the last bits.
        const double off = (d[1] + d[2]) / 2;
        const double det = d[0] * d[3] - off * off;
        // The negated test also catches NaN. It returns at the first bad pivot, and the blocks
        // after it are not computed.
        if (!(d[0] > 0) || !(det > 0)) return false;
        // 2 x 2 inverse from the averaged off-diagonal: d = [[2,1],[1,2]] has det 3 and gives
        // [[2/3,-1/3],[-1/3,2/3]].
        inverseD_[k] = Block{d[3] / det, -off / det, -off / det, d[0] / det};
    }
    return true;
}

void BlockLdlt::solve(std::vector<double>& x) const {
    const auto n = static_cast<std::size_t>(n_);
    // Forward pass, L z = x: column i's known pair is subtracted from every later row r.
    for (std::size_t i = 0; i < n; ++i) {
        const double x0 = x[2 * i], x1 = x[2 * i + 1];
        for (int p = lStart_[i]; p < lStart_[i + 1]; ++p) {
            const Block& l = lValue_[static_cast<std::size_t>(p)];
            const auto r = static_cast<std::size_t>(lRow_[static_cast<std::size_t>(p)]);
            x[2 * r] -= l[0] * x0 + l[1] * x1;
            x[2 * r + 1] -= l[2] * x0 + l[3] * x1;
        }
    }
    // Applies D^-1 block by block.
    for (std::size_t i = 0; i < n; ++i) {
        const Block& e = inverseD_[i];
        const double x0 = x[2 * i], x1 = x[2 * i + 1];
        x[2 * i] = e[0] * x0 + e[1] * x1;
        x[2 * i + 1] = e[2] * x0 + e[3] * x1;
    }
    // Backward pass with L^T. The transposed block means l[2] multiplies into x0 and l[1] into x1.
    for (std::size_t i = n; i-- > 0;) {
        double x0 = x[2 * i], x1 = x[2 * i + 1];
        for (int p = lStart_[i]; p < lStart_[i + 1]; ++p) {
            const Block& l = lValue_[static_cast<std::size_t>(p)];
            const auto r = static_cast<std::size_t>(lRow_[static_cast<std::size_t>(p)]);
            x0 -= l[0] * x[2 * r] + l[2] * x[2 * r + 1];
            x1 -= l[1] * x[2 * r] + l[3] * x[2 * r + 1];
        }
        x[2 * i] = x0;
        x[2 * i + 1] = x1;
    }
}

}  // namespace cw::drawing
