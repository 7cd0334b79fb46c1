// The candidate index of the Rule 2 search (see candidate_index.h).
#include "core/analysis/candidate_index.h"

#include <algorithm>
#include <cstring>

namespace cw::detail {
namespace {

constexpr std::int16_t kNone = -1;

inline std::size_t at(std::int32_t p) { return static_cast<std::size_t>(p); }

// The partner offset and partner sum of a position p whose partner stands
// at q, both reduced modulo n; and a list key: one of those with the sign
// of p's term, since only positions whose terms have one sign are ever
// paired.
inline std::int32_t offsetBetween(std::int32_t q, std::int32_t p, std::int32_t n) {
    const std::int32_t k = q - p;
    return k < 0 ? k + n : k;
}
inline std::int32_t sumBetween(std::int32_t q, std::int32_t p, std::int32_t n) {
    const std::int32_t k = q + p;
    return k >= n ? k - n : k;
}
inline std::int32_t listKey(std::int32_t value, std::int32_t term) { return 2 * value + (term > 0 ? 1 : 0); }

// The same for position p by the index's partners.
inline std::int32_t offsetOf(const FigureState& st, std::int32_t p) {
    return offsetBetween(st.IndexPartner[at(p)], p, st.IndexLen);
}
inline std::int32_t sumOf(const FigureState& st, std::int32_t p) {
    return sumBetween(st.IndexPartner[at(p)], p, st.IndexLen);
}
inline std::int32_t offsetKey(const FigureState& st, std::int32_t p) { return listKey(offsetOf(st, p), st.Terms[at(p)]); }
inline std::int32_t sumKey(const FigureState& st, std::int32_t p) { return listKey(sumOf(st, p), st.Terms[at(p)]); }

using Heads = std::array<std::int16_t, 2 * kTermSlots>;
using Links = std::array<std::int16_t, kTermSlots>;

void link(Heads& head, Links& next, Links& prev, std::int32_t key, std::int32_t p) {
    const std::int16_t first = head[at(key)];
    next[at(p)] = first;
    prev[at(p)] = kNone;
    if (first != kNone) prev[at(first)] = static_cast<std::int16_t>(p);
    head[at(key)] = static_cast<std::int16_t>(p);
}

void unlink(Heads& head, Links& next, Links& prev, std::int32_t key, std::int32_t p) {
    const std::int16_t before = prev[at(p)];
    const std::int16_t after = next[at(p)];
    if (before == kNone)
        head[at(key)] = after;
    else
        next[at(before)] = after;
    if (after != kNone) prev[at(after)] = before;
}

// Whether a position whose partner stands `offset` ahead is a candidate at
// distance d when the partner of the term d ahead stands `apart` after its
// partner (indexCandidate, the signs already known to agree).
inline bool candidateBy(std::int32_t offset, std::int32_t apart, std::int32_t d, std::int32_t n) {
    return offset > d && ((apart == d && (offset <= 2 * d || offset <= n - d - 1)) || (apart == n - d && offset > 2 * d));
}

// Adds `sign` times the candidates made by p with each position listed
// with it, both ways round. A position on both of p's lists stands half
// way round from p, a distance no pass uses; it is counted once.
//
// Two positions on one offset list have their partners as far apart as
// they are; on one sum list, as far apart the other way round. So for r
// at distance d after p the partners' distance is known without looking:
// d (offset list) or n - d (sum list) for p, and the other for r.
void countPairs(FigureState& st, std::int32_t p, std::int32_t sign) {
    const std::int32_t n = st.IndexLen;
    const std::int32_t offset = offsetOf(st, p);
    // The lists hold only positions whose terms have the sign of p's.
    for (std::int16_t r = st.IndexHead[at(offsetKey(st, p))]; r != kNone; r = st.IndexNext[at(r)]) {
        if (r == p) continue;
        std::int32_t d = r - p;
        if (d < 0) d += n;
        if (candidateBy(offset, d, d, n)) st.IndexCount[at(d)] += sign;
        if (candidateBy(offset, n - d, n - d, n)) st.IndexCount[at(n - d)] += sign;
    }
    for (std::int16_t r = st.IndexSumHead[at(sumKey(st, p))]; r != kNone; r = st.IndexSumNext[at(r)]) {
        if (r == p) continue;
        const std::int32_t offsetR = offsetOf(st, r);
        if (offsetR == offset) continue;
        std::int32_t d = r - p;
        if (d < 0) d += n;
        if (candidateBy(offset, n - d, d, n)) st.IndexCount[at(d)] += sign;
        if (candidateBy(offsetR, d, n - d, n)) st.IndexCount[at(n - d)] += sign;
    }
}

// Lists p by its keys and counts its pairs with the positions listed so far.
void enter(FigureState& st, std::int32_t p) {
    const std::int32_t offset = offsetKey(st, p);
    const std::int32_t sum = sumKey(st, p);
    st.IndexOffsetKey[at(p)] = static_cast<std::int16_t>(offset);
    st.IndexSumKey[at(p)] = static_cast<std::int16_t>(sum);
    link(st.IndexHead, st.IndexNext, st.IndexPrev, offset, p);
    link(st.IndexSumHead, st.IndexSumNext, st.IndexSumPrev, sum, p);
    countPairs(st, p, 1);
}

// Takes p's pairs with the positions still listed out of the counts and
// takes p off its lists.
void leave(FigureState& st, std::int32_t p) {
    countPairs(st, p, -1);
    unlink(st.IndexHead, st.IndexNext, st.IndexPrev, offsetKey(st, p), p);
    unlink(st.IndexSumHead, st.IndexSumNext, st.IndexSumPrev, sumKey(st, p), p);
}

// Whether p and its partner q = partner[p] are a proper pair of terms.
bool properPair(const FigureState& st, const std::array<std::int32_t, kTermSlots>& partner, std::int32_t p) {
    const std::int32_t n = st.CSlen;
    const std::int32_t q = partner[at(p)];
    if (q < 0 || q >= n || q == p || partner[at(q)] != p) return false;
    return static_cast<std::int64_t>(st.Terms[at(p)]) + st.Terms[at(q)] == 0 && st.Terms[at(p)] != 0;
}

}  // namespace

bool indexHolds(const FigureState& st) {
    return st.IndexLen > 0 && st.IndexLen == st.CSlen &&
           std::memcmp(st.IndexTerms.data(), st.Terms.data(), sizeof(std::int32_t) * at(st.CSlen)) == 0;
}

bool indexCandidate(const FigureState& st, std::int32_t i, std::int32_t d) {
    const std::int32_t n = st.IndexLen;
    std::int32_t ahead = i + d;
    if (ahead >= n) ahead -= n;
    if (static_cast<std::int64_t>(st.Terms[at(i)]) * st.Terms[at(ahead)] <= 0) return false;
    const std::int32_t q = st.IndexPartner[at(i)];
    std::int32_t offset = q - i;
    if (offset <= 0) offset += n;
    if (offset <= d) return false;
    std::int32_t apart = st.IndexPartner[at(ahead)] - q;
    if (apart < 0) apart += n;
    // Right in the first two windows (up to 2 incr, or to n - incr - 1 when
    // that is further), left in the last two (beyond 2 incr).
    return (apart == d && (offset <= 2 * d || offset <= n - d - 1)) || (apart == n - d && offset > 2 * d);
}

std::int32_t nextOnOneList(const FigureState& st, std::int32_t from, std::int32_t last, std::int32_t d) {
    return nextSharingKey(st.IndexOffsetKey.data(), st.IndexSumKey.data(), st.IndexLen, from, last, d);
}

void listKeys(const FigureState& st, std::int16_t* offsetKeys, std::int16_t* sumKeys) {
    const std::int32_t n = st.CSlen;
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t q = st.PartnerPos[at(p)];
        offsetKeys[p] = static_cast<std::int16_t>(listKey(offsetBetween(q, p, n), st.Terms[at(p)]));
        sumKeys[p] = static_cast<std::int16_t>(listKey(sumBetween(q, p, n), st.Terms[at(p)]));
    }
}

