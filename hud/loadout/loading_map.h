// The loading screen's map of the level: created when the map stage opens,
// told which objective and which icons to show, destroyed when it closes.
// It keeps what it was asked to show; drawing it is the map screen's.
//
//   MapScreen_CreateLoadingMap();
//   MapScreen_SetDisplayMode(9);
//   MapScreen_ShowObjective(number, positions, count);
#pragma once
#include <cstdint>

// A map icon record of the level (the game's map icon list holds the same):
// position, direction and a flag word.
struct MapIconRecord {
  float position[3] = {};
  float direction[3] = {};
  uint32_t flag = 0;
};

// A map icon as the map shows it.
struct HudIcon {
  uint32_t entityId = 999;
  float x = 0, z = 0;
  float directionX = 0, directionZ = 0;
  uint32_t kind = 4;
  uint32_t colour = 0xFFFFFFFFu;
};

constexpr uint32_t kLoadingMapMaxIcons = 64;
constexpr uint32_t kLoadingMapMaxPositions = 8;

struct LoadingMap {
  bool exists = false;
  uint32_t displayMode = 0;
  bool objectiveShown = false;
  uint32_t objectiveNumber = 0;
  uint32_t positionCount = 0;
  float positions[kLoadingMapMaxPositions][3] = {};
  HudIcon icons[kLoadingMapMaxIcons];
  uint32_t iconCount = 0;
  uint32_t renders = 0;
};
const LoadingMap& LoadingMap_Get();

bool MapScreen_CreateLoadingMap();
void MapScreen_SetDisplayMode(uint32_t mode);
// Shows one objective with its positions (at most 8 kept).
void MapScreen_ShowObjective(uint32_t number, const float (*positions)[3], uint32_t count);
// Each record becomes an icon: entity 999, x and z, direction x and z,
// kind 5 for a non-zero flag word, else 4.
void MapScreen_ShowIcons(const MapIconRecord* records, uint32_t count);
void MapScreen_Render();
void MapScreen_Destroy();
bool MapScreen_Exists();
