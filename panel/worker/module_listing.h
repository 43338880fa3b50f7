// module_listing.h - `info`'s listing of a module: version resource, gauges, element tree with
// positions and scale tables, sources, failure lists, module-level variables, mouse areas,
// bitmaps. The first gauge is installed so that the panel has read its bitmaps and tables; a
// fault in doing so is returned (empty when none) once the listing is complete.
#pragma once

#include <ostream>

#include "core/gauge_life.h"

#include <string>

namespace panel::worker {

std::string PrintModuleListing(core::GaugeLife& life, std::ostream& out);

}  // namespace panel::worker
