// The one record of everything the window's handlers share.
//
// Every handler and routine works on a FigureState and reaches the window
// through a WindowModel. Arrays are fixed-size and indexed from 0; nothing is
// allocated while an analysis runs. The field names follow the names used in
// the handlers so that each routine reads like its description.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace cw {

class WindowModel;

// Limits of the data model.
inline constexpr int kMaxTerms = 400;        // 200 crossings
inline constexpr int kTermSlots = 401;       // the check stores a 401st term before refusing it
inline constexpr int kWeaveSlots = 81;       // crossings per entry, and reversed since the reset
inline constexpr int kHistRows = 8;          // rows of the repetition ring
inline constexpr int kEmptyRange = -999;     // marks an empty third-pair range

// Upper bound on Move 3 attempts (applied or refused) in one analysis. Real
// figures stay far below it; a chain of moves that the repetition ring does
// not catch is ended here instead of keeping the window busy for ever.
inline constexpr int kDefaultMove3Limit = 2000;

// Labels below this bound have a slot in the label-indexed partner table of
// the Rule 2 search: typed labels stay under 1000 and every applied Move 3
// adds two, so a figure reaches it only past the default attempt limit (a
// larger one falls back to sorting the positions by label).
inline constexpr int kLabelSlots = 8192;

// The search side of the Rule 2 candidate tests: unset before the first
// search, No when no candidate has been taken (or a Move 3 was applied),
// Right or Left for the side whose candidate was taken last.
enum class SearchSide : std::uint8_t { Unset, No, Right, Left };

// Whether the third pair of a triangle has been found in this search.
enum class ThirdPair : std::uint8_t { Unset, No, Yes };

// Message line colours, in the window system's BGR form.
inline constexpr int kRed = 255;
inline constexpr int kBlue = 0xFF0000;

struct FigureState {
    // The sequence.
    std::array<std::int32_t, kTermSlots> Terms{};
    std::int32_t CSlen = 0;
    std::int32_t LastIdx = 0;
    std::int32_t MaxLabel = 0;
    std::int32_t DesignMaxLabel = 0;

    // Per-term flags of one pass (move with their term on elimination).
    std::array<std::int32_t, kTermSlots> Locked{};
    std::array<std::int32_t, kTermSlots> Doomed{};

    // Scratch of the Rule 2 search: the position of each term's partner,
    // built at the start of a search and kept up to date by Move 3; the
    // last position of each label while the table is built; and the order
    // of the positions by label, for labels beyond the first table.
    std::array<std::int32_t, kTermSlots> PartnerPos{};
    std::array<std::int16_t, kLabelSlots> LabelPos{};
    std::array<std::int32_t, kTermSlots> PartnerOrder{};

    // Scratch of the Rule 2 search: an index of the candidates the search
    // could test, by distance (see core/analysis/candidate_index.h). It
    // keeps the terms and partners it was made from and is used only while
    // they are the figure's own; IndexLen 0 means there is none.
    std::int32_t IndexLen = 0;
    std::array<std::int32_t, kTermSlots> IndexTerms{};
    std::array<std::int32_t, kTermSlots> IndexPartner{};
    std::array<std::int32_t, kTermSlots> IndexCount{};
    std::array<std::int16_t, 2 * kTermSlots> IndexHead{};  // by partner offset and sign
    std::array<std::int16_t, kTermSlots> IndexNext{};
    std::array<std::int16_t, kTermSlots> IndexPrev{};
    std::array<std::int16_t, 2 * kTermSlots> IndexSumHead{};  // by partner sum and sign
    std::array<std::int16_t, kTermSlots> IndexSumNext{};
    std::array<std::int16_t, kTermSlots> IndexSumPrev{};
    std::array<std::int16_t, kTermSlots> IndexOffsetKey{};  // each position's list keys
    std::array<std::int16_t, kTermSlots> IndexSumKey{};

    // Move 3 positions, slots 1 to 8 (index 0 unused).
    std::array<std::int32_t, 9> MovePos{};

    // Search state handed between the analysis routines.
    std::int32_t I = 0;
    std::int32_t J = 0;
    std::int32_t K = 0;
    std::int32_t incr = 0;
    std::int32_t Rule = 0;
    std::int32_t JNext = 0;
    std::int32_t Range1Lo = 0;
    std::int32_t Range1Hi = 0;
    std::int32_t Range2Lo = 0;
    std::int32_t Range2Hi = 0;
    SearchSide Side = SearchSide::Unset;
    ThirdPair ThirdFound = ThirdPair::Unset;
    std::int32_t PrevCSlen = 0;
    std::int32_t PrevMaxLabel = 0;

    // Repetition guard: each row holds CSlen, Rule, incr, I, J.
    std::array<std::array<std::int32_t, 5>, kHistRows> Hist{};
    std::int32_t HistPos = 0;
    std::int32_t HistLen = 0;
    std::int32_t RepeatSeen = 0;

    // Bound on the Move 3 attempts of one analysis (see kDefaultMove3Limit).
    // Move3Attempts counts the attempts of the analysis under way, and
    // LimitReached is set when the bound stops it.
    std::int32_t Move3Limit = kDefaultMove3Limit;
    std::int32_t Move3Attempts = 0;
    std::int32_t LimitReached = 0;

    // Weave change.
    std::array<std::int32_t, kWeaveSlots> WeaveEntry{};
    std::int32_t WeaveCount = 0;
    std::array<std::int32_t, kWeaveSlots> WeaveDone{};
    std::int32_t WeaveDoneCount = 0;
    std::string WeaveText;

    // Flags that outlive the reset.
    std::string TraceMode;
    std::string LastInput;

    bool operator==(const FigureState&) const = default;
};

// Starts work on a new figure: clears the per-figure fields and empties
// SeqMemo, Label8, Edit2 and WeaveMemo (Label8's colour is left alone).
void ResetState(FigureState& st, WindowModel& win);

// The normalised sequence text: every term of positions 0..CSlen-1 in
// decimal, each followed by exactly one space.
std::string SequenceText(const FigureState& st);

// Writes a message to the message line: colour first, then the text.
void ShowMessage(WindowModel& win, int colour, const std::string& text);

}  // namespace cw
