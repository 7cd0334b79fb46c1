#include "core/analysis/settled.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/analysis/positions.h"

namespace cw::detail {

bool noMoveCanApply(const FigureState& st) {
    const std::int32_t n = st.CSlen;
    if (n < 8 || n > kMaxTerms) return false;
    // PartnerPos, as the cancelling passes left it, must pair every
    // position with another holding the negated term, and no two pairs may
    // share a label (one bit a label, set from each pair's first position):
    // then each label stands exactly twice, with opposite signs.
    const auto& partner = st.PartnerPos;
    std::array<std::uint64_t, kLabelSlots / 64> seen{};
    bool bad = false;
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        const std::int32_t q = partner[static_cast<std::size_t>(p)];
        const std::int32_t label = t < 0 ? -t : t;
        if (static_cast<std::uint32_t>(q) >= static_cast<std::uint32_t>(n) || label <= 0 || label >= kLabelSlots)
            return false;
        const bool opposite = partners(st.Terms[static_cast<std::size_t>(q)], t);
        bad |= (q == p) | (partner[static_cast<std::size_t>(q)] != p) | !opposite;
        if (p < q) {
            auto& word = seen[static_cast<std::size_t>(label >> 6)];
            const std::uint64_t bit = std::uint64_t{1} << (label & 63);
            bad |= (word & bit) != 0;
            word |= bit;
        }
    }
    if (bad) return false;

    // Each pair (p, p + 1) as the first of a triangle: the second pair holds
    // the partner a of p and a neighbour c of it, the third the partner b
    // of p + 1 and the partner of c, in either order. Pairs that coincide
    // are not ruled out: this only has to miss no triangle a pass could
    // use. Triangles are rare, so whether p closes one is found without a
    // branch, and only then are the signs looked at. around[x + 1] is the
    // partner of the term at x, for x from -1 to n round the sequence.
    std::array<std::int32_t, kTermSlots + 2> around;
    around[0] = partner[static_cast<std::size_t>(n - 1)];
    std::copy_n(partner.begin(), n, around.begin() + 1);
    around[static_cast<std::size_t>(n) + 1] = partner[0];
    const auto same = [&st](std::int32_t a, std::int32_t b) {
        return sameSign(st.Terms[static_cast<std::size_t>(a)], st.Terms[static_cast<std::size_t>(b)]);
    };
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t a = around[static_cast<std::size_t>(p) + 1];
        const std::int32_t b = around[static_cast<std::size_t>(p) + 2];
        const std::int32_t bAfter = b + 1 == n ? 0 : b + 1;
        const std::int32_t bBefore = b == 0 ? n - 1 : b - 1;
        const std::int32_t x = around[static_cast<std::size_t>(a)];      // partner of a - 1
        const std::int32_t y = around[static_cast<std::size_t>(a) + 2];  // partner of a + 1
        if (!((x == bAfter) | (x == bBefore) | (y == bAfter) | (y == bBefore))) continue;
        const std::int32_t p1 = p + 1 == n ? 0 : p + 1;
        const std::int32_t aBefore = a == 0 ? n - 1 : a - 1;
        const std::int32_t aAfter = a + 1 == n ? 0 : a + 1;
        if ((x == bAfter || x == bBefore) && (same(p, p1) || same(a, aBefore) || same(b, x))) return false;
        if ((y == bAfter || y == bBefore) && (same(p, p1) || same(a, aAfter) || same(b, y))) return false;
    }
    return true;
}

}  // namespace cw::detail
