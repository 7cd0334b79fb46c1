// The opening of the analysis on the weaves of one figure (see
// weave_opening.h).
#include "core/weave_opening.h"

#include <cstring>

#include "core/analysis/analysis.h"

namespace cw {

namespace {

// The splitmix64 finaliser: two xor-shift-multiply rounds and a closing xor-shift.
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Two 32-bit values in one word.
std::uint64_t pair32(std::int32_t lo, std::int32_t hi) {
    // Casting through uint32_t keeps a negative value's bits out of the other half: pair32(-1, 2)
    // is 0x00000002FFFFFFFF.
    return static_cast<std::uint32_t>(lo) | (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32);
}

}  // namespace

Digest128 digest128(std::string_view text) {
    // The length seeds both lanes because the tail is zero-padded: "a" and "a\0" give the same
    // last word but different seeds.
    Digest128 d{0x9e3779b97f4a7c15ULL ^ text.size(), 0xd1b54a32d192ed03ULL + text.size()};
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, text.data() + i, 8);
        d.a = mix(d.a ^ w);
        d.b = mix(d.b + w * 0xff51afd7ed558ccdULL);
    }
    std::uint64_t w = 0;
    // The tail goes into the low bytes of w in machine byte order. A final round always runs, even
    // when nothing is left, marked by the 0x1 and 0x2 constants.
    if (i < text.size()) std::memcpy(&w, text.data() + i, text.size() - i);
    d.a = mix(d.a ^ w ^ 0x1);
    d.b = mix(d.b + w * 0xff51afd7ed558ccdULL + 0x2);
    return d;
}

Digest128 digestWords(const std::uint64_t* words, std::size_t count) {
    constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ULL, kP2 = 0xC2B2AE3D27D4EB4FULL;
    constexpr std::uint64_t kQ1 = 0xff51afd7ed558ccdULL, kQ2 = 0xc4ceb9fe1a85ec53ULL;
    auto round = [](std::uint64_t acc, std::uint64_t w, std::uint64_t p1, std::uint64_t p2) {
        acc += w * p2;
        acc = (acc << 31) | (acc >> 33);
        return acc * p1;
    };
    // The count seeds one accumulator of each lane, so inputs that differ only by a trailing zero
    // word still differ.
    std::uint64_t a0 = 0x60ea27eeadc0b5d6ULL ^ count, a1 = 0xc2b2ae3d27d4eb4fULL;
    std::uint64_t b0 = 0x9e3779b97f4a7c15ULL + count, b1 = 0xd1b54a32d192ed03ULL;
    std::size_t i = 0;
    // Even-indexed words feed a0 and b0, odd-indexed ones a1 and b1, and each lane uses its own
    // primes.
    for (; i + 2 <= count; i += 2) {
        a0 = round(a0, words[i], kP1, kP2);
        a1 = round(a1, words[i + 1], kP1, kP2);
        b0 = round(b0, words[i], kQ1, kQ2);
        b1 = round(b1, words[i + 1], kQ1, kQ2);
    }
    if (i < count) {
        // An odd last word, tagged with 0x5555, goes only to the even accumulators.
        a0 = round(a0, words[i] ^ 0x5555, kP1, kP2);
        b0 = round(b0, words[i] ^ 0x5555, kQ1, kQ2);
    }
    return {mix(a0 ^ mix(a1 + 0x1)), mix(b0 + mix(b1 ^ 0x2))};
}

// Calls openingStage until it answers anything but Shrunk. It returns true only for Emptied; Done
// gives false.
bool openAnalysis(FigureState& st) {
    // As analyse starts, then as the loop of its first cycle runs while the
    // cancelling stage shrinks the sequence.
    st.Move3Attempts = 0;
    st.LimitReached = 0;
    for (;;) {
        const CancellingStage s = openingStage(st);
        if (s != CancellingStage::Shrunk) return s == CancellingStage::Emptied;
    }
}

// st_ is copied whole from core once; start then restores only the fields an opening writes,
// saving a full copy per weave.
WeaveOpening::WeaveOpening(const FigureState& core, std::vector<int> pos1, std::vector<int> pos2)
    : core_(core), pos1_(std::move(pos1)), pos2_(std::move(pos2)), st_(core) {}

