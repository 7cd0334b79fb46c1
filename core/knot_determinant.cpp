/*
 * Decides exactly whether the colouring-matrix minor of a sequence has a determinant other than
 * ±1. build numbers the crossings by label and fills the signed minor. eliminate copies the minor
 * modulo one prime, runs Gaussian elimination on the copy and returns the signed residue.
 * provesKnotted runs eliminate over enough primes, taken from a table built once by searching
 * downward from 2^31 − 1 with Miller–Rabin. The workspace keeps its vectors between calls, so
 * eliminate works on whatever the latest build left, and minor() shows that same minor.
 */
#include "core/knot_determinant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cw {

namespace {

__extension__ using u128 = unsigned __int128;

std::uint64_t mulMod(std::uint64_t a, std::uint64_t b, std::uint64_t m) {
    // The 128-bit product cannot overflow for operands below 2^32, and the remainder fits back
    // into 64 bits.
    return static_cast<std::uint64_t>(static_cast<u128>(a) * b % m);
}

// Miller-Rabin with the bases 2, 7 and 61, which decide every v < 2^32.
bool isPrime(std::uint32_t v) {
    if (v < 2) return false;
    // Trial division by the bases and a few small primes: v is prime only if it equals the
    // divisor. Any v that gets past this is odd and shares no factor with the bases.
    for (std::uint32_t small : {2u, 3u, 5u, 7u, 61u})
        if (v % small == 0) return v == small;
    // Writes v − 1 as d · 2^twos with d odd. For example, v = 13 gives d = 3 and twos = 2.
    std::uint32_t d = v - 1;
    int twos = 0;
    while (d % 2 == 0) {
        d /= 2;
        ++twos;
    }
    for (std::uint64_t a : {2u, 7u, 61u}) {
        std::uint64_t x = 1, base = a, e = d;
        // Square-and-multiply computes a^d mod v.
        while (e) {
            if (e & 1) x = mulMod(x, base, v);
            base = mulMod(base, base, v);
            e >>= 1;
        }
        if (x == 1 || x == v - 1) continue;
        bool composite = true;
        // Squares up to twos − 1 more times, looking for v − 1. If it never appears, base a proves
        // v composite.
        for (int r = 1; r < twos && composite; ++r) {
            x = mulMod(x, x, v);
            composite = x != v - 1;
        }
        if (composite) return false;
    }
    return true;
}

// Reduction of x < 2^63 modulo p < 2^31 by a precomputed reciprocal.
struct Barrett {
    std::uint64_t p;
    std::uint64_t m;  // floor(2^64 / p)
    // ~0 / prime is floor((2^64 − 1) / p), which equals floor(2^64 / p) because an odd p cannot
    // divide 2^64.
    explicit Barrett(std::uint32_t prime) : p(prime), m(~std::uint64_t{0} / prime) {}
    std::uint32_t reduce(std::uint64_t x) const {
        // The estimate q is at most floor(x / p) and can fall slightly short of it, so r may
        // exceed p by a few multiples; the loop below removes them.
        const std::uint64_t q = static_cast<std::uint64_t>((static_cast<u128>(x) * m) >> 64);
        std::uint64_t r = x - q * p;
        while (r >= p) r -= p;
        return static_cast<std::uint32_t>(r);
    }
};

std::uint32_t powMod(std::uint32_t base, std::uint32_t exp, const Barrett& b) {
    std::uint64_t result = 1, x = base;
    while (exp) {
        // Both operands stay below p < 2^31, so each product is below 2^62, within the range
        // reduce accepts.
        if (exp & 1) result = b.reduce(result * x);
        x = b.reduce(x * x);
        exp >>= 1;
    }
    return static_cast<std::uint32_t>(result);
}

const std::vector<std::uint32_t>& primeTable() {
    // 64 primes cover minors up to about 1,480 rows; longer ones get more.
    static const std::vector<std::uint32_t> table = [] {
        std::vector<std::uint32_t> t;
        // Steps through odd numbers downward from 2^31 − 1, so the primes come out largest first
        // and all lie near 2^31.
        for (std::uint32_t v = 0x7FFFFFFFu; t.size() < 64; v -= 2)
            if (isPrime(v)) t.push_back(v);
        return t;
    }();
    return table;
}

// Primes needed so that their product exceeds 2·(Hadamard bound) + 2 for a
// minor of `m` rows, each of Euclidean norm at most √6.
std::size_t primesNeeded(std::size_t m) {
    // By Hadamard's inequality, |det| is at most √6^m, which is m · ½ · log2 6 bits. The 4 extra
    // bits cover the factor 2 and the + 2. For example, m = 10 gives about 16.9 bits, so ceil(16.9
    // / 30) + 1 = 2 primes.
    const double bits = static_cast<double>(m) * 0.5 * std::log2(6.0) + 4.0;
    return static_cast<std::size_t>(std::ceil(bits / 30.0)) + 1;  // each prime > 2^30
}

}  // namespace

