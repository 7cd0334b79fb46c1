// The unravelling analysis: passes of Rule 1, Rule 2 and Move 3 over the
// circular sequence stored in FigureState.
//
// `analyse` runs it and answers in a value; the handlers Button2Click and
// AnalyseSequence show that value in a window. The routines hand positions
// and distances to each other through the search fields of FigureState (I,
// J, K, incr, Rule, JNext, the ranges, Side, ThirdFound); each routine's
// comment says what it expects there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

class WindowModel;
struct FigureState;

inline constexpr const char* kUnravelsMessage = "UNRAVELS (with any weave changes applied) TO AN OPEN LOOP";
inline constexpr const char* kTryWeaveMessage = "Try changing the weave of reversible groups";
inline constexpr const char* kNoSequenceMessage = "NO Sequence at present to analyse: press \"Check Input\" first ";
inline constexpr const char* kTraceCaption = "LOM Test Mode";
inline constexpr const char* kTraceText = "Showing Move 3 adjustments...";

// What kind of message ends an analysis: Success (it unravelled; shown in
// blue), Advice (terms are left; red) or Error (nothing to analyse; red).
enum class MessageKind { Success, Advice, Error };

// The colour of the message line for a message of `kind`.
int messageColour(MessageKind kind);

// A trace pause: told the state as the pass left it and the trace text of
// that pass (TraceText); returns true to go on tracing, false to end trace
// mode (the state's TraceMode becomes "no") and let the analysis run on
// without pauses.
using TracePause = std::function<bool(const FigureState& st, const std::string& traceText)>;

struct AnalysisOptions {
    // Called after every pass that applied a Move 3, while the state's
    // TraceMode is "yes"; none: no pauses.
    TracePause tracePause;
};

// What an analysis ended with.
struct AnalysisResult {
    bool unravelled = false;     // no term is left
    std::vector<int> remaining;  // the terms left, in order (empty when unravelled)
    std::string_view message;    // kUnravelsMessage, kTryWeaveMessage or kNoSequenceMessage (static text)
    MessageKind kind = MessageKind::Error;
};

// Analyses the sequence stored in `st`, leaving the remaining terms there
// (CSlen, Terms and the search fields as the passes leave them). Without a
// stored sequence (CSlen 0) it changes nothing and answers
// kNoSequenceMessage as an Error.
AnalysisResult analyse(FigureState& st, const AnalysisOptions& options = {});

// What one cancelling stage (Rule 2, then Rule 1, both at distance 1) did.
enum class CancellingStage {
    Emptied,  // no term is left: the analysis ends, unravelled
    Shrunk,   // terms were cancelled: the analysis makes another stage
    Done,     // nothing was cancelled: the analysis goes on to its scans
};

// The cancelling stage with which the analysis opens, made exactly as
// `analyse` makes it on a stored sequence (CSlen >= 1): PrevCSlen set to
// CSlen, then the two passes. `analyse` repeats it while it answers Shrunk;
// after Done it scans for a Move 3. Leaves `st` as the passes leave it.
CancellingStage openingStage(FigureState& st);

// Analyse Sequence: refuses without a stored sequence, else analyses it.
void Button2Click(FigureState& st, WindowModel& win);

// The handler's analysis: empties SeqMemo and the message line, runs
// `analyse` with its trace pauses in the window (windowTracePause), then
// shows the remaining terms and the message. Requires CSlen >= 1.
void AnalyseSequence(FigureState& st, WindowModel& win);

// The trace pause of a window: shows the trace text in SeqMemo, tells the
// window (tracePaused), then asks the OK/Cancel dialog; Cancel ends trace
// mode.
TracePause windowTracePause(WindowModel& win);

// One Rule 1 pass at distance incr: cancels side-by-side partners when incr
// is 1, hands each label whose terms stand incr apart to Move3FromRule1
// otherwise. Requires CSlen >= 1.
void Rule1Search(FigureState& st);

// Removes every Doomed term, keeping the order of the rest.
void EliminateTerms(FigureState& st);

// One Rule 2 pass at distance incr: cancels two crossings passed together
// when incr is 1; looks for Move 3 candidates on either side otherwise.
void Rule2Search(FigureState& st);

// The partner table of the Rule 2 search: PartnerPos[p] is the position of
// the partner of the term at p, for p in 0..LastIdx.
void BuildPartnerTable(FigureState& st);

// Where the Rule 2 search finds the partner of the term at I at distance
// incr: 1, 2 or 3 for the window that holds it (J set to its unreduced
// position), 0 when it lies within the stretch from I to I + incr.
int FindPartnerWindow(FigureState& st);

// Candidate tests of Rule2Search, with the partner of d sought at J + incr
// (right) or J - incr (left).
void Move3Right(FigureState& st);
void Move3Left(FigureState& st);

// Move 3 from a label whose terms stand at I and I + incr.
void Move3FromRule1(FigureState& st);

// Marks the Rule 2 cancellation (incr 1) or looks for the third pair of a
// triangle in the two ranges and applies the Move 3.
void FindThirdPair(FigureState& st);

// Relabels the triangle in MovePos slots 1 to 6, unless the repetition
// guard or the attempt limit refuses it.
void ApplyMove3(FigureState& st);

// Records (CSlen, Rule, incr, I, J) in the ring and sets RepeatSeen when the
// same state stands in another row.
void RecordHistory(FigureState& st);

// The trace text of the pass just made: every term followed by "." when
// locked or a space otherwise, then " CSlen:n Rule:r incr:i".
std::string TraceText(const FigureState& st);

// Puts the trace text into SeqMemo.
void ShowTrace(FigureState& st, WindowModel& win);

// The trace step: with trace mode on and a pause given, pauses with the
// trace text; a pause that answers false switches trace mode off.
void TraceStep(FigureState& st, const TracePause& pause);

// The passes as the window's handlers run them: each empties the message
// line first, then makes its pass.
void Rule1Search(FigureState& st, WindowModel& win);
void Rule2Search(FigureState& st, WindowModel& win);

}  // namespace cw
