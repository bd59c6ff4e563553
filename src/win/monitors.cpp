#include "win/monitors.h"

#include <shellscalingapi.h>

namespace torva::win {
namespace {

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;  // skipped; the enumeration goes on
    desktop::DisplayMonitor out;
    out.device_name = narrow(std::wstring_view(info.szDevice, wcsnlen(info.szDevice, std::size(info.szDevice))));
    out.monitor = to_rect(info.rcMonitor);
    out.work = to_rect(info.rcWork);
    out.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
    UINT dpi_x = 96, dpi_y = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y)) || dpi_x == 0) dpi_x = 96;
    out.scale = dpi_x / 96.0;
    reinterpret_cast<std::vector<desktop::DisplayMonitor>*>(list)->push_back(std::move(out));
    return TRUE;
}

}  // namespace

std::vector<desktop::DisplayMonitor> gather_monitors() {
    std::vector<desktop::DisplayMonitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

}  // namespace torva::win
