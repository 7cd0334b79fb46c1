#include "core/analysis/settled.h"

#include <array>
#include <cstdint>

#include "core/analysis/positions.h"

namespace cw::detail {

bool noMoveCanApply(const FigureState& st) {
    const std::int32_t n = st.CSlen;
    if (n < 8 || n > kMaxTerms) return false;
    // PartnerPos, as the cancelling passes left it, must pair every
    // position with another holding the negated term, and no two pairs may
    // share a label: then each label stands exactly twice, with opposite
    // signs.
    const auto& partner = st.PartnerPos;
    std::array<std::uint64_t, kLabelSlots / 64> seen{};
    bool bad = false;
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t t = st.Terms[static_cast<std::size_t>(p)];
        const std::int32_t q = partner[static_cast<std::size_t>(p)];
        const std::int32_t label = t < 0 ? -t : t;
        if (static_cast<std::uint32_t>(q) >= static_cast<std::uint32_t>(n) || label <= 0 || label >= kLabelSlots)
            return false;
        bad |= (q == p) | (partner[static_cast<std::size_t>(q)] != p) |
               !partners(st.Terms[static_cast<std::size_t>(q)], t);
        // Each pair once, from its first position.
        const std::uint64_t bit = static_cast<std::uint64_t>(p < q) << (label & 63);
        auto& word = seen[static_cast<std::size_t>(label >> 6)];
        bad |= (word & bit) != 0;
        word |= bit;
    }
    if (bad) return false;

    // Each pair (p, p + 1) as the first of a triangle: the second pair holds
    // the partner a of p and a neighbour c of it, the third the partner b
    // of p + 1 and the partner of c, in either order. Pairs that coincide
    // are not ruled out: this only has to miss no triangle a pass could
    // use. Triangles are rare, so whether p closes one is found without a
    // branch, and only then are the signs looked at.
    const auto at = [&partner](std::int32_t p) { return partner[static_cast<std::size_t>(p)]; };
    const auto beside = [n](std::int32_t x, std::int32_t y) {
        const std::int32_t apart = x - y;
        return (apart == 1) | (apart == -1) | (apart == n - 1) | (apart == 1 - n);
    };
    const auto same = [&st](std::int32_t a, std::int32_t b) {
        return sameSign(st.Terms[static_cast<std::size_t>(a)], st.Terms[static_cast<std::size_t>(b)]);
    };
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t p1 = p + 1 == n ? 0 : p + 1;
        const std::int32_t a = at(p);
        const std::int32_t b = at(p1);
        const std::int32_t before = a == 0 ? n - 1 : a - 1;
        const std::int32_t after = a + 1 == n ? 0 : a + 1;
        if (!(beside(at(before), b) | beside(at(after), b))) continue;
        for (const std::int32_t c : {before, after}) {
            const std::int32_t cc = at(c);
            if (beside(cc, b) && (same(p, p1) || same(a, c) || same(b, cc))) return false;
        }
    }
    return true;
}

}  // namespace cw::detail