std::vector<std::uint32_t> determinantPrimes(std::size_t count) {
    const auto& table = primeTable();
    // Reuses the cached prefix of the table. A count of 0 returns an empty list.
    std::vector<std::uint32_t> out(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(
                                                                     std::min(count, table.size())));
    // For counts beyond the table, the search continues downward from just below the last cached
    // prime, so the result extends the table in the same order.
    for (std::uint32_t v = out.empty() ? 0x7FFFFFFFu : out.back() - 2; out.size() < count; v -= 2)
        if (isPrime(v)) out.push_back(v);
    return out;
}

bool DeterminantWorkspace::build(const std::vector<int>& terms) {
    // These are reset first, so a failed build leaves minorSize 0 and an empty minor.
    m_ = 0;
    minor_.clear();
    if (terms.size() % 2 != 0) return false;
    const std::size_t n = terms.size() / 2;
    if (n == 0) return true;

    // Number the crossings 0..n-1 by label; each label once over, once under.
    sorted_.clear();
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const int t = terms[i];
        // INT_MIN is refused because negating it would overflow.
        if (t == 0 || t == std::numeric_limits<int>::min()) return false;
        sorted_.emplace_back(t < 0 ? -t : t, static_cast<int>(i));
    }
    // Once sorted, the two occurrences of a label stand at 2c and 2c + 1. Crossing c is then the
    // label of rank c, which is why any numbering works.
    std::sort(sorted_.begin(), sorted_.end());
    index_.assign(terms.size(), 0);
    for (std::size_t c = 0; c < n; ++c) {
        const auto& a = sorted_[2 * c];
        const auto& b = sorted_[2 * c + 1];
        if (a.first != b.first) return false;
        if ((terms[static_cast<std::size_t>(a.second)] > 0) ==
            (terms[static_cast<std::size_t>(b.second)] > 0))
            return false;
        index_[static_cast<std::size_t>(a.second)] = static_cast<int>(c);
        index_[static_cast<std::size_t>(b.second)] = static_cast<int>(c);
    }

    // Arc j starts at the j-th under-passing; terms before the first one lie
    // on the last arc, which wraps round.
    m_ = n - 1;
    minor_.assign(m_ * m_, 0);
    // Dropping the last row and column yields the minor. The index `last` is also the arc that
    // wraps round.
    const int last = static_cast<int>(n) - 1;
    auto add = [&](int row, int col, int v) {
        if (row == last || col == last) return;  // the minor drops both
        minor_[static_cast<std::size_t>(row) * m_ + static_cast<std::size_t>(col)] += v;
    };
    int arc = last;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const int c = index_[i];
        // An over-passing adds 2 at its crossing on the current arc. An under-passing puts −1 on
        // the arc it ends and −1 on the next arc. For example, 1 −2 3 −1 2 −3 yields the minor
        // [[−1, −1], [−1, 2]], whose determinant is −3.
        if (terms[i] > 0) {
            add(c, arc, 2);
        } else {
            add(c, arc, -1);
            arc = arc == last ? 0 : arc + 1;
            add(c, arc, -1);
        }
    }
    return true;
}

