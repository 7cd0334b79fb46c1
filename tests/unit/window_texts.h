// The main window's fixed texts that several tests of the logic and the
// handlers expect, character for character, in one place.
#pragma once

#include <string>

namespace cw::test_texts {

inline const std::string kUnravels = "UNRAVELS (with any weave changes applied) TO AN OPEN LOOP";
inline const std::string kTryWeave = "Try changing the weave of reversible groups";
inline const std::string kNoSequenceToAnalyse = "NO Sequence at present to analyse: press \"Check Input\" first ";
inline const std::string kEnterSequenceFirst = "ENTER SEQUENCE and Check Input first";

}  // namespace cw::test_texts
