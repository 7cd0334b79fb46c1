// Used when the program is built without the window.
#include "tools/scenario_driver.h"

namespace cw::scenario {

std::unique_ptr<Driver> makeWindowDriver(const Events&) { return nullptr; }

}  // namespace cw::scenario
