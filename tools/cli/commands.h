// cradlewise-cli: one function a subcommand. Each takes the arguments after
// the subcommand's name and returns the process's exit status; messages for
// the user go to `err`, results to `out`.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cw::cli {

using Args = std::vector<std::string>;

int runAnalyse(const Args& args, std::ostream& out, std::ostream& err);
int runCode(const Args& args, std::ostream& out, std::ostream& err);
int runDraw(const Args& args, std::ostream& out, std::ostream& err);
int runTrace(const Args& args, std::ostream& out, std::ostream& err);
int runLookalikes(const Args& args, std::ostream& out, std::ostream& err);
int runAutotrace(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace cw::cli
