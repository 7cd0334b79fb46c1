/*
 * Checks a list of signed terms in one pass and, when they form a valid sequence, builds the
 * Sequence's tables; otherwise it returns the first problem met. Each new absolute label gets the
 * next crossing number k, with firstPos, labels_, over_ and under_ growing together. Each term
 * then fills the over or under slot of k and appends ±(k + 1) to the Gauss code. A final sweep
 * catches crossings filled on one side only, and callers tell the two outcomes apart by
 * SequenceCheck::ok.
 */
#include "core/sequence.h"

#include <unordered_map>

namespace cw {
namespace {

using Kind = SequenceProblem::Kind;

// Leaves `sequence` empty, so ok() is false and only `problem` is meaningful.
SequenceCheck refuse(Kind kind, long long label, std::string message) {
    SequenceCheck out;
    out.problem = {kind, label, std::move(message)};
    return out;
}

std::string invalid(const std::string& what) { return "not a valid sequence: " + what; }

std::string crossing(long long label) { return "crossing " + std::to_string(label); }

}  // namespace

SequenceCheck Sequence::check(const std::vector<int>& terms, const SequenceRules& rules) {
    if (terms.empty()) return refuse(Kind::Empty, 0, "no sequence");
    if (rules.maxTerms > 0 && terms.size() > rules.maxTerms)
        return refuse(Kind::TooLong, 0, invalid("more than " + std::to_string(rules.maxTerms) + " terms"));

    Sequence seq;
    seq.terms_ = terms;
    seq.gauss_.reserve(terms.size());
    // The label as a long long: |INT_MIN| does not fit an int.
    std::unordered_map<long long, int> crossingOf;
    crossingOf.reserve(terms.size());
    // firstPos[k] is the position where crossing k first appears; only the even-gap rule reads it.
    std::vector<int> firstPos;
    for (std::size_t pos = 0; pos < terms.size(); ++pos) {
        const int t = terms[pos];
        if (t == 0) return refuse(Kind::ZeroLabel, 0, invalid("0 is not a label"));
        const long long label = t < 0 ? -static_cast<long long>(t) : t;
        // The next crossing number is taken only for an unseen label. For {3, -5, -3, 5}: 3 gets
        // 0, 5 gets 1, and -3 finds 0 again.
        const auto [it, fresh] = crossingOf.try_emplace(label, static_cast<int>(firstPos.size()));
        const int k = it->second;
        if (fresh) {
            firstPos.push_back(static_cast<int>(pos));
            seq.labels_.push_back(0);
            seq.over_.push_back(-1);
            seq.under_.push_back(-1);
        }
        const std::size_t index = static_cast<std::size_t>(k);
        int& slot = t > 0 ? seq.over_[index] : seq.under_[index];
        // This test comes before the same-side test, so a third appearance is reported as
        // MoreThanTwice whatever its sign.
        if (seq.over_[index] >= 0 && seq.under_[index] >= 0)
            return refuse(Kind::MoreThanTwice, label, invalid(crossing(label) + " occurs more than twice"));
        if (slot >= 0) return refuse(Kind::SameSide, label, invalid(crossing(label) + " is passed twice on the same side"));
        slot = static_cast<int>(pos);
        // Only the positive term sets the label, so label(k) stays 0 until the over pass is read.
        if (t > 0) seq.labels_[index] = t;
        // The gap counts the terms strictly between the two passes. For {1, 2, -1, -2}, -1 is at 2
        // and 1 is at 0, so the gap is 2 - 0 - 1 = 1, which is odd and refused with label 1.
        if (!fresh && rules.evenGaps && (static_cast<int>(pos) - firstPos[index] - 1) % 2 != 0)
            return refuse(Kind::OddGap, label,
                          "an odd number of terms stands between the two passes of " + crossing(label));
        seq.gauss_.push_back(t > 0 ? k + 1 : -(k + 1));
    }
    for (std::size_t k = 0; k < seq.labels_.size(); ++k)
        if (seq.over_[k] < 0 || seq.under_[k] < 0) {
            // Both branches yield the positive label: an under term is negative, so negating it
            // gives the absolute value.
            const long long label = seq.over_[k] >= 0 ? terms[static_cast<std::size_t>(seq.over_[k])]
                                                      : -static_cast<long long>(terms[static_cast<std::size_t>(seq.under_[k])]);
            return refuse(Kind::PassedOnce, label, invalid("a crossing is passed only once"));
        }
    SequenceCheck out;
    out.sequence = std::move(seq);
    return out;
}

}  // namespace cw