std::int32_t nextSharingKey(const std::int16_t* off, const std::int16_t* sum, std::int32_t n, std::int32_t from,
                            std::int32_t last, std::int32_t d) {
    // Up to n - d the position d ahead is p + d, after it p + d - n.
    // Four keys at a time: a key equal to the one `shift` on leaves a zero
    // lane in the exclusive or of the two words.
    const auto word = [](const std::int16_t* at) {
        std::uint64_t w;
        std::memcpy(&w, at, sizeof w);
        return w;
    };
    const auto zeroLane = [](std::uint64_t x) { return (x - 0x0001000100010001ULL) & ~x & 0x8000800080008000ULL; };
    const auto find = [&](std::int32_t lo, std::int32_t hi, std::int32_t shift) {
        std::int32_t p = lo;
        for (; p + 4 <= hi; p += 4) {
            if ((zeroLane(word(off + p) ^ word(off + p + shift)) | zeroLane(word(sum + p) ^ word(sum + p + shift))) != 0)
                break;
        }
        for (; p < hi; ++p)
            if (off[p] == off[p + shift] || sum[p] == sum[p + shift]) return p;
        return hi;
    };
    const std::int32_t split = std::min(last + 1, std::max(from, n - d));
    if (from < split) {
        const std::int32_t p = find(from, split, d);
        if (p < split) return p;
    }
    const std::int32_t start = std::max(from, split);
    if (start <= last) return find(start, last + 1, d - n);
    return last + 1;
}

