// The full-screen mode list of the monitor that holds the window.
#include <algorithm>
#include <vector>

#include "app/window.h"
#include "platform/window.h"

namespace {
struct MonitorModeList {
  uint32_t monitor = 0;  // 0: no list
  std::vector<MonitorMode> modes;
};
MonitorModeList g_monitorModes;

void MonitorModesRebuild(uint32_t monitor) {
  WindowServices& sv = WindowServices_Get();
  // The desktop's registered bit depth is read once here, since it settles ties between two modes
  // of the same size further down.
  const uint32_t registryBits = PlatDisplay_RegistryMode(monitor).bitsPerPixel;
  std::vector<MonitorMode> list;
  PlatDisplayMode m{};
  for (uint32_t i = 0; PlatDisplay_EnumMode(monitor, i, &m); ++i) {
    if (m.width < 640 || m.height < 480 || m.interlaced) continue;
    if (!sv.RendererOffersMode(m.width, m.height)) continue;
    // The index kept is the enumeration's own, not the place in the list. If mode 0 is 320 x 200
    // and gets skipped, the first entry can carry modeIndex 1.
    MonitorMode mode{m.bitsPerPixel, m.width, m.height, i, m.defaultOutput};
    auto same = std::find_if(list.begin(), list.end(),
                             [&](const MonitorMode& e) { return e.width == m.width && e.height == m.height; });
    if (same == list.end()) {
      list.push_back(mode);
      continue;
    }
    // One entry per size: a default-output mode wins; between equals the
    // registry's bit depth wins.
    if (mode.defaultOutput && !same->defaultOutput) {
      *same = mode;
    } else if (bool(mode.defaultOutput) == bool(same->defaultOutput) && mode.bitsPerPixel == registryBits &&
               same->bitsPerPixel != registryBits) {
      *same = mode;
    }
  }
  // Sorting moves whole entries, so each modeIndex stays with its size: 1280 x 720 comes before
  // 1280 x 800, and both before 1920 x 1080.
  std::sort(list.begin(), list.end(), [](const MonitorMode& a, const MonitorMode& b) {
    return a.width != b.width ? a.width < b.width : a.height < b.height;
  });
  // The monitor is recorded even when no mode passed the filters, so an empty list for a non-zero
  // monitor is not enumerated again at each lookup.
  g_monitorModes.monitor = monitor;
  g_monitorModes.modes = std::move(list);
}
}  // namespace

int32_t Display_FindMonitorMode(int32_t width, int32_t height) {
  const uint32_t monitor = Window_GetMonitor();
  if (g_monitorModes.monitor == 0 || g_monitorModes.monitor != monitor) MonitorModesRebuild(monitor);
  for (const MonitorMode& e : g_monitorModes.modes)
    if (e.width == width && e.height == height) return int32_t(e.modeIndex);
  return -1;
}

uint32_t Display_MonitorModeCount() { return uint32_t(g_monitorModes.modes.size()); }

// The pointer reaches into the vector, so it holds only until the next rebuild or
// Display_FreeMonitorModes.
const MonitorMode* Display_MonitorModeAt(uint32_t index) {
  return index < g_monitorModes.modes.size() ? &g_monitorModes.modes[index] : nullptr;
}

void Display_FreeMonitorModes() {
  g_monitorModes.monitor = 0;
  g_monitorModes.modes.clear();
  g_monitorModes.modes.shrink_to_fit();
}
