// cradlewise-cli trace: not built yet.
#include <ostream>

#include "tools/cli/commands.h"

namespace cw::cli {

int runTrace(const Args&, std::ostream&, std::ostream& err) {
    err << "cradlewise-cli: the trace command is not available in this build\n";
    return 2;
}

}  // namespace cw::cli
