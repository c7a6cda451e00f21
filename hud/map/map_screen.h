// The map screen: the level's map picture in the map-and-objectives page
// (in-game page 4) with icons for tagged enemies, objectives, players and
// flags. One map lives at a time, from the page's (or the loading screen's)
// initialisation to its close; the "Corvane.Map.*" commands zoom and pan it.
//
//   MapScreen_CreateLoadingMap();
//   MapScreen_SetDisplayMode(4);
//   MapScreen_Render();                 // each frame, from the page
//   MapScreen_Destroy();
#pragma once
#include <cstdint>

#include "foundation/containers/array.h"

// A map icon record of the level (the game's map icon list holds the same):
// position, direction and a flag word.
struct MapIconRecord {
  float position[3] = {};
  float direction[3] = {};
  uint32_t flag = 0;
};

// A map icon: the entity (999 none), its place and facing on the level's
// horizontal plane, the element slot of its picture and its colour.
struct HudIcon {
  uint32_t entityId = 999;
  float x = 0, z = 0;
  float directionX = 0, directionZ = 0;
  uint32_t kind = 4;
  uint32_t colour = 0xFFFFFFFFu;
};
using HudIconArray = Array<HudIcon>;
static_assert(sizeof(HudIcon) == sizeof(MapIconRecord), "one reserve serves both records");
// Grows the capacity to n (no change when already there); false without
// memory. Appending past the capacity is dropped.
bool HudIconArray_Reserve(HudIconArray& icons, uint32_t n);
bool HudIconArray_Reserve(Array<MapIconRecord>& icons, uint32_t n);
void HudIconArray_Append(HudIconArray& icons, const HudIcon& icon);

// The view and the bounds: left, top, right, bottom in world x and z; top is
// the larger z.
struct MapScreen {
  HudIconArray tagged;      // list A
  HudIconArray objectives;  // list B
  HudIconArray players;     // list C
  uint32_t mapPicture = 0;
  uint32_t pageIndex = 4;
  uint32_t mapSlot = 1;
  float picture[4] = {0, 0, 1, 1};
  float view[4] = {};
  float bounds[4] = {};
  float zoomStep = 0, panStep = 0;
  uint8_t firstMapElement = 1;
  uint32_t displayMode = 0;
  // The objective the loading screen shows (its number), when one is.
  bool objectiveShown = false;
  uint32_t objectiveNumber = 0;
};
// The map, or null.
MapScreen* MapScreen_Get();

bool MapScreen_CreateLoadingMap();
void MapScreen_SetDisplayMode(uint32_t mode);
void MapScreen_Destroy();
bool MapScreen_Exists();
void MapScreen_LoadBounds(MapScreen* map);
void MapScreen_AddObjectiveIcons(MapScreen* map);
void MapScreen_AddTaggedIcons(MapScreen* map);
void MapScreen_AddPlayerIcons(MapScreen* map);
// Whether a player's icon shows on this machine's map, and its kind: 4 for
// the body this machine's player controls, 5 for the others. Outside
// adversarial games every player shows; an adversarial team game shows the
// own team, any other adversarial game the own body only.
bool MapScreen_PlayerIconKind(bool adversarial, bool teamGame, bool sameTeam, bool playerControlled, uint32_t* kind);
// Replaces list B by the objective's positions (kind 6).
void MapScreen_ShowObjective(uint32_t number, const float (*positions)[3], uint32_t count);
// Replaces list C: each record an icon of kind 5 for a set flag word, else 4.
void MapScreen_ShowIcons(const MapIconRecord* records, uint32_t count);
void MapScreen_Render();
void MapScreen_RegisterCommands();

// The view steps of the commands, on the given map: false when refused or
// undone.
enum MapScreenMove : uint32_t { kMapZoomIn, kMapZoomOut, kMapPanUp, kMapPanDown, kMapPanLeft, kMapPanRight };
bool MapScreen_Move(MapScreen* map, MapScreenMove move);
// Clamps the view to the bounds after a zoom, keeping its height-to-width
// ratio by moving the edges that did not touch a bound.
void MapScreen_ClampView(MapScreen* map);
// Whether an icon at (x, z) lies in the view, edges included.
bool MapScreen_InView(const MapScreen* map, float x, float z);
// The top-left corner of an icon of size w x h at (x, z) inside a container
// rectangle, turned by the map element's angle; false when the view has no
// size.
bool MapScreen_PlaceIcon(const MapScreen* map, const float container[4], float angle, float x, float z, float w,
                         float h, float out[2]);
// acos of the normalised z, negated when x <= 0.
float MapScreen_IconRotation(float dx, float dz);
// The flag icon's kind: 82, +1 for another team's flag, +2 away from base.
uint32_t MapScreen_FlagIconKind(uint32_t flagState, uint32_t localTeam);
// The flag games' (types 8, 12) flags and carriers, drawn at once; the
// render calls it after the lists.
void MapScreen_DrawFlagIcons(const MapScreen* map);
