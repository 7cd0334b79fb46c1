// cradlewise-cli code: not built yet.
#include <ostream>

#include "tools/cli/commands.h"

namespace cw::cli {

int runCode(const Args&, std::ostream&, std::ostream& err) {
    err << "cradlewise-cli: the code command is not available in this build\n";
    return 2;
}

}  // namespace cw::cli
