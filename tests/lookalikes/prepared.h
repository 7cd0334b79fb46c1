// The look-alikes tests' problems: a marked input read as the command line
// reads it, a failure of the test when it is refused.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "core/lookalikes.h"

namespace cw {

inline LookalikeProblem prepared(const std::string& text) {
    auto p = prepareLookalikes(text);
    if (auto* m = std::get_if<std::string>(&p)) ADD_FAILURE() << text << ": " << *m;
    return std::get<LookalikeProblem>(std::move(p));
}

}  // namespace cw