std::uint32_t DeterminantWorkspace::eliminate(std::uint32_t prime) {
    const std::size_t m = m_;
    // A 0 × 0 minor has determinant 1.
    if (m == 0) return 1 % prime;
    const Barrett br(prime);
    work_.resize(m * m);
    for (std::size_t i = 0; i < m * m; ++i) {
        const int v = minor_[i];
        // A negative entry maps to prime − (|v| mod prime). When |v| is a multiple of prime this
        // gives prime, which the next line folds to 0.
        work_[i] = v >= 0 ? static_cast<std::uint32_t>(v) % prime
                          : prime - static_cast<std::uint32_t>(-v) % prime;
        if (work_[i] == prime) work_[i] = 0;
    }
    std::uint64_t det = 1;
    bool negate = false;
    for (std::size_t col = 0; col < m; ++col) {
        std::size_t piv = col;
        while (piv < m && work_[piv * m + col] == 0) ++piv;
        // With no nonzero entry at or below the diagonal in this column, the matrix is singular
        // modulo this prime.
        if (piv == m) return 0;  // singular modulo this prime
        if (piv != col) {
            // Only columns from col onward are swapped; both rows are already zero to the left of
            // it. Each swap flips the determinant's sign.
            std::swap_ranges(work_.begin() + static_cast<std::ptrdiff_t>(piv * m + col),
                             work_.begin() + static_cast<std::ptrdiff_t>(piv * m + m),
                             work_.begin() + static_cast<std::ptrdiff_t>(col * m + col));
            negate = !negate;
        }
        std::uint32_t* prow = &work_[col * m];
        const std::uint32_t pv = prow[col];
        // The determinant is the product of the pivots, with the sign adjusted for swaps at the
        // end.
        det = br.reduce(det * pv);
        // Fermat's inverse pv^(p − 2) is valid because pv is nonzero modulo the prime.
        const std::uint32_t inv = powMod(pv, prime - 2, br);
        cols_.clear();
        for (std::size_t k = col + 1; k < m; ++k)
            if (prow[k] != 0) cols_.push_back(static_cast<std::uint32_t>(k));
        // Entries below the pivot in this column are never read again, so a pivot row with nothing
        // to its right leaves the later columns as they are.
        if (cols_.empty()) continue;
        for (std::size_t r = col + 1; r < m; ++r) {
            std::uint32_t* row = &work_[r * m];
            if (row[col] == 0) continue;
            // row -= (row[col] / pv) · prow, on the pivot row's nonzero columns
            const std::uint64_t f = prime - br.reduce(std::uint64_t{row[col]} * inv);
            row[col] = 0;
            for (const std::uint32_t k : cols_) row[k] = br.reduce(row[k] + f * prow[k]);
        }
    }
    const auto d = static_cast<std::uint32_t>(det);
    // A negated zero stays zero, so the result always lies in [0, prime).
    return negate && d != 0 ? prime - d : d;
}

std::uint32_t DeterminantWorkspace::modPrime(const std::vector<int>& terms, std::uint32_t prime) {
    // Returning prime itself marks invalid input, since every valid result is smaller.
    if (!build(terms)) return prime;
    return eliminate(prime);
}

bool DeterminantWorkspace::provesKnotted(const std::vector<int>& terms) {
    if (!build(terms)) return false;
    // m_ == 0 happens for n ≤ 1, whose minor has determinant 1.
    if (m_ == 0) return false;  // no crossing, or one: determinant 1
    const std::size_t need = primesNeeded(m_);
    const auto& table = primeTable();
    std::vector<std::uint32_t> extra;
    // When more than the cached 64 primes are needed, a longer list is generated; it starts with
    // the same primes.
    if (need > table.size()) extra = determinantPrimes(need);
    const auto& primes = extra.empty() ? table : extra;

    // Every prime must agree on +1 or on −1 (with product beyond the bound,
    // that pins the determinant down); anything else proves |det| ≠ 1.
    int sign = 0;
    for (std::size_t i = 0; i < need; ++i) {
        const std::uint32_t p = primes[i];
        const std::uint32_t d = eliminate(p);
        // A determinant of ±1 leaves a residue of 1 or p − 1 under every prime, so any other
        // residue proves |det| ≠ 1.
        const int s = d == 1 ? 1 : d == p - 1 ? -1 : 0;
        if (s == 0) return true;
        if (sign != 0 && s != sign) return true;
        sign = s;
    }
    // Every prime gave the same sign, and their product exceeds the bound, so the determinant is
    // exactly that ±1 and nothing is proven.
    return false;
}

bool determinantProvesKnotted(const std::vector<int>& terms) {
    // Each thread keeps one workspace, so its buffers are reused across calls made on that thread.
    thread_local DeterminantWorkspace ws;
    return ws.provesKnotted(terms);
}

}  // namespace cw
