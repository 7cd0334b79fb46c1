// cradlewise-cli analyse: not built yet.
#include <ostream>

#include "tools/cli/commands.h"

namespace cw::cli {

int runAnalyse(const Args&, std::ostream&, std::ostream& err) {
    err << "cradlewise-cli: the analyse command is not available in this build\n";
    return 2;
}

}  // namespace cw::cli
