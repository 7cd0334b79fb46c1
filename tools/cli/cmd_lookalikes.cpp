// cradlewise-cli lookalikes: not built yet.
#include <ostream>

#include "tools/cli/commands.h"

namespace cw::cli {

int runLookalikes(const Args&, std::ostream&, std::ostream& err) {
    err << "cradlewise-cli: the lookalikes command is not available in this build\n";
    return 2;
}

}  // namespace cw::cli
