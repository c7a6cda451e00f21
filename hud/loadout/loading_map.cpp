/*
 * Keeps one process-wide LoadingMap record that the MapScreen calls write and LoadingMap_Get
 * exposes read-only. MapScreen_CreateLoadingMap must come first, since the setters and
 * MapScreen_Render do nothing while exists is false.
 */
#include "hud/loadout/loading_map.h"

namespace {
LoadingMap g_loadingMap;
}  // namespace

const LoadingMap& LoadingMap_Get() { return g_loadingMap; }

bool MapScreen_CreateLoadingMap() {
  // Creating again starts from defaults, dropping earlier icons, objective and render count.
  g_loadingMap = LoadingMap();
  g_loadingMap.exists = true;
  return true;
}

void MapScreen_SetDisplayMode(uint32_t mode) {
  if (g_loadingMap.exists) g_loadingMap.displayMode = mode;
}

void MapScreen_ShowObjective(uint32_t number, const float (*positions)[3], uint32_t count) {
  if (!g_loadingMap.exists) return;
  g_loadingMap.objectiveShown = true;
  g_loadingMap.objectiveNumber = number;
  // Extra positions are cut off: a count of 10 keeps the first 8.
  g_loadingMap.positionCount = count < kLoadingMapMaxPositions ? count : kLoadingMapMaxPositions;
  for (uint32_t i = 0; i < g_loadingMap.positionCount; ++i)
    for (uint32_t k = 0; k < 3; ++k) g_loadingMap.positions[i][k] = positions[i][k];
}

void MapScreen_ShowIcons(const MapIconRecord* records, uint32_t count) {
  if (!g_loadingMap.exists) return;
  // Each call replaces the previous icons; records past the 64th are ignored.
  g_loadingMap.iconCount = 0;
  for (uint32_t i = 0; i < count && g_loadingMap.iconCount < kLoadingMapMaxIcons; ++i) {
    HudIcon& icon = g_loadingMap.icons[g_loadingMap.iconCount++];
    icon = HudIcon();
    icon.x = records[i].position[0];
    icon.z = records[i].position[2];
    icon.directionX = records[i].direction[0];
    icon.directionZ = records[i].direction[2];
    icon.kind = records[i].flag != 0 ? 5 : 4;
  }
}

void MapScreen_Render() {
  if (g_loadingMap.exists) ++g_loadingMap.renders;
}

void MapScreen_Destroy() { g_loadingMap = LoadingMap(); }

bool MapScreen_Exists() { return g_loadingMap.exists; }