void WeaveOpening::start(std::uint64_t w) {
    // What a pass of the opening writes: the sequence, its flags and the
    // partner table below the core's length, and the search fields. The
    // label table it writes before reading; the rest it leaves alone.
    const auto n = static_cast<std::size_t>(core_.CSlen);
    // Only the first CSlen entries of each array are restored.
    std::copy_n(core_.Terms.begin(), n, st_.Terms.begin());
    std::copy_n(core_.Locked.begin(), n, st_.Locked.begin());
    std::copy_n(core_.Doomed.begin(), n, st_.Doomed.begin());
    std::copy_n(core_.PartnerPos.begin(), n, st_.PartnerPos.begin());
    st_.CSlen = core_.CSlen;
    st_.LastIdx = core_.LastIdx;
    st_.MaxLabel = core_.MaxLabel;
    st_.DesignMaxLabel = core_.DesignMaxLabel;
    st_.IndexLen = core_.IndexLen;
    st_.MovePos = core_.MovePos;
    st_.I = core_.I;
    st_.J = core_.J;
    st_.K = core_.K;
    st_.incr = core_.incr;
    st_.Rule = core_.Rule;
    st_.JNext = core_.JNext;
    st_.Range1Lo = core_.Range1Lo;
    st_.Range1Hi = core_.Range1Hi;
    st_.Range2Lo = core_.Range2Lo;
    st_.Range2Hi = core_.Range2Hi;
    st_.Side = core_.Side;
    st_.ThirdFound = core_.ThirdFound;
    st_.PrevCSlen = core_.PrevCSlen;
    st_.PrevMaxLabel = core_.PrevMaxLabel;
    st_.Hist = core_.Hist;
    st_.HistPos = core_.HistPos;
    st_.HistLen = core_.HistLen;
    st_.RepeatSeen = core_.RepeatSeen;
    st_.Move3Limit = core_.Move3Limit;
    st_.Move3Attempts = core_.Move3Attempts;
    st_.LimitReached = core_.LimitReached;
    // Bit j reverses crossing j by negating both its terms; w = 0b101 reverses crossings 0 and 2,
    // and bits beyond pos1_.size() are ignored.
    for (std::size_t j = 0; j < pos1_.size(); ++j) {
        if (!((w >> j) & 1)) continue;
        auto& a = st_.Terms[static_cast<std::size_t>(pos1_[j])];
        auto& b = st_.Terms[static_cast<std::size_t>(pos2_[j])];
        a = -a;
        b = -b;
    }
    // The counters are zeroed after the copy, as analyse does. last_ is set to Shrunk so that
    // stage() may follow.
    st_.Move3Attempts = 0;
    st_.LimitReached = 0;
    last_ = Stage::Shrunk;
}

// The answer is kept in last_ because key reads it.
WeaveOpening::Stage WeaveOpening::stage() { return last_ = openingStage(st_); }

bool WeaveOpening::open(std::uint64_t w) {
    start(w);
    for (;;) {
        const Stage s = stage();
        if (s != Stage::Shrunk) return s == Stage::Emptied;
    }
}

bool WeaveOpening::key(Digest128& out) {
    const FigureState& st = st_;
    // No key when the opening emptied the sequence, attempted a Move 3, reached the limit or
    // changed MaxLabel, or when the core's labels exceed kLabelSlots.
    if (last_ == Stage::Emptied || st.Move3Attempts != 0 || st.LimitReached != 0 || st.MaxLabel != core_.MaxLabel ||
        core_.MaxLabel >= kLabelSlots)
        return false;
    // One word a position, then the search fields two to a word and the
    // Move 3 positions two to a word, written in place.
    constexpr std::size_t kFields = 24;
    const auto n = static_cast<std::size_t>(st.CSlen);
    const std::size_t moves = (st.MovePos.size() + 1) / 2;
    words_.resize(n + kFields / 2 + moves);
    std::uint64_t* const w = words_.data();
    std::int32_t bad = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A position packs the term in bits 0..31, the low 8 bits of Locked and Doomed at 32 and
        // 40, and the low 16 bits of PartnerPos at 48. `bad` collects anything wider or negative,
        // since >> keeps a negative nonzero. PartnerPos 70000 >> 16 is 1, so no key is made.
        bad |= (st.Locked[i] >> 8) | (st.Doomed[i] >> 8) | (st.PartnerPos[i] >> 16);
        w[i] = static_cast<std::uint32_t>(st.Terms[i]) | (static_cast<std::uint64_t>(st.Locked[i] & 0xFF) << 32) |
               (static_cast<std::uint64_t>(st.Doomed[i] & 0xFF) << 40) |
               (static_cast<std::uint64_t>(st.PartnerPos[i] & 0xFFFF) << 48);
    }
    if (bad != 0) return false;
    // The 24 fields fill 12 words, and the last one tells Done from Shrunk.
    const std::int32_t fields[kFields] = {st.CSlen,     st.LastIdx,     st.MaxLabel,   st.DesignMaxLabel,
                                          st.I,         st.J,           st.K,          st.incr,
                                          st.Rule,      st.JNext,       st.Range1Lo,   st.Range1Hi,
                                          st.Range2Lo,  st.Range2Hi,    static_cast<std::int32_t>(st.Side),
                                          static_cast<std::int32_t>(st.ThirdFound),
                                          st.PrevCSlen, st.PrevMaxLabel, st.HistPos,   st.HistLen,
                                          st.RepeatSeen, st.Move3Limit, st.IndexLen,   last_ == Stage::Done ? 1 : 0};
    std::size_t at = n;
    for (std::size_t i = 0; i < kFields; i += 2) w[at++] = pair32(fields[i], fields[i + 1]);
    // An odd count pads the last word's high half with 0; moves, (size + 1) / 2, sized words_ for
    // this, so 3 positions fill 2 words.
    for (std::size_t i = 0; i < st.MovePos.size(); i += 2)
        w[at++] = pair32(st.MovePos[i], i + 1 < st.MovePos.size() ? st.MovePos[i + 1] : 0);
    // words_ is kept between calls, so a key costs no new allocation once the buffer is large
    // enough.
    out = digestWords(words_.data(), words_.size());
    return true;
}

}  // namespace cw
