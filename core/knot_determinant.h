#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cw {

// The determinant of a knot, |Δ(−1)|, read from a sequence.
//
// The colouring matrix needs no drawing: an arc runs from one under-passing to
// the next; the row of a crossing is 2·(over arc) − (arc coming in under) −
// (arc going out under). The determinant is |det| of any (n−1)×(n−1) minor;
// it is 1 for every unknot, so any other value proves a knot.
//
// `terms`: labels are positive ints, each exactly twice, once positive (over)
// and once negative (under), in any order and with any numbering (a checked
// sequence or one the moves left). For anything else nothing is proven.

// True when the knot drawn by `terms` has determinant |Δ(−1)| ≠ 1, which
// proves it knotted. Exact: elimination modulo 31-bit primes; once the first
// prime says ±1, further primes until their product exceeds twice the
// Hadamard bound of the minor.
bool determinantProvesKnotted(const std::vector<int>& terms);

// The same with buffers kept between calls, for callers that test many
// sequences in a row (one workspace per thread).
class DeterminantWorkspace {
public:
    bool provesKnotted(const std::vector<int>& terms);

    // The signed determinant of the minor modulo `prime` (a prime below 2^31),
    // in [0, prime). Returns `prime` itself when `terms` is not a valid
    // sequence. The sign depends on the numbering; |det| does not.
    std::uint32_t modPrime(const std::vector<int>& terms, std::uint32_t prime);

    // The signed minor itself, row-major, (n−1)×(n−1), after a successful
    // modPrime or provesKnotted call (for tests and diagnostics).
    const std::vector<int>& minor() const { return minor_; }
    std::size_t minorSize() const { return m_; }

private:
    bool build(const std::vector<int>& terms);
    std::uint32_t eliminate(std::uint32_t prime);

    std::size_t m_ = 0;                  // size of the minor (crossings − 1)
    std::vector<std::pair<int, int>> sorted_;
    std::vector<int> index_;             // crossing index of each term
    std::vector<int> minor_;             // signed entries
    std::vector<std::uint32_t> work_;    // the minor modulo the current prime
    std::vector<std::uint32_t> cols_;    // nonzero columns of a pivot row
};

// The 31-bit primes used, largest first; `count` of them.
std::vector<std::uint32_t> determinantPrimes(std::size_t count);

}  // namespace cw
