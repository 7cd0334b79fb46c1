// cradlewise-cli trace FILE: the sequence of a traced figure, read from its
// tracing file, as one line: `n` over, `-n` under, `?n` not known.
#include <ostream>

#include "tools/cli/commands.h"
#include "tracing/tracing_file.h"

namespace cw::cli {

int runTrace(const Args& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0].empty() || (args[0].size() > 1 && args[0][0] == '-')) {
        err << "usage: cradlewise-cli trace FILE\n";
        return 2;
    }
    const std::string& path = args[0];
    const tracing::ReadResult read = tracing::readTracing(path);
    if (!read.ok) {
        err << "cradlewise-cli trace: " << path << ": " << read.error << "\n";
        return 1;
    }
    const tracing::Outcome o = tracing::traceFile(read.file);
    if (!o.ok) {
        err << "cradlewise-cli trace: " << path << ": " << o.error << "\n";
        return 1;
    }
    out << o.sequence << "\n";
    return 0;
}

}  // namespace cw::cli
