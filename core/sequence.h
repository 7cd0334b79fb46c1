// A sequence checked once, for every reader that builds on it (the verdict,
// the handedness of the crossings, the drawing): each crossing's label in
// exactly two terms, once over and once under, none of them 0. The crossings
// are numbered 0..n-1 in the order of their first appearance (the Gauss code
// numbers them 1..n), and every number maps back to the user's own label.
// Standard library only.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace cw {

// The most terms a sequence may have where a limit applies (200 crossings).
inline constexpr std::size_t kSequenceTermLimit = 400;

// What is wrong with a sequence. The first problem met reading the terms in
// order is the one reported. Check Input (core/input_check.h) reports its
// refusals of a typed text with the same kinds, and four of its own.
struct SequenceProblem {
    enum class Kind {
        Empty,          // no terms at all
        TooLong,        // more terms than the limit
        ZeroLabel,      // a term is 0
        MoreThanTwice,  // a label stands in more than two terms
        SameSide,       // a label is passed twice over or twice under
        OddGap,         // an odd number of terms between the two passes of a label
        PassedOnce,     // a label stands in one term only
        // Only of a typed text:
        LoneMinus,      // a minus sign with no digit after it
        MisplacedMinus, // a minus sign after another or after digits
        LongNumber,     // a number of more than three digits
        OddTermCount,   // an odd number of terms
    };
    Kind kind = Kind::Empty;
    long long label = 0;  // the label concerned, as the user typed it (0 when none)
    std::string message;  // the problem in words, for the user
};

struct SequenceRules {
    std::size_t maxTerms = kSequenceTermLimit;  // 0: no limit
    bool evenGaps = true;  // refuse an odd number of terms between the passes of a label
};

struct SequenceCheck;

class Sequence {
public:
    // Checks `terms` in one pass (linear time).
    static SequenceCheck check(const std::vector<int>& terms, const SequenceRules& rules = {});

    // The terms as given.
    const std::vector<int>& terms() const { return terms_; }
    std::size_t size() const { return terms_.size(); }
    int crossingCount() const { return static_cast<int>(labels_.size()); }

    // The Gauss code: crossing k + 1 where the user's term passes over
    // crossing k, -(k + 1) where it passes under.
    const std::vector<int>& gaussCode() const { return gauss_; }

    // The crossing (0..n-1) met at `position`, and whether the string passes over it there.
    int crossingAt(std::size_t position) const { return std::abs(gauss_[position]) - 1; }
    bool overAt(std::size_t position) const { return gauss_[position] > 0; }

    // Where the string passes over and under crossing k.
    int overPosition(int k) const { return over_[static_cast<std::size_t>(k)]; }
    int underPosition(int k) const { return under_[static_cast<std::size_t>(k)]; }

    // The user's label of crossing k (a checked label always fits an int: it
    // stands in one positive term).
    int label(int k) const { return labels_[static_cast<std::size_t>(k)]; }

private:
    Sequence() = default;

    std::vector<int> terms_;
    std::vector<int> gauss_;
    std::vector<int> labels_;
    std::vector<int> over_, under_;
};

// Either a checked sequence or the problem that stopped the check.
struct SequenceCheck {
    std::optional<Sequence> sequence;
    SequenceProblem problem;  // meaningful when !ok()
    bool ok() const { return sequence.has_value(); }
};

}  // namespace cw