void buildIndex(FigureState& st) {
    const std::int32_t n = st.CSlen;
    st.IndexLen = 0;
    if (n < 2 || n > kMaxTerms) return;
    for (std::int32_t p = 0; p < n; ++p)
        if (!properPair(st, st.PartnerPos, p)) return;
    st.IndexLen = n;
    std::copy_n(st.Terms.begin(), n, st.IndexTerms.begin());
    std::copy_n(st.PartnerPos.begin(), n, st.IndexPartner.begin());
    std::fill_n(st.IndexCount.begin(), n, 0);
    std::fill_n(st.IndexHead.begin(), 2 * n, kNone);
    std::fill_n(st.IndexSumHead.begin(), 2 * n, kNone);
    for (std::int32_t p = 0; p < n; ++p) enter(st, p);
}

bool forgetMoved(FigureState& st, const std::int32_t (&moved)[6]) {
    if (!indexHolds(st)) return false;
    for (int a = 0; a < 6; ++a) {
        for (int b = 0; b < a; ++b) {
            if (moved[a] == moved[b]) {
                st.IndexLen = 0;
                return false;
            }
        }
    }
    for (std::int32_t p : moved) leave(st, p);
    return true;
}

void countMoved(FigureState& st, const std::int32_t (&moved)[6]) {
    // The partners of the six among themselves, by their new terms.
    for (std::int32_t p : moved) {
        int found = 0;
        for (std::int32_t r : moved) {
            if (static_cast<std::int64_t>(st.Terms[at(p)]) + st.Terms[at(r)] == 0) {
                st.IndexPartner[at(p)] = r;
                ++found;
            }
        }
        if (found != 1) {
            st.IndexLen = 0;
            return;
        }
    }
    for (std::int32_t p : moved) {
        if (!properPair(st, st.IndexPartner, p)) {
            st.IndexLen = 0;
            return;
        }
    }
    for (std::int32_t p : moved) {
        st.IndexTerms[at(p)] = st.Terms[at(p)];
        enter(st, p);
    }
}

}  // namespace cw::detail
