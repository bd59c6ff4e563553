// The desktop's monitors as the portable layer sees them, gathered afresh
// each time: device name, monitor and work rectangles, effective scale,
// primary flag. A monitor whose information cannot be read is skipped.
#pragma once

#include <vector>

#include "desktop/display_monitor.h"
#include "win/win.h"

namespace torva::win {

std::vector<desktop::DisplayMonitor> gather_monitors();

inline desktop::Rect to_rect(const RECT& r) { return desktop::Rect{r.left, r.top, r.right, r.bottom}; }

}  // namespace torva::win
